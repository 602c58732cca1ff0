#include "foldercomparison.h"

#include "volumetag.h"

#include <cstdio>
#include <iterator>

namespace tarnwick {

namespace {

const char *kindText(CompareKind kind)
{
    switch (kind) {
    case CompareKind::Folder:
        return "Folder";
    case CompareKind::File:
        return "File";
    case CompareKind::NotFound:
        return "Not Found";
    case CompareKind::VolumeMismatch:
        return "Error of disk volume name";
    }
    return "Not Found";
}

// Clears the running mark however RunComparison is left.
class RunningMark
{
public:
    explicit RunningMark(bool &running) : m_running(running) { m_running = true; }
    ~RunningMark() { m_running = false; }
    RunningMark(const RunningMark &) = delete;
    RunningMark &operator=(const RunningMark &) = delete;

private:
    bool &m_running;
};

} // namespace

FolderComparison::FolderComparison(Platform &platform, ComparisonHost &host)
    : m_platform(platform), m_host(host), m_sameFileRule(platform)
{
}

std::optional<ComparisonResult> FolderComparison::RunComparison(const std::string &source,
                                                                const std::string &target)
{
    if (m_running)
        return std::nullopt;
    const RunningMark mark(m_running);
    m_stopRequested = false;
    m_sourceCounters = Counters{};
    m_targetCounters = Counters{};
    m_sourceDifferences.clear();
    m_targetDifferences.clear();
    m_sameFileRule.forgetFileSystemNames();
    m_singleFileMode = false;

    ComparisonResult result;
    const std::string sourcePath = StripVolumeTag(source);
    const std::string targetPath = StripVolumeTag(target);
    const Tally targetTally{m_targetCounters, m_targetDifferences};

    // Source side. Where the target is a folder too, its folders are listed with the
    // source's, and the target side below only finishes the pair's walk.
    std::unique_ptr<FolderPair> pair;
    if (!VolumeTagMatches(m_platform, source)) {
        result.source = emptySide(CompareKind::VolumeMismatch);
    } else if (m_platform.folderExists(sourcePath)) {
        if (VolumeTagMatches(m_platform, target) && m_platform.folderExists(targetPath)) {
            pair = openPair(sourcePath, targetPath);
            walkPairSide(Side::Source, *pair, sourceTally());
        } else {
            walk(Side::Source, sourcePath, targetPath, sourceTally());
        }
        result.source = sideResult(m_sourceCounters, CompareKind::Folder);
        result.sourceDifferencesShown = m_sourceCounters.different > 0;
    } else if (m_platform.fileExists(sourcePath)) {
        m_singleFileMode = true;
        const auto file = m_platform.lookUp(sourcePath);
        m_sourceCounters.files = 1;
        const std::string twin = targetPath.empty()
                                     ? std::string()
                                     : withTrailingSeparator(targetPath) + baseNameOf(sourcePath);
        if (file && isIdentical(Side::Source, sourcePath, *file, twin, HeldEntries{})) {
            ++m_sourceCounters.identical;
        } else {
            ++m_sourceCounters.different;
            if (file)
                m_sourceDifferences.push_front(
                    {sourcePath, FormatWriteTime(m_platform, file->lastWriteTime), file->size});
        }
        m_sourceCounters.totalSize = file ? file->size : 0;
        result.source = sideResult(m_sourceCounters, CompareKind::File);
    } else {
        result.source = emptySide(CompareKind::NotFound);
    }
    m_host.sourcePublished(result.source, result.sourceDifferencesShown);
    m_host.pumpMessages();

    // Target side. In single-file mode the identical count carries over: the twin found
    // above is one of the target's files.
    if (m_singleFileMode)
        m_targetCounters.identical = m_sourceCounters.identical;
    if (pair) {
        // The parts of the target met on the source side's way count only when this walk
        // reaches them: a stop asked for before leaves the target side at zero.
        walkPairSide(Side::Target, *pair, targetTally);
        result.target = sideResult(m_targetCounters, CompareKind::Folder);
        result.targetDifferencesShown = m_targetCounters.different > 0;
    } else if (!VolumeTagMatches(m_platform, target)) {
        result.target = emptySide(CompareKind::VolumeMismatch);
    } else if (m_platform.folderExists(targetPath)) {
        walk(Side::Target, targetPath,
             m_singleFileMode ? withTrailingSeparator(parentOf(sourcePath)) : sourcePath,
             targetTally);
        if (m_singleFileMode) {
            // A walk cut short may have met fewer files than the twin already counted.
            m_targetCounters.different = m_targetCounters.files > m_targetCounters.identical
                                             ? m_targetCounters.files - m_targetCounters.identical
                                             : 0;
        }
        result.target = sideResult(m_targetCounters, CompareKind::Folder);
        result.targetDifferencesShown = !m_singleFileMode && m_targetCounters.different > 0;
    } else {
        // A file at the target path does not count: the target is always a folder.
        result.target = emptySide(CompareKind::NotFound);
    }
    m_host.targetPublished(result.target, result.targetDifferencesShown);
    m_host.resetProgress();
    result.stopped = m_stopRequested;
    return result;
}

FolderComparison::Counters &FolderComparison::Counters::operator+=(const Counters &other)
{
    totalSize += other.totalSize;
    subFolders += other.subFolders;
    files += other.files;
    identical += other.identical;
    different += other.different;
    return *this;
}

std::function<bool()> FolderComparison::stopSeen()
{
    return [this] {
        m_host.pumpMessages();
        return m_stopRequested;
    };
}

void FolderComparison::stepOverDots()
{
    // The progress counts "." and ".." as entries of each folder, as it always has.
    for (int i = 0; i < 2 && !m_stopRequested; ++i) {
        m_host.progressStep();
        m_host.pumpMessages();
    }
}

void FolderComparison::walk(Side side, const std::string &folder, const std::string &other,
                            Tally tally)
{
    const std::string here = withTrailingSeparator(folder);
    const std::string there = other.empty() ? std::string() : withTrailingSeparator(other);
    // One open listing per level and side: the walk never holds a list of the tree.
    Opened<Folder> opened = m_platform.openFolder(here);
    if (!opened)
        return;
    const auto listing = opened.item->list();
    if (!listing)
        return;
    // The twin folder's listing, described together with this one, answers the look-up of
    // each file's twin; single-file mode has no twins to look at.
    HeldEntries twins;
    if (!there.empty() && !m_singleFileMode) {
        if (Opened<Folder> twinFolder = m_platform.openFolder(there)) {
            if (const auto twinListing = twinFolder.item->list()) {
                listing->describeTogether(*twinListing);
                twins.read(*twinListing, stopSeen());
            }
        }
    }
    DirEntry entry;
    const auto next = [&]() -> const DirEntry * { return listing->next(entry) ? &entry : nullptr; };
    forEachEntry(side, here, there, twins, tally, next,
                 [&](const DirEntry &, const std::string &path, const std::string &twin) {
                     walk(side, path, twin, tally);
                 });
}

template <typename Next, typename EnterFolder>
void FolderComparison::forEachEntry(Side side, const std::string &here, const std::string &there,
                                    const HeldEntries &twins, Tally tally, Next next,
                                    EnterFolder enterFolder)
{
    stepOverDots();
    while (!m_stopRequested) {
        const DirEntry *entry = next();
        if (entry == nullptr)
            return;
        m_host.progressStep();
        m_host.pumpMessages();
        if (isTransferTemporaryName(entry->name))
            continue;
        const std::string twin = there.empty() ? std::string() : there + entry->name;
        // A link to a folder is an item of its own (it has no folder bit): never entered.
        if (!entry->isFolder()) {
            countFile(side, here + entry->name, *entry, twin, twins, tally);
            continue;
        }
        ++tally.counters.subFolders;
        enterFolder(*entry, here + entry->name, twin);
    }
}

std::unique_ptr<FolderComparison::FolderPair> FolderComparison::openPair(const std::string &source,
                                                                         const std::string &target)
{
    auto pair = std::make_unique<FolderPair>();
    pair->source = withTrailingSeparator(source);
    pair->target = withTrailingSeparator(target);
    // Both listings are held whole, so neither folder stays open below this level.
    Opened<Folder> sourceFolder = m_platform.openFolder(pair->source);
    Opened<Folder> targetFolder = m_platform.openFolder(pair->target);
    std::unique_ptr<DirListing> sourceListing = sourceFolder ? sourceFolder.item->list() : nullptr;
    std::unique_ptr<DirListing> targetListing = targetFolder ? targetFolder.item->list() : nullptr;
    if (sourceListing && targetListing)
        sourceListing->describeTogether(*targetListing);
    // A stop while either is read leaves the pair's walk at once (it looks at the request
    // before its first entry).
    if (targetListing) {
        pair->targetListed = true;
        pair->targetEntries.read(*targetListing, stopSeen());
    }
    if (sourceListing && !m_stopRequested) {
        pair->sourceListed = true;
        pair->sourceEntries.read(*sourceListing, stopSeen());
    }
    return pair;
}

void FolderComparison::walkPairSide(Side side, FolderPair &pair, Tally tally)
{
    const bool source = side == Side::Source;
    if (!(source ? pair.sourceListed : pair.targetListed))
        return;
    const HeldEntries &mine = source ? pair.sourceEntries : pair.targetEntries;
    const HeldEntries &theirs = source ? pair.targetEntries : pair.sourceEntries;
    size_t at = 0;
    DirEntry current;
    const auto next = [&]() -> const DirEntry * {
        if (at == mine.size())
            return nullptr;
        current = mine.at(at++);
        return &current;
    };
    forEachEntry(
        side, source ? pair.source : pair.target, source ? pair.target : pair.source, theirs, tally,
        next, [&](const DirEntry &entry, const std::string &path, const std::string &twin) {
            if (source) {
                // A sub-folder both sides hold is walked as a pair again.
                const DirEntry *twinEntry = theirs.find(entry.name);
                if (twinEntry != nullptr && twinEntry->isFolder()) {
                    walkPair(path, twin, pair.walkedTogether[entry.name]);
                    return;
                }
            } else if (const auto together = pair.walkedTogether.find(entry.name);
                       together != pair.walkedTogether.end()) {
                // Walked with its source twin already: its findings take this
                // entry's place.
                TargetPart &part = together->second;
                tally.counters += part.counters;
                tally.found.insert(tally.found.begin(), std::make_move_iterator(part.found.begin()),
                                   std::make_move_iterator(part.found.end()));
                pair.walkedTogether.erase(together);
                return;
            }
            walk(side, path, twin, tally);
        });
}

void FolderComparison::walkPair(const std::string &source, const std::string &target,
                                TargetPart &part)
{
    const auto pair = openPair(source, target);
    walkPairSide(Side::Source, *pair, sourceTally());
    walkPairSide(Side::Target, *pair, Tally{part.counters, part.found});
}

void FolderComparison::countFile(Side side, std::string path, const DirEntry &entry,
                                 const std::string &otherPath, const HeldEntries &twins,
                                 Tally tally)
{
    ++tally.counters.files;
    tally.counters.totalSize += entry.size;
    if (m_singleFileMode)
        return;
    if (isIdentical(side, path, entry, otherPath, twins)) {
        ++tally.counters.identical;
        return;
    }
    ++tally.counters.different;
    tally.found.push_front(
        {std::move(path), FormatWriteTime(m_platform, entry.lastWriteTime), entry.size});
}

bool FolderComparison::isIdentical(Side side, const std::string &path, const DirEntry &entry,
                                   const std::string &otherPath, const HeldEntries &twins)
{
    if (otherPath.empty())
        return false;
    // A name the twin listing lacks is asked of the disk: it may differ in case only, or
    // have appeared since.
    std::optional<DirEntry> asked;
    const DirEntry *twin = twins.find(entry.name);
    if (twin == nullptr) {
        asked = m_platform.lookUp(otherPath);
        twin = asked ? &*asked : nullptr;
    }
    if (twin == nullptr || twin->isFolder())
        return false;
    const FileStamp mine{path, entry.size, entry.lastWriteTime};
    const FileStamp theirs{otherPath, twin->size, twin->lastWriteTime};
    // The rule always takes the source side's file as its source.
    const bool same = side == Side::Source ? m_sameFileRule.IsSameFile(mine, theirs)
                                           : m_sameFileRule.IsSameFile(theirs, mine);
    if (!same)
        return false;
    return !m_host.attributesTakePart() || entry.attributes == twin->attributes;
}

CompareSideResult FolderComparison::sideResult(const Counters &counters, CompareKind kind) const
{
    CompareSideResult side;
    side.kind = kind;
    side.totalSize = counters.totalSize;
    side.subFolders = counters.subFolders;
    side.files = counters.files;
    side.identicalFiles = counters.identical;
    side.differentFiles = counters.different;
    side.texts = {kindText(kind),
                  FormatSizeText(m_platform, counters.totalSize),
                  std::to_string(counters.subFolders),
                  std::to_string(counters.files),
                  std::to_string(counters.identical),
                  std::to_string(counters.different)};
    return side;
}

CompareSideResult FolderComparison::emptySide(CompareKind kind)
{
    CompareSideResult side;
    side.kind = kind;
    side.texts[0] = kindText(kind);
    return side;
}

std::string FormatWriteTime(Platform &platform, FileTime time)
{
    const LocalTime local = platform.toLocalTime(time);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d", local.year, local.month,
                  local.day, local.hour, local.minute, local.second);
    return buffer;
}

} // namespace tarnwick
