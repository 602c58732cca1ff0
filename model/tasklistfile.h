#pragma once

// The task list file: seven lines per task (empty line, "state check", name, source,
// target, last run, options).

#include "taskentry.h"
#include "textfile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class Platform;

// A task list is a few hundred bytes a task; a file beyond this is not a list anyone wrote,
// and reading it whole would take memory and minutes.
inline constexpr uint64_t kMaxTaskListBytes = 64ull * 1024 * 1024;

struct TaskListReadResult
{
    enum class Status {
        Missing,    // no file at the path: the list stays as it is
        NoTasks,    // fewer than 7 lines ("There is no task in: ")
        Unreadable, // the file exists but cannot be read: the list stays as it is, the
                    // window warns and keeps its current list file, so that the save at
                    // exit cannot overwrite a file that was never read
        TooLarge,   // larger than kMaxTaskListBytes: not read, treated as Unreadable
        Ok
    };
    Status status = Status::Missing;
    std::vector<TaskEntry> tasks; // the sound records, in file order
    size_t taskCount = 0;         // sound records, also when they were handed on, not kept
    int skippedRecords = 0;       // records left out (not sound, or cut short at the end)
    std::string bytesRead;        // the file as it was read, to see later whether it changed
};

// Reads the tasks from a task list file's bytes (status NoTasks or Ok). Records that are not
// sound (first line not empty, empty or non-digit state line, cut short at the end of the
// file) are skipped, never half-read; empty lines after the last record are no record.
// ansi reads lines that are not UTF-8 (see decodeTextLines).
TaskListReadResult parseTaskList(const std::string &bytes, const AnsiDecoder &ansi = {});
// The same, each sound record's task handed to onTask in file order rather than kept (tasks
// stays empty).
TaskListReadResult scanTaskList(const std::string &bytes, const AnsiDecoder &ansi,
                                const std::function<void(TaskEntry &&)> &onTask);
// Reads a task list file: Missing, Unreadable, TooLarge, or what parseTaskList makes of its
// bytes (scanTaskList when onTask is given).
TaskListReadResult readTaskListFile(Platform &platform, const std::string &path,
                                    const std::function<void(TaskEntry &&)> &onTask = {});
// The lines of the file for tasks; line breaks inside a field become blanks and a state
// that is not a single digit is written as new (4), so every task reads back.
std::vector<std::string> taskListLines(const std::vector<TaskEntry> &tasks);
// The bytes of the file for tasks: encodeTextFile of taskListLines, made without a string
// per line.
std::string encodeTaskListFile(Platform &platform, const std::vector<TaskEntry> &tasks);
// Writes the file atomically; true when written and present afterwards.
bool writeTaskListFile(Platform &platform, const std::string &path,
                       const std::vector<TaskEntry> &tasks,
                       WriteDurability durability = WriteDurability::Lasting);

} // namespace tarnwick
