#pragma once

// A task of the task list, its option string and the decoded options.

#include <string>

namespace tarnwick {

// The row image index of a task; also written into the task list file.
enum class TaskState : int { Running = 0, Stopped = 1, New = 4, RanOver = 5 };

// One row of the main task list.
struct TaskEntry {
    std::string name;
    std::string source;  // volume-tagged path
    std::string target;  // volume-tagged path
    std::string lastRun; // empty until the task first runs
    std::string options; // option string, e.g. "[Syn][Rem][FD]"
    bool checked = true;
    int state = static_cast<int>(TaskState::New); // image index; normally a TaskState
    bool operator==(const TaskEntry &) const = default;
};

enum class CopyType { None, Synchronize, MutualSynchronize, Copy, Move };
enum class SourceKind { Folder, File };

// A list text ("a;b;*.txt") and whether entries match whole names only.
struct NameFilter {
    std::string list;
    bool wholeNameOnly = false;
    bool isOn() const { return !list.empty(); }
    bool operator==(const NameFilter &) const = default;
};

// What an option string says, decoded by DecodeTaskOptions.
struct TaskOptions {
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
std::string taskStateWord(int state);

} // namespace tarnwick
