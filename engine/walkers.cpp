#include "walkers.h"

#include "fileactions.h"
#include "filters.h"

namespace tarnwick {

namespace {

// "." and ".." name the folder itself and its parent; every other name is an item.
bool isSelfOrParent(const std::string &name)
{
    return name == "." || name == "..";
}

bool isRealFolder(const std::optional<DirEntry> &entry)
{
    return entry && entry->isFolder() && !(entry->attributes & attr::SymbolicLink);
}

// One walk over one task: the options and what every level needs from them.
class Walk
{
public:
    Walk(Engine &engine, const TaskOptions &options)
        : m_engine(engine), m_platform(engine.platform), m_options(options),
          m_exclusions(AttributeExclusions::from(options))
    {
    }

    // The task's own folders; the walkers' paths get their trailing separator here.
    void synchronizeRoot(const std::string &sourceFolder, const std::string &targetFolder);
    void copyRoot(const std::string &sourceFolder, const std::string &targetFolder);

private:
    // One folder level; listing is the source folder's, opened by the caller before it
    // touched the target folder.
    void synchronize(const std::string &source, const std::string &target, int depth,
                     DirListing &listing);
    void copy(const std::string &source, const std::string &target, int depth, DirListing &listing);
    // The listing of a source folder; nullptr, reported, when it cannot be read. A folder
    // that cannot be read is not an empty one: its target counterpart is left as it is.
    std::unique_ptr<DirListing> openSource(const std::string &source);
    // First pass: false when the source could not be looked at (reported; the caller then
    // leaves the folder as it is).
    bool giveBackTargetOnlyItems(const std::string &source, const std::string &target,
                                 bool mayRemove);
    void synchronizeFile(const std::string &source, const std::string &target,
                         const DirEntry &entry);
    // Hands each entry of an open source listing that takes part to handle, in listing
    // order. The program's own temporary files are no items; a stop request ends the
    // level with its stop line; a listing that broke off is reported at the end.
    template <typename Handle>
    void forEachSourceEntry(DirListing &listing, const std::string &source,
                            const std::string &stopLine, int depth, Handle handle);
    // The common head of a source entry: false when the entry is skipped.
    bool takesPart(const DirEntry &entry, int depth);
    // An existing target folder gets the source folder's attributes; a missing one is
    // created. False (and reported) when it cannot be created.
    bool prepareTargetFolder(const DirEntry &entry, const std::string &targetPath);
    // Whether entry is one of the program's temporary files; a stale one (its copy was cut
    // off) in a folder the walk writes to is removed on the way.
    bool isTemporary(const std::string &folder, const DirEntry &entry, bool written);
    // Removes the stale temporary files of a folder that no other pass lists.
    void sweepTemporaries(const std::string &folder);
    // Whether folder holds no item at all (only "." and "..", or temporary files).
    bool holdsNoItem(const std::string &folder);
    // One error line for a source folder that cannot be read; the run counts it as an error.
    void reportUnreadable(const std::string &folder);
    bool deleteToBin() const { return m_engine.host.liveSettings().deleteToBin; }

    Engine &m_engine;
    Platform &m_platform;
    const TaskOptions &m_options;
    const AttributeExclusions m_exclusions;
};

template <typename Handle>
void Walk::forEachSourceEntry(DirListing &listing, const std::string &source,
                              const std::string &stopLine, int depth, Handle handle)
{
    // In a mutual synchronize the source is written to as well.
    const bool written = m_engine.state.runMode == RunMode::SyncMutual;
    DirEntry entry;
    while (listing.next(entry)) {
        if (isSelfOrParent(entry.name) || isTemporary(source, entry, written))
            continue;
        if (m_engine.state.stopRequested) {
            m_engine.AddStatusLine(stopLine + source + entry.name, RowImage::Info);
            return;
        }
        if (takesPart(entry, depth))
            handle(entry);
    }
    if (listing.failed())
        reportUnreadable(source);
}

bool Walk::takesPart(const DirEntry &entry, int depth)
{
    if (!PassesAttributeFilter(entry.attributes, m_exclusions))
        return false;
    if (depth == 0 && m_engine.state.itemProgress)
        m_engine.host.stepProgress();
    m_engine.PumpMessages();
    return PassesNameFilters(m_platform, entry.name, !entry.isFolder(), m_options);
}

bool Walk::prepareTargetFolder(const DirEntry &entry, const std::string &targetPath)
{
    const auto existing = m_platform.lookUp(targetPath);
    if (isRealFolder(existing)) {
        CopyAttributesIfDifferent(m_engine, entry.attributes, targetPath, existing->attributes);
        return true;
    }
    if (m_platform.createFolder(targetPath))
        return true;
    m_engine.AddStatusLine("Can not create folder " + targetPath, RowImage::Error);
    return false;
}

bool Walk::isTemporary(const std::string &folder, const DirEntry &entry, bool written)
{
    if (entry.isFolder() || !m_platform.isTemporaryName(entry.name))
        return false;
    const std::string path = folder + entry.name;
    if (written && m_platform.isStaleTemporary(path) && m_platform.removeItem(path, false))
        m_engine.AddStatusLine("Removed unfinished copy " + path, RowImage::Info);
    return true;
}

void Walk::sweepTemporaries(const std::string &folder)
{
    const auto listing = m_platform.listFolder(folder);
    if (!listing)
        return;
    DirEntry entry;
    while (listing->next(entry))
        isTemporary(folder, entry, true);
}

bool Walk::holdsNoItem(const std::string &folder)
{
    const auto listing = m_platform.listFolder(folder);
    if (!listing)
        return false; // what cannot be listed is not known to be empty
    DirEntry entry;
    while (listing->next(entry)) {
        if (!isSelfOrParent(entry.name) &&
            (entry.isFolder() || !m_platform.isTemporaryName(entry.name)))
            return false;
    }
    return !listing->failed();
}

std::unique_ptr<DirListing> Walk::openSource(const std::string &source)
{
    auto listing = m_platform.listFolder(source);
    if (!listing)
        reportUnreadable(source);
    return listing;
}

void Walk::synchronizeRoot(const std::string &sourceFolder, const std::string &targetFolder)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    if (const auto listing = openSource(source))
        synchronize(source, withTrailingSeparator(targetFolder), 0, *listing);
}

void Walk::copyRoot(const std::string &sourceFolder, const std::string &targetFolder)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    if (const auto listing = openSource(source))
        copy(source, withTrailingSeparator(targetFolder), 0, *listing);
}

void Walk::reportUnreadable(const std::string &folder)
{
    m_engine.state.errorSeen = true;
    m_engine.AddStatusLine("Can not read folder " + folder, RowImage::Error);
}

void Walk::synchronize(const std::string &source, const std::string &target, int depth,
                       DirListing &listing)
{
    m_engine.SetActivityText("Synchronizing " + source);

    const RunMode mode = m_engine.state.runMode;
    if (mode == RunMode::SyncRemoveExtras || mode == RunMode::SyncMutual) {
        // An empty task source (a disk not mounted, a wrong path) would empty the target.
        bool mayRemove = true;
        if (mode == RunMode::SyncRemoveExtras && depth == 0 && holdsNoItem(source) &&
            !holdsNoItem(target)) {
            mayRemove = false;
            m_engine.state.errorSeen = true;
            m_engine.AddStatusLine("Source folder is empty, nothing removed from " + target,
                                   RowImage::Error);
        }
        if (!giveBackTargetOnlyItems(source, target, mayRemove))
            return;
    } else {
        sweepTemporaries(target);
    }

    forEachSourceEntry(
        listing, source, "Stopped by user when synchronize ", depth, [&](const DirEntry &entry) {
            const std::string targetPath = target + entry.name;
            if (!entry.isFolder()) {
                synchronizeFile(source, target, entry);
                return;
            }
            const std::string subSource = source + entry.name + kPathSeparator;
            const auto subListing = openSource(subSource);
            if (subListing && prepareTargetFolder(entry, targetPath))
                synchronize(subSource, targetPath + kPathSeparator, depth + 1, *subListing);
        });
}

// First pass over the target: what only the target holds is removed ([Rem]) or copied back
// into the source ([Mut]). Only an item the source certainly lacks counts: when the source
// cannot be looked at, nothing more of this folder is touched.
bool Walk::giveBackTargetOnlyItems(const std::string &source, const std::string &target,
                                   bool mayRemove)
{
    const auto listing = m_platform.listFolder(target);
    if (!listing)
        return true;
    const bool mutual = m_engine.state.runMode == RunMode::SyncMutual;
    DirEntry entry;
    while (listing->next(entry)) {
        if (isSelfOrParent(entry.name) || isTemporary(target, entry, true))
            continue;
        const std::string sourcePath = source + entry.name;
        const LookUpResult inSource = m_platform.lookUpItem(sourcePath);
        if (inSource.status == LookUpStatus::Failed) {
            reportUnreadable(source);
            return false;
        }
        if (inSource.found())
            continue;
        const std::string targetPath = target + entry.name;
        if (!mutual) {
            if (mayRemove)
                RemoveItem(m_engine, targetPath, deleteToBin());
            continue;
        }
        // The attribute test first: an item that is left out never asks for space.
        if (!PassesAttributeFilter(entry.attributes, m_exclusions))
            continue;
        const SpaceCheck space = CheckSpace(m_engine, entry.size, targetPath, source);
        if (space == SpaceCheck::EndRun)
            return true; // Abort in the space box ends the run: no further copies back
        if (space == SpaceCheck::GoOn)
            CopyOrMoveItem(m_engine, targetPath, sourcePath);
    }
    return true;
}

void Walk::synchronizeFile(const std::string &source, const std::string &target,
                           const DirEntry &entry)
{
    const std::string sourcePath = source + entry.name;
    const std::string targetPath = target + entry.name;
    const LookUpResult inTarget = m_platform.lookUpItem(targetPath);
    if (inTarget.status == LookUpStatus::Failed) {
        // What cannot be looked at is not written over.
        m_engine.state.errorSeen = true;
        m_engine.AddStatusLine("Failed copy " + sourcePath, RowImage::Error);
        ++m_engine.stats.failedCopies;
        return;
    }
    if (inTarget.found() && !inTarget.entry.isFolder()) {
        const DirEntry &existing = inTarget.entry;
        const FileStamp sourceStamp{sourcePath, entry.size, entry.lastWriteTime};
        const FileStamp targetStamp{targetPath, existing.size, existing.lastWriteTime};
        if (IsSameFile(m_engine, sourceStamp, targetStamp)) {
            CopyAttributesIfDifferent(m_engine, entry.attributes, targetPath, existing.attributes);
            return;
        }
        // Both sides changed the file: in a mutual synchronize the later one wins.
        const bool targetIsNewer = m_engine.state.runMode == RunMode::SyncMutual &&
                                   existing.lastWriteTime > entry.lastWriteTime &&
                                   !SameLastWriteTime(m_engine, sourcePath, entry.lastWriteTime,
                                                      targetPath, existing.lastWriteTime);
        // The space is checked first, so a skipped or aborted copy leaves the old version
        // in place; the replacement itself puts the old version away only once the new one
        // is complete.
        if (targetIsNewer) {
            if (CheckSpace(m_engine, existing.size, targetPath, source) == SpaceCheck::GoOn)
                ReplaceItem(m_engine, targetPath, sourcePath, deleteToBin());
            return;
        }
        if (CheckSpace(m_engine, entry.size, sourcePath, target) == SpaceCheck::GoOn)
            ReplaceItem(m_engine, sourcePath, targetPath, deleteToBin());
        return;
    }
    if (CheckSpace(m_engine, entry.size, sourcePath, target) == SpaceCheck::GoOn)
        CopyOrMoveItem(m_engine, sourcePath, targetPath);
}

void Walk::copy(const std::string &source, const std::string &target, int depth,
                DirListing &listing)
{
    m_engine.SetActivityText("Copying " + source);
    sweepTemporaries(target);

    forEachSourceEntry(
        listing, source, "Stopped by user when copy ", depth, [&](const DirEntry &entry) {
            const std::string sourcePath = source + entry.name;
            const std::string targetPath = target + entry.name;
            if (entry.isFolder()) {
                const std::string subSource = sourcePath + kPathSeparator;
                const auto subListing = openSource(subSource);
                if (subListing && prepareTargetFolder(entry, targetPath))
                    copy(subSource, targetPath + kPathSeparator, depth + 1, *subListing);
                return;
            }
            if (CheckSpace(m_engine, entry.size, sourcePath, target) == SpaceCheck::GoOn)
                CopyOrMoveItem(m_engine, sourcePath, targetPath);
        });
}

} // namespace

void SynchronizeFolder(Engine &engine, const std::string &sourceFolder,
                       const std::string &targetFolder, const TaskOptions &options)
{
    engine.forgetFileSystemNames();
    Walk(engine, options).synchronizeRoot(sourceFolder, targetFolder);
}

void CopyFolder(Engine &engine, const std::string &sourceFolder, const std::string &targetFolder,
                const TaskOptions &options)
{
    engine.forgetFileSystemNames();
    Walk(engine, options).copyRoot(sourceFolder, targetFolder);
}

} // namespace tarnwick
