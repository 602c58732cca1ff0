#pragma once

// The task editor window: a fixed-size modal dialog, created once and reused for every
// opening.

#include <QDialog>

class QPushButton;
class QWidget;

namespace tarnwick {

struct AppContext;

class TForm3 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm3(AppContext &ctx, QWidget *parent = nullptr);

    QWidget *Panel2 = nullptr;      // bottom bar
    QPushButton *Button1 = nullptr; // the default button
    QPushButton *Button2 = nullptr; // "Cancel"

    void Button1Click();
    // Closes the window; nothing is written.
    void Button2Click();

private:
    AppContext &m_ctx;
};

} // namespace tarnwick
