#pragma once

// The state of a run that the engine shares with the windows.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

// Internal form of a task's copy type; the numbers are part of the design (>= 30: copy walker).
enum class RunMode : int {
    None = 0,
    SyncOneWay = 11,
    SyncRemoveExtras = 12,
    SyncMutual = 20,
    CopyOverwrite = 31,
    CopyRename = 32,
    MoveOverwrite = 41,
    MoveRename = 42,
};

struct RunState {
    bool runAllRequested = false;
    bool stopRequested = false;
    bool stopAll = false;
    bool errorSeen = false;
    RunMode runMode = RunMode::None;
    bool itemProgress = false;
    bool inProgress = false; // mirrors the elapsed-time timer
};

struct RunStatistics {
    int rowsToRun = 0;
    int copiedFiles = 0;
    int failedCopies = 0;
    uint64_t copiedBytes = 0; // listed sizes of the files copied (the command line's progress)
    int elapsedSeconds = 0;
    std::vector<std::string> errorLines; // full time-stamped texts of error lines
};

} // namespace tarnwick
