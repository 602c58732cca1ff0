#pragma once

// The about box: product name, version and a link to the product's web page.

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tarnwick {

struct AppContext;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(AppContext &ctx, QWidget *parent = nullptr);

    QWidget *Panel1 = nullptr;
    QGroupBox *GroupBox1 = nullptr; // "Version Info"
    QLabel *Label2 = nullptr;       // product name
    QLabel *Label1 = nullptr;       // version
    QLabel *Label5 = nullptr;       // web site address, opens the product page
    QWidget *Panel2 = nullptr;
    QPushButton *Button3 = nullptr; // "Close"

    // Opens the product's web page in the desktop's browser.
    void Label5Click();
    void Button3Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    bool m_centred = false;
};

} // namespace tarnwick
