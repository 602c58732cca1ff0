// The fake platform that other tests build on: what it lays over the real services.

#include "fakeplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "treecompare.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Op = FakePlatform::Op;

TEST(FakePlatform, VolumesAnswerByLongestPathPrefix)
{
    TempTree tree;
    FakePlatform fake;
    // The two volumes nest on purpose: a path under disks/usb matches both, and the deeper root
    // has to win.
    fake.addVolume(tree.path("disks"), "OUTER", "NTFS", 5000);
    fake.addVolume(tree.path("disks/usb"), "STICK", "FAT32");

    EXPECT_EQ(fake.volumeLabel(tree.path("disks/usb/a/b.txt")), "STICK");
    EXPECT_EQ(fake.fileSystemName(tree.path("disks/usb")), "FAT32");
    // "usbother" begins with the same letters as "usb" but is a different directory, so matching
    // has to stop at path separators and fall back to the outer volume.
    EXPECT_EQ(fake.volumeLabel(tree.path("disks/usbother/x")), "OUTER");
    EXPECT_EQ(fake.freeSpace(tree.path("disks/x")), 5000u);
    // No added volume covers this path, so the answer comes from the wrapped platform.
    EXPECT_EQ(fake.fileSystemName(tree.path("elsewhere")),
              fake.inner().fileSystemName(tree.path()));
    // Counts are kept per operation: the two volumeLabel calls above count, the fileSystemName and
    // freeSpace calls do not.
    EXPECT_EQ(fake.calls(Op::VolumeLabel), 2);
}

TEST(FakePlatform, FreeSpaceFollowsSequenceAndHook)
{
    FakePlatform fake;
    // Each query consumes one value until the last, which then repeats: 10, 20, 1000, 1000.
    fake.setFreeSpaceSequence("/data", {10, 20, 1000});
    EXPECT_EQ(fake.freeSpace("/data/a"), 10u);
    EXPECT_EQ(fake.freeSpace("/data/a"), 20u);
    EXPECT_EQ(fake.freeSpace("/data/a"), 1000u);
    EXPECT_EQ(fake.freeSpace("/data/a"), 1000u);

    // The hook runs before the answer is chosen, so the value it sets is already seen by the query
    // that triggered it. It also replaces the sequence, which would otherwise still give 1000.
    fake.onFreeSpace([&](const std::string &) { fake.setFreeSpace("/data", 7); });
    EXPECT_EQ(fake.freeSpace("/data/b"), 7u);
}

TEST(FakePlatform, InjectedFailuresLeaveTheDiskAlone)
{
    TempTree tree;
    FakePlatform fake;
    const std::string source = tree.file("src/a.txt", "a");
    tree.file("locked/old.txt", "old");
    // A failure set on a directory also covers paths below it. Here it matches the destination,
    // since the source lies outside "locked".
    fake.failOn(Op::Transfer, tree.path("locked"));
    fake.failOn(Op::Remove, tree.path("locked/old.txt"), "in use");

    EXPECT_FALSE(fake.transfer(source, tree.path("locked/a.txt"), {}).ok);
    const OpResult removal = fake.removeItem(tree.path("locked/old.txt"), false);
    EXPECT_FALSE(removal.ok);
    EXPECT_EQ(removal.error, "in use");
    EXPECT_FALSE(tree.exists("locked/a.txt"));
    EXPECT_TRUE(tree.exists("locked/old.txt"));
    EXPECT_TRUE(fake.transfer(source, tree.path("open/a.txt"), {}).ok);

    // The same transfer that failed above now succeeds, which shows that only the injected rule
    // stopped it.
    fake.clearFailures();
    EXPECT_TRUE(fake.transfer(source, tree.path("locked/a.txt"), {}).ok);
}

TEST(FakePlatform, TransferToFatVolumeKeepsEvenSeconds)
{
    TempTree tree;
    FakePlatform fake;
    fake.addVolume(tree.path("fat"), "STICK", "FAT32");
    // FAT32 stores modification times in two-second steps, so 11.500 drops to 10 and 12.250 to 12.
    tree.file("src/a.txt", "a", "2024-01-02 10:00:11.500");
    tree.file("src/f/b.txt", "b", "2024-01-02 10:00:12.250");
    // Occupies the target name, so the Rename copy has to land in "a (2).txt".
    tree.file("fat/a.txt", "existing");

    ASSERT_TRUE(fake.transfer(tree.path("src/a.txt"), tree.path("fat/a.txt"),
                              {TransferKind::Copy, CollisionMode::Rename})
                    .ok);
    // Transfers a whole directory, to check that files inside it get the coarser times too.
    ASSERT_TRUE(fake.transfer(tree.path("src/f"), tree.path("fat/f"), {}).ok);
    // "ntfs" is only a directory name here; no volume was added for it, so the half second
    // survives.
    ASSERT_TRUE(fake.transfer(tree.path("src/a.txt"), tree.path("ntfs/a.txt"), {}).ok);

    EXPECT_EQ(tree.mtime("fat/a (2).txt"), fileTimeFromLocalText("2024-01-02 10:00:10"));
    EXPECT_EQ(tree.mtime("fat/f/b.txt"), fileTimeFromLocalText("2024-01-02 10:00:12"));
    EXPECT_EQ(tree.mtime("ntfs/a.txt"), fileTimeFromLocalText("2024-01-02 10:00:11.500"));
}

TEST(FakePlatform, TrashIsRecordedAndKeepsTheItem)
{
    TempTree tree;
    FakePlatform fake;
    tree.file("doomed/a.txt", "a");

    ASSERT_TRUE(fake.removeItem(tree.path("doomed"), true).ok);

    EXPECT_FALSE(tree.exists("doomed"));
    // Must stop the test on failure, because the lines below index the first entry.
    ASSERT_EQ(fake.trashed().size(), 1u);
    EXPECT_EQ(fake.trashed()[0].originalPath, tree.path("doomed"));
    EXPECT_EQ(fake.readFile(fake.trashed()[0].trashPath + "/a.txt"), "a");
}

TEST(FakePlatform, DatesAndTimesDoNotDependOnLocaleOrZone)
{
    FakePlatform fake;
    // The hour stays 09 from UTC text to local time, so the fake's zone has no offset from UTC on
    // this date.
    const LocalTime time = fake.toLocalTime(fileTimeFromUtcText("2024-01-02 09:08:07.654"));
    EXPECT_EQ(fake.formatShortDate(time), "2024-01-02");
    // Milliseconds are cut off, not rounded: 07.654 would otherwise show as 08.
    EXPECT_EQ(fake.formatLongTime(time), "09:08:07");
    EXPECT_EQ(time.millisecond, 654);
    EXPECT_EQ(fake.parseShortDate("2024-02-29"), (CalendarDate{2024, 2, 29}));
    EXPECT_FALSE(fake.parseShortDate("2023-02-29"));
    EXPECT_FALSE(fake.parseShortDate("2/1/2024"));
}

TEST(TestClock, MovesOnlyWhenTold)
{
    TestClock clock("2024-01-02 10:00:00");
    EXPECT_EQ(clock.now(), fileTimeFromUtcText("2024-01-02 10:00:00"));
    // One advance moves both clocks: wall time gains 1.5 seconds, and the steady count goes from 0
    // to 1500.
    clock.advance(1500);
    EXPECT_EQ(clock.now(), fileTimeFromUtcText("2024-01-02 10:00:01.5"));
    EXPECT_EQ(clock.steadyMilliseconds(), 1500);
    clock.setNow("2025-06-30 23:59:59");
    EXPECT_EQ(utcTextOf(clock.now()), "2025-06-30 23:59:59.0000000");
}

TEST(TreeCompare, NamesTheLinesThatDiffer)
{
    TempTree a;
    TempTree b;
    a.file("same.txt", "x");
    b.file("same.txt", "x");
    a.file("sub/changed.txt", "one");
    b.file("sub/changed.txt", "two");
    const auto result = sameTree(a.path(), b.path());
    ASSERT_FALSE(result);
    // Both contents are three characters long, so size alone cannot tell the files apart.
    EXPECT_NE(std::string(result.message()).find("sub/changed.txt|file|3|"), std::string::npos);
    EXPECT_EQ(std::string(result.message()).find("same.txt"), std::string::npos);
}

} // namespace
} // namespace tarnwick
