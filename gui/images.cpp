/*
 * Paints the small pictures in code and wraps them as icons. An enum value is turned into a
 * Drawing, a function working on a fixed grid of 16 units for rows or 24 for the toolbar; iconOf
 * runs it once per pixel size through render, whose painter scale keeps pixels out of the
 * drawings. The shape functions share the colour constants and set their own pens, so a drawing
 * can call several in a row, later ones covering earlier ones. toolbarIcon prefers the desktop
 * theme to the drawn picture, while applicationIcon loads built-in files.
 */
#include "images.h"

#include <QDir>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <functional>

namespace tarnwick {

namespace {

using Drawing = std::function<void(QPainter &)>;

// Renders a drawing made in a unit x unit grid at the given pixel size.
QPixmap render(int unit, int size, const Drawing &draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // At unit 24 and size 48 the factor is 2, so the grid point (17, 17) lands on pixel (34, 34).
    // The cast keeps the division from being an integer one.
    painter.scale(qreal(size) / unit, qreal(size) / unit);
    draw(painter);
    return pixmap;
}

// Runs the drawing again at double size instead of enlarging the first pixmap, so edges stay sharp
// on dense screens. The drawing must therefore give the same picture on every call.
QIcon iconOf(int unit, const Drawing &draw)
{
    QIcon icon;
    icon.addPixmap(render(unit, unit, draw));
    icon.addPixmap(render(unit, unit * 2, draw));
    return icon;
}

// The width is in grid units and scales with the painter: 1.0 is one pixel in the small form and
// two in the large one. Half of it falls outside the shape, so boxes need a little room at the
// grid's edge.
QPen outline(const QColor &color, qreal width = 1.0)
{
    QPen pen(color, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Each fill has its edge colour: the dark shade of the same hue, and grey for paper.
const QColor kGreen(0x2e, 0x9e, 0x3a);
const QColor kDarkGreen(0x1d, 0x6b, 0x26);
const QColor kRed(0xd3, 0x2f, 0x2f);
const QColor kDarkRed(0x8e, 0x1b, 0x1b);
const QColor kBlue(0x1e, 0x6f, 0xd0);
const QColor kDarkBlue(0x14, 0x4a, 0x8c);
const QColor kGold(0xf5, 0xb8, 0x1c);
const QColor kDarkGold(0xa8, 0x6f, 0x00);
const QColor kPaper(0xfa, 0xfa, 0xfa);
const QColor kGrey(0x6b, 0x6b, 0x6b);

void playTriangle(QPainter &p, QRectF box)
{
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right(), box.center().y());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    p.setPen(outline(kDarkGreen));
    p.setBrush(kGreen);
    p.drawPath(path);
}

void stopSquare(QPainter &p, QRectF box)
{
    p.setPen(outline(kDarkRed));
    p.setBrush(kRed);
    // The corner radius follows the size: 1.25 units for a square of 10.
    p.drawRoundedRect(box, box.width() / 8, box.width() / 8);
}

// A filled disc with one white character in it ("i", "?").
void letterDisc(QPainter &p, QRectF box, const QColor &fill, const QColor &edge, QChar letter)
{
    p.setPen(outline(edge));
    p.setBrush(fill);
    p.drawEllipse(box);
    // The system's UI font: a family named "Sans Serif" is an old bitmap font on Windows,
    // which has no glyph at these sizes.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setBold(true);
    // Pixel sizes are whole numbers, hence the rounding: a disc 13 high gets 10, one 20 high gets
    // 15. The painter's scale then enlarges the letter with the rest.
    font.setPixelSize(qRound(box.height() * 0.75));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box, Qt::AlignCenter, QString(letter));
}

void crossDisc(QPainter &p, QRectF box)
{
    p.setPen(outline(kDarkRed));
    p.setBrush(kRed);
    p.drawEllipse(box);
    // A disc 13 wide gives an inset of 3.9, so the cross spans the middle 5.2 units and its white
    // strokes are about 1.6 wide.
    const qreal inset = box.width() * 0.3;
    const QRectF x = box.adjusted(inset, inset, -inset, -inset);
    p.setPen(outline(Qt::white, box.width() / 8));
    p.drawLine(x.topLeft(), x.bottomRight());
    p.drawLine(x.topRight(), x.bottomLeft());
}

void star(QPainter &p, QPointF centre, qreal outer)
{
    QPainterPath path;
    // Ten points, 36 degrees apart, alternate between the outer radius and 0.45 of it, which makes
    // five tips. The first angle is -90 degrees, which points up because y grows downwards; for
    // centre (8, 8.6) and radius 7 the top tip is at (8, 1.6).
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 == 0 ? outer : outer * 0.45;
        const qreal angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle),
                            centre.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    p.setPen(outline(kDarkGold));
    p.setBrush(kGold);
    p.drawPath(path);
}

void checkMark(QPainter &p, QRectF box)
{
    QPainterPath path;
    path.moveTo(box.left(), box.top() + box.height() * 0.55);
    path.lineTo(box.left() + box.width() * 0.38, box.bottom());
    path.lineTo(box.right(), box.top());
    p.setBrush(Qt::NoBrush);
    // The same path is stroked twice, wide and dark first, then narrower in green, so the dark rim
    // stays visible. In a box 11 wide the strokes are about 3.1 and 1.8, leaving a rim of roughly
    // 0.65 on each side.
    p.setPen(outline(kDarkGreen, box.width() / 3.5));
    p.drawPath(path);
    p.setPen(outline(kGreen, box.width() / 6));
    p.drawPath(path);
}

// A sheet of paper with a folded corner.
void page(QPainter &p, QRectF box)
{
    const qreal fold = box.width() * 0.35;
    QPainterPath path;
    path.moveTo(box.left(), box.top());
    path.lineTo(box.right() - fold, box.top());
    path.lineTo(box.right(), box.top() + fold);
    path.lineTo(box.right(), box.bottom());
    path.lineTo(box.left(), box.bottom());
    path.closeSubpath();
    p.setPen(outline(kGrey));
    p.setBrush(kPaper);
    p.drawPath(path);
    // Adds the two inner sides of the fold; its slanted side is already part of the sheet's
    // outline.
    QPainterPath corner;
    corner.moveTo(box.right() - fold, box.top());
    corner.lineTo(box.right() - fold, box.top() + fold);
    corner.lineTo(box.right(), box.top() + fold);
    p.setBrush(Qt::NoBrush);
    p.drawPath(corner);
}

void plusSign(QPainter &p, QPointF centre, qreal half)
{
    // Both dark bars come before both green ones. Finishing one bar at a time would lay the dark
    // edge of the second across the green of the first.
    p.setPen(outline(kDarkGreen, half * 0.9));
    p.drawLine(centre - QPointF(half, 0), centre + QPointF(half, 0));
    p.drawLine(centre - QPointF(0, half), centre + QPointF(0, half));
    p.setPen(outline(kGreen, half * 0.5));
    p.drawLine(centre - QPointF(half, 0), centre + QPointF(half, 0));
    p.drawLine(centre - QPointF(0, half), centre + QPointF(0, half));
}

void pencil(QPainter &p)
{
    // The pencil is laid out upright around the origin, then moved to the middle of the 24-unit
    // grid and turned by 45 degrees, which brings its tip from (0, 10) to about (4.9, 19.1), at
    // the lower left. The restore keeps that transform from reaching later drawing.
    p.save();
    p.translate(12, 12);
    p.rotate(45);
    p.setPen(outline(QColor(0x5a, 0x3e, 0x1b)));
    p.setBrush(kGold);
    p.drawRect(QRectF(-2.5, -10, 5, 15));
    QPainterPath tip;
    tip.moveTo(-2.5, 5);
    tip.lineTo(2.5, 5);
    tip.lineTo(0, 10);
    tip.closeSubpath();
    p.setBrush(QColor(0xf0, 0xd9, 0xb5));
    p.drawPath(tip);
    p.restore();
}

void gear(QPainter &p)
{
    p.setPen(outline(QColor(0x44, 0x4c, 0x56)));
    p.setBrush(QColor(0x8a, 0x95, 0xa3));
    QPainterPath path;
    const QPointF c(12, 12);
    for (int i = 0; i < 16; ++i) {
        // Points go in pairs, two at 10.5 and two at 8, so sixteen of them make four teeth with
        // flat tops and four gaps between.
        const qreal radius = (i / 2) % 2 == 0 ? 10.5 : 8;
        const qreal angle = i * 2 * M_PI / 16 + M_PI / 16;
        const QPointF point(c.x() + radius * std::cos(angle), c.y() + radius * std::sin(angle));
        if (i == 0)
            path.moveTo(point);
        else
            path.lineTo(point);
    }
    path.closeSubpath();
    // The circle joins the same path, whose default odd-even rule leaves it unfilled, so the
    // background shows through the hub.
    path.addEllipse(c, 3.5, 3.5);
    p.drawPath(path);
}

void exitDoor(QPainter &p)
{
    p.setPen(outline(QColor(0x5a, 0x3e, 0x1b)));
    p.setBrush(QColor(0xb0, 0x7b, 0x45));
    p.drawRect(QRectF(3, 2, 11, 20));
    p.setBrush(QColor(0x5a, 0x3e, 0x1b));
    p.drawEllipse(QPointF(11.5, 12), 1, 1);
    p.setPen(outline(kDarkRed, 2.5));
    // Starts at x = 12, inside the door that ends at 14, and is drawn after it, so the arrow
    // appears to come out of the door.
    p.drawLine(QPointF(12, 12), QPointF(21.5, 12));
    QPainterPath head;
    head.moveTo(17.5, 8);
    head.lineTo(21.5, 12);
    head.lineTo(17.5, 16);
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
}

Drawing rowDrawing(RowImage image)
{
    // The switch has no default label, so a compiler can warn when a new image lacks a case. A
    // value outside the list reaches the end and gives an empty Drawing, which rowImage checks
    // for.
    switch (image) {
    case RowImage::Running:
        return [](QPainter &p) { playTriangle(p, QRectF(4, 2.5, 9.5, 11)); };
    case RowImage::Stopped:
        return [](QPainter &p) { stopSquare(p, QRectF(3, 3, 10, 10)); };
    case RowImage::Info:
        return [](QPainter &p) { letterDisc(p, QRectF(1.5, 1.5, 13, 13), kBlue, kDarkBlue, 'i'); };
    case RowImage::Error:
        return [](QPainter &p) { crossDisc(p, QRectF(1.5, 1.5, 13, 13)); };
    case RowImage::New:
        return [](QPainter &p) { star(p, QPointF(8, 8.6), 7); };
    case RowImage::RanOver:
        return [](QPainter &p) { checkMark(p, QRectF(2.5, 3.5, 11, 9)); };
    case RowImage::File:
        return [](QPainter &p) { page(p, QRectF(3, 1.5, 10, 13)); };
    }
    return {};
}

Drawing toolbarDrawing(ToolbarIcon which)
{
    switch (which) {
    case ToolbarIcon::New:
        return [](QPainter &p) {
            page(p, QRectF(3, 2, 14, 19));
            plusSign(p, QPointF(17, 17), 4.5);
        };
    case ToolbarIcon::Run:
        return [](QPainter &p) { playTriangle(p, QRectF(6, 3, 14, 18)); };
    case ToolbarIcon::RunAll:
        return [](QPainter &p) {
            // The two triangles meet at x = 12, the tip of the first touching the back of the
            // second.
            playTriangle(p, QRectF(2, 4, 10, 16));
            playTriangle(p, QRectF(12, 4, 10, 16));
        };
    case ToolbarIcon::Stop:
        return [](QPainter &p) { stopSquare(p, QRectF(5, 5, 14, 14)); };
    case ToolbarIcon::StopAll:
        return [](QPainter &p) {
            stopSquare(p, QRectF(2, 2, 13, 13));
            // Overlaps the first square from 9 to 15 and is drawn on top of it.
            stopSquare(p, QRectF(9, 9, 13, 13));
        };
    case ToolbarIcon::Compare:
        return [](QPainter &p) {
            page(p, QRectF(1.5, 3, 9, 13));
            page(p, QRectF(13.5, 8, 9, 13));
            p.setPen(outline(kBlue, 1.6));
            p.drawLine(QPointF(8, 19), QPointF(12, 19));
            p.drawLine(QPointF(12, 5), QPointF(16, 5));
            p.drawLine(QPointF(8, 19), QPointF(10, 17));
            p.drawLine(QPointF(16, 5), QPointF(14, 3));
        };
    case ToolbarIcon::Edit:
        return [](QPainter &p) {
            page(p, QRectF(2, 2, 14, 19));
            pencil(p);
        };
    case ToolbarIcon::Delete:
        return [](QPainter &p) {
            const QRectF x(5, 5, 14, 14);
            // Both dark strokes come first, as in plusSign, so the red cross is unbroken where
            // they meet.
            p.setPen(outline(kDarkRed, 4.5));
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
            p.setPen(outline(kRed, 2.5));
            p.drawLine(x.topLeft(), x.bottomRight());
            p.drawLine(x.topRight(), x.bottomLeft());
        };
    case ToolbarIcon::Options:
        return [](QPainter &p) { gear(p); };
    case ToolbarIcon::About:
        return [](QPainter &p) { letterDisc(p, QRectF(2, 2, 20, 20), kBlue, kDarkBlue, 'i'); };
    case ToolbarIcon::Help:
        return [](QPainter &p) { letterDisc(p, QRectF(2, 2, 20, 20), kBlue, kDarkBlue, '?'); };
    case ToolbarIcon::Exit:
        return [](QPainter &p) { exitDoor(p); };
    }
    return {};
}

// Theme names that mean the same command; empty where no common name fits.
const char *themeName(ToolbarIcon which)
{
    switch (which) {
    case ToolbarIcon::New:
        return "document-new";
    case ToolbarIcon::Run:
        return "media-playback-start";
    case ToolbarIcon::Stop:
        return "media-playback-stop";
    case ToolbarIcon::Edit:
        return "document-properties";
    case ToolbarIcon::Delete:
        return "edit-delete";
    case ToolbarIcon::Options:
        return "preferences-system";
    case ToolbarIcon::About:
        return "help-about";
    case ToolbarIcon::Help:
        return "help-contents";
    case ToolbarIcon::Exit:
        return "application-exit";
    // An empty name sends toolbarIcon straight to the drawn picture.
    case ToolbarIcon::RunAll:
    case ToolbarIcon::StopAll:
    case ToolbarIcon::Compare:
        return "";
    }
    return "";
}

} // namespace

QIcon rowImage(RowImage image)
{
    const Drawing draw = rowDrawing(image);
    // Calling an empty std::function throws, so an unknown value ends here as a null icon.
    if (!draw)
        return {};
    return iconOf(16, draw);
}

QIcon drawnToolbarIcon(ToolbarIcon which)
{
    return iconOf(24, toolbarDrawing(which));
}

QIcon toolbarIcon(ToolbarIcon which)
{
    const QString name = QString::fromLatin1(themeName(which));
    // The theme is asked first, because fromTheme gives a null icon for a name it lacks and the
    // button would be blank.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return drawnToolbarIcon(which);
}

QIcon applicationIcon()
{
    QIcon icon;
    // The ":/" path is in the resources built into the program. Every matching file joins the one
    // icon, and QIcon picks among the sizes; with no match the icon stays null.
    const QDir pictures(QStringLiteral(":/icons"), QStringLiteral("tarnwick-*.png"));
    for (const QString &name : pictures.entryList(QDir::Files))
        icon.addFile(pictures.filePath(name));
    return icon;
}

} // namespace tarnwick
