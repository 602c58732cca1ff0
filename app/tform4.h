#pragma once

// The source folder options dialog: the filters of one folder source of the task editor.
// Modal, fixed-size, created once and refilled at every opening.

#include <QDialog>

class QGroupBox;
class QPushButton;

namespace tarnwick {

struct AppContext;

class TForm4 : public QDialog
{
    Q_OBJECT
public:
    explicit TForm4(AppContext &ctx, QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr; // its caption is the source's path
    QPushButton *Button1 = nullptr; // "OK", the default button
    QPushButton *Button2 = nullptr; // "Cancel"

    void Button1Click();
    void Button2Click();

private:
    AppContext &m_ctx;
};

} // namespace tarnwick
