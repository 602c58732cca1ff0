#pragma once

// The about box: product name, version and a link to the product's web page.

#include <QDialog>

class QLabel;
class QPushButton;

namespace tarnwick {

struct AppContext;

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(AppContext &ctx, QWidget *parent = nullptr);

    // Shows the box modally (its button reading "Close") until the user closes it.
    void showAbout();

public slots:
    // Opens the product's web page in the desktop's browser.
    void openProductPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppContext &m_ctx;
    QLabel *m_siteLink = nullptr; // the web site's address
    QPushButton *m_closeButton = nullptr;
};

} // namespace tarnwick
