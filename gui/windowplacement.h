#pragma once

#include <QList>
#include <QRect>

namespace tarnwick {

// Where a window with a stored placement may open: on the screen that holds most of the
// stored rectangle (the nearest screen when none holds any of it), moved so that it lies
// wholly inside that screen's available area, keeping the stored size where it fits and
// shrinking it to the screen where it does not. With no screen at all, the stored
// rectangle is returned unchanged.
QRect clampPlacement(const QRect &stored, const QList<QRect> &screens);

} // namespace tarnwick
