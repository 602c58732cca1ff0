#pragma once

// The system's own UI font as the program's font.

namespace tarnwick {

// On Windows Qt starts with the old dialog font ("MS Shell Dlg", 8 pt, which the system maps
// to an old bitmap-era face), while the system's own windows use the message font of its
// metrics (Segoe UI 9 pt); this makes that the application's font. Elsewhere the desktop's
// font is Qt's already and nothing changes. Call once the QApplication exists.
void useSystemUiFont();

} // namespace tarnwick
