#pragma once

// Choice of the one folder that holds Settings.sts, Tasks.tsk and logs.log.

#include <string>

namespace tarnwick {

class Platform;

// The program folder when it holds Settings.sts or is writable (tested with "_testwrite"),
// else applicationData/Brenmoor/Tarnwick/ (both created). Always ends with the separator.
std::string chooseDataFolder(Platform &platform);
// Same, with the program folder given (the command line and tests choose it).
std::string chooseDataFolder(Platform &platform, const std::string &programFolder);

} // namespace tarnwick
