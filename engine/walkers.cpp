#include "walkers.h"

#include "fileactions.h"
#include "filters.h"

#include <algorithm>
#include <vector>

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

// What a walk knows of one target folder's items from a listing it took anyway (the first
// pass, or the look-over for cut-off copies), so that each source entry finds its
// counterpart in memory. Only a name found here is answered from memory; a name that is
// missing is asked of the disk, which may match names that differ in case or have appeared
// since, unless the folder held no item at all when it was listed or was just created.
class TargetItems
{
public:
    void add(const DirEntry &entry) { m_entries.push_back(entry); }
    // The listing ended; complete is false when it broke off (nothing is then known to be
    // absent).
    void finish(bool complete)
    {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
        m_complete = complete;
        m_listed = true;
    }
    // A folder the walk has just created: nothing is in it.
    void markNew() { finish(true); }

    // Found or NotFound from memory; nullopt when the disk must be asked.
    std::optional<LookUpResult> find(const std::string &name) const
    {
        if (!m_listed)
            return std::nullopt;
        const auto at = std::lower_bound(
            m_entries.begin(), m_entries.end(), name,
            [](const DirEntry &entry, const std::string &key) { return entry.name < key; });
        if (at != m_entries.end() && at->name == name)
            return LookUpResult{LookUpStatus::Found, *at, {}};
        if (m_complete && m_entries.empty())
            return LookUpResult{LookUpStatus::NotFound, {}, {}};
        return std::nullopt;
    }

private:
    std::vector<DirEntry> m_entries;
    bool m_listed = false;
    bool m_complete = false;
};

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
    // targetIsNew: the walk has just created the target folder (it holds nothing).
    void synchronize(const std::string &source, const std::string &target, int depth,
                     DirListing &listing, bool targetIsNew);
    void copy(const std::string &source, const std::string &target, int depth, DirListing &listing,
              bool targetIsNew);
    // The listing of a source folder; nullptr, reported, when it cannot be read. A folder
    // that cannot be read is not an empty one: its target counterpart is left as it is.
    std::unique_ptr<DirListing> openSource(const std::string &source);
    // First pass: false when the source could not be looked at (reported; the caller then
    // leaves the folder as it is). What stays in the target is noted in known.
    bool giveBackTargetOnlyItems(const std::string &source, const std::string &target,
                                 bool mayRemove, TargetItems &known);
    // An item of the first pass that the source lacks: removed ([Rem]) or copied back
    // ([Mut]). False after Abort in the space box.
    bool handleTargetOnly(const DirEntry &entry, const std::string &source,
                          const std::string &target, bool mutual, bool mayRemove,
                          TargetItems &known);
    void synchronizeFile(const std::string &source, const std::string &target,
                         const DirEntry &entry, const TargetItems &known);
    // The item name in target folder: from what the walk knows, else from the disk.
    LookUpResult lookUpTarget(const std::string &target, const std::string &name,
                              const TargetItems &known);
    // Hands each entry of an open source listing that takes part to handle, in listing
    // order. The program's own temporary files are no items; a stop request ends the
    // level with its stop line; a listing that broke off is reported at the end.
    template <typename Handle>
    void forEachSourceEntry(DirListing &listing, const std::string &source,
                            const std::string &stopLine, int depth, Handle handle);
    // The common head of a source entry: false when the entry is skipped.
    bool takesPart(const DirEntry &entry, int depth);
    // An existing target folder gets the source folder's attributes; a missing one is
    // created (created tells). False (and reported) when it cannot be created.
    bool prepareTargetFolder(const DirEntry &entry, const std::string &target,
                             const TargetItems &known, bool &created);
    // Whether entry is one of the program's temporary files; a stale one (its copy was cut
    // off) in a folder the walk writes to is removed on the way.
    bool isTemporary(const std::string &folder, const DirEntry &entry, bool written);
    // Removes the stale temporary files of a folder that no other pass lists, noting its
    // items in known.
    void sweepTemporaries(const std::string &folder, TargetItems &known);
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

bool Walk::prepareTargetFolder(const DirEntry &entry, const std::string &target,
                               const TargetItems &known, bool &created)
{
    const std::string targetPath = target + entry.name;
    created = false;
    std::optional<DirEntry> existing;
    if (const auto memo = known.find(entry.name)) {
        if (memo->found())
            existing = memo->entry;
    } else {
        existing = m_platform.lookUp(targetPath);
    }
    if (isRealFolder(existing)) {
        CopyAttributesIfDifferent(m_engine, entry.attributes, targetPath, existing->attributes);
        return true;
    }
    if (m_platform.createFolder(targetPath)) {
        created = true;
        return true;
    }
    m_engine.AddStatusLine("Can not create folder " + targetPath, RowImage::Error);
    return false;
}

LookUpResult Walk::lookUpTarget(const std::string &target, const std::string &name,
                                const TargetItems &known)
{
    if (auto memo = known.find(name))
        return std::move(*memo);
    return m_platform.lookUpItem(target + name);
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

void Walk::sweepTemporaries(const std::string &folder, TargetItems &known)
{
    const auto listing = m_platform.listFolder(folder);
    if (!listing)
        return;
    DirEntry entry;
    while (listing->next(entry)) {
        if (!isSelfOrParent(entry.name) && !isTemporary(folder, entry, true))
            known.add(entry);
    }
    known.finish(!listing->failed());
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
        synchronize(source, withTrailingSeparator(targetFolder), 0, *listing, false);
}

void Walk::copyRoot(const std::string &sourceFolder, const std::string &targetFolder)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    if (const auto listing = openSource(source))
        copy(source, withTrailingSeparator(targetFolder), 0, *listing, false);
}

void Walk::reportUnreadable(const std::string &folder)
{
    m_engine.state.errorSeen = true;
    m_engine.AddStatusLine("Can not read folder " + folder, RowImage::Error);
}

void Walk::synchronize(const std::string &source, const std::string &target, int depth,
                       DirListing &listing, bool targetIsNew)
{
    m_engine.SetActivityText("Synchronizing " + source);

    TargetItems known;
    const RunMode mode = m_engine.state.runMode;
    if (targetIsNew) {
        known.markNew(); // nothing to give back, remove or sweep in a folder just made
    } else if (mode == RunMode::SyncRemoveExtras || mode == RunMode::SyncMutual) {
        // An empty task source (a disk not mounted, a wrong path) would empty the target.
        bool mayRemove = true;
        if (mode == RunMode::SyncRemoveExtras && depth == 0 && holdsNoItem(source) &&
            !holdsNoItem(target)) {
            mayRemove = false;
            m_engine.state.errorSeen = true;
            m_engine.AddStatusLine("Source folder is empty, nothing removed from " + target,
                                   RowImage::Error);
        }
        if (!giveBackTargetOnlyItems(source, target, mayRemove, known))
            return;
    } else {
        sweepTemporaries(target, known);
    }

    forEachSourceEntry(listing, source, "Stopped by user when synchronize ", depth,
                       [&](const DirEntry &entry) {
                           if (!entry.isFolder()) {
                               synchronizeFile(source, target, entry, known);
                               return;
                           }
                           const std::string subSource = source + entry.name + kPathSeparator;
                           const auto subListing = openSource(subSource);
                           bool created = false;
                           if (subListing && prepareTargetFolder(entry, target, known, created))
                               synchronize(subSource, target + entry.name + kPathSeparator,
                                           depth + 1, *subListing, created);
                       });
}

// First pass over the target: what only the target holds is removed ([Rem]) or copied back
// into the source ([Mut]). Only an item the source certainly lacks counts: when the source
// cannot be looked at, nothing more of this folder is touched.
bool Walk::giveBackTargetOnlyItems(const std::string &source, const std::string &target,
                                   bool mayRemove, TargetItems &known)
{
    const auto listing = m_platform.listFolder(target);
    if (!listing)
        return true;
    const bool mutual = m_engine.state.runMode == RunMode::SyncMutual;
    // The source's names, read once when the target has an item: a name found there needs
    // no look-up; only the others are looked up (a look-up may also match a name that
    // differs in case, or tell that the source cannot be examined).
    std::optional<std::vector<std::string>> sourceNames;
    bool namesRead = false;
    DirEntry entry;
    while (listing->next(entry)) {
        if (isSelfOrParent(entry.name) || isTemporary(target, entry, true))
            continue;
        if (!namesRead) {
            sourceNames = m_platform.listNames(source);
            if (sourceNames)
                std::sort(sourceNames->begin(), sourceNames->end());
            namesRead = true;
        }
        const std::string sourcePath = source + entry.name;
        if (!sourceNames ||
            !std::binary_search(sourceNames->begin(), sourceNames->end(), entry.name)) {
            const LookUpResult inSource = m_platform.lookUpItem(sourcePath);
            if (inSource.status == LookUpStatus::Failed) {
                reportUnreadable(source);
                return false;
            }
            if (!inSource.found()) {
                if (!handleTargetOnly(entry, source, target, mutual, mayRemove, known))
                    return true; // Abort in the space box ends the run: no further copies back
                continue;
            }
        }
        known.add(entry);
    }
    known.finish(!listing->failed());
    return true;
}

bool Walk::handleTargetOnly(const DirEntry &entry, const std::string &source,
                            const std::string &target, bool mutual, bool mayRemove,
                            TargetItems &known)
{
    const std::string sourcePath = source + entry.name;
    const std::string targetPath = target + entry.name;
    if (!mutual) {
        if (!mayRemove || !RemoveItem(m_engine, targetPath, deleteToBin()))
            known.add(entry);
        return true;
    }
    known.add(entry); // given back, the item stays in the target too
    // The attribute test first: an item that is left out never asks for space.
    if (!PassesAttributeFilter(entry.attributes, m_exclusions))
        return true;
    const SpaceCheck space = CheckSpace(m_engine, entry.size, targetPath, source);
    if (space == SpaceCheck::EndRun)
        return false;
    if (space == SpaceCheck::GoOn) {
        CopyOrMoveItem(m_engine, targetPath, sourcePath, &entry);
        if (entry.isFolder())
            m_engine.forgetFreeSpace(); // a whole folder: its size was not known ahead
    }
    return true;
}

void Walk::synchronizeFile(const std::string &source, const std::string &target,
                           const DirEntry &entry, const TargetItems &known)
{
    const std::string sourcePath = source + entry.name;
    const std::string targetPath = target + entry.name;
    const LookUpResult inTarget = lookUpTarget(target, entry.name, known);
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
                ReplaceItem(m_engine, targetPath, sourcePath, deleteToBin(), &existing);
            return;
        }
        if (CheckSpace(m_engine, entry.size, sourcePath, target) == SpaceCheck::GoOn)
            ReplaceItem(m_engine, sourcePath, targetPath, deleteToBin(), &entry);
        return;
    }
    if (CheckSpace(m_engine, entry.size, sourcePath, target) == SpaceCheck::GoOn)
        CopyOrMoveItem(m_engine, sourcePath, targetPath, &entry);
}

void Walk::copy(const std::string &source, const std::string &target, int depth,
                DirListing &listing, bool targetIsNew)
{
    m_engine.SetActivityText("Copying " + source);
    TargetItems known;
    if (targetIsNew)
        known.markNew();
    else
        sweepTemporaries(target, known);

    forEachSourceEntry(
        listing, source, "Stopped by user when copy ", depth, [&](const DirEntry &entry) {
            const std::string sourcePath = source + entry.name;
            const std::string targetPath = target + entry.name;
            if (entry.isFolder()) {
                const std::string subSource = sourcePath + kPathSeparator;
                const auto subListing = openSource(subSource);
                bool created = false;
                if (subListing && prepareTargetFolder(entry, target, known, created))
                    copy(subSource, targetPath + kPathSeparator, depth + 1, *subListing, created);
                return;
            }
            if (CheckSpace(m_engine, entry.size, sourcePath, target) == SpaceCheck::GoOn)
                CopyOrMoveItem(m_engine, sourcePath, targetPath, &entry);
        });
}

} // namespace

void SynchronizeFolder(Engine &engine, const std::string &sourceFolder,
                       const std::string &targetFolder, const TaskOptions &options)
{
    engine.forgetFileSystemNames();
    engine.forgetFreeSpace();
    Walk(engine, options).synchronizeRoot(sourceFolder, targetFolder);
}

void CopyFolder(Engine &engine, const std::string &sourceFolder, const std::string &targetFolder,
                const TaskOptions &options)
{
    engine.forgetFileSystemNames();
    engine.forgetFreeSpace();
    Walk(engine, options).copyRoot(sourceFolder, targetFolder);
}

} // namespace tarnwick
