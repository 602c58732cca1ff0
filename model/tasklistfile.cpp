#include "tasklistfile.h"

#include "platform.h"
#include "textcodec.h"
#include "textfile.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr size_t kRecordLines = 7;

bool isDigit(char c)
{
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

TaskListReadResult parseTaskList(const std::string &bytes, const AnsiDecoder &ansi)
{
    TaskListReadResult result;
    const std::vector<std::string> lines = decodeTextLines(bytes, ansi);
    if (lines.size() < kRecordLines) {
        result.status = TaskListReadResult::Status::NoTasks;
        return result;
    }
    result.status = TaskListReadResult::Status::Ok;
    for (size_t at = 0; at < lines.size(); at += kRecordLines) {
        if (at + kRecordLines > lines.size()) {
            // Empty lines after the last record (a hand-edited file often ends with one)
            // hold nothing; anything else is a record cut short, left out rather than
            // half-read.
            const bool onlyEmpty =
                std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(at), lines.end(),
                            [](const std::string &line) { return line.empty(); });
            if (!onlyEmpty)
                ++result.skippedRecords;
            break;
        }
        const std::string &first = lines[at];
        const std::string &state = lines[at + 1];
        if (!first.empty() || state.empty() || !isDigit(state.front())) {
            ++result.skippedRecords;
            continue;
        }
        TaskEntry task;
        task.state = taskStateFromDigit(state.front() - '0');
        task.checked = utf8CharacterCount(state) < 3 || state.back() != '0';
        task.name = lines[at + 2];
        task.source = lines[at + 3];
        task.target = lines[at + 4];
        task.lastRun = lines[at + 5];
        task.options = lines[at + 6];
        result.tasks.push_back(std::move(task));
    }
    return result;
}

TaskListReadResult readTaskListFile(Platform &platform, const std::string &path)
{
    if (!platform.fileExists(path))
        return {}; // Missing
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
    TaskListReadResult result = parseTaskList(*bytes, ansiDecoderOf(platform));
    result.bytesRead = std::move(*bytes);
    return result;
}

std::vector<std::string> taskListLines(const std::vector<TaskEntry> &tasks)
{
    std::vector<std::string> lines;
    lines.reserve(tasks.size() * kRecordLines);
    for (const TaskEntry &task : tasks) {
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

OpResult writeTaskListFile(Platform &platform, const std::string &path,
                           const std::vector<TaskEntry> &tasks, WriteDurability durability)
{
    if (OpResult written = writeTextFile(platform, path, taskListLines(tasks), durability);
        !written)
        return written;
    if (!platform.fileExists(path))
        return OpResult::failure(FailKind::NotFound, "Not there after it was written: " + path,
                                 "it is not there after it was written");
    return OpResult::success();
}

} // namespace tarnwick
