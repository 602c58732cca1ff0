/*
 * Works out where windows go and carries a window's place to and from the settings store.
 * Restoring and centring on an owner both pass through clampPlacement, which picks one screen and
 * fits the rectangle into it. Centring at each showing is done by a small event filter object that
 * lives as long as its window. Storing and restoring use the same five keys and must agree on what
 * each of them measures.
 */
#include "windowplacement.h"

#include "appsettings.h"
#include "settingsapply.h"
#include "settingsstore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>
#include <string>

namespace tarnwick {

namespace {

long long overlapArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    if (common.isEmpty())
        return 0;
    // Widened before multiplying, so the product is not computed in int.
    return static_cast<long long>(common.width()) * common.height();
}

// Squared distance between the centres: picks a screen for a window lying off every one.
long long centreDistance(const QRect &a, const QRect &b)
{
    const long long dx = a.center().x() - b.center().x();
    const long long dy = a.center().y() - b.center().y();
    return dx * dx + dy * dy;
}

QRect chooseScreen(const QRect &stored, const QList<QRect> &screens)
{
    // front() needs a list that is not empty; clampPlacement returns early for an empty one.
    QRect best = screens.front();
    long long bestArea = -1;
    for (const QRect &screen : screens) {
        const long long area = overlapArea(stored, screen);
        // Only a larger area replaces the choice, so of two screens with equal shares the earlier
        // in the list wins.
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    // An area of 0 means that no screen holds any part of the rectangle, and the distance decides
    // instead.
    if (bestArea > 0)
        return best;
    long long bestDistance = std::numeric_limits<long long>::max();
    for (const QRect &screen : screens) {
        const long long distance = centreDistance(stored, screen);
        if (distance < bestDistance) {
            best = screen;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

QRect clampPlacement(const QRect &stored, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return stored;
    const QRect screen = chooseScreen(stored, screens);
    // The size is fitted first, so that the upper limits below cannot fall under the lower ones,
    // as std::clamp requires. On a 1920 x 1040 screen at 0,0, a stored 400 x 300 at 1800,900 keeps
    // its size and moves to 1520,740.
    const int width = std::clamp(stored.width(), 1, screen.width());
    const int height = std::clamp(stored.height(), 1, screen.height());
    const int left = std::clamp(stored.x(), screen.left(), screen.left() + screen.width() - width);
    const int top = std::clamp(stored.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(left, top, width, height);
}

void placeCentred(QWidget &window, QSize size)
{
    // Resized first, because the move below uses the new width and height.
    window.resize(size);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        window.move(desktop.center().x() - window.width() / 2,
                    desktop.center().y() - window.height() / 2);
    }
}

void placeCentredOn(QWidget &window, const QWidget *owner)
{
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint centre =
        owner ? owner->frameGeometry().center() : screen->availableGeometry().center();
    // Placed by its client area, which is known before the first showing as after it (the
    // frame is not, and a place taken from the frame moves the dialog between showings);
    // the frame, where known, stays on the screen too.
    const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    QRect place(QPoint(0, 0), window.size());
    place.moveCenter(centre);
    // The frame's margins are added for the fitting and taken off again, so title bar and borders
    // count too.
    const QRect kept = clampPlacement(place + frame, {screen->availableGeometry()}) - frame;
    // Only the corner comes from the fitted rectangle; a window larger than the screen keeps its
    // size.
    window.setGeometry(QRect(kept.topLeft(), window.size()));
}

namespace {

// Places its window centred on the owner whenever the program shows it.
class CentreOnShow : public QObject
{
public:
    CentreOnShow(QWidget &window, const QWidget *owner)
        : QObject(&window), m_window(window), m_owner(owner)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show && !event->spontaneous())
            placeCentredOn(m_window, m_owner);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget &m_window;
    // Becomes null when the owner is destroyed; placeCentredOn then uses the primary screen.
    QPointer<const QWidget> m_owner;
};

} // namespace

void keepCentredOn(QWidget &window, const QWidget *owner)
{
    // The window is the new object's parent and deletes it, so no pointer is kept here.
    new CentreOnShow(window, owner);
}

void restorePlacement(QWidget &window, const SettingsStore &settings)
{
    if (settings.ReadSetting("Maximize") == "1") {
        // Adds the flag to the present state; the stored place and size are not read in this case.
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
        return;
    }
    const auto left = parseWholeNumber(settings.ReadSetting("Left"));
    const auto top = parseWholeNumber(settings.ReadSetting("Top"));
    const auto width = parseWholeNumber(settings.ReadSetting("Width"));
    const auto height = parseWholeNumber(settings.ReadSetting("Height"));
    if (!left || !top || !width || !height)
        return;
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QRect place = clampPlacement(QRect(*left, *top, *width, *height), screens);
    window.move(place.topLeft());
    window.resize(place.size());
}

void storePlacement(const QWidget &window, AppContext &ctx)
{
    if (window.isMaximized()) {
        // The place and size stored earlier stay as they are.
        writeSetting(ctx, "Maximize", "1");
        return;
    }
    // Needed even for a normal window, or an earlier "1" would make restorePlacement maximize it.
    writeSetting(ctx, "Maximize", "0");
    // x() and y() include the frame while width() and height() leave it out, which matches the
    // move() and resize() in restorePlacement.
    writeSetting(ctx, "Top", std::to_string(window.y()));
    writeSetting(ctx, "Left", std::to_string(window.x()));
    writeSetting(ctx, "Height", std::to_string(window.height()));
    writeSetting(ctx, "Width", std::to_string(window.width()));
}

} // namespace tarnwick
