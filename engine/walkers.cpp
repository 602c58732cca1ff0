#include "walkers.h"

#include "fileactions.h"
#include "filters.h"
#include "heldentries.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

namespace {

// Whether a run of mode leaves its source as it is (nothing copied back, nothing moved away),
// so that the source's sub-folders may be read ahead of the walk.
bool readsSourceOnly(RunMode mode)
{
    return mode == RunMode::SyncOneWay || mode == RunMode::SyncRemoveExtras ||
           mode == RunMode::CopyOverwrite || mode == RunMode::CopyRename;
}

// What a walk knows of one target folder's items from a listing it took anyway (the first
// pass, or the look-over for cut-off copies), so that each source entry finds its
// counterpart in memory. Only a name found here is answered from memory; a name that is
// missing is asked of the disk, which may match names that differ in case or have appeared
// since, unless the folder held no item at all when it was listed or was just created.
class TargetItems
{
public:
    void add(const DirEntry &entry) { add(DirEntry(entry)); }
    void add(DirEntry &&entry) { m_entries.add(std::move(entry)); }
    // The listing ended; complete is false when it broke off (nothing is then known to be
    // absent).
    void finish(bool complete)
    {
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
        if (const DirEntry *entry = m_entries.find(name))
            return LookUpResult{LookUpStatus::Found, *entry, {}};
        if (m_complete && m_entries.empty())
            return LookUpResult{LookUpStatus::NotFound, {}, {}};
        return std::nullopt;
    }

private:
    HeldEntries m_entries;
    bool m_listed = false;
    bool m_complete = false;
};

// One level of a walk on one side: the open folder and its path for the status lines
// (ending with the separator).
struct Level
{
    Folder &folder;
    const std::string &path;
};

// Waits, when an exception leaves a level, until the workers are done with its folders
// (left normally, the level keeps its folders open until its turn comes: OpenLevel).
class WorkersDone
{
public:
    explicit WorkersDone(Engine &engine) : m_engine(engine) {}
    WorkersDone(const WorkersDone &) = delete;
    WorkersDone &operator=(const WorkersDone &) = delete;
    ~WorkersDone()
    {
        if (m_engine.workers != nullptr && std::uncaught_exceptions() > m_exceptions)
            m_engine.workers->finishWork();
    }

private:
    Engine &m_engine;
    const int m_exceptions = std::uncaught_exceptions();
};

// A folder level left by the walk: its folders stay open until it is finished in its turn.
struct OpenLevel
{
    std::unique_ptr<Folder> source;
    std::unique_ptr<Folder> target;
    std::unique_ptr<WriteAccess> access; // given back before the folders close
    bool finish = false;                 // its attributes and times are to be set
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
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;
    ~Walk() { m_engine.workers = nullptr; }

    // The task's own folders; the walkers' paths get their trailing separator here.
    void synchronizeRoot(const std::string &sourceFolder, const std::string &targetFolder);
    void copyRoot(const std::string &sourceFolder, const std::string &targetFolder);

private:
    // Opens both roots and notes their identities as folders never entered again; false
    // (reported) when one cannot be opened or listed.
    bool openRoots(const std::string &source, const std::string &target);
    // One folder level; listing is the source folder's, opened by the caller before it
    // touched the target folder.
    // targetIsNew: the walk has just created the target folder (it holds nothing).
    void synchronize(Level source, Level target, int depth, DirListing &listing, bool targetIsNew);
    void copy(Level source, Level target, int depth, DirListing &listing, bool targetIsNew);
    // The sub-folder entry of source, opened and listed, and the target folder for it
    // prepared; then walk (synchronize or copy) goes into both, and the target folder gets
    // the source folder's attributes and times once its contents are done.
    template <typename Into>
    void enterFolder(Level source, Level target, const DirEntry &entry, const TargetItems &known,
                     Into walk);
    // First pass: false when the source could not be looked at (reported; the caller then
    // leaves the folder as it is). What stays in the target is noted in known. sourceListing
    // is the source folder's unread listing, described together with the target's; a copy
    // into the source sets m_gaveBack.
    bool giveBackTargetOnlyItems(Level source, Level target, bool mayRemove, TargetItems &known,
                                 DirListing &sourceListing);
    // An item of the first pass that the source lacks: removed ([Rem]) or copied back
    // ([Mut]). False after Abort in the space box.
    bool handleTargetOnly(const DirEntry &entry, Level source, Level target, bool mutual,
                          bool mayRemove, TargetItems &known);
    void synchronizeFile(Level source, Level target, const DirEntry &entry,
                         const TargetItems &known);
    // The item name in the target folder: from what the walk knows, else from the disk.
    LookUpResult lookUpTarget(Folder &target, const std::string &name, const TargetItems &known);
    // An item of another kind (a folder where the source has a file) in the target: put away
    // like a removed item under [Rem] and [Mut], so that the source's item can take its
    // place; otherwise reported with line and left. True when the name is free now.
    bool clearOtherKind(Level target, const DirEntry &existing, const std::string &line);
    // Hands each entry of an open source listing that takes part to handle, in listing
    // order. The program's own temporary files are no items; a stop request ends the
    // level with its stop line; a listing that broke off is reported at the end.
    template <typename Handle>
    void forEachSourceEntry(DirListing &listing, Level source, const std::string &stopLine,
                            int depth, Handle handle);
    // The common head of a source entry: false when the entry is skipped.
    bool takesPart(const DirEntry &entry, int depth);
    // An existing target folder is opened; a missing one is created with the source
    // folder's mode (created tells). Nothing (reported) when neither can be done.
    std::unique_ptr<Folder> prepareTargetFolder(const DirEntry &entry, Level target,
                                                const TargetItems &known, bool &created);
    // Sets the source folder's attributes and times on its target counterpart.
    void finishTargetFolder(Folder &source, Folder &target);
    // Whether entry is one of the program's temporary files; a stale one (its copy was cut
    // off) in a folder the walk writes to is put away on the way as any removal is.
    bool isTemporary(Level folder, const DirEntry &entry, bool written);
    // Puts away the stale temporary files of a target folder that no other pass lists,
    // noting its items in known; the source folder's unread listing is described together
    // with it.
    void sweepTemporaries(Level folder, TargetItems &known, DirListing &sourceListing);
    // Whether folder holds no item at all (only temporary files).
    bool holdsNoItem(Folder &folder);
    // Counts one entry of a long listing; every kEntriesBetweenStopChecks entries, lets a
    // pending Stop arrive and tells whether the run is to stop.
    bool stopSeenWhileListing(size_t &untilCheck);
    // One error line for a source folder that cannot be read; the run counts it as an error.
    void reportUnreadable(const std::string &folder, const std::string &reason = {});
    bool deleteToBin() const { return m_engine.host.liveSettings().deleteToBin; }

    Engine &m_engine;
    Platform &m_platform;
    const TaskOptions &m_options;
    const AttributeExclusions m_exclusions;
    std::unique_ptr<Folder> m_sourceRoot;
    std::unique_ptr<Folder> m_targetRoot;
    std::unique_ptr<DirListing> m_rootListing;
    // Whether the first pass of the present level copied an item into the source.
    bool m_gaveBack = false;
    // After the folders: ended (its work finished) before they close.
    std::unique_ptr<FileWorkers> m_workers;
};

template <typename Handle>
void Walk::forEachSourceEntry(DirListing &listing, Level source, const std::string &stopLine,
                              int depth, Handle handle)
{
    // In a mutual synchronize the source is written to as well.
    const bool written = m_engine.state.runMode == RunMode::SyncMutual;
    DirEntry entry;
    while (listing.next(entry)) {
        if (isTemporary(source, entry, written))
            continue;
        if (m_engine.state.stopRequested) {
            m_engine.AddStatusLine(stopLine + source.path + entry.name, RowImage::Info);
            return;
        }
        if (takesPart(entry, depth))
            handle(entry);
    }
    if (listing.failed())
        reportUnreadable(source.path);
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

std::unique_ptr<Folder> Walk::prepareTargetFolder(const DirEntry &entry, Level target,
                                                  const TargetItems &known, bool &created)
{
    const std::string targetPath = target.path + entry.name;
    created = false;
    LookUpResult existing;
    if (const auto memo = known.find(entry.name))
        existing = *memo;
    else
        existing = target.folder.lookUp(entry.name);
    if (existing.found() && existing.entry.kind != ItemKind::Folder) {
        if (!clearOtherKind(target, existing.entry, "Can not create folder " + targetPath))
            return nullptr;
        existing = {};
    }
    if (existing.found() && existing.entry.kind == ItemKind::Folder) {
        Opened<Folder> opened = target.folder.openFolder(entry.name);
        if (opened && m_engine.fileOps.isProtected(opened.item->identity()))
            opened = {nullptr,
                      OpResult::failure(FailKind::Other, "", "it is the task's own source folder")};
        if (opened)
            return std::move(opened.item);
        m_engine.state.errorSeen = true;
        m_engine.addFailureLine("Can not create folder " + targetPath, opened.result.reason);
        return nullptr;
    }
    // The source's mode from the start, with its owner's rights while it is filled.
    const uint32_t mode = (entry.attributes & attr::PermissionMask) >> attr::PermissionShift;
    Opened<Folder> made = target.folder.createFolder(entry.name, (mode | 0700) & 07777);
    if (made) {
        created = true;
        return std::move(made.item);
    }
    m_engine.addFailureLine("Can not create folder " + targetPath, made.result.reason);
    return nullptr;
}

void Walk::finishTargetFolder(Folder &source, Folder &target)
{
    const LookUpResult from = source.describe();
    const LookUpResult to = target.describe();
    if (!from.found() || !to.found())
        return;
    const uint32_t wanted = enterableFolderAttributes(from.entry.attributes);
    if (wanted != to.entry.attributes)
        (void)target.setOwnAttributes(wanted);
    if (from.entry.lastWriteTime != to.entry.lastWriteTime ||
        from.entry.lastWriteTimeRest != to.entry.lastWriteTimeRest)
        (void)target.setOwnTimes(timesOf(from.entry));
}

bool Walk::clearOtherKind(Level target, const DirEntry &existing, const std::string &line)
{
    const RunMode mode = m_engine.state.runMode;
    if (mode == RunMode::SyncRemoveExtras || mode == RunMode::SyncMutual)
        return removeItemIn(m_engine, target.folder, existing, target.path + existing.name,
                            deleteToBin());
    m_engine.addFailureLine(line, existing.kind == ItemKind::Folder
                                      ? "a folder of that name is in the target"
                                      : "an item that is no folder is in the target");
    if (existing.kind == ItemKind::Folder) {
        // A file that cannot be copied is a failed copy; a folder that cannot be made is
        // reported as it always was.
        m_engine.state.errorSeen = true;
        ++m_engine.stats.failedCopies;
    }
    return false;
}

LookUpResult Walk::lookUpTarget(Folder &target, const std::string &name, const TargetItems &known)
{
    if (auto memo = known.find(name))
        return std::move(*memo);
    return target.lookUp(name);
}

bool Walk::isTemporary(Level folder, const DirEntry &entry, bool written)
{
    if (entry.isFolder() || !m_platform.isTemporaryName(entry.name))
        return false;
    if (written && m_platform.isStaleTemporaryName(entry.name) &&
        m_engine.fileOps.remove(folder.folder, entry, deleteToBin()))
        m_engine.AddStatusLine("Removed unfinished copy " + folder.path + entry.name,
                               RowImage::Info);
    return true;
}

void Walk::sweepTemporaries(Level folder, TargetItems &known, DirListing &sourceListing)
{
    const auto listing = folder.folder.list();
    if (!listing)
        return;
    sourceListing.describeTogether(*listing);
    DirEntry entry;
    size_t untilCheck = kEntriesBetweenStopChecks;
    while (listing->next(entry)) {
        if (!isTemporary(folder, entry, true))
            known.add(std::move(entry));
        if (stopSeenWhileListing(untilCheck)) {
            // The source loop then ends the level with its stop line.
            known.finish(false);
            return;
        }
    }
    known.finish(!listing->failed());
}

bool Walk::stopSeenWhileListing(size_t &untilCheck)
{
    if (--untilCheck != 0)
        return false;
    untilCheck = kEntriesBetweenStopChecks;
    m_engine.PumpMessages();
    return m_engine.state.stopRequested;
}

bool Walk::holdsNoItem(Folder &folder)
{
    const auto names = folder.listNames();
    if (!names)
        return false; // what cannot be listed is not known to be empty
    for (const std::string &name : *names) {
        if (!m_platform.isTemporaryName(name))
            return false;
        // A folder of such a name is an item.
        const LookUpResult found = folder.lookUp(name);
        if (!found.found() || found.entry.isFolder())
            return false;
    }
    return true;
}

bool Walk::openRoots(const std::string &source, const std::string &target)
{
    Opened<Folder> from = m_platform.openFolder(source);
    if (!from) {
        reportUnreadable(source, from.result.reason);
        return false;
    }
    if (readsSourceOnly(m_engine.state.runMode))
        from.item->readAheadSubFolders(true);
    m_rootListing = from.item->list();
    if (!m_rootListing) {
        reportUnreadable(source, from.item->listFailure().reason);
        return false;
    }
    Opened<Folder> to = m_platform.openFolder(target);
    if (!to) {
        m_engine.state.errorSeen = true;
        m_engine.addFailureLine("Can not read folder " + target, to.result.reason);
        return false;
    }
    m_sourceRoot = std::move(from.item);
    m_targetRoot = std::move(to.item);
    std::vector<ItemId> own{m_sourceRoot->identity(), m_targetRoot->identity()};
    m_engine.fileOps.setProtectedFolders(own);
    if (const int threads = m_platform.fileWorkerThreads(); threads > 0) {
        FileWorkersOptions options;
        options.threads = threads;
        options.whileWaiting = [this] { m_engine.PumpMessages(); };
        m_workers = std::make_unique<FileWorkers>(m_platform, std::move(own), std::move(options));
        m_engine.workers = m_workers.get();
    }
    return true;
}

void Walk::synchronizeRoot(const std::string &sourceFolder, const std::string &targetFolder)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    const std::string target = withTrailingSeparator(targetFolder);
    if (!openRoots(source, target))
        return;
    synchronize({*m_sourceRoot, source}, {*m_targetRoot, target}, 0, *m_rootListing, false);
    m_engine.settleWorkers();
    if (!m_engine.state.stopRequested)
        finishTargetFolder(*m_sourceRoot, *m_targetRoot);
    m_engine.fileOps.setProtectedFolders({});
}

void Walk::copyRoot(const std::string &sourceFolder, const std::string &targetFolder)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    const std::string target = withTrailingSeparator(targetFolder);
    if (!openRoots(source, target))
        return;
    copy({*m_sourceRoot, source}, {*m_targetRoot, target}, 0, *m_rootListing, false);
    m_engine.settleWorkers();
    m_engine.fileOps.setProtectedFolders({});
}

void Walk::reportUnreadable(const std::string &folder, const std::string &reason)
{
    m_engine.state.errorSeen = true;
    m_engine.addFailureLine("Can not read folder " + folder, reason);
}

template <typename Into>
void Walk::enterFolder(Level source, Level target, const DirEntry &entry, const TargetItems &known,
                       Into walk)
{
    const std::string subSource = source.path + entry.name + kPathSeparator;
    Opened<Folder> from = source.folder.openFolder(entry.name);
    if (from && entry.id.known() && !(from.item->identity() == entry.id))
        from = {nullptr,
                OpResult::failure(FailKind::Changed, "", "it is no longer what the walk saw")};
    if (from && m_engine.fileOps.isProtected(from.item->identity()))
        from = {nullptr,
                OpResult::failure(FailKind::Other, "", "it is the task's own target folder")};
    if (!from) {
        reportUnreadable(subSource, from.result.kind == FailKind::IsALink ? "it is a link now"
                                                                          : from.result.reason);
        return;
    }
    const auto listing = from.item->list();
    if (!listing) {
        reportUnreadable(subSource, from.item->listFailure().reason);
        return;
    }
    bool created = false;
    auto to = prepareTargetFolder(entry, target, known, created);
    if (!to)
        return;
    // Everything below a new target folder is copied: the copies need the cores more than
    // reading the source ahead would gain.
    if (created)
        from.item->readAheadSubFolders(false);
    const std::string subTarget = target.path + entry.name + kPathSeparator;
    // A folder copied from a read-only one still takes the items of this run.
    auto access = std::make_unique<WriteAccess>(*to);
    {
        const WorkersDone done(m_engine);
        walk(Level{*from.item, subSource}, Level{*to, subTarget}, *listing, created);
    }
    // The folder's attributes and times are set once its copies are done (they change its
    // times), its write access given back first. Where workers have copies in flight, that
    // waits for its turn among their outcomes while the walk goes on.
    auto level = std::make_shared<OpenLevel>();
    level->finish = !m_engine.state.stopRequested || created;
    level->source = std::move(from.item);
    level->target = std::move(to);
    level->access = std::move(access);
    auto finishFolder = [this, level] {
        level->access.reset();
        if (level->finish)
            finishTargetFolder(*level->source, *level->target);
    };
    if (m_engine.workers == nullptr || m_engine.workers->idle())
        finishFolder();
    else
        m_engine.workers->submitInTurn(std::move(finishFolder));
}

void Walk::synchronize(Level source, Level target, int depth, DirListing &listing, bool targetIsNew)
{
    m_engine.SetActivityText("Synchronizing " + source.path);

    TargetItems known;
    std::unique_ptr<DirListing> relisted;
    const RunMode mode = m_engine.state.runMode;
    if (targetIsNew) {
        known.markNew(); // nothing to give back, remove or sweep in a folder just made
    } else if (mode == RunMode::SyncRemoveExtras || mode == RunMode::SyncMutual) {
        // An empty task source (a disk not mounted, a wrong path) would empty the target.
        bool mayRemove = true;
        if (mode == RunMode::SyncRemoveExtras && depth == 0 && holdsNoItem(source.folder) &&
            !holdsNoItem(target.folder)) {
            mayRemove = false;
            m_engine.state.errorSeen = true;
            m_engine.AddStatusLine("Source folder is empty, nothing removed from " + target.path,
                                   RowImage::Error);
        }
        // The source's listing is described meanwhile; where a mutual pass copied an item
        // into the source, the source is listed again after it.
        m_gaveBack = false;
        if (!giveBackTargetOnlyItems(source, target, mayRemove, known, listing))
            return;
        if (m_gaveBack) {
            relisted = source.folder.list();
            if (!relisted) {
                reportUnreadable(source.path, source.folder.listFailure().reason);
                return;
            }
        }
    } else {
        sweepTemporaries(target, known, listing);
    }

    forEachSourceEntry(relisted ? *relisted : listing, source, "Stopped by user when synchronize ",
                       depth, [&](const DirEntry &entry) {
                           if (!entry.isFolder()) {
                               synchronizeFile(source, target, entry, known);
                               return;
                           }
                           enterFolder(source, target, entry, known,
                                       [&](Level from, Level to, DirListing &sub, bool created) {
                                           synchronize(from, to, depth + 1, sub, created);
                                       });
                       });
}

// First pass over the target: what only the target holds is removed ([Rem]) or copied back
// into the source ([Mut]). Only an item the source certainly lacks counts: when the source
// cannot be looked at, nothing more of this folder is touched.
bool Walk::giveBackTargetOnlyItems(Level source, Level target, bool mayRemove, TargetItems &known,
                                   DirListing &sourceListing)
{
    const auto listing = target.folder.list();
    if (!listing)
        return true;
    sourceListing.describeTogether(*listing);
    const bool mutual = m_engine.state.runMode == RunMode::SyncMutual;
    // The source's names, read once when the target has an item: a name found there needs
    // no look-up; only the others are looked up (a look-up may also match a name that
    // differs in case, or tell that the source cannot be examined).
    std::optional<std::vector<std::string>> sourceNames;
    bool namesRead = false;
    DirEntry entry;
    size_t untilCheck = kEntriesBetweenStopChecks;
    while (listing->next(entry)) {
        if (stopSeenWhileListing(untilCheck)) {
            // The source loop then ends the level with its stop line.
            known.finish(false);
            return true;
        }
        if (isTemporary(target, entry, true))
            continue;
        if (!namesRead) {
            sourceNames = source.folder.listNames();
            if (sourceNames)
                std::sort(sourceNames->begin(), sourceNames->end());
            namesRead = true;
        }
        if (!sourceNames ||
            !std::binary_search(sourceNames->begin(), sourceNames->end(), entry.name)) {
            const LookUpResult inSource = source.folder.lookUp(entry.name);
            if (inSource.status == LookUpStatus::Failed) {
                reportUnreadable(source.path);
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

bool Walk::handleTargetOnly(const DirEntry &entry, Level source, Level target, bool mutual,
                            bool mayRemove, TargetItems &known)
{
    const std::string sourcePath = source.path + entry.name;
    const std::string targetPath = target.path + entry.name;
    if (!mutual) {
        if (!mayRemove || !removeItemIn(m_engine, target.folder, entry, targetPath, deleteToBin()))
            known.add(entry);
        return true;
    }
    known.add(entry); // given back, the item stays in the target too
    // The attribute test first: an item that is left out never asks for space.
    if (!PassesAttributeFilter(entry.attributes, m_exclusions))
        return true;
    const SpaceCheck space = CheckSpace(m_engine, entry.size, targetPath, source.path);
    if (space == SpaceCheck::EndRun)
        return false;
    if (space == SpaceCheck::GoOn) {
        m_gaveBack = true;
        copyOrMoveItemIn(m_engine, target.folder, entry, source.folder, targetPath, sourcePath,
                         true);
        if (entry.isFolder())
            m_engine.forgetFreeSpace(); // a whole folder: its size was not known ahead
    }
    return true;
}

void Walk::synchronizeFile(Level source, Level target, const DirEntry &entry,
                           const TargetItems &known)
{
    const std::string sourcePath = source.path + entry.name;
    const std::string targetPath = target.path + entry.name;
    LookUpResult inTarget = lookUpTarget(target.folder, entry.name, known);
    if (inTarget.status == LookUpStatus::Failed) {
        // What cannot be looked at is not written over.
        m_engine.state.errorSeen = true;
        m_engine.addFailureLine("Failed copy " + sourcePath,
                                inTarget.error.substr(inTarget.error.rfind(": ") + 2));
        ++m_engine.stats.failedCopies;
        return;
    }
    if (inTarget.found() && inTarget.entry.kind == ItemKind::Folder) {
        if (!clearOtherKind(target, inTarget.entry, "Failed copy " + sourcePath))
            return;
        inTarget = {};
    }
    if (inTarget.found()) {
        const DirEntry &existing = inTarget.entry;
        const FileStamp sourceStamp{sourcePath, entry.size, entry.lastWriteTime};
        const FileStamp targetStamp{targetPath, existing.size, existing.lastWriteTime};
        if (IsSameFile(m_engine, sourceStamp, targetStamp)) {
            copyAttributesIn(m_engine, entry.attributes, target.folder, entry.name,
                             existing.attributes);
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
            if (CheckSpace(m_engine, existing.size, targetPath, source.path) == SpaceCheck::GoOn)
                replaceItemInTurn(m_engine, target.folder, existing, source.folder, entry,
                                  targetPath, sourcePath, deleteToBin());
            return;
        }
        if (CheckSpace(m_engine, entry.size, sourcePath, target.path) == SpaceCheck::GoOn)
            replaceItemInTurn(m_engine, source.folder, entry, target.folder, existing, sourcePath,
                              targetPath, deleteToBin());
        return;
    }
    if (CheckSpace(m_engine, entry.size, sourcePath, target.path) == SpaceCheck::GoOn)
        copyItemInTurn(m_engine, source.folder, entry, target.folder, sourcePath, targetPath, true);
}

void Walk::copy(Level source, Level target, int depth, DirListing &listing, bool targetIsNew)
{
    m_engine.SetActivityText("Copying " + source.path);
    TargetItems known;
    if (targetIsNew)
        known.markNew();
    else
        sweepTemporaries(target, known, listing);

    forEachSourceEntry(
        listing, source, "Stopped by user when copy ", depth, [&](const DirEntry &entry) {
            const std::string sourcePath = source.path + entry.name;
            const std::string targetPath = target.path + entry.name;
            if (entry.isFolder()) {
                enterFolder(source, target, entry, known,
                            [&](Level from, Level to, DirListing &sub, bool created) {
                                copy(from, to, depth + 1, sub, created);
                            });
                return;
            }
            if (CheckSpace(m_engine, entry.size, sourcePath, target.path) != SpaceCheck::GoOn)
                return;
            const auto memo = known.find(entry.name);
            copyItemInTurn(m_engine, source.folder, entry, target.folder, sourcePath, targetPath,
                           memo && memo->notFound());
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
