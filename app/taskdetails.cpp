/*
 * Converts the label and value strings describeTask gives for a task into QString rows, in the
 * same order.
 */
#include "taskdetails.h"

#include "taskdescription.h"

namespace tarnwick {

std::vector<TaskDetailsRow> taskDetailsRows(const TaskEntry &task)
{
    std::vector<TaskDetailsRow> rows;
    for (const TaskDetail &detail : describeTask(task))
        rows.push_back(
            {QString::fromStdString(detail.label), QString::fromStdString(detail.value)});
    return rows;
}

} // namespace tarnwick
