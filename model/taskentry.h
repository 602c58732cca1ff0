#pragma once

// A task of the task list, its option string and the decoded options.

#include "rowimage.h"

#include <string>

namespace tarnwick {

// The state of a task: shown as its row image, and written into the task list file as that
// image's index, one digit. A list may hold any digit; one without a name here is kept as
// it is (and shows the picture of that index, if any).
enum class TaskState : int {
    Running = static_cast<int>(RowImage::Running),
    Stopped = static_cast<int>(RowImage::Stopped),
    New = static_cast<int>(RowImage::New),
    RanOver = static_cast<int>(RowImage::RanOver),
};

// The state a digit of the task list file stands for (0 to 9).
TaskState taskStateFromDigit(int digit);
// The digit the task list file keeps for state; a state beyond one digit is saved as new.
int taskStateDigit(TaskState state);
// The row image that shows state.
RowImage rowImageOf(TaskState state);

// One row of the main task list.
struct TaskEntry
{
    std::string name;
    std::string source;  // volume-tagged path
    std::string target;  // volume-tagged path
    std::string lastRun; // empty until the task first runs
    std::string options; // option string, e.g. "[Syn][Rem][FD]"
    bool checked = true;
    TaskState state = TaskState::New;
    bool operator==(const TaskEntry &) const = default;
};

enum class CopyType { None, Synchronize, MutualSynchronize, Copy, Move };
enum class SourceKind { Folder, File };

// A list text ("a;b;*.txt") and whether entries match whole names only.
struct NameFilter
{
    std::string list;
    bool wholeNameOnly = false;
    bool isOn() const { return !list.empty(); }
    bool operator==(const NameFilter &) const = default;
};

// What an option string says, decoded by DecodeTaskOptions.
struct TaskOptions
{
    CopyType copyType = CopyType::None;
    bool removeExtras = false;
    bool renameOnCollision = false;
    SourceKind sourceKind = SourceKind::Folder;
    NameFilter nameInclude;
    NameFilter nameExclude;
    std::string typeInclude;
    std::string typeExclude;
    NameFilter folderInclude;
    NameFilter folderExclude;
    bool excludeSystem = false;
    bool excludeHidden = false;
    bool excludeReadOnly = false;
    bool operator==(const TaskOptions &) const = default;
};

// True when token occurs anywhere in options (exact, case-sensitive).
bool HasToken(const std::string &options, const std::string &token);
// The text after the first occurrence of token up to the next "[" (empty when absent).
std::string TokenValue(const std::string &options, const std::string &token);
TaskOptions DecodeTaskOptions(const std::string &options);
// "[Syn]" / "[Syn][Rem]" / "[Mut]" / "[Cop]" / "[Cop][Ren]" / "[Mov]" / "[Mov][Ren]".
std::string EncodeCopyTypeTokens(const TaskOptions &options);
// "[FD]" or "[FL]" followed by the filter part.
std::string EncodeSourceAttributeText(const TaskOptions &options);

// The details panel's word for a task state ("new", "running", ...); empty for others.
std::string taskStateWord(TaskState state);

} // namespace tarnwick
