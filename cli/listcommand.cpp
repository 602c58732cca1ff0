#include "listcommand.h"

#include "cliapp.h"
#include "engine.h"
#include "taskdescription.h"
#include "tasklistfile.h"

#include <algorithm>
#include <optional>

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
    // and the tasks are printed in a second one, neither holding more than one task. A task's
    // labels follow from its options alone, so a run of tasks with the same options is
    // described once.
    size_t width = 0;
    std::optional<std::string> widthOf;
    const auto read = readCommandTaskList(platform, listFile, err, [&](TaskEntry &&task) {
        if (widthOf == task.options)
            return;
        for (const TaskDetail &row : describeTask(task))
            width = std::max(width, row.label.size());
        widthOf = std::move(task.options);
    });
    if (!read)
        return kExitBadInput;
    const TaskListReadResult &list = *read;

    size_t number = 0;
    std::string text;
    scanTaskList(list.bytesRead, ansiDecoderOf(platform), [&](TaskEntry &&task) {
        text.clear();
        if (number > 0)
            text += '\n';
        text += "Task " + std::to_string(++number) + '\n';
        // A name or path from the file could hold terminal controls: shown escaped.
        for (const TaskDetail &row : describeTask(task)) {
            if (row.value.empty()) {
                text += trimmedRight("  " + row.label);
            } else {
                text += "  " + row.label;
                text.append(width - row.label.size() + 2, ' ');
                text += visibleText(row.value);
            }
            text += '\n';
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    });
    if (list.skippedRecords > 0)
        reportFailure(err, "warning: " + std::to_string(list.skippedRecords) +
                               " record(s) of the task list could not be read: " + listFile);
    out.flush();
    return kExitOk;
}

} // namespace tarnwick::cli
