#pragma once

// The compare window: a modeless, sizeable window that sets a task's source beside its
// target in a table of six rows.

#include <QDialog>

class QTreeWidget;
class QToolButton;

namespace tarnwick {

struct AppContext;

class TForm6 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm6(AppContext &ctx, QWidget *parent = nullptr);

    QTreeWidget *ListView1 = nullptr;    // "Compare", "Source", "Target"
    QToolButton *SpeedButton1 = nullptr; // "Close"

    void SpeedButton1Click();

private:
    AppContext &m_ctx;
};

} // namespace tarnwick
