#pragma once

// tarnwick-cli: runs the tasks of a task list without windows, for scripts and schedulers.

#include "runhost.h"
#include "tasklistfile.h"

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

struct CliArguments
{
    bool help = false;
    bool all = false;
    std::string dataDir; // empty: the data folder of the program
    SpaceAnswer noSpace = SpaceAnswer::Abort;
    std::string listFile;
};

// Parses the arguments after the program name; nullopt and error set when they are wrong.
std::optional<CliArguments> parseArguments(const std::vector<std::string> &args,
                                           std::string &error);
std::string usageText();

// The settings a run reads, from dataFolder + "Settings.sts", read as the window reads them;
// missing or unusable values take the defaults. The result window is never shown on the
// command line.
LiveSettings readRunSettings(Platform &platform, const std::string &dataFolder);

// Reads the task list of a command. When it is missing, unreadable, too large or holds no
// task, writes the one-line reason to err and gives nullopt (the command exits with
// kExitBadInput).
std::optional<TaskListReadResult>
readCommandTaskList(Platform &platform, const std::string &listFile, std::ostream &err);

// The whole command: parses, reads the list, runs, writes the list back. Status lines go to
// out, reasons and warnings to err, and with progress (err is a terminal) the progress line
// of a run. Returns the exit code.
int runCommandLine(const std::vector<std::string> &args, Platform &platform, Clock &clock,
                   std::ostream &out, std::ostream &err, bool progress = false);

} // namespace cli
} // namespace tarnwick
