#include "listcommand.h"

#include "cliapp.h"
#include "engine.h"
#include "taskdescription.h"
#include "tasklistfile.h"

#include <algorithm>

namespace tarnwick::cli {

namespace {

std::string trimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

std::string listUsageText()
{
    return "Usage: tarnwick-cli list LIST.tsk\n"
           "\n"
           "Prints every task of the task list LIST.tsk as the Task Settings tab of the main\n"
           "window describes it: a line \"Task N\", then one line per row, label and value.\n"
           "\n"
           "Exit status: 0 listed, 2 wrong arguments or a list that cannot be read.\n";
}

int runListCommand(const CliArguments &args, Platform &platform, std::ostream &out,
                   std::ostream &err)
{
    const std::string &listFile = args.listFile;
    // One column for the values of every task: the widest label is found in a first pass,
    // and the tasks are printed in a second one, neither holding more than one task.
    size_t width = 0;
    const auto read = readCommandTaskList(platform, listFile, err, [&](TaskEntry &&task) {
        for (const TaskDetail &row : describeTask(task))
            width = std::max(width, row.label.size());
    });
    if (!read)
        return kExitBadInput;
    const TaskListReadResult &list = *read;

    size_t number = 0;
    scanTaskList(list.bytesRead, ansiDecoderOf(platform), [&](TaskEntry &&task) {
        if (number > 0)
            out << '\n';
        out << "Task " << ++number << '\n';
        // A name or path from the file could hold terminal controls: shown escaped.
        for (const TaskDetail &row : describeTask(task)) {
            if (row.value.empty())
                out << trimmedRight("  " + row.label) << '\n';
            else
                out << "  " << row.label << std::string(width - row.label.size() + 2, ' ')
                    << visibleText(row.value) << '\n';
        }
    });
    if (list.skippedRecords > 0)
        reportFailure(err, "warning: " + std::to_string(list.skippedRecords) +
                               " record(s) of the task list could not be read: " + listFile);
    out.flush();
    return kExitOk;
}

} // namespace tarnwick::cli
