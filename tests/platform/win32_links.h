#pragma once

// Folder links for the Win32 tests: under Wine a Unix symbolic link (which Wine shows as a
// reparse point), on Windows a junction.

#include <string>

namespace tarnwick {

// Makes link a link to the folder target; false when none can be made here.
bool makeFolderLink(const std::string &link, const std::string &target);

} // namespace tarnwick
