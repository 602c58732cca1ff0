#pragma once

// The two recursive folder walkers of a folder task.

#include "engine.h"
#include "taskentry.h"

#include <string>

namespace tarnwick {

// SyncOneWay, SyncRemoveExtras and SyncMutual (engine.state.runMode decides).
void SynchronizeFolder(Engine &engine, const std::string &sourceFolder,
                       const std::string &targetFolder, const TaskOptions &options);
// CopyOverwrite, CopyRename, MoveOverwrite and MoveRename.
void CopyFolder(Engine &engine, const std::string &sourceFolder, const std::string &targetFolder,
                const TaskOptions &options);

} // namespace tarnwick
