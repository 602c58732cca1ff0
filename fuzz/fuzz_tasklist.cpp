// The task list reader on any file: it never reads past the end, every task it gives is
// whole (a single-digit state, fields without line breaks), and a list written from those
// tasks reads back as the same tasks with nothing skipped; a scan gives the tasks a read
// keeps, and the list encoded whole is the bytes of its lines.

#include "fuzzsupport.h"
#include "tasklistfile.h"

#include <cstddef>
#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::MemoryPlatform platform;
    const std::string path = fuzz::kDataFolder + "Tasks.tsk";
    platform.files[path].assign(reinterpret_cast<const char *>(data), size);

    const TaskListReadResult read = readTaskListFile(platform, path);
    fuzz::check(read.status == TaskListReadResult::Status::Ok ||
                    read.status == TaskListReadResult::Status::NoTasks,
                "a file in memory reads as Ok or NoTasks");
    fuzz::check(read.bytesRead == platform.files[path], "the bytes read are the file's");
    for (const TaskEntry &task : read.tasks) {
        fuzz::check(taskStateDigit(task.state) == static_cast<int>(task.state),
                    "task state is one digit");
        fuzz::checkCleanLines({task.name, task.source, task.target, task.lastRun, task.options},
                              "task field is not a clean line");
    }

    fuzz::check(read.taskCount == read.tasks.size(), "every sound record is counted");
    fuzz::check(encodeTaskListFile(platform, read.tasks) ==
                    encodeTextFile(platform, taskListLines(read.tasks)),
                "the list's bytes are those of its lines");
    // The records handed on one at a time are those that are kept.
    std::vector<TaskEntry> scanned;
    const TaskListReadResult streamed =
        scanTaskList(read.bytesRead, {}, [&](TaskEntry &&task) { scanned.push_back(task); });
    fuzz::check(scanned == read.tasks && streamed.skippedRecords == read.skippedRecords &&
                    streamed.status == read.status,
                "a scan gives what a read keeps");

    const std::string copy = fuzz::kDataFolder + "copy.tsk";
    fuzz::check(writeTaskListFile(platform, copy, read.tasks), "the list is written");
    const TaskListReadResult again = readTaskListFile(platform, copy);
    if (read.tasks.empty()) {
        fuzz::check(again.status == TaskListReadResult::Status::NoTasks,
                    "an empty list reads empty");
        return 0;
    }
    fuzz::check(again.status == TaskListReadResult::Status::Ok, "a written list reads back");
    fuzz::check(again.skippedRecords == 0, "a written list has no damaged record");
    fuzz::check(again.tasks == read.tasks, "a written list reads back as the same tasks");
    return 0;
}
