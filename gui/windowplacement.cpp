/*
 * Fits a stored window rectangle onto one of the given screens. A screen is chosen first, by
 * shared area or else by nearest centre, then the size is limited to it and the position last. The
 * result depends on the arguments alone; nothing is kept between calls.
 */
#include "windowplacement.h"

#include <algorithm>
#include <limits>

namespace tarnwick {

namespace {

long long overlapArea(const QRect &a, const QRect &b)
{
    const QRect common = a.intersected(b);
    if (common.isEmpty())
        return 0;
    // Widened before multiplying, so the product is formed in long long rather than int.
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
        // Strictly greater, so of two screens sharing equal areas the earlier in the list wins.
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
    // Size comes before position because the position's upper limit depends on it: on a 1920 wide
    // screen starting at 0, a 400 wide window stored at x 1800 moves to 1520.
    const int width = std::clamp(stored.width(), 1, screen.width());
    const int height = std::clamp(stored.height(), 1, screen.height());
    const int left = std::clamp(stored.x(), screen.left(), screen.left() + screen.width() - width);
    const int top = std::clamp(stored.y(), screen.top(), screen.top() + screen.height() - height);
    return QRect(left, top, width, height);
}

} // namespace tarnwick
