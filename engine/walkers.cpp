#include "engine/walkers.h"

#include "engine/fileactions.h"
#include "engine/filters.h"

namespace tarnwick {

namespace {

bool isDotName(const std::string &name)
{
    return !name.empty() && name.front() == '.';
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

    void synchronize(const std::string &sourceFolder, const std::string &targetFolder, int depth);
    void copy(const std::string &sourceFolder, const std::string &targetFolder, int depth);

private:
    void giveBackTargetOnlyItems(const std::string &source, const std::string &target);
    void synchronizeFile(const std::string &source, const std::string &target,
                         const DirEntry &entry);
    // Hands each entry of a source folder that takes part to handle, in listing order.
    // Dot-names are skipped; a stop request ends the level with its stop line.
    template <typename Handle>
    void forEachSourceEntry(const std::string &source, const std::string &stopLine, int depth,
                            Handle handle);
    // The common head of a source entry: false when the entry is skipped.
    bool takesPart(const DirEntry &entry, int depth);
    // An existing target folder gets the source folder's attributes; a missing one is
    // created. False (and reported) when it cannot be created.
    bool prepareTargetFolder(const DirEntry &entry, const std::string &targetPath);
    bool deleteToBin() const { return m_engine.host.liveSettings().deleteToBin; }

    Engine &m_engine;
    Platform &m_platform;
    const TaskOptions &m_options;
    const AttributeExclusions m_exclusions;
};

template <typename Handle>
void Walk::forEachSourceEntry(const std::string &source, const std::string &stopLine, int depth,
                              Handle handle)
{
    // One open listing per level: the walk never holds a list of the tree.
    const auto listing = m_platform.listFolder(source);
    if (!listing)
        return;
    DirEntry entry;
    while (listing->next(entry)) {
        if (isDotName(entry.name))
            continue;
        if (m_engine.state.stopRequested) {
            m_engine.AddStatusLine(stopLine + source + entry.name, kImageInfo);
            return;
        }
        if (takesPart(entry, depth))
            handle(entry);
    }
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
    m_engine.AddStatusLine("Can not create folder " + targetPath, kImageError);
    return false;
}

void Walk::synchronize(const std::string &sourceFolder, const std::string &targetFolder, int depth)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    const std::string target = withTrailingSeparator(targetFolder);
    m_engine.SetActivityText("Synchronizing " + source);

    const RunMode mode = m_engine.state.runMode;
    if (mode == RunMode::SyncRemoveExtras || mode == RunMode::SyncMutual)
        giveBackTargetOnlyItems(source, target);

    forEachSourceEntry(source, "Stopped by user when synchronize ", depth,
                       [&](const DirEntry &entry) {
                           const std::string targetPath = target + entry.name;
                           if (!entry.isFolder()) {
                               synchronizeFile(source, target, entry);
                               return;
                           }
                           if (prepareTargetFolder(entry, targetPath))
                               synchronize(source + entry.name, targetPath, depth + 1);
                       });
}

// First pass over the target: what only the target holds is removed ([Rem]) or copied back
// into the source ([Mut]).
void Walk::giveBackTargetOnlyItems(const std::string &source, const std::string &target)
{
    const auto listing = m_platform.listFolder(target);
    if (!listing)
        return;
    const bool mutual = m_engine.state.runMode == RunMode::SyncMutual;
    DirEntry entry;
    while (listing->next(entry)) {
        if (isDotName(entry.name))
            continue;
        const std::string sourcePath = source + entry.name;
        if (m_platform.lookUp(sourcePath))
            continue;
        const std::string targetPath = target + entry.name;
        if (!mutual) {
            RemoveItem(m_engine, targetPath, deleteToBin());
            continue;
        }
        // The attribute test first: an item that is left out never asks for space.
        if (!PassesAttributeFilter(entry.attributes, m_exclusions))
            continue;
        const int space = CheckSpace(m_engine, entry.size, targetPath, source);
        if (space < 0)
            return; // Abort in the space box ends the run: no further copies back
        if (space == 1)
            CopyOrMoveItem(m_engine, targetPath, sourcePath);
    }
}

void Walk::synchronizeFile(const std::string &source, const std::string &target,
                           const DirEntry &entry)
{
    const std::string sourcePath = source + entry.name;
    const std::string targetPath = target + entry.name;
    const auto existing = m_platform.lookUp(targetPath);
    if (existing && !existing->isFolder()) {
        const FileStamp sourceStamp{sourcePath, entry.size, entry.lastWriteTime};
        const FileStamp targetStamp{targetPath, existing->size, existing->lastWriteTime};
        if (IsSameFile(m_engine, sourceStamp, targetStamp)) {
            CopyAttributesIfDifferent(m_engine, entry.attributes, targetPath, existing->attributes);
            return;
        }
        // Both sides changed the file: in a mutual synchronize the later one wins.
        const bool targetIsNewer = m_engine.state.runMode == RunMode::SyncMutual &&
                                   existing->lastWriteTime > entry.lastWriteTime &&
                                   !SameLastWriteTime(m_engine, sourcePath, entry.lastWriteTime,
                                                      targetPath, existing->lastWriteTime);
        // The space is checked before the old version is put away, so a skipped or
        // aborted copy leaves the old version in place; it also stays where it was when
        // it cannot be put away.
        if (targetIsNewer) {
            if (CheckSpace(m_engine, existing->size, targetPath, source) != 1)
                return;
            if (RemoveItem(m_engine, sourcePath, deleteToBin()))
                CopyOrMoveItem(m_engine, targetPath, sourcePath);
            return;
        }
        if (CheckSpace(m_engine, entry.size, sourcePath, target) != 1)
            return;
        if (RemoveItem(m_engine, targetPath, deleteToBin()))
            CopyOrMoveItem(m_engine, sourcePath, targetPath);
        return;
    }
    if (CheckSpace(m_engine, entry.size, sourcePath, target) == 1)
        CopyOrMoveItem(m_engine, sourcePath, targetPath);
}

void Walk::copy(const std::string &sourceFolder, const std::string &targetFolder, int depth)
{
    const std::string source = withTrailingSeparator(sourceFolder);
    const std::string target = withTrailingSeparator(targetFolder);
    m_engine.SetActivityText("Copying " + source);

    forEachSourceEntry(source, "Stopped by user when copy ", depth, [&](const DirEntry &entry) {
        const std::string sourcePath = source + entry.name;
        const std::string targetPath = target + entry.name;
        if (entry.isFolder()) {
            if (prepareTargetFolder(entry, targetPath))
                copy(sourcePath, targetPath, depth + 1);
            return;
        }
        if (CheckSpace(m_engine, entry.size, sourcePath, target) == 1)
            CopyOrMoveItem(m_engine, sourcePath, targetPath);
    });
}

} // namespace

void SynchronizeFolder(Engine &engine, const std::string &sourceFolder,
                       const std::string &targetFolder, const TaskOptions &options)
{
    engine.forgetFileSystemNames();
    Walk(engine, options).synchronize(sourceFolder, targetFolder, 0);
}

void CopyFolder(Engine &engine, const std::string &sourceFolder, const std::string &targetFolder,
                const TaskOptions &options)
{
    engine.forgetFileSystemNames();
    Walk(engine, options).copy(sourceFolder, targetFolder, 0);
}

} // namespace tarnwick
