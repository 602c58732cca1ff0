#include "fileactions.h"

#include <limits>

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

// A regular file as a listing shows it: no folder, link or special item.
bool isPlainFile(const DirEntry &entry)
{
    return (entry.attributes & (attr::Directory | attr::SymbolicLink | attr::System)) == 0;
}

void countBytes(Engine &engine, const DirEntry *listed)
{
    if (listed && !listed->isFolder())
        engine.stats.copiedBytes += listed->size;
}

} // namespace

bool RemoveItem(Engine &engine, const std::string &path, bool toRecycleBin)
{
    engine.SetActivityText("Removing " + path);
    engine.PumpMessages();
    // Read-only items would refuse the removal; a failure here shows in the removal itself.
    const auto before = engine.platform.lookUp(path);
    engine.platform.setAttributes(path, attr::Normal);
    if (engine.platform.removeItem(path, toRecycleBin)) {
        engine.SetActivityText("Removed " + path);
        return true;
    }
    // What stays keeps the attributes it had: a failed removal changes nothing.
    if (before && !(before->attributes & attr::SymbolicLink)) {
        const auto after = engine.platform.lookUp(path);
        if (after && after->attributes != before->attributes)
            engine.platform.setAttributes(path, before->attributes);
    }
    engine.state.errorSeen = true;
    engine.AddStatusLine("Can not remove " + path, RowImage::Error);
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

bool CopyOrMoveItem(Engine &engine, const std::string &source, const std::string &target,
                    const DirEntry *listed)
{
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    const RunMode mode = engine.state.runMode;
    TransferOptions options;
    options.kind = isMoveMode(mode) ? TransferKind::Move : TransferKind::Copy;
    options.collision = isRenameMode(mode) ? CollisionMode::Rename : CollisionMode::Replace;
    options.sourceListedAsFile = listed && isPlainFile(*listed);
    if (engine.platform.transfer(source, target, options)) {
        engine.SetActivityText("Copyied " + source);
        ++engine.stats.copiedFiles;
        countBytes(engine, listed);
        return true;
    }
    engine.state.errorSeen = true;
    engine.AddStatusLine("Failed copy " + source, RowImage::Error);
    ++engine.stats.failedCopies;
    return false;
}

bool ReplaceItem(Engine &engine, const std::string &source, const std::string &target,
                 bool toRecycleBin, const DirEntry *listed)
{
    engine.SetActivityText("Copying " + source);
    engine.PumpMessages();
    const ReplaceResult result = engine.platform.replaceFile(source, target, toRecycleBin);
    switch (result.outcome) {
    case ReplaceOutcome::Replaced:
        engine.SetActivityText("Copyied " + source);
        ++engine.stats.copiedFiles;
        countBytes(engine, listed);
        return true;
    case ReplaceOutcome::OldKept:
        engine.state.errorSeen = true;
        engine.AddStatusLine("Can not remove " + target, RowImage::Error);
        return false;
    case ReplaceOutcome::CopyFailed:
        break;
    }
    engine.state.errorSeen = true;
    engine.AddStatusLine("Failed copy " + source, RowImage::Error);
    ++engine.stats.failedCopies;
    return false;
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

void CopyAttributesIfDifferent(Engine &engine, uint32_t sourceAttributes,
                               const std::string &targetPath, uint32_t targetAttributes)
{
    // A link's attributes would be set on whatever it points to.
    if (targetAttributes & attr::SymbolicLink)
        return;
    uint32_t wanted = sourceAttributes;
    if (sourceAttributes & attr::Directory)
        wanted = writableFolderAttributes(sourceAttributes);
    if (wanted == targetAttributes)
        return;
    engine.platform.setAttributes(targetPath, wanted);
}

void CopyFileIfChanged(Engine &engine, const std::string &sourceFile, const std::string &targetFile)
{
    engine.forgetFileSystemNames();
    if (engine.platform.fileExists(targetFile)) {
        const auto source = engine.platform.lookUp(sourceFile);
        const auto target = engine.platform.lookUp(targetFile);
        if (source && target &&
            IsSameFile(engine, {sourceFile, source->size, source->lastWriteTime},
                       {targetFile, target->size, target->lastWriteTime})) {
            CopyAttributesIfDifferent(engine, source->attributes, targetFile, target->attributes);
            return;
        }
    }
    CopyOrMoveItem(engine, sourceFile, targetFile);
}

} // namespace tarnwick
