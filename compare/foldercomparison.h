#pragma once

// The comparison of a task's source with its target: for each side its kind, total size,
// sub-folders, files, and how many files have (or lack) an identical twin on the other side,
// with the list of those that lack one. Nothing is copied and nothing is shown: the caller
// supplies the progress display, the message pump and the attribute switch, and receives each
// side's result as soon as that side is done.

#include "platform.h"
#include "samefilerule.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

enum class CompareKind { Folder, File, NotFound, VolumeMismatch };

// One file of a side that has no identical twin on the other side.
struct DifferentFileEntry
{
    std::string path;      // full path on the side that was walked
    std::string writeTime; // FormatWriteTime of its last-write time
    uint64_t size = 0;
};

// The captions of the six rows every side result fills, top to bottom.
inline constexpr std::array<const char *, 6> kCompareRowCaptions = {
    "Type", "Total Size", "Total Subfolders", "Total Files", "Identical Files", "Different Files"};

// What one side shows: the counts, and the six texts of the rows above.
struct CompareSideResult
{
    CompareKind kind = CompareKind::NotFound;
    uint64_t totalSize = 0;
    uint64_t subFolders = 0;
    uint64_t files = 0;
    uint64_t identicalFiles = 0;
    uint64_t differentFiles = 0;
    std::array<std::string, 6> texts{"0", "0", "0", "0", "0", "0"};
};

// Both sides of a finished comparison.
struct ComparisonResult
{
    CompareSideResult source;
    CompareSideResult target;
    bool sourceDifferencesShown = false; // the source is a folder with different files
    bool targetDifferencesShown = false; // not single-file mode, and the target has some
    bool stopped = false;                // RequestStop cut it short: the counts are partial
};

// What a comparison needs from the one who runs it. Everything is called on the caller's
// thread, from inside RunComparison.
class ComparisonHost
{
public:
    virtual ~ComparisonHost() = default;
    // One step of the progress indicator (once per directory entry).
    virtual void progressStep() = 0;
    // Sets the progress indicator back to its start (at the end of the comparison).
    virtual void resetProgress() = 0;
    // Lets pending work run once (window messages, an interrupt); may call RequestStop.
    virtual void pumpMessages() = 0;
    // The attribute switch, read afresh at each identical test: whether the attribute words
    // of two files must be equal too.
    virtual bool attributesTakePart() = 0;
    // A side is done; differencesShown says whether its difference list may be offered.
    virtual void sourcePublished(const CompareSideResult &result, bool differencesShown) = 0;
    virtual void targetPublished(const CompareSideResult &result, bool differencesShown) = 0;
};

// Compares a source with a target, one side after the other. One object lives as long as the
// window (or command) that shows its results; the difference lists stay until the next run.
class FolderComparison
{
public:
    FolderComparison(Platform &platform, ComparisonHost &host);

    // Compares source with target, both volume-tagged texts as the task list holds them.
    // Publishes the source side, then the target side, and returns both. A call made while a
    // comparison is running (from inside a pump) is refused with nullopt: comparisons never
    // nest.
    std::optional<ComparisonResult> RunComparison(const std::string &source,
                                                  const std::string &target);
    // Asks the running comparison to stop at its next directory entry; harmless at any time.
    void RequestStop() { m_stopRequested = true; }
    bool isRunning() const { return m_running; }

    // The different files of each side, most recently found first.
    const std::deque<DifferentFileEntry> &SourceDifferences() const { return m_sourceDifferences; }
    const std::deque<DifferentFileEntry> &TargetDifferences() const { return m_targetDifferences; }

private:
    enum class Side { Source, Target };

    struct Counters
    {
        uint64_t totalSize = 0;
        uint64_t subFolders = 0;
        uint64_t files = 0;
        uint64_t identical = 0;
        uint64_t different = 0;
    };

    // The entries of one twin folder, by name.
    class Twins
    {
    public:
        void read(DirListing &listing);
        // The entry of exactly that name; nullptr when the listing has none.
        const DirEntry *find(const std::string &name) const;

    private:
        std::vector<DirEntry> m_entries;
    };

    // Walks folder (recursively), testing each file against the same name under other.
    // An empty other has no twins. A folder that cannot be listed counts as empty.
    void walk(const std::string &folder, const std::string &other);
    // Whether the file at path (this side) has an identical twin at otherPath; twins is the
    // listing of otherPath's folder.
    bool isIdentical(const std::string &path, const DirEntry &entry, const std::string &otherPath,
                     const Twins &twins);
    CompareSideResult sideResult(CompareKind kind) const;
    static CompareSideResult emptySide(CompareKind kind);

    Platform &m_platform;
    ComparisonHost &m_host;
    SameFileRule m_sameFileRule;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_singleFileMode = false;
    Side m_side = Side::Source;
    Counters m_counters;
    std::deque<DifferentFileEntry> m_sourceDifferences;
    std::deque<DifferentFileEntry> m_targetDifferences;
};

// Size text of a byte count: "1023Bytes", "1KB", "1.12KB", "6GB", "10240GB" (two decimals
// at most, rounded half to even, trailing zeros dropped, with decimalSeparator).
std::string FormatSizeText(uint64_t bytes, const std::string &decimalSeparator);
// The same with the user's decimal separator.
std::string FormatSizeText(Platform &platform, uint64_t bytes);
// Write-time text of a last-write time, in local time: "2012/3/5 7:05:09".
std::string FormatWriteTime(Platform &platform, FileTime time);

} // namespace tarnwick
