#include "fileactions.h"

#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace tarnwick {

namespace {

// Keeps the owner's read, write and search permission on a folder: a read-only folder here
// would refuse the items the walk puts into it, and a folder its owner cannot enter could not
// be synchronized again. A word without permission bits is a Windows one, where the
// read-only mark of a folder refuses nothing (it marks a customised folder) and is kept.
uint32_t writableFolderAttributes(uint32_t attributes)
{
    constexpr uint32_t ownerAll = 0700u << attr::PermissionShift;
    if ((attributes & attr::PermissionMask) == 0)
        return attributes;
    return (attributes | ownerAll) & ~attr::ReadOnly;
}

void countBytes(Engine &engine, const DirEntry *listed)
{
    if (listed && !listed->isFolder())
        engine.stats.copiedBytes += listed->size;
}

} // namespace

bool RemoveItem(Engine &engine, const std::string &path, bool toRecycleBin)
{
    Located at = locate(engine.platform, path);
    if (!at.folder || !at.entry.found()) {
        engine.SetActivityText("Removing " + path);
        engine.state.errorSeen = true;
        engine.addFailureLine(
            "Can not remove " + path,
            at.folder ? (at.entry.notFound() ? "No such file or directory" : at.entry.error)
                      : at.folder.result.reason);
        return false;
    }
    return removeItemIn(engine, *at.folder.item, at.entry.entry, path, toRecycleBin);
}

bool removeItemIn(Engine &engine, Folder &folder, const DirEntry &entry, const std::string &path,
                  bool toRecycleBin)
{
    engine.SetActivityText("Removing " + path);
    engine.PumpMessages();
    // Read-only items would refuse the removal; a failure here shows in the removal itself.
    // A file with other names may be one outside the target: never changed through this one.
    const bool isLink = entry.kind == ItemKind::Link || entry.links > 1;
    if (!isLink)
        (void)folder.setAttributes(entry.name, attr::Normal);
    const OpResult removed = engine.fileOps.remove(folder, entry, toRecycleBin);
    if (removed) {
        engine.SetActivityText("Removed " + path);
        return true;
    }
    // What stays keeps the attributes it had: a failed removal changes nothing.
    if (!isLink) {
        const LookUpResult after = folder.lookUp(entry.name);
        if (after.found() && after.entry.kind == entry.kind &&
            after.entry.attributes != entry.attributes)
            (void)folder.setAttributes(entry.name, entry.attributes);
    }
    if (engine.targetGone())
        return false; // said once for the whole task
    engine.state.errorSeen = true;
    engine.addFailureLine("Can not remove " + path, removed.reason);
    return false;
}

uint64_t FreeSpaceOf(Engine &engine, const std::string &path)
{
    return engine.platform.freeSpace(path).value_or(std::numeric_limits<uint64_t>::max());
}

SpaceCheck CheckSpace(Engine &engine, uint64_t size, const std::string &sourcePath,
                      const std::string &targetFolder)
{
    SpaceBudget &budget = engine.spaceBudget;
    if (budget.covers(targetFolder, size, engine.clock.steadyMilliseconds())) {
        budget.spend(size);
        return SpaceCheck::GoOn;
    }
    // Copies in flight have not all taken their space yet: counted as taken, a measurement
    // need not wait for them. Only where that leaves too little are they let finish first,
    // so that the measurement the question rests on sees their space taken.
    if (const uint64_t pending = engine.bytesInFlight(); pending > 0) {
        const int64_t now = engine.clock.steadyMilliseconds();
        budget.start(targetFolder, FreeSpaceOf(engine, targetFolder), now);
        budget.spend(pending);
        if (budget.covers(targetFolder, size, now)) {
            budget.spend(size);
            return SpaceCheck::GoOn;
        }
        budget.known = false;
    }
    engine.settleWorkers();
    // Space that cannot be measured counts as enough: the copy itself then fails cleanly
    // if the disk is full (the new file only takes its name once it is whole).
    for (;;) {
        const uint64_t freeBytes = FreeSpaceOf(engine, targetFolder);
        if (size <= freeBytes) {
            budget.start(targetFolder, freeBytes, engine.clock.steadyMilliseconds());
            budget.spend(size);
            return SpaceCheck::GoOn;
        }
        budget.known = false;
        const SpaceAnswer answer =
            engine.host.askNoSpace("Can not continue copy to " + targetFolder + "\n" +
                                   "The target disk has not enough space to copy, release "
                                   "space then retry?");
        switch (answer) {
        case SpaceAnswer::Retry:
            continue;
        case SpaceAnswer::Abort:
            engine.state.stopRequested = true;
            engine.state.stopAll = true;
            engine.AddStatusLine("Stopped because not enough space when copy " + sourcePath,
                                 RowImage::Error);
            return SpaceCheck::EndRun;
        case SpaceAnswer::Ignore:
            engine.AddStatusLine("Ignored by user when copy " + sourcePath, RowImage::Info);
            return SpaceCheck::SkipItem;
        }
    }
}

namespace {

// A copy or move that failed: the stop it met, or "Failed copy" with its reason.
bool copyFailed(Engine &engine, const std::string &source, const OpResult &why)
{
    if (why.kind == FailKind::Stopped)
        return false; // the walk's stop line follows; the old version is still in place
    if (engine.targetGone())
        return false; // said once for the whole task
    engine.state.errorSeen = true;
    if (why.kind == FailKind::Appeared || why.kind == FailKind::Torn)
        engine.AddStatusLine(why.error, RowImage::Error); // names the item
    else
        engine.addFailureLine("Failed copy " + source, why.reason);
    ++engine.stats.failedCopies;
    return false;
}

void copied(Engine &engine, const std::string &source, const DirEntry &entry)
{
    engine.SetActivityText("Copyied " + source);
    ++engine.stats.copiedFiles;
    countBytes(engine, &entry);
}

// A copy whose source changed while it was made (the copy discarded, the old version in
// place): said, and made once more, from the source as it is then, when its folder is done.
// False when this was that second try: the caller reports the failure.
bool tornOnce(Engine &engine, const std::string &source, std::function<void()> retry)
{
    if (engine.retryingTorn)
        return false;
    engine.AddStatusLine(source + " changed while it was copied", RowImage::Info);
    engine.tornRetries.push_back(std::move(retry));
    return true;
}

// The source entry as it is now, for a second try; nothing when it is no longer a file.
std::optional<DirEntry> currentFile(Folder &from, const DirEntry &entry)
{
    const LookUpResult now = from.lookUp(entry.name);
    if (!now.found() || now.entry.kind != entry.kind)
        return std::nullopt;
    return now.entry;
}

// What a copy or move's outcome means for the run: counted as copied, or its error line.
bool transferred(Engine &engine, const OpResult &done, const std::string &source,
                 const DirEntry &entry)
{
    if (!done)
        return copyFailed(engine, source, done);
    copied(engine, source, entry);
    return true;
}

// How a copy in this run's mode meets an item under its name in the target folder.
Collision collisionFor(RunMode mode, bool nameSeenFree)
{
    if (isRenameMode(mode))
        return Collision::Rename;
    return nameSeenFree ? Collision::ExpectFree : Collision::Replace;
}

} // namespace

bool CopyOrMoveItem(Engine &engine, const std::string &source, const std::string &target)
{
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    const RunMode mode = engine.state.runMode;
    TransferOptions options;
    options.kind = isMoveMode(mode) ? TransferKind::Move : TransferKind::Copy;
    options.collision = isRenameMode(mode) ? CollisionMode::Rename : CollisionMode::Replace;
    if (OpResult done = engine.platform.transfer(source, target, options); !done)
        return copyFailed(engine, source, done);
    engine.SetActivityText("Copyied " + source);
    ++engine.stats.copiedFiles;
    return true;
}

bool copyOrMoveItemIn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                      const std::string &source, const std::string &target, bool nameSeenFree)
{
    (void)target;
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    const RunMode mode = engine.state.runMode;
    const OpResult done = engine.fileOps.transfer(
        from, entry, to, entry.name, isMoveMode(mode) ? TransferKind::Move : TransferKind::Copy,
        collisionFor(mode, nameSeenFree), engine.host.liveSettings().deleteToBin);
    if (done.kind == FailKind::Torn &&
        tornOnce(engine, source, [&engine, &from, entry, &to, source, target, nameSeenFree] {
            if (const auto now = currentFile(from, entry))
                copyOrMoveItemIn(engine, from, *now, to, source, target, nameSeenFree);
        }))
        return false;
    return transferred(engine, done, source, entry);
}

namespace {

// What a replace's outcome means for the run: counted as copied, or its error line.
bool replaced(Engine &engine, const ReplaceResult &result, const DirEntry &entry,
              const std::string &source, const std::string &target)
{
    switch (result.outcome) {
    case ReplaceOutcome::Replaced:
        copied(engine, source, entry);
        return true;
    case ReplaceOutcome::OldKept:
        // Nothing was removed: the old version stays, the new one was not put in its place.
        if (engine.targetGone())
            return false;
        engine.state.errorSeen = true;
        engine.addFailureLine("Can not replace " + target, result.reason);
        ++engine.stats.failedCopies;
        return false;
    case ReplaceOutcome::CopyFailed:
        break;
    }
    return copyFailed(engine, source, OpResult::failure(result.kind, result.error, result.reason));
}

// Whether the walk's workers may do this copy: a plain copy of a file or link (a move, a
// free-name search or an old version going to the trash is done in turn by the walk).
bool workersMayCopy(Engine &engine, const DirEntry &entry, bool oldToTrash)
{
    const RunMode mode = engine.state.runMode;
    return engine.workers != nullptr && !entry.isFolder() && !isMoveMode(mode) &&
           !isRenameMode(mode) && !oldToTrash;
}

} // namespace

bool replaceItemIn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                   const DirEntry &old, const std::string &source, const std::string &target,
                   bool toRecycleBin)
{
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    const ReplaceResult result =
        engine.fileOps.replace(from, entry, to, old.name, old, toRecycleBin);
    if (result.kind == FailKind::Torn &&
        tornOnce(engine, source, [&engine, &from, entry, &to, old, source, target, toRecycleBin] {
            if (const auto now = currentFile(from, entry))
                replaceItemIn(engine, from, *now, to, old, source, target, toRecycleBin);
        }))
        return false;
    return replaced(engine, result, entry, source, target);
}

void replaceItemInTurn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                       const DirEntry &old, const std::string &source, const std::string &target,
                       bool toRecycleBin)
{
    if (!workersMayCopy(engine, entry, toRecycleBin)) {
        replaceItemIn(engine, from, entry, to, old, source, target, toRecycleBin);
        return;
    }
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    auto result = std::make_shared<ReplaceResult>();
    engine.workers->submit(
        entry.size,
        [&from, entry, &to, old, result](FileOps &ops) {
            *result = ops.replace(from, entry, to, old.name, old, false);
        },
        [&engine, &from, entry, &to, old, source, target, result] {
            // Refused by a read-only folder: tried again alone, the folder's write bit lent.
            if (result->outcome == ReplaceOutcome::CopyFailed && result->kind == FailKind::Denied)
                replaceItemIn(engine, from, entry, to, old, source, target, false);
            else if (result->kind != FailKind::Torn ||
                     !tornOnce(engine, source, [&engine, &from, entry, &to, old, source, target] {
                         if (const auto now = currentFile(from, entry))
                             replaceItemIn(engine, from, *now, to, old, source, target, false);
                     }))
                replaced(engine, *result, entry, source, target);
        });
}

void copyItemInTurn(Engine &engine, Folder &from, const DirEntry &entry, Folder &to,
                    const std::string &source, const std::string &target, bool nameSeenFree)
{
    // The settings are read only where workers may take the copy (copyOrMoveItemIn reads
    // them itself).
    const bool oldToTrash = engine.workers != nullptr && engine.host.liveSettings().deleteToBin;
    if (!workersMayCopy(engine, entry, oldToTrash && !nameSeenFree)) {
        copyOrMoveItemIn(engine, from, entry, to, source, target, nameSeenFree);
        return;
    }
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    const Collision collision = collisionFor(engine.state.runMode, nameSeenFree);
    auto result = std::make_shared<OpResult>();
    engine.workers->submit(
        entry.size,
        [&from, entry, &to, collision, oldToTrash, result](FileOps &ops) {
            *result = ops.transfer(from, entry, to, entry.name, TransferKind::Copy, collision,
                                   oldToTrash);
        },
        [&engine, &from, entry, &to, source, target, nameSeenFree, result] {
            // Refused by a read-only folder: tried again alone, the folder's write bit lent.
            if (!*result && result->kind == FailKind::Denied)
                copyOrMoveItemIn(engine, from, entry, to, source, target, nameSeenFree);
            else if (result->kind == FailKind::Torn &&
                     tornOnce(engine, source,
                              [&engine, &from, entry, &to, source, target, nameSeenFree] {
                                  if (const auto now = currentFile(from, entry))
                                      copyOrMoveItemIn(engine, from, *now, to, source, target,
                                                       nameSeenFree);
                              }))
                return;
            else
                transferred(engine, *result, source, entry);
        });
}

bool SameLastWriteTime(Engine &engine, const std::string &sourcePath, FileTime sourceTime,
                       const std::string &targetPath, FileTime targetTime)
{
    return engine.sameFileRule.SameLastWriteTime(sourcePath, sourceTime, targetPath, targetTime);
}

bool IsSameFile(Engine &engine, const FileStamp &source, const FileStamp &target)
{
    return engine.sameFileRule.IsSameFile(source, target);
}

namespace {

// The attribute word the target should get, or nothing when it is to be left as it is.
std::optional<uint32_t> attributesToSet(uint32_t sourceAttributes, uint32_t targetAttributes)
{
    // A link's attributes would be set on whatever it points to.
    if (targetAttributes & attr::SymbolicLink)
        return std::nullopt;
    uint32_t wanted = sourceAttributes;
    if (sourceAttributes & attr::Directory)
        wanted = writableFolderAttributes(sourceAttributes);
    if (wanted == targetAttributes)
        return std::nullopt;
    return wanted;
}

} // namespace

void CopyAttributesIfDifferent(Engine &engine, uint32_t sourceAttributes,
                               const std::string &targetPath, uint32_t targetAttributes)
{
    if (const auto wanted = attributesToSet(sourceAttributes, targetAttributes))
        engine.platform.setAttributes(targetPath, *wanted);
}

bool hasOtherNames(const DirEntry &target, uint32_t sourceAttributes)
{
    return target.kind == ItemKind::File && target.links > 1 &&
           attributesToSet(sourceAttributes, target.attributes).has_value();
}

void copyAttributesIn(Engine &engine, uint32_t sourceAttributes, Folder &to,
                      const std::string &name, uint32_t targetAttributes)
{
    // A volume known to refuse them is not asked for every file of every run.
    if (engine.volumes.refuses(to.identity().volume, VolumeCall::Permissions))
        return;
    const auto wanted = attributesToSet(sourceAttributes, targetAttributes);
    if (!wanted)
        return;
    // Not permitted may be the item's owner's choice; not supported is the volume's.
    if (OpResult set = to.setAttributes(name, *wanted); !set && set.kind == FailKind::Unsupported)
        engine.volumes.noteRefusal(to.identity().volume, VolumeCall::Permissions, set.reason);
}

void CopyFileIfChanged(Engine &engine, const std::string &sourceFile, const std::string &targetFile)
{
    engine.forgetFileSystemNames();
    Located from = locate(engine.platform, sourceFile);
    Located to = locate(engine.platform, targetFile);
    if (!to.folder && to.folder.result.kind == FailKind::NotFound) {
        // No target folder yet: the copy makes it.
        CopyOrMoveItem(engine, sourceFile, targetFile);
        return;
    }
    if (!from.folder || !from.entry.found() || !to.folder) {
        engine.SetActivityText("Copying " + sourceFile);
        const OpResult why =
            !from.folder ? from.folder.result
            : !to.folder ? to.folder.result
                         : OpResult::failure(FailKind::NotFound, "",
                                             from.entry.notFound() ? "No such file or directory"
                                                                   : from.entry.error);
        copyFailed(engine, sourceFile, why);
        return;
    }
    const DirEntry &source = from.entry.entry;
    if (to.entry.found() && to.entry.entry.kind != ItemKind::Folder) {
        const DirEntry &target = to.entry.entry;
        if (IsSameFile(engine, {sourceFile, source.size, source.lastWriteTime, source.id.volume},
                       {targetFile, target.size, target.lastWriteTime, target.id.volume})) {
            if (!hasOtherNames(target, source.attributes)) {
                copyAttributesIn(engine, source.attributes, *to.folder.item, target.name,
                                 target.attributes);
                return;
            }
        }
        // Both copies changed: in a mutual synchronize the later one wins, as in a folder task,
        // and the other is put away as any old version.
        if (engine.state.runMode == RunMode::SyncMutual && source.kind == ItemKind::File &&
            target.kind == ItemKind::File && target.lastWriteTime > source.lastWriteTime &&
            !engine.sameFileRule.SameLastWriteTime(sourceFile, source.lastWriteTime, targetFile,
                                                   target.lastWriteTime, target.id.volume)) {
            replaceItemIn(engine, *to.folder.item, target, *from.folder.item, source, targetFile,
                          sourceFile, engine.host.liveSettings().deleteToBin);
            return;
        }
        // The old version is put away as a folder task puts it away.
        if (!isMoveMode(engine.state.runMode) && !isRenameMode(engine.state.runMode) &&
            source.kind == ItemKind::File) {
            replaceItemIn(engine, *from.folder.item, source, *to.folder.item, target, sourceFile,
                          targetFile, engine.host.liveSettings().deleteToBin);
            return;
        }
    }
    copyOrMoveItemIn(engine, *from.folder.item, source, *to.folder.item, sourceFile, targetFile,
                     to.entry.notFound());
}

} // namespace tarnwick
