#pragma once

// Choice of the one folder that holds Settings.sts, Tasks.tsk and logs.log.

#include <string>
#include <vector>

namespace tarnwick {

class Platform;

// A program installed in a system folder (systemProgramFolders) keeps its data under the
// user's applicationData/Brenmoor/Tarnwick/ (created), even where the program's folder is
// writable (as it is for root): data kept beside an installed program would be shared by
// every account and outlive the program's removal. A program anywhere else is portable: its
// own folder when it holds Settings.sts or is writable (tested with "_testwrite"), else the
// user's folder. Always ends with the separator.
std::string chooseDataFolder(Platform &platform);
// Same, with the program folder given (the command line and tests choose it).
std::string chooseDataFolder(Platform &platform, const std::string &programFolder);
// Same, with the system folders given.
std::string chooseDataFolder(Platform &platform, const std::string &programFolder,
                             const std::vector<std::string> &systemFolders);

// The folders programs are installed into: /usr and /opt on Linux; on Windows the Program
// Files folders the environment names (ProgramFiles, ProgramFiles(x86), ProgramW6432).
std::vector<std::string> systemProgramFolders();
// Whether programFolder is one of systemFolders or lies inside one (on Windows without
// regard to case); "." and ".." in it are resolved first.
bool isInSystemFolder(const std::string &programFolder,
                      const std::vector<std::string> &systemFolders);

} // namespace tarnwick
