#pragma once

// tarnwick-cli list: prints the tasks of a task list as the main window's details panel
// describes them.

#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

class Platform;

namespace cli {

// The list command's part of the usage text.
std::string listUsageText();

// Runs "list LIST.tsk"; args are those after "list". Each task gets a "Task N" line and its
// label and value rows, a blank line between tasks; reasons go to err. Returns 0, or 2 when
// the arguments are wrong or the list cannot be read.
int runListCommand(const std::vector<std::string> &args, Platform &platform, std::ostream &out,
                   std::ostream &err);

} // namespace cli
} // namespace tarnwick
