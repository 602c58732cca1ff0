#pragma once

// A task in words, as the main window's "Task Settings" tab and `tarnwick-cli list` show
// it: label and value rows.

#include "taskentry.h"

#include <string>
#include <vector>

namespace tarnwick {

struct TaskDetail
{
    std::string label;
    std::string value;
    bool operator==(const TaskDetail &) const = default;
};

// The rows that describe task, in the order the details list shows them; filter rows only
// for a folder source ("[FD]") and only when they have something to say.
std::vector<TaskDetail> describeTask(const TaskEntry &task);

} // namespace tarnwick
