#pragma once

// tarnwick-cli: runs the tasks of a task list without windows, for scripts and schedulers.

#include "arguments.h"
#include "runhost.h"
#include "tasklistfile.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace tarnwick {

class Platform;
class Clock;

namespace cli {

// Exit codes.
inline constexpr int kExitOk = 0;        // the run had no error line
inline constexpr int kExitRunErrors = 1; // the run had error lines, or its list was not saved
inline constexpr int kExitBadInput = 2;  // wrong arguments, or the list cannot be read

std::string usageText();
// The program's name and the product's version, one line.
std::string versionText();

// The settings of dataFolder + "Settings.sts", read as the window reads them; missing or
// unusable values take the defaults.
AppSettings readStoredSettings(Platform &platform, const std::string &dataFolder);

// The settings a run reads, from dataFolder + "Settings.sts", read as the window reads them;
// missing or unusable values take the defaults. The result window is never shown on the
// command line.
LiveSettings readRunSettings(Platform &platform, const std::string &dataFolder);

// Writes "tarnwick-cli: " and reason as one line to err.
void reportFailure(std::ostream &err, const std::string &reason);

// The data folder of a command: --data-dir when given (it must exist), else the program's.
// nullopt when --data-dir names no folder; the reason is written to err.
std::optional<std::string> commandDataFolder(const CliArguments &args, Platform &platform,
                                             std::ostream &err);

// Reads the task list of a command. When it is missing, unreadable, too large or holds no
// task, writes the one-line reason to err and gives nullopt (the command exits with
// kExitBadInput). With onTask, each task is handed to it rather than kept (readTaskListFile).
std::optional<TaskListReadResult>
readCommandTaskList(Platform &platform, const std::string &listFile, std::ostream &err,
                    const std::function<void(TaskEntry &&)> &onTask = {});

// The whole command: parses, reads the list, runs, writes the list back. Status lines go to
// out, reasons and warnings to err, and with progress (err is a terminal) the progress line
// of a run. Returns the exit code.
int runCommandLine(const std::vector<std::string> &args, Platform &platform, Clock &clock,
                   std::ostream &out, std::ostream &err, bool progress = false);

} // namespace cli
} // namespace tarnwick
