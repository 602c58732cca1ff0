#pragma once

// The state of a run that the engine shares with the windows.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Internal form of a task's copy type.
enum class RunMode {
    None,
    SyncOneWay,
    SyncRemoveExtras,
    SyncMutual,
    CopyOverwrite,
    CopyRename,
    MoveOverwrite,
    MoveRename,
};

// Copy and move walk the source only (the copy walker); the synchronize modes compare both
// sides (the synchronize walker).
constexpr bool usesCopyWalker(RunMode mode)
{
    switch (mode) {
    case RunMode::CopyOverwrite:
    case RunMode::CopyRename:
    case RunMode::MoveOverwrite:
    case RunMode::MoveRename:
        return true;
    case RunMode::None:
    case RunMode::SyncOneWay:
    case RunMode::SyncRemoveExtras:
    case RunMode::SyncMutual:
        break;
    }
    return false;
}

constexpr bool isMoveMode(RunMode mode)
{
    return mode == RunMode::MoveOverwrite || mode == RunMode::MoveRename;
}

// An item that meets one of the same name gets a free name instead of replacing it.
constexpr bool isRenameMode(RunMode mode)
{
    return mode == RunMode::CopyRename || mode == RunMode::MoveRename;
}

struct RunState
{
    bool runAllRequested = false;
    bool stopRequested = false;
    bool stopAll = false;
    bool errorSeen = false;
    // The task's target root was moved or removed during the task (said once): the task ends,
    // and what fails after it is its consequence, not shown.
    bool targetLost = false;
    RunMode runMode = RunMode::None;
    bool itemProgress = false;
    bool inProgress = false; // mirrors the elapsed-time timer
};

struct RunStatistics
{
    int rowsToRun = 0;
    int copiedFiles = 0;
    int failedCopies = 0;
    uint64_t copiedBytes = 0; // listed sizes of the files copied (the command line's progress)
    int elapsedSeconds = 0;
    std::vector<std::string> errorLines; // full time-stamped texts of error lines
};

} // namespace tarnwick
