#pragma once

// Where a top-level window sits: its designed place, and the place and size kept in
// Settings.sts ("Maximize", "Left", "Top", "Width", "Height").

#include <QSize>

class QWidget;

namespace tarnwick {

struct AppContext;
class SettingsStore;

// The given size, centred on the desktop.
void placeCentred(QWidget &window, QSize size);
// Maximized when so stored; otherwise the stored place and size, taken only when all four
// values are whole numbers (else the window stays where it is).
void restorePlacement(QWidget &window, const SettingsStore &settings);
// Stores the window's place and size (only "Maximize" for a maximized window); a failed
// save is warned about.
void storePlacement(const QWidget &window, AppContext &ctx);

} // namespace tarnwick
