/*
 * Builds a fixed-size modal dialog from hand-placed widgets and opens the product page when its
 * link label is clicked. The constructor makes the whole content once; showAbout then runs the
 * same object each time, and showEvent puts it in its place before it appears. Clicks on the label
 * arrive through eventFilter, which calls openProductPage. That goes through the dialogs object of
 * the shared AppContext, so the context has to outlive the box.
 */
#include "aboutbox.h"

#include "appcontext.h"
#include "dialogs.h"
#include "fixeddialog.h"
#include "tarnwickversion.h"
#include "windowplacement.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 416;
constexpr int kClientHeight = 289;
constexpr int kButtonPanelHeight = 46;
const QColor kSkyBlue(0xa6, 0xca, 0xf0);

void fillWith(QWidget *widget, const QColor &color)
{
    // A child widget paints its palette's Window colour as a background only with auto-fill on;
    // without it the parent would show through.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QLabel *boldLabel(const QString &text, QWidget *parent, int x, int y)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->move(x, y);
    // No layout sizes these labels, so each takes the size its text needs, measured after the font
    // is bold because bold text can be wider.
    label->adjustSize();
    return label;
}

} // namespace

AboutBox::AboutBox(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setUpFixedDialog(*this, "AboutBox", "About Tarnwick", 14, QSize(kClientWidth, kClientHeight));
    fillWith(this, kSkyBlue);

    auto *panel = new QWidget(this);
    panel->setObjectName("Panel1");
    // The upper panel takes what the button strip leaves: 289 - 46 = 243 pixels, and the strip
    // starts at y = 243.
    panel->setGeometry(0, 0, kClientWidth, kClientHeight - kButtonPanelHeight);
    fillWith(panel, kSkyBlue);

    auto *versionGroup = new QGroupBox("Version Info", panel);
    versionGroup->setObjectName("GroupBox1");
    versionGroup->setGeometry(69, 11, 282, 163);

    boldLabel("Tarnwick", versionGroup, 85, 30)->setObjectName("Label2");
    boldLabel(QStringLiteral("V ") + QString::fromLatin1(kProductVersion), versionGroup, 118, 69)
        ->setObjectName("Label1");

    // The site's address as people write it, without the scheme.
    m_siteLink = new QLabel(QUrl(QString::fromLatin1(kWebsiteHost)).host(), versionGroup);
    m_siteLink->setObjectName("Label5");
    // Drawn as a link is: in the link colour, underlined, with the hand over it.
    QFont linkFont = m_siteLink->font();
    linkFont.setUnderline(true);
    m_siteLink->setFont(linkFont);
    QPalette linkPalette = m_siteLink->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    m_siteLink->setPalette(linkPalette);
    m_siteLink->setCursor(Qt::PointingHandCursor);
    m_siteLink->setToolTip(productPageUrl());
    m_siteLink->move(72, 128);
    m_siteLink->adjustSize();
    m_siteLink->installEventFilter(this);

    auto *buttonPanel = new QWidget(this);
    buttonPanel->setObjectName("Panel2");
    buttonPanel->setGeometry(0, kClientHeight - kButtonPanelHeight, kClientWidth,
                             kButtonPanelHeight);
    fillWith(buttonPanel, kSkyBlue);

    m_closeButton = new QPushButton("&Close", buttonPanel);
    m_closeButton->setObjectName("Button3");
    QFont bold = m_closeButton->font();
    bold.setBold(true);
    m_closeButton->setFont(bold);
    m_closeButton->setGeometry(244, 10, 67, 31);
    m_closeButton->setDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &AboutBox::close);
}

void AboutBox::showAbout()
{
    m_closeButton->setText("&Close");
    // Blocks until the box is closed. Closing hides the box without deleting it, so the next call
    // can show it again.
    exec();
}

void AboutBox::openProductPage()
{
    m_ctx.dialogs.openUrlOrTell(productPageUrl());
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left press released over the label.
    if (watched == m_siteLink && event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Qt sends the release to the widget that got the press even when the pointer has since
        // left it. The position, in the label's own coordinates, is therefore tested, and letting
        // go outside cancels the click.
        if (mouse->button() == Qt::LeftButton &&
            m_siteLink->rect().contains(mouse->position().toPoint())) {
            openProductPage();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::showEvent(QShowEvent *event)
{
    // Centred on the desktop, not on the window that opens it, at the same place each time.
    if (!event->spontaneous())
        placeCentredOn(*this, nullptr);
    QDialog::showEvent(event);
}

} // namespace tarnwick
