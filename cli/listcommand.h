#pragma once

// tarnwick-cli list: prints the tasks of a task list as the main window's details panel
// describes them.

#include <ostream>
#include <string>

namespace tarnwick {

class Platform;

namespace cli {

struct CliArguments;

// The list command's part of the usage text.
std::string listUsageText();

// Runs "list LIST.tsk" with the parsed args. Each task gets a "Task N" line and its
// label and value rows, a blank line between tasks; reasons go to err. Returns 0, or 2 when
// the arguments are wrong or the list cannot be read.
int runListCommand(const CliArguments &args, Platform &platform, std::ostream &out,
                   std::ostream &err);

} // namespace cli
} // namespace tarnwick
