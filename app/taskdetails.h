#pragma once

// The words of the "Task Settings" tab: the rows of describeTask (model) as window texts.

#include "taskentry.h"

#include <QString>
#include <vector>

namespace tarnwick {

struct TaskDetailsRow
{
    QString label;
    QString value;
    bool operator==(const TaskDetailsRow &) const = default;
};

// The rows that describe task, in the order the details list shows them; filter rows only
// for a folder source ("[FD]") and only when they have something to say.
std::vector<TaskDetailsRow> taskDetailsRows(const TaskEntry &task);

} // namespace tarnwick
