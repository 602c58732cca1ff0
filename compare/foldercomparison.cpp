#include "foldercomparison.h"

#include "volumetag.h"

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
                                     : withTrailingSeparator(targetPath) + baseNameOf(sourcePath);
        if (file && isIdentical(sourcePath, *file, twin)) {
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
        walk(targetPath,
             m_singleFileMode ? withTrailingSeparator(parentOf(sourcePath)) : sourcePath);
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
    // One open listing per level: the walk never holds a list of the tree.
    const auto listing = m_platform.listFolder(here);
    if (!listing)
        return;
    std::deque<DifferentFileEntry> &differences =
        m_side == Side::Source ? m_sourceDifferences : m_targetDifferences;
    DirEntry entry;
    while (!m_stopRequested && listing->next(entry)) {
        m_host.progressStep();
        m_host.pumpMessages();
        if (entry.name == "." || entry.name == ".." || isTransferTemporaryName(entry.name))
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
        if (isIdentical(path, entry, twin)) {
            ++m_counters.identical;
            continue;
        }
        ++m_counters.different;
        differences.push_front(
            {std::move(path), FormatWriteTime(m_platform, entry.lastWriteTime), entry.size});
    }
}

bool FolderComparison::isIdentical(const std::string &path, const DirEntry &entry,
                                   const std::string &otherPath)
{
    if (otherPath.empty())
        return false;
    const auto twin = m_platform.lookUp(otherPath);
    if (!twin || twin->isFolder())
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

std::string FormatWriteTime(Platform &platform, FileTime time)
{
    const LocalTime local = platform.toLocalTime(time);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %d:%02d:%02d", local.year, local.month,
                  local.day, local.hour, local.minute, local.second);
    return buffer;
}

} // namespace tarnwick
