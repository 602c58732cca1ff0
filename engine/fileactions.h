#pragma once

// The single steps of a run: remove, space check, copy or move, the same-file rule and the
// single-file task. Each reports its own status line and returns its result.

#include "engine.h"

#include <cstdint>
#include <string>

namespace tarnwick {

bool RemoveItem(Engine &engine, const std::string &path, bool toRecycleBin);
// The same for the item entry of an open folder (path names it in the status line).
bool removeItemIn(Engine &engine, Folder &folder, const DirEntry &entry, const std::string &path,
                  bool toRecycleBin);
// Bytes free to the user on the volume holding path; UINT64_MAX when it cannot be measured.
uint64_t FreeSpaceOf(Engine &engine, const std::string &path);
// What the space check decided for one item: copy it, skip it (Ignore in the space box), or
// end the run (Abort).
enum class SpaceCheck { GoOn, SkipItem, EndRun };
// Asks the host's space box while size does not fit on the volume of targetFolder.
SpaceCheck CheckSpace(Engine &engine, uint64_t size, const std::string &sourcePath,
                      const std::string &targetFolder);
// Copies or moves (as the run mode says) the item at the path source to target; a failure
// is reported as a failed copy of source.
bool CopyOrMoveItem(Engine &engine, const std::string &source, const std::string &target);
// The same for the item entry of the open folder from, to the same name in the open folder
// to (source and target name them in the status lines). nameSeenFree: the walk saw no item
// of that name in to; one that appeared since is a changed file, its old version put away.
bool copyOrMoveItemIn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                      const std::string &source, const std::string &target, bool nameSeenFree);
// Puts a new version of the file entry of the open folder from in place of its old version
// old in to (synchronize): the copy is made first and the old version put away (to the bin
// when toRecycleBin) only once the copy is complete, so the name never stands empty. A
// failed copy reports "Failed copy " + source, an old version that cannot be put away "Can
// not replace " + target, a target that is no longer the version the walk saw "<target>
// appeared (changed) during the run; left as it is"; each is counted as a failed copy and
// the old version stays. True when replaced (counted as copied).
bool replaceItemIn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                   const DirEntry &old, const std::string &source, const std::string &target,
                   bool toRecycleBin);
// copyOrMoveItemIn and replaceItemIn with the disk work handed to the walk's file workers
// where there are any and the item allows it; the outcome (counters, lines) is then
// published in its turn, after everything the walk handed out or showed before.
void copyItemInTurn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                    const std::string &source, const std::string &target, bool nameSeenFree);
void replaceItemInTurn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                       const DirEntry &old, const std::string &source, const std::string &target,
                       bool toRecycleBin);
bool SameLastWriteTime(Engine &engine, const std::string &sourcePath, FileTime sourceTime,
                       const std::string &targetPath, FileTime targetTime);
bool IsSameFile(Engine &engine, const FileStamp &source, const FileStamp &target);
void CopyAttributesIfDifferent(Engine &engine, uint32_t sourceAttributes,
                               const std::string &targetPath, uint32_t targetAttributes);
// Whether the file target, whose attributes are to become sourceAttributes, has other names
// (hard links) that may lie outside the target: it then gets them by a new copy taking its
// name, never by a change in place.
bool hasOtherNames(const DirEntry &target, uint32_t sourceAttributes);
// The same for the item name of the open folder to.
void copyAttributesIn(Engine &engine, uint32_t sourceAttributes, Folder &to,
                      const std::string &name, uint32_t targetAttributes);
// The single-file task: copies sourceFile to targetFile unless the target is the same file.
void CopyFileIfChanged(Engine &engine, const std::string &sourceFile,
                       const std::string &targetFile);

} // namespace tarnwick
