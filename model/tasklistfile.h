#pragma once

// The task list file: seven lines per task (empty line, "state check", name, source,
// target, last run, options).

#include "taskentry.h"

#include <string>
#include <vector>

namespace tarnwick {

class Platform;

struct TaskListReadResult {
    enum class Status {
        Missing,     // no file at the path: the list stays as it is
        NoTasks,     // fewer than 7 lines ("There is no task in: ")
        Unreadable,  // the file exists but cannot be read
        Ok
    };
    Status status = Status::Missing;
    std::vector<TaskEntry> tasks; // the sound records, in file order
};

// Reads a task list file. Records that are not sound (first line not empty, empty or
// non-digit state line, cut short at the end of the file) are skipped, never half-read.
TaskListReadResult readTaskListFile(Platform &platform, const std::string &path);
// The lines of the file for tasks; line breaks inside a field become blanks.
std::vector<std::string> taskListLines(const std::vector<TaskEntry> &tasks);
// Writes the file atomically; true when written and present afterwards.
bool writeTaskListFile(Platform &platform, const std::string &path,
                       const std::vector<TaskEntry> &tasks);

} // namespace tarnwick
