/*
 * Runs the engine's single-item actions on real files in a temporary folder and checks both the
 * disk and what the engine reports. Calls go from the engine through a fake platform that can pose
 * as other volumes, fail on a chosen path and count its calls; messages and questions end up in a
 * test host. The engine keeps its run mode, counters, error flags and recent disk measurements
 * between calls. Tests that copy therefore set the run mode first, and tests that loop over cases
 * either build a new engine for each case or count on from the last one.
 */
#include "fileactions.h"

#include "fakeplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"
#include "timetext.h"

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

namespace tarnwick {
namespace {

// Must match the start time of the fixture's clock, with the space that parts the stamp from the
// message.
constexpr const char *kStamp = "2024-01-02 10:00:00 ";

// An engine over a temporary tree, a fake platform over the real one and a test host.
class EngineFixture : public ::testing::Test
{
protected:
    TempTree tree;
    FakePlatform fake;
    TestClock clock{"2024-01-02 10:00:00"};
    TestHost host;
    // Stands last because it works on the members above, which must be built before it and outlive
    // it. The one test host fills both of the engine's host roles.
    Engine engine{fake, clock, host, host};

    // Gives the expected line for as long as a test has not moved the clock forward.
    static std::string stamped(const std::string &message) { return kStamp + message; }
#ifndef _WIN32
    mode_t modeOf(const std::string &rel) const
    {
        // Starts zeroed, so a missing file fails the check below and then yields mode 0 rather
        // than a random value. lstat looks at a link itself and not at what it points to.
        struct stat st
        {
        };
        EXPECT_EQ(lstat(tree.path(rel).c_str(), &st), 0) << rel;
        return st.st_mode & 07777;
    }
#endif
};

class StatusLines : public EngineFixture
{
};

TEST_F(StatusLines, StampsLinesAndKeepsErrorLinesForTheRun)
{
    engine.AddStatusLine("Begin", RowImage::Info);
    // The clock counts in milliseconds: 61000 moves 10:00:00 on to 10:01:01, the stamp expected on
    // the second line.
    clock.advance(61000);
    engine.AddStatusLine("Failed copy /x", RowImage::Error);
    engine.AddPlainStatusLine("Summary", RowImage::Info);

    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(host.lines[0].text, "2024-01-02 10:00:00 Begin");
    EXPECT_EQ(host.lines[1].text, "2024-01-02 10:01:01 Failed copy /x");
    EXPECT_EQ(host.lines[1].image, RowImage::Error);
    EXPECT_EQ(host.lines[2].text, "Summary");
    // The run's error list takes just the lines with the error image, stamp included; the other
    // two lines stay out of it.
    EXPECT_EQ(engine.stats.errorLines,
              std::vector<std::string>{"2024-01-02 10:01:01 Failed copy /x"});
    EXPECT_EQ(engine.statusLines.size(), 3u);

    engine.clearStatusList();
    EXPECT_TRUE(host.lines.empty());
    EXPECT_TRUE(engine.statusLines.empty());
    EXPECT_EQ(engine.stats.errorLines.size(), 1u); // the run's error lines stay
}

// --- The same-time rule ---

class SameTimeRule : public EngineFixture
{
protected:
    // The volumes are paths that the fake platform answers for. No files are made in them, since
    // the rule is handed its times and asks the platform just for the file system's name.
    void SetUp() override
    {
        fake.addVolume(tree.path("ntfs/"), "", "NTFS");
        fake.addVolume(tree.path("ext4/"), "", "EXT4");
        fake.addVolume(tree.path("fat/"), "STICK", "FAT32");
        fake.addVolume(tree.path("fat16/"), "OLD", "FAT");
        fake.addVolume(tree.path("exfat/"), "CARD", "EXFAT");
        fake.addVolume(tree.path("ext3/"), "", "EXT3");
    }
    bool same(const std::string &sourceVolume, const char *sourceTime,
              const std::string &targetVolume, const char *targetTime)
    {
        return SameLastWriteTime(
            engine, tree.path(sourceVolume + "/f.txt"), fileTimeFromUtcText(sourceTime),
            tree.path(targetVolume + "/f.txt"), fileTimeFromUtcText(targetTime));
    }
};

struct TimeCase
{
    // Source and target are the folder names given to the volumes in SetUp; a name not listed
    // there would not get the file system the row is about.
    const char *source;
    const char *sourceTime;
    const char *target;
    const char *targetTime;
    bool expected;
};

// One source time can match several FAT times. 10:00:11.250 goes up to 10:00:12 or down to
// 10:00:10, and each of these may also be exactly one hour off, so 11:00:10 and 09:00:12 pass
// while 11:00:14 is on neither step.
TEST_F(SameTimeRule, AcceptsCoarseTargetTimesOnlyWhereTheDiskKeepsThem)
{
    const TimeCase cases[] = {
        // FAT target, source not FAT: the next two-second step...
        {"ntfs", "2024-05-06 10:00:11.000", "fat", "2024-05-06 10:00:12", true},
        {"ntfs", "2024-05-06 10:00:10.500", "fat", "2024-05-06 10:00:12", true},
        {"ntfs", "2024-05-06 10:00:11.500", "fat", "2024-05-06 10:00:12", true},
        {"ext4", "2024-05-06 10:00:11.000", "fat16", "2024-05-06 10:00:12", true},
        // ...or the even second below, as Linux FAT drivers keep it.
        {"ntfs", "2024-05-06 10:00:10.500", "fat", "2024-05-06 10:00:10", true},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 10:00:10", true},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 10:00:14", false},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 10:00:08", false},
        // An even second without fraction is already on the step.
        {"ext4", "2024-05-06 10:00:10", "fat", "2024-05-06 10:00:10", true},
        {"ext4", "2024-05-06 10:00:10", "fat", "2024-05-06 10:00:12", false},
        // Carried into minute, hour and day, never into the month.
        {"ext4", "2024-05-06 10:59:59.300", "fat", "2024-05-06 11:00:00", true},
        {"ext4", "2024-01-30 23:59:59.300", "fat", "2024-01-31 00:00:00", true},
        {"ext4", "2024-01-31 23:59:59.300", "fat", "2024-02-01 00:00:00", false},
        // A FAT volume keeps local time: read across a daylight-saving change, a time exactly
        // one hour off is the same.
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 11:00:10", true},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 09:00:12", true},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 11:00:14", false},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 12:00:10", false},
        {"ext4", "2024-05-06 10:00:11.250", "fat", "2024-05-06 10:30:10", false},
        // A FAT source is compared exactly, whatever the target.
        {"fat", "2024-05-06 10:00:10", "fat16", "2024-05-06 10:00:12", false},
        {"fat", "2024-05-06 10:00:10.500", "ntfs", "2024-05-06 10:00:12", false},
        // Exact to the 100-nanosecond unit elsewhere.
        {"ntfs", "2024-05-06 10:00:10", "ntfs", "2024-05-06 10:00:10", true},
        {"ntfs", "2024-05-06 10:00:10.0000001", "ntfs", "2024-05-06 10:00:10", false},
        {"ntfs", "2024-05-06 10:00:10.5", "ext4", "2024-05-06 10:00:10", false},
        // exFAT and whole-second disks: the same second is enough.
        {"ext4", "2024-05-06 10:00:10.730", "exfat", "2024-05-06 10:00:10", true},
        {"ext4", "2024-05-06 10:00:10.730", "exfat", "2024-05-06 10:00:10.730", true},
        {"ext4", "2024-05-06 10:00:10.730", "exfat", "2024-05-06 10:00:11", false},
        {"ext4", "2024-05-06 10:00:10.999", "ext3", "2024-05-06 10:00:10", true},
        {"ext4", "2024-05-06 10:00:09.999", "ext3", "2024-05-06 10:00:10", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(same(c.source, c.sourceTime, c.target, c.targetTime), c.expected)
            << c.source << " " << c.sourceTime << " -> " << c.target << " " << c.targetTime;
}

TEST_F(SameTimeRule, ComparesSizesAsWholeNumbersBeforeAskingForVolumes)
{
    // One second apart, yet the same file for a FAT32 target: 10:00:11 goes up to the next even
    // second, 10:00:12. The last check below relies on this.
    const FileTime time = fileTimeFromUtcText("2024-05-06 10:00:11");
    const FileTime later = fileTimeFromUtcText("2024-05-06 10:00:12");
    const std::string source = tree.path("ntfs/f.bin");
    const std::string target = tree.path("fat/f.bin");

    // 4294967296 is 2 to the power of 32, so its lower 32 bits are zero. A comparison cut to 32
    // bits would take it for the empty file in the next check.
    EXPECT_FALSE(IsSameFile(engine, {source, 4294967296ull, time}, {target, 1, time}));
    EXPECT_FALSE(IsSameFile(engine, {source, 4294967296ull, time}, {target, 0, later}));
    // Different sizes settle the answer alone, so neither call may have asked for a file system,
    // which can be slow on a real disk.
    EXPECT_EQ(fake.calls(FakePlatform::Op::FileSystemName), 0);
    EXPECT_TRUE(IsSameFile(engine, {source, 4294967296ull, time}, {target, 4294967296ull, later}));
}

TEST_F(SameTimeRule, AsksForEachFoldersFileSystemOnce)
{
    // The sizes are equal on purpose: different ones would end the comparison before the file
    // systems matter, and the count below would prove nothing.
    for (int i = 0; i < 5; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        IsSameFile(engine,
                   {tree.path("ntfs/" + name), 10, fileTimeFromUtcText("2024-05-06 10:00:11")},
                   {tree.path("fat/" + name), 10, fileTimeFromUtcText("2024-05-06 10:00:30")});
    }
    // Ten paths in two folders cost two questions, because the answer is remembered by folder and
    // not by file.
    EXPECT_EQ(fake.calls(FakePlatform::Op::FileSystemName), 2);

    // Another folder is asked about afresh.
    IsSameFile(engine, {tree.path("ntfs/f.txt"), 10, fileTimeFromUtcText("2024-05-06 10:00:11")},
               {tree.path("exfat/f.txt"), 10, fileTimeFromUtcText("2024-05-06 10:00:30")});
    // One more and not two: the answer for the ntfs folder is still remembered, and just the exfat
    // folder is new.
    EXPECT_EQ(fake.calls(FakePlatform::Op::FileSystemName), 3);
}

// --- Removal ---

class RemoveItemTest : public EngineFixture
{
};

// The last argument of RemoveItem chooses the trash. The file goes there and the folder is deleted
// outright, which is why just one item is found in the trash below.
TEST_F(RemoveItemTest, RemovesReadOnlyItemsAndCanPutThemInTheTrash)
{
    const std::string file = tree.file("t/old.txt", "old version");
    makeReadOnly(file);
    tree.file("t/dir/inner.txt", "inner");
    // The read-only file sits inside the folder, so removing the folder has to deal with the mark
    // at depth and not just on the item it was given.
    makeReadOnly(tree.path("t/dir/inner.txt"));

    EXPECT_TRUE(RemoveItem(engine, file, true));
    EXPECT_TRUE(RemoveItem(engine, tree.path("t/dir"), false));

    EXPECT_FALSE(tree.exists("t/old.txt"));
    EXPECT_FALSE(tree.exists("t/dir"));
    ASSERT_EQ(fake.trashed().size(), 1u);
    EXPECT_EQ(fake.trashed()[0].originalPath, file);
    // A removal that works is shown as activity, one text before and one after it, and adds no
    // status line.
    EXPECT_TRUE(host.lines.empty());
    EXPECT_EQ(host.activityTexts.front(), "Removing " + file);
    EXPECT_EQ(host.activityTexts[1], "Removed " + file);
    EXPECT_GE(host.pumpCount, 2);
    EXPECT_FALSE(engine.state.errorSeen);
}

TEST_F(RemoveItemTest, ReportsAFailedRemovalAsAnError)
{
    const std::string file = tree.file("t/keep.txt", "data");
    // Fails for exactly this path. The call below asks for the trash, so the failure covers that
    // way of removing too.
    fake.failOn(FakePlatform::Op::Remove, file);

    EXPECT_FALSE(RemoveItem(engine, file, true));

    EXPECT_EQ(tree.read("t/keep.txt"), "data");
    EXPECT_TRUE(engine.state.errorSeen);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].text, stamped("Can not remove " + file));
    EXPECT_EQ(host.lines[0].image, RowImage::Error);
}

// --- Space check ---

class CheckSpaceTest : public EngineFixture
{
protected:
    // Exactly 2 to the power of 32 bytes, so a size cut to 32 bits would seem to fit. The tests
    // use this number and the one above it as the two sides of the limit.
    void SetUp() override { fake.setFreeSpace(tree.path("t/"), 4294967296ull); }
    // Can be built here because the base class, and with it the tree, is complete before this
    // member is set. The folder appears in the text with its closing slash, just as it is passed
    // to the check.
    const std::string box = "Can not continue copy to " + tree.path("t/") +
                            "\nThe target disk has not enough space to copy, release space "
                            "then retry?";
};

TEST_F(CheckSpaceTest, TheSpaceBoxDecidesWhenTheFileDoesNotFit)
{
    struct Case
    {
        const char *what;
        uint64_t size;
        std::optional<SpaceAnswer> answer; // none: the box must not be asked
        SpaceCheck result;
        bool runStops;
        std::string line; // empty: no status line
        RowImage image;
    };
    // A file that fills the disk to the last byte still fits: 4294967296 goes on without a
    // question, and 4294967297 brings up the box.
    const Case cases[] = {
        {"fits", 4294967296ull, std::nullopt, SpaceCheck::GoOn, false, "", RowImage::Info},
        {"abort", 4294967297ull, SpaceAnswer::Abort, SpaceCheck::EndRun, true,
         "Stopped because not enough space when copy /s/big", RowImage::Error},
        {"ignore", 4294967297ull, SpaceAnswer::Ignore, SpaceCheck::SkipItem, false,
         "Ignored by user when copy /s/big", RowImage::Info},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestHost caseHost;
        // A new engine for each row, because an earlier one would still remember its measurement
        // of the folder, and after the abort row also its stop flags.
        Engine caseEngine{fake, clock, caseHost, caseHost};
        if (c.answer)
            caseHost.spaceAnswers = {*c.answer};

        EXPECT_EQ(CheckSpace(caseEngine, c.size, "/s/big", tree.path("t/")), c.result);

        EXPECT_EQ(caseHost.spaceQuestions,
                  c.answer ? std::vector<std::string>{box} : std::vector<std::string>{});
        // Abort raises both stop flags and so ends the whole run, while Ignore raises neither and
        // skips just this file.
        EXPECT_EQ(caseEngine.state.stopRequested, c.runStops);
        EXPECT_EQ(caseEngine.state.stopAll, c.runStops);
        if (c.line.empty()) {
            EXPECT_TRUE(caseHost.lines.empty());
            continue;
        }
        ASSERT_EQ(caseHost.lines.size(), 1u);
        EXPECT_EQ(caseHost.lines[0].text, stamped(c.line));
        EXPECT_EQ(caseHost.lines[0].image, c.image);
    }
}

TEST_F(CheckSpaceTest, RetryMeasuresAgainUntilThereIsRoom)
{
    host.spaceAnswers = {SpaceAnswer::Retry, SpaceAnswer::Retry};
    int retries = 0;
    // Runs as each answer is given, before the space is measured again. The first Retry finds the
    // disk as full as before and asks once more; the second finds 2 to the power of 40 bytes and
    // goes on.
    host.onSpaceAnswer = [&](SpaceAnswer) {
        if (++retries == 2) // the user freed room before the second Retry
            fake.setFreeSpace(tree.path("t/"), 1ull << 40);
    };
    EXPECT_EQ(CheckSpace(engine, 4294967297ull, "/s/big", tree.path("t/")), SpaceCheck::GoOn);
    EXPECT_EQ(host.spaceQuestions.size(), 2u);
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(CheckSpaceTest, OneMeasurementServesAFolderUntilAFileCouldComeCloseToTheLimit)
{
    const auto measurements = [&] { return fake.calls(FakePlatform::Op::FreeSpace); };
    // Replaces the free space from SetUp with 1 GiB, of which the hundred small files below take
    // just 100000 bytes in all.
    fake.setFreeSpace(tree.path("t/"), 1ull << 30);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(CheckSpace(engine, 1000, "/s/f", tree.path("t/")), SpaceCheck::GoOn);
    EXPECT_EQ(measurements(), 1);

    // Another folder, and the same one a second later, are measured afresh.
    EXPECT_EQ(CheckSpace(engine, 1000, "/s/f", tree.path("u/")), SpaceCheck::GoOn);
    // Back to the first folder, and it is measured again: just the latest folder is remembered, so
    // going to u/ and back costs two measurements and brings the count to 3.
    EXPECT_EQ(CheckSpace(engine, 1000, "/s/f", tree.path("t/")), SpaceCheck::GoOn);
    EXPECT_EQ(measurements(), 3);
    // One second on the millisecond clock is enough to make the remembered measurement too old.
    clock.advance(1000);
    EXPECT_EQ(CheckSpace(engine, 1000, "/s/f", tree.path("t/")), SpaceCheck::GoOn);
    EXPECT_EQ(measurements(), 4);

    // Meanwhile another program filled the disk: a file that does not fit the budget with
    // room to spare is measured again, and the box comes as it would have.
    fake.setFreeSpace(tree.path("t/"), 10);
    host.spaceAnswers = {SpaceAnswer::Ignore};
    // The size is 1 GiB less 64 MiB. It would fit the remembered budget, but with less than 64 MiB
    // left over, and that is too close to go by an old figure. The new measurement finds 10 bytes
    // and the box is asked.
    EXPECT_EQ(CheckSpace(engine, (1ull << 30) - (64ull << 20), "/s/big", tree.path("t/")),
              SpaceCheck::SkipItem);
    EXPECT_EQ(measurements(), 5);
    EXPECT_EQ(host.spaceQuestions, std::vector<std::string>{box});
    // Nothing is left of the budget: the next small file is measured too, and is short.
    host.spaceAnswers = {SpaceAnswer::Ignore};
    EXPECT_EQ(CheckSpace(engine, 1000, "/s/f", tree.path("t/")), SpaceCheck::SkipItem);
    EXPECT_EQ(measurements(), 6);
}

// A platform that cannot measure free space anywhere, as on some network shares.
class UnmeasurablePlatform : public FakePlatform
{
public:
    // No value means unknown, which is different from zero: zero would be a full disk and bring up
    // the box.
    std::optional<uint64_t> freeSpace(const std::string &) override { return std::nullopt; }
};

TEST(CheckSpace, GoesOnWhenTheFreeSpaceCannotBeMeasured)
{
    // Needs its own parts instead of the fixture's, since the fixture's engine is tied to the
    // ordinary fake platform.
    UnmeasurablePlatform platform;
    TestClock clock;
    TestHost host;
    Engine engine(platform, clock, host, host);
    // 2 to the power of 50 bytes, to show that no size is refused when there is nothing to compare
    // it with.
    EXPECT_EQ(CheckSpace(engine, 1ull << 50, "/s/big", "/mnt/share/"), SpaceCheck::GoOn);
    EXPECT_TRUE(host.spaceQuestions.empty());
}

// --- Copy or move ---

class CopyOrMoveItemTest : public EngineFixture
{
};

// Over an item of the same name: the overwrite modes replace it, the rename modes keep it
// and give the incoming item the next free name; the move modes leave no source.
TEST_F(CopyOrMoveItemTest, ActsByTheRunMode)
{
    struct Case
    {
        RunMode mode;
        bool sourceStays;
        const char *landsAs;
    };
    const Case cases[] = {
        {RunMode::CopyOverwrite, true, "a.txt"},
        {RunMode::MoveOverwrite, false, "a.txt"},
        {RunMode::CopyRename, true, "a (2).txt"},
        {RunMode::MoveRename, false, "a (2).txt"},
    };
    // Serves as the row's folder number and as the expected count of copies. The engine is shared
    // by the rows, so its counter goes on rising and reads 3 after the third row.
    int n = 0;
    for (const Case &c : cases) {
        // A folder of its own for each row, so that an "a (2).txt" left by one rename row cannot
        // push the next one to another number.
        const std::string folder = std::to_string(++n) + "/";
        SCOPED_TRACE(folder + c.landsAs);
        // The fraction of a second in the time shows that the copy keeps the source's time in full
        // and not just to the second.
        const std::string source =
            tree.file("s/" + folder + "a.txt", "new", "2024-01-02 09:00:00.123");
        tree.file("t/" + folder + "a.txt", "existing");
        engine.state.runMode = c.mode;
        // Emptied for each row, so that the check at the end sees this row's two texts alone. They
        // are the same for a move as for a copy.
        host.activityTexts.clear();

        EXPECT_TRUE(CopyOrMoveItem(engine, source, tree.path("t/" + folder + "a.txt")));

        EXPECT_EQ(tree.read("t/" + folder + c.landsAs), "new");
        EXPECT_EQ(tree.mtime("t/" + folder + c.landsAs),
                  fileTimeFromLocalText("2024-01-02 09:00:00.123"));
        // Just the rename modes leave the item that was there before; in the overwrite modes this
        // name already holds the new content.
        if (std::string(c.landsAs) != "a.txt") {
            EXPECT_EQ(tree.read("t/" + folder + "a.txt"), "existing");
        }
        EXPECT_EQ(tree.exists("s/" + folder + "a.txt"), c.sourceStays);
        EXPECT_EQ(engine.stats.copiedFiles, n);
        EXPECT_EQ(host.activityTexts,
                  (std::vector<std::string>{"Copying " + source, "Copyied " + source}));
    }
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(CopyOrMoveItemTest, CountsAndReportsAFailure)
{
    const std::string a = tree.file("s/a.txt", "alpha");
    tree.file("t/a.txt", "kept");
    // Makes the transfer itself fail for this source, the step at which the target would be
    // replaced.
    fake.failOn(FakePlatform::Op::Transfer, a);
    engine.state.runMode = RunMode::SyncOneWay;

    EXPECT_FALSE(CopyOrMoveItem(engine, a, tree.path("t/a.txt")));

    // The old target must survive a failed copy, so nothing may clear it away before the new
    // content has arrived.
    EXPECT_EQ(tree.read("t/a.txt"), "kept");
    EXPECT_TRUE(engine.state.errorSeen);
    // A failure has a counter of its own and does not count as a copied file; the error flag and
    // the status line are set besides.
    EXPECT_EQ(engine.stats.failedCopies, 1);
    EXPECT_EQ(engine.stats.copiedFiles, 0);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].text, stamped("Failed copy " + a));
    EXPECT_EQ(host.lines[0].image, RowImage::Error);
}

// --- Attributes ---

class CopyAttributes : public EngineFixture
{
};

#ifndef _WIN32
// Permission bits travel in the attribute word on POSIX.
TEST_F(CopyAttributes, CarriesAPermissionChangeOverOnlyWhenTheyDiffer)
{
    tree.file("s/a.txt", "x");
    tree.file("t/a.txt", "x");
    chmod(tree.path("s/a.txt").c_str(), 0440);
    chmod(tree.path("t/a.txt").c_str(), 0644);

    const auto source = fake.lookUp(tree.path("s/a.txt"));
    auto target = fake.lookUp(tree.path("t/a.txt"));
    // The function compares the two attribute words it is given and does not read the disk for
    // them, so the caller must pass current ones.
    CopyAttributesIfDifferent(engine, source->attributes, tree.path("t/a.txt"), target->attributes);
    EXPECT_EQ(modeOf("t/a.txt"), 0440u);

    // Read again because the call above changed the file: the old word would still differ and
    // cause a second write. The counter is reset so that just the next call is counted.
    target = fake.lookUp(tree.path("t/a.txt"));
    fake.resetCalls();
    CopyAttributesIfDifferent(engine, source->attributes, tree.path("t/a.txt"), target->attributes);
    EXPECT_EQ(fake.calls(FakePlatform::Op::SetAttributes), 0);
}
#endif

#ifndef _WIN32
TEST_F(CopyAttributes, ReadOnlyFoldersStayWritableInTheTarget)
{
    tree.folder("s/locked");
    tree.folder("t/locked");
    chmod(tree.path("s/locked").c_str(), 0555);
    const auto source = fake.lookUp(tree.path("s/locked"));
    const auto target = fake.lookUp(tree.path("t/locked"));

    CopyAttributesIfDifferent(engine, source->attributes, tree.path("t/locked"),
                              target->attributes);

    // 0755 is the source's 0555 with the owner's write permission added. Without that, an ordinary
    // user could not put files into the target folder on this run or a later one.
    EXPECT_EQ(modeOf("t/locked"), 0755u);
    chmod(tree.path("s/locked").c_str(), 0755);
}
#endif

// A Windows attribute word (no permission bits): a folder's read-only mark marks a
// customised folder, refuses nothing, and is carried like any other attribute.
TEST_F(CopyAttributes, AWindowsFolderKeepsItsReadOnlyMark)
{
    tree.folder("t/custom");
    // Holds no permission bits, which is what sets a Windows word apart from a POSIX one and keeps
    // the rule for read-only folders from applying.
    const uint32_t marked = attr::Directory | attr::ReadOnly;
    fake.resetCalls();
    CopyAttributesIfDifferent(engine, marked, tree.path("t/custom"), marked);
    // The words are equal, so nothing is written. If the read-only mark were dropped here as for
    // POSIX folders, the two would differ and a call would be counted.
    EXPECT_EQ(fake.calls(FakePlatform::Op::SetAttributes), 0);
}

// --- The single-file task ---

class CopyFileIfChangedTest : public EngineFixture
{
protected:
    // Set before each test because the function copies or moves by the engine's run mode and takes
    // no mode of its own.
    void SetUp() override { engine.state.runMode = RunMode::CopyOverwrite; }
};

TEST_F(CopyFileIfChangedTest, CopiesANewOrChangedFile)
{
    const std::string source = tree.file("s/a.txt", "v2", "2024-01-02 09:00:00");
    // The target file does not exist yet, so there is nothing to compare with and the source is
    // copied at once.
    CopyFileIfChanged(engine, source, tree.path("t/a.txt"));
    EXPECT_EQ(tree.read("t/a.txt"), "v2");

    // Writes over the same source path with a different size and a later time, so the file differs
    // from its copy on both counts.
    tree.file("s/a.txt", "v3!", "2024-01-02 09:30:00");
    CopyFileIfChanged(engine, source, tree.path("t/a.txt"));
    EXPECT_EQ(tree.read("t/a.txt"), "v3!");
    EXPECT_EQ(engine.stats.copiedFiles, 2);
}

#ifndef _WIN32
TEST_F(CopyFileIfChangedTest, LeavesTheSameFileAloneButCarriesItsAttributes)
{
    const std::string source = tree.file("s/a.txt", "same", "2024-01-02 09:00:00");
    tree.file("t/a.txt", "same", "2024-01-02 09:00:00");
    // Changing the permissions leaves size and modification time alone, so the two files still
    // count as the same and differ just in their attributes.
    chmod(source.c_str(), 0600);
    engine.state.runMode = RunMode::MoveOverwrite;

    CopyFileIfChanged(engine, source, tree.path("t/a.txt"));

    EXPECT_EQ(engine.stats.copiedFiles, 0);
    // No transfer is attempted at all, so the new permissions checked below must have come from
    // the attribute step alone.
    EXPECT_EQ(fake.calls(FakePlatform::Op::Transfer), 0);
    EXPECT_TRUE(tree.exists("s/a.txt")); // a move leaves a same file where it is
    EXPECT_EQ(modeOf("t/a.txt"), 0600u);
}
#endif

TEST_F(CopyFileIfChangedTest, RecognisesItsOwnCopyOnAFatStick)
{
    fake.addVolume(tree.path("usb/"), "STICK", "FAT32");
    const std::string source = tree.file("s/a.txt", "data", "2024-01-02 09:00:11.300");
    tree.folder("usb");

    CopyFileIfChanged(engine, source, tree.path("usb/a.txt"));
    // The fake FAT32 volume keeps the even second below: 09:00:11.300 is stored as 09:00:10, so
    // source and copy no longer have equal times.
    EXPECT_EQ(tree.mtime("usb/a.txt"), fileTimeFromUtcText("2024-01-02 09:00:10"));
    CopyFileIfChanged(engine, source, tree.path("usb/a.txt"));

    // Two calls but one copy: the second call accepts 10 as a stored form of 11.300. With an exact
    // comparison the file would be copied again on each run.
    EXPECT_EQ(engine.stats.copiedFiles, 1);
}

} // namespace
} // namespace tarnwick
