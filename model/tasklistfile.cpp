/*
 * Reads and writes task lists as records of seven lines, where a line's place in the record alone
 * says which field it is. readTaskListFile checks that the file exists and its size, loads the
 * bytes and gives them to scanTaskList, either directly with the caller's onTask or through
 * parseTaskList, which collects the tasks. Writing goes from encodeTaskList through
 * encodeTaskListFile to an atomic write in writeTaskListFile. Both directions must keep the same
 * field order, and a field must stay on one line, or the lines after it would shift into the wrong
 * fields.
 */
#include "tasklistfile.h"

#include "platform.h"
#include "textcodec.h"
#include "textfile.h"

#include <algorithm>
#include <array>

namespace tarnwick {

namespace {

constexpr size_t kRecordLines = 7;

bool isDigit(char c)
{
    // A plain range test also works for negative char values, for which std::isdigit is undefined.
    return c >= '0' && c <= '9';
}

// A field as one line: each line break (CR LF, CR or LF) becomes one blank.
std::string singleLine(const std::string &field)
{
    if (field.find_first_of("\r\n") == std::string::npos)
        return field;
    std::string line;
    line.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\r' || c == '\n') {
            // Skips the LF of a CR LF pair so that it gives one blank: "a\r\nb" becomes "a b",
            // while "a\n\nb" gets two blanks.
            if (c == '\r' && i + 1 < field.size() && field[i + 1] == '\n')
                ++i;
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

// The state line: "state check".
std::string stateLine(const TaskEntry &task)
{
    return std::to_string(taskStateDigit(task.state)) + (task.checked ? " 1" : " 0");
}

} // namespace

TaskListReadResult scanTaskList(const std::string &bytes, const AnsiDecoder &ansi,
                                const std::function<void(TaskEntry &&)> &onTask)
{
    TaskListReadResult result;
    // The lines of the record being read, and how many it has so far.
    std::array<std::string, kRecordLines> record;
    size_t filled = 0;
    size_t lineCount = 0;
    forEachTextLine(bytes, ansi, [&](std::string_view line) {
        ++lineCount;
        // filled is 0 to 6 here, since it goes back to 0 on each seventh line, so the index stays
        // inside the array.
        record[filled++].assign(line);
        if (filled < kRecordLines)
            return;
        // Reset before the checks, so that a skipped record also uses up its seven lines and the
        // next line starts a new one.
        filled = 0;
        const std::string &first = record[0];
        const std::string &state = record[1];
        // The test for an empty state must come before front(), which needs at least one
        // character.
        if (!first.empty() || state.empty() || !isDigit(state.front())) {
            ++result.skippedRecords;
            return;
        }
        TaskEntry task;
        task.state = taskStateFromDigit(state.front() - '0');
        // Only a final "0" in a state line of three or more characters unchecks the task: "4 0" is
        // unchecked, while "4 1" and a bare "4" are checked.
        task.checked = utf8CharacterCount(state) < 3 || state.back() != '0';
        // Moving the strings out is harmless to later records: each line is assigned again before
        // it is read, and the check after the loop looks only at the first filled lines.
        task.name = std::move(record[2]);
        task.source = std::move(record[3]);
        task.target = std::move(record[4]);
        task.lastRun = std::move(record[5]);
        task.options = std::move(record[6]);
        ++result.taskCount;
        onTask(std::move(task));
    });
    // With fewer than seven lines onTask was never called. The fresh result also reports no
    // skipped record for such a file, an empty one included.
    if (lineCount < kRecordLines) {
        TaskListReadResult none;
        none.status = TaskListReadResult::Status::NoTasks;
        return none;
    }
    result.status = TaskListReadResult::Status::Ok;
    // Empty lines after the last record (a hand-edited file often ends with one) hold
    // nothing; anything else is a record cut short, left out rather than half-read.
    if (std::any_of(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(filled),
                    [](const std::string &line) { return !line.empty(); }))
        ++result.skippedRecords;
    return result;
}

TaskListReadResult parseTaskList(const std::string &bytes, const AnsiDecoder &ansi)
{
    // Room for every record at once: a list of a million tasks then never holds twice that.
    std::vector<TaskEntry> tasks;
    // The extra one covers a last record without a final line break: 13 line feeds give 13 / 7 + 1
    // = 2 records.
    tasks.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) / kRecordLines +
                  1);
    TaskListReadResult result =
        scanTaskList(bytes, ansi, [&](TaskEntry &&task) { tasks.push_back(std::move(task)); });
    result.tasks = std::move(tasks);
    return result;
}

TaskListReadResult readTaskListFile(Platform &platform, const std::string &path,
                                    const std::function<void(TaskEntry &&)> &onTask)
{
    if (!platform.fileExists(path))
        return {}; // Missing
    // The size is asked for before reading, so an oversized file is not loaded. When the lookup
    // gives nothing, the read is still tried and decides the outcome.
    if (const auto entry = platform.lookUp(path); entry && entry->size > kMaxTaskListBytes) {
        TaskListReadResult result;
        result.status = TaskListReadResult::Status::TooLarge;
        return result;
    }
    std::optional<std::string> bytes = platform.readFile(path);
    if (!bytes) {
        TaskListReadResult result;
        result.status = TaskListReadResult::Status::Unreadable;
        return result;
    }
    TaskListReadResult result = onTask ? scanTaskList(*bytes, ansiDecoderOf(platform), onTask)
                                       : parseTaskList(*bytes, ansiDecoderOf(platform));
    // Moved only now, because the parsing above still reads from these bytes.
    result.bytesRead = std::move(*bytes);
    return result;
}

std::vector<std::string> taskListLines(const std::vector<TaskEntry> &tasks)
{
    std::vector<std::string> lines;
    lines.reserve(tasks.size() * kRecordLines);
    for (const TaskEntry &task : tasks) {
        // The empty line that opens a record; scanTaskList skips a record whose first line holds
        // text.
        lines.emplace_back();
        lines.push_back(stateLine(task));
        lines.push_back(singleLine(task.name));
        lines.push_back(singleLine(task.source));
        lines.push_back(singleLine(task.target));
        lines.push_back(singleLine(task.lastRun));
        lines.push_back(singleLine(task.options));
    }
    return lines;
}

std::string encodeTaskList(const std::vector<TaskEntry> &tasks)
{
    std::string bytes;
    size_t size = 0;
    // Seven line ends of two bytes and a state line of three, such as "4 1", make 17 bytes besides
    // the fields. singleLine never makes a field longer, so the reserved size is enough.
    for (const TaskEntry &task : tasks)
        size += 2 * kRecordLines + 3 + task.name.size() + task.source.size() + task.target.size() +
                task.lastRun.size() + task.options.size();
    bytes.reserve(size);
    for (const TaskEntry &task : tasks) {
        bytes += "\r\n";
        // The order here must match record[1] to record[6] in scanTaskList and the lines of
        // taskListLines.
        for (const std::string &field :
             {stateLine(task), singleLine(task.name), singleLine(task.source),
              singleLine(task.target), singleLine(task.lastRun), singleLine(task.options)}) {
            bytes += field;
            bytes += "\r\n";
        }
    }
    return bytes;
}

std::string encodeTaskListFile(Platform &platform, const std::vector<TaskEntry> &tasks)
{
    return encodeTextFile(platform, encodeTaskList(tasks));
}

bool writeTaskListFile(Platform &platform, const std::string &path,
                       const std::vector<TaskEntry> &tasks, WriteDurability durability)
{
    // A failed write returns before the file is looked for, since an older file at the path would
    // make the second test succeed.
    if (!platform.writeFileAtomic(path, encodeTaskListFile(platform, tasks), durability))
        return false;
    return platform.fileExists(path);
}

} // namespace tarnwick
