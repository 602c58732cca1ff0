/*
 * Turns a parsed command line into one command's work and an exit code. Arguments are parsed
 * first; help and version text end the call at once, compare and list are handed to their own
 * functions, and a run goes on here. A run picks the data folder, reads the task list, gives its
 * rows to a CliHost that a Runner then drives, and finally decides whether the changed rows go
 * back to the list file. The helpers for the folder, the settings and the list print their own
 * error line and return nullopt on bad input, so a caller has just the exit code left to choose.
 */
#include "cliapp.h"

#include "appsettings.h"
#include "clihost.h"
#include "comparecommand.h"
#include "datafolder.h"
#include "listcommand.h"
#include "runner.h"
#include "settingsstore.h"
#include "tarnwickversion.h"
#include "tasklistfile.h"

#include <algorithm>

namespace tarnwick::cli {

namespace {

// usageText() spells the program name out in its literals, so a new name has to be changed there
// too.
constexpr const char *kProgram = "tarnwick-cli";

// Prints one prefixed line and flushes it. It neither ends the command nor touches the exit code,
// which is why warnings use it as well.
void fail(std::ostream &err, const std::string &reason)
{
    err << kProgram << ": " << reason << '\n';
    err.flush();
}

} // namespace

// The defaults and exit statuses in this text are written by hand and have to be kept in step with
// parseArguments() and runCommandLine().
std::string usageText()
{
    return "Usage: tarnwick-cli run [--all] [--data-dir DIR] [--no-space=abort|ignore] LIST.tsk\n"
           "       tarnwick-cli compare [--data-dir DIR] LIST.tsk N\n"
           "       tarnwick-cli list LIST.tsk\n"
           "\n"
           "Runs the checked tasks of the task list LIST.tsk and prints each status line.\n"
           "Afterwards the list is written back with the tasks' states and last run times,\n"
           "unless the file changed on disk during the run.\n"
           "\n"
           "  --all               run every task, checked or not (they are all checked after)\n"
           "  --data-dir DIR      folder of Settings.sts and logs.log (default: the program's\n"
           "                      data folder)\n"
           "  --no-space ANSWER   when a target disk is full: abort (default) ends the run,\n"
           "                      ignore skips the item and goes on\n"
           "  -h, --help          show this text\n"
           "      --version       show the program's version\n"
           "\n"
           "Ctrl+C stops all tasks as Stop All does; the summary and the run log still follow.\n"
           "Press it twice to end the program at once. On a terminal a progress line on\n"
           "standard error shows the files and bytes copied and the rate.\n"
           "\n"
           "Exit status: 0 the run had no error, 1 it had errors (or the list could not be\n"
           "written back), 2 wrong arguments or a list that cannot be read. A run stopped by\n"
           "Ctrl+C exits as any other run: 0 or 1 by its errors.\n"
           "\n" +
           compareUsageText() + "\n" + listUsageText();
}

std::string versionText()
{
    return std::string(kProgram) + " " + kProductVersion + "\n";
}

// Gives code outside this file the same prefixed error line, since fail() is local to it.
void reportFailure(std::ostream &err, const std::string &reason)
{
    fail(err, reason);
}

// An empty dataDir means the option was not given. A folder that was named has to exist already;
// it is not created here. It gets a trailing separator because file names such as logs.log are
// appended to it directly.
std::optional<std::string> commandDataFolder(const CliArguments &args, Platform &platform,
                                             std::ostream &err)
{
    if (args.dataDir.empty())
        return chooseDataFolder(platform);
    if (!platform.folderExists(args.dataDir)) {
        fail(err, "no such data folder: " + args.dataDir);
        return std::nullopt;
    }
    return withTrailingSeparator(args.dataDir);
}

AppSettings readStoredSettings(Platform &platform, const std::string &dataFolder)
{
    SettingsStore store(platform, dataFolder);
    store.load();
    AppSettings settings;
    readAppSettings(store, settings);
    return settings;
}

LiveSettings readRunSettings(Platform &platform, const std::string &dataFolder)
{
    LiveSettings settings = readStoredSettings(platform, dataFolder);
    // Overrides whatever the settings file holds, so a stored choice does not reach a command-line
    // run.
    settings.showResult = false;
    return settings;
}

// Reads the list, handing onTask through to the reader, and turns each failing status into an
// error line and nullopt.
std::optional<TaskListReadResult>
readCommandTaskList(Platform &platform, const std::string &listFile, std::ostream &err,
                    const std::function<void(TaskEntry &&)> &onTask)
{
    TaskListReadResult list = readTaskListFile(platform, listFile, onTask);
    switch (list.status) {
    case TaskListReadResult::Status::Missing:
        fail(err, "no task list at: " + listFile);
        return std::nullopt;
    case TaskListReadResult::Status::Unreadable:
        fail(err, "can not read the task list: " + listFile);
        return std::nullopt;
    case TaskListReadResult::Status::TooLarge:
        fail(err, "the task list is larger than 64 MiB, not read: " + listFile);
        return std::nullopt;
    case TaskListReadResult::Status::NoTasks:
    case TaskListReadResult::Status::Ok:
        break;
    }
    // Covers NoTasks as well as an Ok list that yielded nothing. It tests taskCount, not
    // list.tasks, so the answer does not depend on where the entries went.
    if (list.taskCount == 0) {
        fail(err, "There is no task in: " + listFile);
        return std::nullopt;
    }
    return list;
}

int runCommandLine(const std::vector<std::string> &args, Platform &platform, Clock &clock,
                   std::ostream &out, std::ostream &err, bool progress)
{
    std::string error;
    const auto parsed = parseArguments(args, error);
    if (!parsed) {
        fail(err, error);
        return kExitBadInput;
    }
    // Has to come before the command is looked at: the parser returns early for help and version,
    // without checking operands, so "run --help" arrives with an empty listFile. Help wins when
    // both are given.
    if (parsed->help) {
        out << usageText();
        out.flush();
        return kExitOk;
    }
    if (parsed->version) {
        out << versionText();
        out.flush();
        return kExitOk;
    }

    switch (parsed->command) {
    case Command::Compare:
        return runCompareCommand(*parsed, platform, out, err);
    case Command::List:
        return runListCommand(*parsed, platform, out, err);
    case Command::Run:
        break;
    }

    const auto folder = commandDataFolder(*parsed, platform, err);
    if (!folder)
        return kExitBadInput;
    const std::string &dataFolder = *folder;

    const std::string &listFile = parsed->listFile;
    auto read = readCommandTaskList(platform, listFile, err);
    if (!read)
        return kExitBadInput;
    TaskListReadResult &list = *read;
    const int skipped = list.skippedRecords;

    // The rows move into the host, so from here on host.rows() is the current list. list.bytesRead
    // stays behind for the comparisons after the run.
    CliHost host(clock, out, std::move(list.tasks), readRunSettings(platform, dataFolder),
                 parsed->noSpace);
    Runner runner(platform, clock, host, host, dataFolder);
    // Host and runner refer to each other, so this link is made once both exist and before the run
    // starts.
    host.attach(runner);
    host.reportReasonsOn(err);
    if (progress)
        host.showProgressOn(err, platform.decimalSeparator());
    if (parsed->all)
        runner.runAll();
    else
        runner.run();

    int exitCode = host.errorLineCount() > 0 ? kExitRunErrors : kExitOk;
    // With three unchecked tasks and no --all, the call ends here: the list file is left alone and
    // the status stays 0 unless the host counted an error line.
    if (runner.statistics().rowsToRun == 0) {
        fail(err, "no checked task in: " + listFile + " (--all runs every task)");
        return exitCode;
    }
    if (runner.logWriteFailed())
        fail(err, "warning: can not write the run log: " + dataFolder + "logs.log");
    // The first case that applies decides, and the file is written just in the last one. With 5
    // records read and 2 skipped, the list stays as it is and a status of 0 becomes 1; std::max
    // keeps a status that is already 1. When the encoded rows equal bytesRead, the write is not
    // tried and the status is unchanged.
    if (skipped > 0) {
        // Writing the list back would drop the records that could not be read.
        fail(err, "warning: " + std::to_string(skipped) +
                      " record(s) of the task list could not be read; the list is not "
                      "written back: " +
                      listFile);
        exitCode = std::max(exitCode, kExitRunErrors);
    } else if (platform.readFile(listFile) != list.bytesRead) {
        // Someone edited (or removed) the list during the run: writing the rows read at the
        // start would drop their changes.
        fail(err, "warning: the task list changed on disk during the run; it is not written "
                  "back: " +
                      listFile);
        exitCode = std::max(exitCode, kExitRunErrors);
    } else if (encodeTaskListFile(platform, host.rows()) != list.bytesRead &&
               !writeTaskListFile(platform, listFile, host.rows(), WriteDurability::MayRevert)) {
        // Written only when the run changed its bytes; as a run's record, its folder is not
        // flushed (a crash may bring back the list as it was before the run).
        fail(err, "can not write the task list back: " + listFile);
        exitCode = std::max(exitCode, kExitRunErrors);
    }
    return exitCode;
}

} // namespace tarnwick::cli
