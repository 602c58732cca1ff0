#pragma once

// The comparison of a task's source with its target: for each side its kind, total size,
// sub-folders, files, and how many files have (or lack) an identical twin on the other side,
// with the list of those that lack one. Nothing is copied and nothing is shown: the caller
// supplies the progress display, the message pump and the attribute switch, and receives each
// side's result as soon as that side is done.

#include "heldentries.h"
#include "platform.h"
#include "samefilerule.h"
#include "sizetext.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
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

// Compares a source with a target: the source side's results first, then the target's (where
// both are folders, one walk serves both sides). One object lives as long as the window (or
// command) that shows its results; the difference lists stay until the next run.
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

        Counters &operator+=(const Counters &other);
    };

    // Where a walk counts what it finds and lists the different files (newest first).
    struct Tally
    {
        Counters &counters;
        std::deque<DifferentFileEntry> &found;
    };

    // What the target side of a pair of sub-folders found, kept until the target side's
    // walk of their parent reaches that sub-folder.
    struct TargetPart
    {
        Counters counters;
        std::deque<DifferentFileEntry> found;
    };

    // A source folder and its target twin, both listed once and walked side by side: each
    // side's entries are tested against the other side's listing, and a sub-folder both
    // sides hold is walked as a pair again. Each side still sees its own entries in its own
    // order, so its counts and its list come out as a walk of that side alone gives them.
    struct FolderPair
    {
        std::string source; // both with a trailing separator
        std::string target;
        bool sourceListed = false;
        bool targetListed = false;
        HeldEntries sourceEntries;
        HeldEntries targetEntries;
        std::unordered_map<std::string, TargetPart> walkedTogether; // by target entry name
    };

    // Walks folder (recursively) as side, testing each file against the same name under
    // other. An empty other has no twins. A folder that cannot be listed counts as empty.
    void walk(Side side, const std::string &folder, const std::string &other, Tally tally);
    // Lists both folders of a pair; either that cannot be listed counts as empty.
    std::unique_ptr<FolderPair> openPair(const std::string &source, const std::string &target);
    // One side's walk of a pair; the target side's comes after the source side's.
    void walkPairSide(Side side, FolderPair &pair, Tally tally);
    void walkPair(const std::string &source, const std::string &target, TargetPart &part);
    // Two steps for "." and "..", as every listing gave them.
    void stepOverDots();
    // Lets pending messages (a Stop) arrive and tells whether the comparison is to stop:
    // asked while a long listing is read.
    std::function<bool()> stopSeen();
    // The entries next gives (nullptr at the end) with a progress step and a pump each, until
    // a stop: files counted and tested against twins, folders counted and handed to
    // enterFolder with their path and their twin's (the transfer's temporary files left out).
    template <typename Next, typename EnterFolder>
    void forEachEntry(Side side, const std::string &here, const std::string &there,
                      const HeldEntries &twins, Tally tally, Next next, EnterFolder enterFolder);
    // Counts the file entry at path and tests it against its twin at otherPath; twins is the
    // listing of otherPath's folder.
    void countFile(Side side, std::string path, const DirEntry &entry, const std::string &otherPath,
                   const HeldEntries &twins, Tally tally);
    // Whether the file at path (on side) has an identical twin at otherPath; twins is the
    // listing of otherPath's folder.
    bool isIdentical(Side side, const std::string &path, const DirEntry &entry,
                     const std::string &otherPath, const HeldEntries &twins);
    Tally sourceTally() { return {m_sourceCounters, m_sourceDifferences}; }
    CompareSideResult sideResult(const Counters &counters, CompareKind kind) const;
    static CompareSideResult emptySide(CompareKind kind);

    Platform &m_platform;
    ComparisonHost &m_host;
    SameFileRule m_sameFileRule;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_singleFileMode = false;
    Counters m_sourceCounters;
    Counters m_targetCounters;
    std::deque<DifferentFileEntry> m_sourceDifferences;
    std::deque<DifferentFileEntry> m_targetDifferences;
};

// Write-time text of a last-write time, in local time: "2012/3/5 7:05:09".
std::string FormatWriteTime(Platform &platform, FileTime time);

} // namespace tarnwick
