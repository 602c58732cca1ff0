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
    const auto read = readCommandTaskList(platform, listFile, err);
    if (!read)
        return kExitBadInput;
    const TaskListReadResult &list = *read;

    // One column for the values of every task.
    std::vector<std::vector<TaskDetail>> described;
    size_t width = 0;
    for (const TaskEntry &task : list.tasks) {
        described.push_back(describeTask(task));
        for (const TaskDetail &row : described.back())
            width = std::max(width, row.label.size());
    }
    for (size_t i = 0; i < described.size(); ++i) {
        const std::vector<TaskDetail> &rows = described[i];
        if (i > 0)
            out << '\n';
        out << "Task " << i + 1 << '\n';
        // A name or path from the file could hold terminal controls: shown escaped.
        for (const TaskDetail &row : rows) {
            if (row.value.empty())
                out << trimmedRight("  " + row.label) << '\n';
            else
                out << "  " << row.label << std::string(width - row.label.size() + 2, ' ')
                    << VisibleText(row.value) << '\n';
        }
    }
    if (list.skippedRecords > 0)
        reportFailure(err, "warning: " + std::to_string(list.skippedRecords) +
                               " record(s) of the task list could not be read: " + listFile);
    out.flush();
    return kExitOk;
}

} // namespace tarnwick::cli
