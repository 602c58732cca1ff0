#pragma once

// Where a top-level window sits: its designed place, and the place and size kept in
// Settings.sts ("Maximize", "Left", "Top", "Width", "Height").

#include <QList>
#include <QRect>
#include <QSize>

class QWidget;

namespace tarnwick {

struct AppContext;
class SettingsStore;

// Where a window with a stored placement may open: on the screen that holds most of the
// stored rectangle (the nearest screen when none holds any of it), moved so that it lies
// wholly inside that screen's available area, keeping the stored size where it fits and
// shrinking it to the screen where it does not. With no screen at all, the stored
// rectangle is returned unchanged.
QRect clampPlacement(const QRect &stored, const QList<QRect> &screens);

// The given size, centred on the desktop.
void placeCentred(QWidget &window, QSize size);
// Centres window on owner (on the primary screen without one), kept wholly on the screen;
// for dialogs that should open at the same place every time rather than where the window
// manager puts them.
void placeCentredOn(QWidget &window, const QWidget *owner);
// Centres window on owner (as placeCentredOn) every time it is shown, so that a dialog opens
// at the same place each time.
void keepCentredOn(QWidget &window, const QWidget *owner);
// Maximized when so stored; otherwise the stored place and size, taken only when all four
// values are whole numbers (else the window stays where it is), pulled onto a screen.
void restorePlacement(QWidget &window, const SettingsStore &settings);
// Stores the window's place and size (only "Maximize" for a maximized window); a failed
// save is warned about.
void storePlacement(const QWidget &window, AppContext &ctx);

} // namespace tarnwick
