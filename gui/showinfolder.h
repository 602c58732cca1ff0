#pragma once

// Asks the desktop's file manager to open the folder of an item with the item selected: the
// file manager's D-Bus service on Linux desktops, the shell on Windows.

#include <QString>

namespace tarnwick {

// False when no file manager could be asked (the caller then opens the folder itself).
bool selectInFileManager(const QString &path);

} // namespace tarnwick
