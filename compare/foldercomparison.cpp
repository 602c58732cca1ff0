#include "foldercomparison.h"

#include "volumetag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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

// The folder part of a path, up to and including its last separator; empty for a bare name.
std::string folderPartOf(const std::string &path)
{
    const auto cut = path.rfind(kPathSeparator);
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string namePartOf(const std::string &path)
{
    const auto cut = path.rfind(kPathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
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
    m_counters = Counters{};
    m_sourceDifferences.clear();
    m_targetDifferences.clear();
    m_sameFileRule.forgetFileSystemNames();
    m_singleFileMode = false;

    ComparisonResult result;
    const std::string sourcePath = StripVolumeTag(source);
    const std::string targetPath = StripVolumeTag(target);

    // Source side.
    m_side = Side::Source;
    if (!VolumeTagMatches(m_platform, source)) {
        result.source = emptySide(CompareKind::VolumeMismatch);
    } else if (m_platform.folderExists(sourcePath)) {
        walk(sourcePath, targetPath);
        result.source = sideResult(CompareKind::Folder);
        result.sourceDifferencesShown = m_counters.different > 0;
    } else if (m_platform.fileExists(sourcePath)) {
        m_singleFileMode = true;
        const auto file = m_platform.lookUp(sourcePath);
        m_counters.files = 1;
        const std::string twin = targetPath.empty()
                                     ? std::string()
                                     : withTrailingSeparator(targetPath) + namePartOf(sourcePath);
        if (file && isIdentical(sourcePath, *file, twin, Twins{})) {
            ++m_counters.identical;
        } else {
            ++m_counters.different;
            if (file)
                m_sourceDifferences.push_front(
                    {sourcePath, FormatWriteTime(m_platform, file->lastWriteTime), file->size});
        }
        m_counters.totalSize = file ? file->size : 0;
        result.source = sideResult(CompareKind::File);
    } else {
        result.source = emptySide(CompareKind::NotFound);
    }
    m_host.sourcePublished(result.source, result.sourceDifferencesShown);
    m_host.pumpMessages();

    // Target side. In single-file mode the identical count carries over: the twin found
    // above is one of the target's files.
    const uint64_t carried = m_singleFileMode ? m_counters.identical : 0;
    m_counters = Counters{};
    m_counters.identical = carried;
    m_side = Side::Target;
    if (!VolumeTagMatches(m_platform, target)) {
        result.target = emptySide(CompareKind::VolumeMismatch);
    } else if (m_platform.folderExists(targetPath)) {
        walk(targetPath, m_singleFileMode ? folderPartOf(sourcePath) : sourcePath);
        if (m_singleFileMode) {
            // A walk cut short may have met fewer files than the twin already counted.
            m_counters.different = m_counters.files > m_counters.identical
                                       ? m_counters.files - m_counters.identical
                                       : 0;
        }
        result.target = sideResult(CompareKind::Folder);
        result.targetDifferencesShown = !m_singleFileMode && m_counters.different > 0;
    } else {
        // A file at the target path does not count: the target is always a folder.
        result.target = emptySide(CompareKind::NotFound);
    }
    m_host.targetPublished(result.target, result.targetDifferencesShown);
    m_host.resetProgress();
    result.stopped = m_stopRequested;
    return result;
}

void FolderComparison::walk(const std::string &folder, const std::string &other)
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
    Twins twins;
    if (!there.empty() && !m_singleFileMode) {
        if (Opened<Folder> twinFolder = m_platform.openFolder(there)) {
            if (const auto twinListing = twinFolder.item->list()) {
                listing->describeTogether(*twinListing);
                twins.read(*twinListing);
            }
        }
    }
    std::deque<DifferentFileEntry> &differences =
        m_side == Side::Source ? m_sourceDifferences : m_targetDifferences;
    // The progress counts "." and ".." as entries of each folder, as it always has.
    for (int i = 0; i < 2 && !m_stopRequested; ++i) {
        m_host.progressStep();
        m_host.pumpMessages();
    }
    DirEntry entry;
    while (!m_stopRequested && listing->next(entry)) {
        m_host.progressStep();
        m_host.pumpMessages();
        if (isTransferTemporaryName(entry.name))
            continue;
        const std::string twin = there.empty() ? std::string() : there + entry.name;
        // A link to a folder is an item of its own (it has no folder bit): never entered.
        if (entry.isFolder()) {
            ++m_counters.subFolders;
            walk(here + entry.name, twin);
            continue;
        }
        ++m_counters.files;
        m_counters.totalSize += entry.size;
        if (m_singleFileMode)
            continue;
        std::string path = here + entry.name;
        if (isIdentical(path, entry, twin, twins)) {
            ++m_counters.identical;
            continue;
        }
        ++m_counters.different;
        differences.push_front(
            {std::move(path), FormatWriteTime(m_platform, entry.lastWriteTime), entry.size});
    }
}

void FolderComparison::Twins::read(DirListing &listing)
{
    DirEntry entry;
    while (listing.next(entry))
        m_entries.push_back(std::move(entry));
    std::sort(m_entries.begin(), m_entries.end(),
              [](const DirEntry &a, const DirEntry &b) { return a.name < b.name; });
}

const DirEntry *FolderComparison::Twins::find(const std::string &name) const
{
    const auto at = std::lower_bound(
        m_entries.begin(), m_entries.end(), name,
        [](const DirEntry &entry, const std::string &key) { return entry.name < key; });
    return at != m_entries.end() && at->name == name ? &*at : nullptr;
}

bool FolderComparison::isIdentical(const std::string &path, const DirEntry &entry,
                                   const std::string &otherPath, const Twins &twins)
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
    const bool same = m_side == Side::Source ? m_sameFileRule.IsSameFile(mine, theirs)
                                             : m_sameFileRule.IsSameFile(theirs, mine);
    if (!same)
        return false;
    return !m_host.attributesTakePart() || entry.attributes == twin->attributes;
}

CompareSideResult FolderComparison::sideResult(CompareKind kind) const
{
    CompareSideResult side;
    side.kind = kind;
    side.totalSize = m_counters.totalSize;
    side.subFolders = m_counters.subFolders;
    side.files = m_counters.files;
    side.identicalFiles = m_counters.identical;
    side.differentFiles = m_counters.different;
    side.texts = {kindText(kind),
                  FormatSizeText(m_platform, m_counters.totalSize),
                  std::to_string(m_counters.subFolders),
                  std::to_string(m_counters.files),
                  std::to_string(m_counters.identical),
                  std::to_string(m_counters.different)};
    return side;
}

CompareSideResult FolderComparison::emptySide(CompareKind kind)
{
    CompareSideResult side;
    side.kind = kind;
    side.texts[0] = kindText(kind);
    return side;
}

std::string FormatSizeText(uint64_t bytes, const std::string &decimalSeparator)
{
    if (bytes < 1024)
        return std::to_string(bytes) + "Bytes";
    const double kilo = static_cast<double>(bytes) / 1024.0;
    double value = kilo;
    const char *unit = "KB";
    if (kilo >= 1048576.0) {
        value = kilo / 1048576.0;
        unit = "GB";
    } else if (kilo >= 1024.0) {
        value = kilo / 1024.0;
        unit = "MB";
    }
    // Hundredths, halves to the even neighbour (the default rounding mode of nearbyint).
    const auto hundredths = static_cast<uint64_t>(std::nearbyint(value * 100.0));
    std::string text = std::to_string(hundredths / 100);
    const uint64_t fraction = hundredths % 100;
    if (fraction != 0) {
        text += decimalSeparator;
        text += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            text += static_cast<char>('0' + fraction % 10);
    }
    return text + unit;
}

std::string FormatSizeText(Platform &platform, uint64_t bytes)
{
    if (bytes < 1024)
        return FormatSizeText(bytes, {});
    return FormatSizeText(bytes, platform.decimalSeparator());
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
