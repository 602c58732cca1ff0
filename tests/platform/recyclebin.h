#pragma once

// Finds an item that the shell put into the Recycle Bin, for tests on Windows.

#include <string>

namespace tarnwick {

// A path at which the item deleted from original with undo can be read; empty when the
// Recycle Bin holds no such item. On Windows that is the bin's own file; under Wine, whose
// bin is the desktop trash of the system below, the trash's file.
std::string recycleBinCopyOf(const std::string &original);

} // namespace tarnwick
