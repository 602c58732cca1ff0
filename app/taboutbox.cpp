/*
 * Builds a fixed-size dialog with the program's name, version and a clickable site address, all
 * placed by hand in the constructor. Every control has a parent widget, so Qt deletes them with
 * the dialog. The button reports its click by signal, while a QLabel has none, so the address
 * label's mouse events come through eventFilter, which calls Label5Click.
 */
#include "taboutbox.h"

#include "appcontext.h"
#include "dialogs.h"
#include "fixeddialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 416;
constexpr int kClientHeight = 289;
constexpr int kPanel2Height = 46;
const QColor kSkyBlue(0xa6, 0xca, 0xf0);

// The palette colour alone would not show on a plain child widget; autoFillBackground makes Qt
// paint it.
void fillWith(QWidget *widget, const QColor &color)
{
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
    // Sized only after the bold font is set, since bold text is wider and no layout would correct
    // the width.
    label->adjustSize();
    return label;
}

} // namespace

TAboutBox::TAboutBox(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setUpFixedDialog(*this, "AboutBox", "About Tarnwick", 14, QSize(kClientWidth, kClientHeight));
    fillWith(this, kSkyBlue);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // Panel1 takes the height above Panel2: 289 - 46 = 243, which is also where Panel2 starts.
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight - kPanel2Height);
    fillWith(Panel1, kSkyBlue);

    GroupBox1 = new QGroupBox("Version Info", Panel1);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(69, 11, 282, 163);

    Label2 = boldLabel("Tarnwick", GroupBox1, 85, 30);
    Label2->setObjectName("Label2");
    Label1 = boldLabel("V 2.7", GroupBox1, 118, 69);
    Label1->setObjectName("Label1");

    // The site's address as people write it, without the scheme.
    Label5 = new QLabel(QUrl(QString::fromLatin1(kWebsiteHost)).host(), GroupBox1);
    // kWebsiteHost needs its scheme: without one QUrl reads the text as a path and host() is
    // empty.
    Label5->setObjectName("Label5");
    Label5->setCursor(Qt::PointingHandCursor);
    Label5->setToolTip(productPageUrl());
    Label5->move(72, 128);
    Label5->adjustSize();
    Label5->installEventFilter(this);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setGeometry(0, kClientHeight - kPanel2Height, kClientWidth, kPanel2Height);
    fillWith(Panel2, kSkyBlue);

    Button3 = new QPushButton("Close", Panel2);
    Button3->setObjectName("Button3");
    QFont bold = Button3->font();
    bold.setBold(true);
    Button3->setFont(bold);
    Button3->setGeometry(244, 10, 67, 31);
    Button3->setDefault(true);
    connect(Button3, &QPushButton::clicked, this, &TAboutBox::Button3Click);
}

void TAboutBox::Label5Click()
{
    m_ctx.dialogs.openUrl(productPageUrl());
}

void TAboutBox::Button3Click()
{
    close();
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // A click is a left press released over the label.
    if (watched == Label5 && event->type() == QEvent::MouseButtonRelease) {
        // Qt sends the release to the widget that took the press, even when the pointer has left
        // it. The rectangle test therefore lets the user drag off the label to cancel.
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            Label5->rect().contains(mouse->position().toPoint())) {
            Label5Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // Centred on the desktop, not on the window that opens it.
    if (!m_centred && screen()) {
        // On a free area of 1920 x 1040 at the origin, the centre (959, 519) less the dialog's own
        // (207, 144) gives (752, 375). Done once, so a dialog the user moved reopens where it was
        // left; without a screen the next show tries again.
        move(screen()->availableGeometry().center() - rect().center());
        m_centred = true;
    }
    QDialog::showEvent(event);
}

} // namespace tarnwick
