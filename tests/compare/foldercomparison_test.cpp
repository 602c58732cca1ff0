/*
 * Compares small temporary folder trees through FolderComparison and checks what it publishes for
 * either side: six table texts (kind, size, sub-folders, files, identical, different) and a list
 * of differing files. The fixture joins a fake platform, which lists names in order, counts calls
 * and can be made to fail, with a host that records progress, pumps and published results. A run
 * walks the source, then the target, and calls the host on the way. Tests therefore act in the
 * middle of a walk through onPump, to request a stop or ask for a nested run.
 */
#include "foldercomparison.h"

#include "fakeplatform.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#ifdef _WIN32
#include "win32fs.h"
namespace system_fs = tarnwick::win32;
#else
#include "posixfs.h"
namespace system_fs = tarnwick::posix;
#endif

namespace tarnwick {
namespace {

using Texts = std::array<std::string, 6>;

// A path below root, "/"-separated as the tests write them.
std::string relativeOf(const std::string &path, const std::string &root)
{
    // root must be the beginning of path and end with a separator; otherwise the result would
    // start with "/" and match none of the expected texts such as "s/a.txt".
    std::string rel = path.substr(root.size());
    std::replace(rel.begin(), rel.end(), kPathSeparator, '/');
    return rel;
}

// Lists folders in name order, so a test knows which entry comes next and in which order
// different files are found.
class SortedListingPlatform : public FakePlatform
{
public:
    SortedListingPlatform() { sortListings(true); }
};

// Records what the comparison asks of its window.
class RecordingHost : public ComparisonHost
{
public:
    void progressStep() override { ++steps; }
    void resetProgress() override { resetAtStep = steps; }
    // Counts first and passes the new count on, so the first pump is number 1. The hook runs
    // inside the walk, so RequestStop or a nested RunComparison called from it meets a comparison
    // still in progress.
    void pumpMessages() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    bool attributesTakePart() override { return attributes; }
    void sourcePublished(const CompareSideResult &result, bool shown) override
    {
        source = result;
        sourceShown = shown;
        stepsAtSourcePublish = steps;
    }
    void targetPublished(const CompareSideResult &result, bool shown) override
    {
        target = result;
        targetShown = shown;
    }

    bool attributes = false;
    std::function<void(int pump)> onPump;
    int steps = 0;
    int pumps = 0;
    int resetAtStep = -1;
    int stepsAtSourcePublish = -1;
    CompareSideResult source;
    CompareSideResult target;
    bool sourceShown = false;
    bool targetShown = false;
};

const FileTime kNoon = fileTimeFromUtcText("2024-01-02 12:00:00");

class Comparison : public ::testing::Test
{
protected:
    std::vector<std::string> paths(const std::deque<DifferentFileEntry> &entries) const
    {
        std::vector<std::string> result;
        result.reserve(entries.size());
        for (const auto &entry : entries)
            result.push_back(relativeOf(entry.path, tree.path()));
        return result;
    }

    // RunComparison gives no value while another comparison is running. That would fail the
    // expectation here, and the empty result lets the test go on to its other checks.
    ComparisonResult compare(const std::string &source, const std::string &target)
    {
        auto result = comparison.RunComparison(source, target);
        EXPECT_TRUE(result.has_value());
        return result.value_or(ComparisonResult{});
    }

    TempTree tree;
    SortedListingPlatform fake;
    RecordingHost host;
    // Declared last because it works on fake and host: members are built in order of declaration
    // and destroyed in reverse, so both exist for as long as it does. Changes a test makes to them
    // reach it.
    FolderComparison comparison{fake, host};
};

// One tree with what a comparison of its "s" and "t" folders must give. The lists name the
// differing files alone; the sixth text of a side is their number.
struct FolderCase
{
    const char *name;
    std::function<void(TempTree &)> build;
    bool attributes;
    Texts source;
    Texts target;
    std::vector<std::string> sourceList; // newest first, relative to the tree
    std::vector<std::string> targetList;
};

TEST_F(Comparison, FolderCasesGiveTheirTablesAndLists)
{
    const auto readOnly = [](TempTree &t, const std::string &rel) { makeReadOnly(t.path(rel)); };
    const std::vector<FolderCase> cases = {
        {"empty folders",
         [](TempTree &t) {
             t.folder("s");
             t.folder("t");
         },
         false,
         {"Folder", "0Bytes", "0", "0", "0", "0"},
         {"Folder", "0Bytes", "0", "0", "0", "0"},
         {},
         {}},
        {"source-only and target-only files, twins at every depth, dot-names included",
         [](TempTree &t) {
             for (const char *side : {"s", "t"}) {
                 t.file(std::string(side) + "/same.txt", "12345", kNoon);
                 t.file(std::string(side) + "/deep/er/same.txt", "abc", kNoon);
             }
             t.file("s/a-only.txt", std::string(2000, 'x'), kNoon);
             t.file("s/.hidden", "h", kNoon);
             t.file("t/z-only.txt", "z", kNoon);
             // An unfinished copy of this program's own is no item of either side.
             t.file("t/.tarnwick-1-2-3.tmp", "partial", kNoon);
         },
         false,
         {"Folder", "1.96KB", "2", "4", "2", "2"},
         {"Folder", "9Bytes", "2", "3", "2", "1"},
         {"s/a-only.txt", "s/.hidden"},
         {"t/z-only.txt"}},
        {"equal size and time, other size, other time",
         [](TempTree &t) {
             // The pairs differ in one thing, the size here and the time below, so either alone
             // must make a file different. The totals are 3 + 4 = 7 and 5 + 4 = 9 bytes.
             t.file("s/size.txt", "one", kNoon);
             t.file("t/size.txt", "three", kNoon);
             t.file("s/time.txt", "same", kNoon);
             t.file("t/time.txt", "same", kNoon + 10000000);
         },
         false,
         {"Folder", "7Bytes", "0", "2", "0", "2"},
         {"Folder", "9Bytes", "0", "2", "0", "2"},
         {"s/time.txt", "s/size.txt"},
         {"t/time.txt", "t/size.txt"}},
        {"a folder of the file's name is no twin",
         [](TempTree &t) {
             // The source's item is a file without a twin, so it counts as different; on the
             // target the same name counts as a sub-folder, and folders enter no list.
             t.file("s/item", "x", kNoon);
             t.folder("t/item");
         },
         false,
         {"Folder", "1Bytes", "0", "1", "0", "1"},
         {"Folder", "0Bytes", "1", "0", "0", "0"},
         {"s/item"},
         {}},
        {"attributes differ, switch off",
         [&](TempTree &t) {
             // The same tree as in the next case, which differs in the switch alone: with it off
             // the read-only twin is identical, with it on both files are different.
             t.file("s/a.txt", "same", kNoon);
             t.file("t/a.txt", "same", kNoon);
             readOnly(t, "t/a.txt");
         },
         false,
         {"Folder", "4Bytes", "0", "1", "1", "0"},
         {"Folder", "4Bytes", "0", "1", "1", "0"},
         {},
         {}},
        {"attributes differ, switch on",
         [&](TempTree &t) {
             t.file("s/a.txt", "same", kNoon);
             t.file("t/a.txt", "same", kNoon);
             readOnly(t, "t/a.txt");
         },
         true,
         {"Folder", "4Bytes", "0", "1", "0", "1"},
         {"Folder", "4Bytes", "0", "1", "0", "1"},
         {"s/a.txt"},
         {"t/a.txt"}},
        {"each side's list in its own walk order, whatever the other side holds",
         [](TempTree &t) {
             // b exists on both sides and is walked as a pair ahead of the rest of the target, yet
             // the target's list must still follow its own name order: a, b/x, c, d/y, e, f/z,
             // shown newest first.
             t.file("s/b/x.txt", "the source", kNoon);
             t.file("s/b/same.txt", "=", kNoon);
             t.file("s/f", "a file here, a folder there", kNoon);
             t.file("s/g/w.txt", "only in the source", kNoon);
             t.file("t/a.txt", "a", kNoon);
             t.file("t/b/x.txt", "target", kNoon);
             t.file("t/b/same.txt", "=", kNoon);
             t.file("t/c.txt", "c", kNoon);
             t.file("t/d/y.txt", "y", kNoon);
             t.file("t/e.txt", "e", kNoon);
             t.file("t/f/z.txt", "z", kNoon);
         },
         false,
         {"Folder", "56Bytes", "2", "4", "1", "3"},
         {"Folder", "12Bytes", "3", "7", "1", "6"},
         {"s/g/w.txt", "s/f", "s/b/x.txt"},
         {"t/f/z.txt", "t/e.txt", "t/d/y.txt", "t/c.txt", "t/b/x.txt", "t/a.txt"}},
        {"a 4294967296-byte file against a 1-byte file of the same time",
         [](TempTree &t) {
             // 4294967296 is 2 to the power of 32: its low 32 bits are zero, so a size cut to 32
             // bits would show as 0Bytes instead of 4GB.
             const std::string big = t.file("s/big.bin", "", kNoon);
             std::filesystem::resize_file(big, 4294967296ULL); // sparse where it can be
             t.setMtime("s/big.bin", kNoon);
             t.file("t/big.bin", "x", kNoon);
         },
         false,
         {"Folder", "4GB", "0", "1", "0", "1"},
         {"Folder", "1Bytes", "0", "1", "0", "1"},
         {"s/big.bin"},
         {"t/big.bin"}},
    };
    // One comparison object serves the whole table, so a case also proves that the lists of the
    // run before are cleared: the switch-off case expects empty lists right after one that listed
    // s/item.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree caseTree;
        c.build(caseTree);
        host.attributes = c.attributes;
        const auto result =
            comparison.RunComparison(caseTree.path("s"), caseTree.path("t")).value();
        EXPECT_EQ(result.source.texts, c.source);
        EXPECT_EQ(result.target.texts, c.target);
        EXPECT_EQ(host.source.texts, c.source);
        EXPECT_EQ(host.target.texts, c.target);
        EXPECT_EQ(result.sourceDifferencesShown, !c.sourceList.empty());
        EXPECT_EQ(result.targetDifferencesShown, !c.targetList.empty());
        std::vector<std::string> sourceList, targetList;
        for (const auto &entry : comparison.SourceDifferences())
            sourceList.push_back(relativeOf(entry.path, caseTree.path()));
        for (const auto &entry : comparison.TargetDifferences())
            targetList.push_back(relativeOf(entry.path, caseTree.path()));
        EXPECT_EQ(sourceList, c.sourceList);
        EXPECT_EQ(targetList, c.targetList);
        EXPECT_FALSE(result.stopped);
    }
}

TEST_F(Comparison, DifferentFileEntriesCarryWriteTimeAndSize)
{
    // Set and expected in local time, so the result does not depend on the time zone of the
    // machine. Month, day and hour lose their leading zero, minutes and seconds keep it.
    const FileTime written = fileTimeFromLocalText("2012-03-05 07:05:09");
    tree.file("s/a.txt", "hello", written);
    tree.folder("t");

    compare(tree.path("s"), tree.path("t"));

    ASSERT_EQ(comparison.SourceDifferences().size(), 1u);
    const DifferentFileEntry &entry = comparison.SourceDifferences().front();
    EXPECT_EQ(entry.path, tree.path("s/a.txt"));
    EXPECT_EQ(entry.writeTime, "2012/3/5 7:05:09");
    EXPECT_EQ(entry.size, 5u);
    // The fraction is cut off, not rounded: 01.900 seconds stay 01.
    EXPECT_EQ(FormatWriteTime(fake, fileTimeFromLocalText("1999-12-31 23:59:01.900")),
              "1999/12/31 23:59:01");
}

// Units step at 1024 and end at GB. Two places are kept at most and trailing zeros dropped, so
// 1536 bytes give 1.5KB and 1024 give 1KB.
TEST(SizeText, RoundsHalfToEvenInTheShortestForm)
{
    const uint64_t kib = 1024, mib = kib * 1024, gib = mib * 1024;
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {0, "0Bytes"},
        {1023, "1023Bytes"},
        {1024, "1KB"},
        {1152, "1.12KB"}, // 1.125: the half goes to the even neighbour
        {1160, "1.13KB"}, // 1.1328...
        {1536, "1.5KB"},
        {1023 * kib + 1000, "1023.98KB"},
        {mib, "1MB"},
        {gib, "1GB"},
        {6 * gib, "6GB"},
        {10240 * gib, "10240GB"},
        {UINT64_MAX, "17179869184GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(FormatSizeText(bytes, "."), text) << bytes;
    EXPECT_EQ(FormatSizeText(1536, ","), "1,5KB");

    FakePlatform fake;
    // The overload that takes a platform uses that platform's decimal separator; whole bytes are
    // printed without grouping, so 1000 stays 1000Bytes.
    fake.setDecimalSeparator(",");
    EXPECT_EQ(FormatSizeText(fake, 1152), "1,12KB");
    EXPECT_EQ(FormatSizeText(fake, 1000), "1000Bytes");
}

// The progress line's style: binary units, one place kept even when it is zero.
TEST(SizeText, ProgressStyleKeepsOnePlace)
{
    const double tib = 1024.0 * 1024 * 1024 * 1024;
    // Bytes are cut to a whole number, so 1023.9 gives 1023 B, while larger units round the half
    // to even: 1.25 gives 1.2. TiB is the last unit, hence 1536.0 TiB.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 B"},        {1023.9, "1023 B"},       {1024, "1.0 KiB"},
        {1536, "1.5 KiB"}, {1.25 * 1024, "1.2 KiB"}, {1.5 * 1024 * tib, "1536.0 TiB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(sizeText(bytes, progressSizeStyle(), "."), text) << bytes;
}

TEST_F(Comparison, SingleFileSourceWithAnIdenticalTwin)
{
    tree.file("s/doc.txt", std::string(1536, 'd'), kNoon);
    tree.file("s/other.txt", "not part of it", kNoon);
    tree.file("t/doc.txt", std::string(1536, 'd'), kNoon);
    tree.file("t/more.txt", "m", kNoon);
    tree.file("t/sub/deep.txt", "dd", kNoon);

    // The target is still counted whole: 1536 + 1 + 2 = 1539 bytes, shown as 1.5KB, with two files
    // different from the source. For a single-file source those two are counted in the table but
    // not listed.
    const auto result = compare(tree.path("s/doc.txt"), tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"File", "1.5KB", "0", "1", "1", "0"}));
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "1.5KB", "1", "3", "1", "2"}));
    EXPECT_FALSE(result.sourceDifferencesShown);
    EXPECT_FALSE(result.targetDifferencesShown);
    EXPECT_TRUE(comparison.TargetDifferences().empty());
}

TEST_F(Comparison, SingleFileTwinIsLookedForInATaggedTargetWithoutItsTag)
{
    fake.addVolume(tree.path("t"), "BACKUP", "EXT4");
    tree.file("s/doc.txt", "doc", kNoon);
    tree.file("t/doc.txt", "doc", kNoon);

    // Had the tag stayed on the path when the twin was looked for, doc.txt would not be found and
    // would count as different instead of identical.
    const auto result = compare(tree.path("s/doc.txt"), "[BACKUP]" + tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"File", "3Bytes", "0", "1", "1", "0"}));
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "3Bytes", "0", "1", "1", "0"}));
}

TEST_F(Comparison, MismatchingSourceTagSkipsTheSourceButNotTheTarget)
{
    fake.addVolume(tree.path("s"), "HOME", "EXT4");
    tree.file("s/same.txt", "same", kNoon);
    tree.file("t/same.txt", "same", kNoon);
    tree.file("t/new.txt", "new", kNoon);

    const auto result = compare("[ELSEWHERE]" + tree.path("s"), tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"Error of disk volume name", "0", "0", "0", "0", "0"}));
    // The target is compared with the source path as written, without its tag.
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "7Bytes", "0", "2", "1", "1"}));
    EXPECT_EQ(paths(comparison.TargetDifferences()), (std::vector<std::string>{"t/new.txt"}));

    // The tag now fits the source and fails on the target. The source side still finds its twin
    // below the target path, so one side's mismatch leaves the other's counts intact.
    const auto tagged = compare("[HOME]" + tree.path("s"), "[ELSEWHERE]" + tree.path("t"));
    EXPECT_EQ(tagged.source.texts, (Texts{"Folder", "4Bytes", "0", "1", "1", "0"}));
    EXPECT_EQ(tagged.target.texts, (Texts{"Error of disk volume name", "0", "0", "0", "0", "0"}));
}

TEST_F(Comparison, MissingSidesShowNotFound)
{
    tree.file("t/a.txt", "a", kNoon);
    tree.file("file-as-target", "x", kNoon);

    const auto result = compare(tree.path("missing"), tree.path("file-as-target"));

    EXPECT_EQ(result.source.texts, (Texts{"Not Found", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(result.target.texts, (Texts{"Not Found", "0", "0", "0", "0", "0"}));
}

TEST_F(Comparison, AfterASingleFileRunAMissingSourceListsEveryTargetFile)
{
    tree.file("s/doc.txt", "doc", kNoon);
    tree.file("t/doc.txt", "doc", kNoon);
    tree.file("t/b.txt", "b", kNoon);
    // This run leaves the object in the single-file case, which keeps target differences out of
    // the list; the next run must not inherit that, or its list would be empty.
    compare(tree.path("s/doc.txt"), tree.path("t"));

    const auto result = compare(tree.path("gone"), tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"Not Found", "0", "0", "0", "0", "0"}));
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "4Bytes", "0", "2", "0", "2"}));
    EXPECT_TRUE(result.targetDifferencesShown);
    EXPECT_EQ(paths(comparison.TargetDifferences()),
              (std::vector<std::string>{"t/doc.txt", "t/b.txt"}));
}

TEST_F(Comparison, AStopOnTheSourceSidePublishesPartialCountsAndSkipsTheTarget)
{
    struct StopCase
    {
        const char *name;
        std::function<void(TempTree &)> build;
        int stopAtPump;
        Texts source;
        std::vector<std::string> sourceList;
        const char *sourceFiles; // of each side, counted whole by the next comparison
        const char *targetFiles;
    };
    const std::vector<StopCase> cases = {
        {"in the top folder: pumps 1 and 2 are its dots, the stop at pump 5 lets f2 finish",
         [](TempTree &t) {
             for (int i = 0; i < 6; ++i)
                 t.file("s/f" + std::to_string(i) + ".txt", "x", kNoon);
             t.file("t/f0.txt", "x", kNoon);
         },
         5,
         {"Folder", "3Bytes", "0", "3", "1", "2"},
         {"s/f2.txt", "s/f1.txt"},
         "6",
         "1"},
        {"after a pair of sub-folders was walked on both sides (pumps: 1-2 the top's dots, 3 "
         "\"a\", 4-6 a's source side, 7-10 its target side), before the top's b.txt",
         [](TempTree &t) {
             for (const char *side : {"s", "t"})
                 t.file(std::string(side) + "/a/f.txt", "f", kNoon);
             t.file("t/a/g.txt", "g", kNoon);
             t.file("s/b.txt", "b", kNoon);
         },
         10,
         {"Folder", "1Bytes", "1", "1", "1", "0"},
         {},
         "2",
         "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree caseTree;
        c.build(caseTree);
        // The host is shared between the cases and numbers pumps from its own count, so the count
        // must start again at zero for stopAtPump to mean a pump of this case.
        host.pumps = 0;
        host.onPump = [&](int pump) {
            if (pump == c.stopAtPump)
                comparison.RequestStop();
        };

        const auto result = compare(caseTree.path("s"), caseTree.path("t"));

        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.source.texts, c.source);
        // Even where part of the target was already walked alongside the source, as in the second
        // case, a stopped run publishes zeros for it.
        EXPECT_EQ(result.target.texts, (Texts{"Folder", "0Bytes", "0", "0", "0", "0"}));
        std::vector<std::string> sourceList;
        for (const auto &entry : comparison.SourceDifferences())
            sourceList.push_back(relativeOf(entry.path, caseTree.path()));
        EXPECT_EQ(sourceList, c.sourceList);
        EXPECT_TRUE(comparison.TargetDifferences().empty());
        EXPECT_FALSE(result.targetDifferencesShown);

        // The next comparison starts with the request cleared.
        host.onPump = nullptr;
        const auto again = compare(caseTree.path("s"), caseTree.path("t"));
        EXPECT_FALSE(again.stopped);
        EXPECT_EQ(again.source.texts[3], c.sourceFiles);
        EXPECT_EQ(again.target.texts[3], c.targetFiles);
    }
}

TEST_F(Comparison, AStopIsSeenWhileALongListingIsRead)
{
#ifdef _WIN32
    // Sixteen thousand files take minutes to make under Wine; what is tested is the walk's
    // own, the same on every platform, and runs on POSIX.
    GTEST_SKIP() << "too many files to make under Wine in a unit test";
#endif
    // Longer than two intervals between stop checks, so a listing that ignored the stop would run
    // far past the limit asserted below.
    const size_t count = 2 * kEntriesBetweenStopChecks + 10;
    for (size_t i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(100000 + i);
        tree.file("s/" + name, {}, kNoon);
        tree.file("t/" + name, {}, kNoon);
    }
    // Stop is pressed while the first folder is listed; it arrives at the next pump.
    bool pressed = false;
    size_t givenMost = 0;
    // The listing callback just notes the press; the request itself is made from a pump. The limit
    // below therefore holds only if the comparison pumps while it is still listing.
    fake.onListingEntry([&](const std::string &, size_t given) {
        givenMost = std::max(givenMost, given);
        pressed = pressed || given == 10;
    });
    host.onPump = [&](int) {
        if (pressed)
            comparison.RequestStop();
    };

    const auto result = compare(tree.path("s"), tree.path("t"));

    EXPECT_TRUE(result.stopped);
    EXPECT_LE(givenMost, kEntriesBetweenStopChecks);
    // No file is counted, because the stop came before the listing was finished and its entries
    // walked.
    EXPECT_EQ(result.source.texts[3], "0");
}

TEST_F(Comparison, OneStepAndPumpPerEntryAndEachFolderListedOnce)
{
    for (const char *side : {"s", "t"}) {
        tree.file(std::string(side) + "/a.txt", "a", kNoon);
        tree.file(std::string(side) + "/b.txt", "b", kNoon);
        tree.file(std::string(side) + "/sub/c.txt", "c", kNoon);
    }
    fake.resetCalls();

    const auto result = compare(tree.path("s"), tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"Folder", "3Bytes", "1", "3", "3", "0"}));
    // Each side: ".", "..", a, b, sub, and in sub ".", "..", c. The pair of subs is walked
    // on both sides before the source side is done.
    EXPECT_EQ(host.stepsAtSourcePublish, 8 + 3);
    // The other 5 steps are the target's top folder: its two dots, a, b and sub; the sub-folder's
    // three are not walked again. 11 + 5 = 16.
    EXPECT_EQ(host.steps, 16);
    EXPECT_EQ(host.pumps, 16 + 1); // and once between the sides
    EXPECT_EQ(host.resetAtStep, 16);
    // Each folder is listed once, for both sides; no twin is looked up.
    EXPECT_EQ(fake.calls(FakePlatform::Op::LookUp), 0);
    EXPECT_EQ(fake.calls(FakePlatform::Op::ListFolder), 4);
}

TEST_F(Comparison, ATwinFolderThatCannotBeListedHasItsTwinsLookedUpOneByOne)
{
    for (const char *side : {"s", "t"}) {
        tree.file(std::string(side) + "/a.txt", "a", kNoon);
        tree.file(std::string(side) + "/sub/c.txt", "c", kNoon);
    }
    tree.file("t/sub/d.txt", "d", kNoon);
    // Rewrites the source's c.txt with 7 bytes; with a.txt's 1 the source holds 8, and c.txt is
    // now different from its twin.
    tree.file("s/sub/c.txt", "changed", kNoon);
    // The failure is set for the top folder t alone. Its sub is not paired with the source's, as t
    // was not read, so c.txt is looked up as well, which gives the two look-ups expected below.
    fake.failOn(FakePlatform::Op::ListFolder, tree.path("t"));
    fake.resetCalls();

    const auto result = compare(tree.path("s"), tree.path("t"));

    // The source side still finds a.txt identical and c.txt different through look-ups;
    // the target, unreadable, counts as empty.
    EXPECT_EQ(result.source.texts, (Texts{"Folder", "8Bytes", "1", "2", "1", "1"}));
    EXPECT_EQ(paths(comparison.SourceDifferences()), (std::vector<std::string>{"s/sub/c.txt"}));
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "0Bytes", "0", "0", "0", "0"}));
    EXPECT_EQ(fake.calls(FakePlatform::Op::LookUp), 2);
}

TEST_F(Comparison, AComparisonAskedForFromInsideAPumpDoesNotNest)
{
    tree.file("s/a.txt", "a", kNoon);
    tree.folder("t");
    // Starts with a value, so that an empty optional afterwards can come from nothing but the
    // refused nested call.
    std::optional<ComparisonResult> nested = ComparisonResult{};
    host.onPump = [&](int pump) {
        if (pump == 1) {
            EXPECT_TRUE(comparison.isRunning());
            nested = comparison.RunComparison(tree.path("t"), tree.path("s"));
        }
    };

    const auto result = compare(tree.path("s"), tree.path("t"));

    EXPECT_FALSE(nested.has_value());
    EXPECT_FALSE(comparison.isRunning());
    EXPECT_EQ(result.source.texts[5], "1");
}

TEST_F(Comparison, FatTargetUsesTheEnginesSameTimeRule)
{
    fake.addVolume(tree.path("s"), "", "EXT4");
    fake.addVolume(tree.path("t"), "STICK", "FAT32");
    // The first pair is half a second apart, which passes as the same time on a volume that keeps
    // write times in two-second steps; the second is five seconds apart and does not.
    tree.file("s/a.txt", "a", fileTimeFromUtcText("2024-01-02 10:00:11.500"));
    tree.file("t/a.txt", "a", fileTimeFromUtcText("2024-01-02 10:00:12"));
    tree.file("s/b.txt", "b", fileTimeFromUtcText("2024-01-02 10:00:11"));
    tree.file("t/b.txt", "b", fileTimeFromUtcText("2024-01-02 10:00:16"));

    const auto result = compare(tree.path("s"), tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"Folder", "2Bytes", "0", "2", "1", "1"}));
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "2Bytes", "0", "2", "1", "1"}));
}

TEST_F(Comparison, ATargetKeepingWholeSecondsIsComparedToTheStepItKeeps)
{
    // Learned on the target (sshfs, ext4 with small inodes), whatever its name says.
    fake.setTimeStep(tree.path("t"), 1000000000);
    // With a step of one second, 11.500 is cut down to 11 and equals the first target time; it is
    // not rounded up to 12, so the second pair is different.
    tree.file("s/a.txt", "a", fileTimeFromUtcText("2024-01-02 10:00:11.500"));
    tree.file("t/a.txt", "a", fileTimeFromUtcText("2024-01-02 10:00:11"));
    tree.file("s/b.txt", "b", fileTimeFromUtcText("2024-01-02 10:00:11.500"));
    tree.file("t/b.txt", "b", fileTimeFromUtcText("2024-01-02 10:00:12"));

    const auto result = compare(tree.path("s"), tree.path("t"));

    EXPECT_EQ(result.source.texts, (Texts{"Folder", "2Bytes", "0", "2", "1", "1"}));
    EXPECT_EQ(result.target.texts, (Texts{"Folder", "2Bytes", "0", "2", "1", "1"}));
    auto names = fake.listNames(tree.path("t")).value_or(std::vector<std::string>{});
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}))
        << "the temporary file that learned it is gone";
}

TEST(TemporaryNames, TheNamesTheTransferUsesAreRecognised)
{
    EXPECT_TRUE(isTransferTemporaryName(makeTransferTemporaryName(42)));
    // Prefix and suffix alone are not enough: something must stand between them. The next two
    // names lack the suffix and the leading dot, so a user's own file of similar name is not taken
    // for a temporary one.
    EXPECT_FALSE(isTransferTemporaryName(".tarnwick-.tmp"));
    EXPECT_FALSE(isTransferTemporaryName(".tarnwick-notes.txt"));
    EXPECT_FALSE(isTransferTemporaryName("tarnwick-1.tmp"));
}

} // namespace
} // namespace tarnwick
