#include "windowplacement.h"

#include "appsettings.h"
#include "settingsapply.h"
#include "settingsstore.h"

#include <QGuiApplication>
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
    QRect best = screens.front();
    long long bestArea = -1;
    for (const QRect &screen : screens) {
        const long long area = overlapArea(stored, screen);
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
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
    const int width = std::clamp(stored.width(), 1, screen.width());
    const int height = std::clamp(stored.height(), 1, screen.height());
    const int left = std::clamp(stored.x(), screen.left(), screen.left() + screen.width() - width);
    const int top = std::clamp(stored.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(left, top, width, height);
}

void placeCentred(QWidget &window, QSize size)
{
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
    QRect place(QPoint(0, 0), window.frameGeometry().size());
    place.moveCenter(centre);
    window.move(clampPlacement(place, {screen->availableGeometry()}).topLeft());
}

void restorePlacement(QWidget &window, const SettingsStore &settings)
{
    if (settings.ReadSetting("Maximize") == "1") {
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
        writeSetting(ctx, "Maximize", "1");
        return;
    }
    writeSetting(ctx, "Maximize", "0");
    writeSetting(ctx, "Top", std::to_string(window.y()));
    writeSetting(ctx, "Left", std::to_string(window.x()));
    writeSetting(ctx, "Height", std::to_string(window.height()));
    writeSetting(ctx, "Width", std::to_string(window.width()));
}

} // namespace tarnwick
