/*
 * Runs SynchronizeFolder and CopyFolder on real temporary trees and checks what is left on disk,
 * which rows the host was given and which counts the engine kept. A test fills the folders s and
 * t, sets options, failures or hooks, and then starts a walk through the fixture, which puts the
 * run mode into a shared Engine. The fake platform stands between the walk and the disk: it counts
 * calls, fails chosen ones, and records what went to the bin. The host's pump hook lets a test
 * change settings, files or the stop flag in the middle of a walk. Counts, rows and flags add up
 * over the runs of one test, so tests with several runs either expect sums or reset them in
 * between.
 */
#include "walkers.h"

#include "fakeplatform.h"
#include "heldentries.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"
#include "treecompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

// Lists folders in name order, so that a test can say which entry comes next.
class SortedListingPlatform : public FakePlatform
{
public:
    SortedListingPlatform() { sortListings(true); }
};

// Fixture with one source and one target folder per test. GoogleTest builds a new object for each
// test, so files, bin records, rows and options do not pass from one test to the next.
class Walkers : public ::testing::Test
{
protected:
    TempTree tree;
    SortedListingPlatform fake;
    TestClock clock{"2024-01-02 10:00:00"};
    TestHost host;
    // Members are built in the order they are declared, so fake, clock and host have to stay above
    // engine, which is handed them here. The one host fills two of the engine's roles, so
    // questions, rows and activity texts can all be read from it.
    Engine engine{fake, clock, host, host};
    TaskOptions options;

    // The runner hands over a target folder that exists.
    void SetUp() override { tree.folder("t"); }

    // Source and target are handed over without their trailing separator.
    void synchronize(RunMode mode)
    {
        // Sets just the mode. Statistics, the stop flag and errorSeen keep what an earlier run
        // left in them, so a second run in the same test adds to the first one's counts.
        engine.state.runMode = mode;
        SynchronizeFolder(engine, tree.path("s"), tree.path("t"), options);
    }
    void copy(RunMode mode)
    {
        engine.state.runMode = mode;
        CopyFolder(engine, tree.path("s"), tree.path("t"), options);
    }
    // Gives whole row texts, time stamp included, so expected values must start with the clock's
    // fixed time. message() below counts over rows of all kinds and leaves the stamp off.
    std::vector<std::string> errors() const { return host.linesWithImage(RowImage::Error); }
    std::string message(size_t i) const
    {
        // Cuts by length, not by content: the stamp and its blank are 20 characters, so the rest
        // starts at index 20. A missing row makes at() throw, which GoogleTest reports as a
        // failure of the test.
        return host.lines.at(i).text.substr(std::string("2024-01-02 10:00:00 ").size());
    }
    // Where the bin keeps what was removed from rel; empty when it is not there.
    std::string trashPathOf(const std::string &rel)
    {
        // The first record for a path wins, so a test that removes the same item twice would be
        // given the first of the two.
        for (const auto &item : fake.trashed())
            if (item.originalPath == tree.path(rel))
                return item.trashPath;
        return {};
    }
    bool trashed(const std::string &rel, const std::string &content)
    {
        const std::string path = trashPathOf(rel);
        // The empty path is ruled out before the read. readFile gives an optional, so a bin file
        // that cannot be read compares unequal to the content instead of throwing.
        return !path.empty() && fake.inner().readFile(path) == content;
    }
};

TEST_F(Walkers, SyncOneWayBringsNewAndChangedFilesAndKeepsExtras)
{
    tree.file("s/new.txt", "new");
    // Both versions are two bytes long, so it is the time, 12:00 against 09:00, that marks the
    // source's file as changed.
    tree.file("s/changed.txt", "v2", "2024-01-01 12:00:00");
    tree.file("s/same.txt", "same", "2024-01-01 08:00:00");
    tree.file("s/sub/deep/d.txt", "deep");
    tree.file("t/changed.txt", "v1", "2024-01-01 09:00:00");
    tree.file("t/same.txt", "same", "2024-01-01 08:00:00");
    tree.file("t/extra.txt", "extra");
    makeReadOnly(tree.path("t/changed.txt")); // read-only: replaced all the same

    synchronize(RunMode::SyncOneWay);

    EXPECT_EQ(tree.read("t/new.txt"), "new");
    EXPECT_EQ(tree.read("t/changed.txt"), "v2");
    EXPECT_EQ(tree.read("t/sub/deep/d.txt"), "deep");
    EXPECT_EQ(tree.read("t/extra.txt"), "extra");
    EXPECT_TRUE(trashed("t/changed.txt", "v1"));
    // new.txt, changed.txt and sub/deep/d.txt make three; same.txt has equal size and time and is
    // not copied, and folders are not counted.
    EXPECT_EQ(engine.stats.copiedFiles, 3);
    EXPECT_TRUE(errors().empty());
    // The folders were handed over without a trailing separator, yet the first activity text shows
    // the source with one.
    EXPECT_EQ(host.activityTexts.front(), "Synchronizing " + tree.path("s/"));
}

TEST_F(Walkers, SyncReadsTheBinSettingAtEachRemoval)
{
    tree.file("s/a.txt", "new a", "2024-01-01 09:00:00");
    tree.file("s/b.txt", "new b", "2024-01-01 09:00:00");
    tree.file("t/a.txt", "old a", "2024-01-01 08:00:00");
    tree.file("t/b.txt", "old b", "2024-01-01 08:00:00");
    // The hook runs inside the walk, and name order puts a.txt before b.txt. The bin is switched
    // off while a.txt is the current item, so the old a.txt is expected in the bin and the old
    // b.txt is removed without it. A setting read once at the start would leave two records.
    host.onPump = [&](int) {
        if (host.lastActivity() == "Copying " + tree.path("s/a.txt"))
            host.settings.deleteToBin = false; // changed in the settings while running
    };

    synchronize(RunMode::SyncOneWay);

    EXPECT_EQ(tree.read("t/a.txt"), "new a");
    EXPECT_EQ(tree.read("t/b.txt"), "new b");
    ASSERT_EQ(fake.trashed().size(), 1u);
    EXPECT_TRUE(trashed("t/a.txt", "old a"));
}

TEST_F(Walkers, SyncRemoveExtrasRemovesWhatTheSourceLacksAtEveryLevel)
{
    // The pattern keeps files from being copied but does not protect extras. x.tmp matches it and
    // is still removed, because the source has no such name. y.tmp exists on both sides, so it is
    // neither removed nor overwritten, although the source's version differs.
    options.nameExclude = {"*.tmp", false};
    tree.file("s/y.tmp", "source y");
    tree.file("s/sub/keep.txt", "keep");
    tree.file("t/x.tmp", "only in target");
    tree.file("t/y.tmp", "target y", "2020-01-01 00:00:00");
    tree.file("t/gone/inner.txt", "inner");
    tree.file("t/sub/stale.txt", "stale");
    tree.file("t/.hidden", "a hidden item is an item like any other");

    synchronize(RunMode::SyncRemoveExtras);

    EXPECT_FALSE(tree.exists("t/x.tmp"));
    EXPECT_FALSE(tree.exists("t/gone"));
    EXPECT_FALSE(tree.exists("t/sub/stale.txt"));
    EXPECT_EQ(tree.read("t/y.tmp"), "target y");
    EXPECT_EQ(tree.read("t/sub/keep.txt"), "keep");
    EXPECT_FALSE(tree.exists("t/.hidden"));
    // A folder goes to the bin whole.
    EXPECT_EQ(fake.inner().readFile(trashPathOf("t/gone") + "/inner.txt"), "inner");
    EXPECT_TRUE(errors().empty());
}

TEST_F(Walkers, SyncMutualGivesBackWhatOnlyTheTargetHas)
{
    tree.file("s/a.txt", "a");
    tree.file("t/only/one.txt", "one", "2024-01-01 07:00:00");
    tree.file("t/only/two/three.txt", "three", "2024-01-01 07:00:00");
    tree.file("t/lonely.txt", "lonely", "2024-01-01 07:00:00");

    synchronize(RunMode::SyncMutual);

    // With times compared as well, a file given back with the moment of its copying as its time
    // would fail here.
    EXPECT_TRUE(sameTree(tree.path("s"), tree.path("t"), {.times = true}));
    // Given back once each; found the same afterwards, so copied no second time.
    EXPECT_EQ(engine.stats.copiedFiles, 3);
    EXPECT_TRUE(fake.trashed().empty());
    EXPECT_TRUE(errors().empty());
}

TEST_F(Walkers, SyncMutualLetsTheLaterVersionWinInBothDirections)
{
    tree.file("s/edited-in-target.txt", "old", "2024-01-01 08:00:00");
    tree.file("t/edited-in-target.txt", "newer in target", "2024-01-01 09:00:00");
    tree.file("s/edited-in-source.txt", "newer in source", "2024-01-01 09:00:00");
    tree.file("t/edited-in-source.txt", "old", "2024-01-01 08:00:00");

    synchronize(RunMode::SyncMutual);

    EXPECT_EQ(tree.read("s/edited-in-target.txt"), "newer in target");
    EXPECT_EQ(tree.read("t/edited-in-target.txt"), "newer in target");
    EXPECT_EQ(tree.read("s/edited-in-source.txt"), "newer in source");
    EXPECT_EQ(tree.read("t/edited-in-source.txt"), "newer in source");
    EXPECT_TRUE(sameTree(tree.path("s"), tree.path("t"), {.times = true}));
    // Each losing version is kept in the bin.
    EXPECT_TRUE(trashed("s/edited-in-target.txt", "old"));
    EXPECT_TRUE(trashed("t/edited-in-source.txt", "old"));
    // One copy in each direction: the target's later version into s and the source's later version
    // into t.
    EXPECT_EQ(engine.stats.copiedFiles, 2);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Walkers, SyncMutualKeepsTheSourceVersionWhenItCannotBePutAway)
{
    tree.file("s/f.txt", "old", "2024-01-01 08:00:00");
    tree.file("t/f.txt", "newer", "2024-01-01 09:00:00");
    // The older source version has to go to the bin before the newer one can take its name. With
    // that removal failing, the copy back must not happen, and the older source must not go over
    // the newer target either: both sides end as they began.
    fake.failOn(FakePlatform::Op::Remove, tree.path("s/f.txt"));

    synchronize(RunMode::SyncMutual);

    EXPECT_EQ(tree.read("s/f.txt"), "old");
    EXPECT_EQ(tree.read("t/f.txt"), "newer");
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(message(0), "Can not replace " + tree.path("s/f.txt"));
    EXPECT_TRUE(engine.state.errorSeen);
}

TEST_F(Walkers, CopyOverwriteCopiesTheWholeTreeOverwritingWithoutComparing)
{
    tree.file("s/a.txt", "alpha", "2024-01-01 08:00:00");
    tree.file("s/x/y/z.bin", std::string(100000, 'z'));
    tree.folder("s/empty");
    tree.file("t/a.txt", "alpha", "2024-01-01 08:00:00");

    copy(RunMode::CopyOverwrite);

    EXPECT_TRUE(sameTree(tree.path("s"), tree.path("t"), {.times = true}));
    // a.txt is the same on both sides and is copied all the same, so with z.bin that makes two.
    // The empty folder does not count as a file, but sameTree above needs it to be there.
    EXPECT_EQ(engine.stats.copiedFiles, 2);
    EXPECT_EQ(host.activityTexts.front(), "Copying " + tree.path("s/"));
    EXPECT_TRUE(host.lines.empty());
}

TEST_F(Walkers, CopyRenameTwiceKeepsBothCopies)
{
    tree.file("s/report.doc", "r");
    tree.file("s/sub/README", "readme");

    copy(RunMode::CopyRename);
    // The second run finds the names taken. The number goes before the extension, as in "report
    // (2).doc", or to the end when there is none, as in "README (2)". A folder that exists is used
    // again rather than numbered, so "sub (2)" must not appear.
    copy(RunMode::CopyRename);

    EXPECT_EQ(tree.read("t/report.doc"), "r");
    EXPECT_EQ(tree.read("t/report (2).doc"), "r");
    EXPECT_EQ(tree.read("t/sub/README"), "readme");
    EXPECT_EQ(tree.read("t/sub/README (2)"), "readme");
    EXPECT_FALSE(tree.exists("t/sub (2)"));
}

TEST_F(Walkers, MoveWithATypeListMovesOnlyMatchingFilesAndLeavesFolders)
{
    // The list is matched without regard to case, as a.TXT shows, and it applies to files alone:
    // d1 and d2 have no such type and are still entered, or c.txt and e.txt would not be reached.
    options.typeInclude = "txt";
    tree.file("s/a.TXT", "a");
    tree.file("s/b.png", "b");
    tree.file("s/d1/c.txt", "c");
    tree.file("s/d1/d2/e.txt", "e");
    tree.file("s/d1/d2/f.doc", "f");
    tree.file("t/a.TXT", "replaced");

    copy(RunMode::MoveOverwrite);

    EXPECT_EQ(tree.read("t/a.TXT"), "a");
    EXPECT_EQ(tree.read("t/d1/c.txt"), "c");
    EXPECT_EQ(tree.read("t/d1/d2/e.txt"), "e");
    EXPECT_FALSE(tree.exists("t/b.png"));
    EXPECT_FALSE(tree.exists("t/d1/d2/f.doc"));
    EXPECT_FALSE(tree.exists("s/a.TXT"));
    EXPECT_FALSE(tree.exists("s/d1/c.txt"));
    EXPECT_FALSE(tree.exists("s/d1/d2/e.txt"));
    // Moving takes files out one by one and leaves the folders in place; d1/d2 also still holds
    // f.doc, which the type list kept back.
    EXPECT_TRUE(fake.folderExists(tree.path("s/d1/d2")));
    EXPECT_EQ(tree.read("s/b.png"), "b");
    EXPECT_EQ(tree.read("s/d1/d2/f.doc"), "f");
}

#ifndef _WIN32
// On POSIX a dot-name is what marks an item hidden.
TEST_F(Walkers, DotNamesAreHiddenItemsThatTakePartUnlessHiddenItemsAreLeftOut)
{
    tree.file("s/.gitignore", "*.o");
    tree.file("s/.config/settings", "x");
    tree.file("s/plain.txt", "p");
    tree.file("t/.cache/blob", "cache");

    // Both walks run with the option on, since copying and synchronizing each have to leave hidden
    // items out. The mutual run covers both directions: .gitignore and .config do not go to t, and
    // .cache does not come back to s.
    options.excludeHidden = true;
    synchronize(RunMode::SyncMutual);
    copy(RunMode::CopyOverwrite);
    EXPECT_FALSE(tree.exists("t/.gitignore"));
    EXPECT_FALSE(tree.exists("t/.config"));
    EXPECT_FALSE(tree.exists("s/.cache"));
    EXPECT_EQ(tree.read("t/plain.txt"), "p");

    // The same trees again with just this option changed, which shows that the option and nothing
    // else held the items back before.
    options.excludeHidden = false;
    synchronize(RunMode::SyncMutual);
    EXPECT_EQ(tree.read("t/.gitignore"), "*.o");
    EXPECT_EQ(tree.read("t/.config/settings"), "x");
    EXPECT_EQ(tree.read("s/.cache/blob"), "cache");
    expectSameTree(tree.path("s"), tree.path("t"));
}
#endif

TEST_F(Walkers, AnExcludedSubFolderIsNeitherCreatedNorEntered)
{
    // t/bin/extra has no counterpart in s/bin and would be removed as an extra if the folder were
    // entered. An excluded folder is left as it is on both sides, even in the mode that removes.
    options.folderExclude = {"bin", true};
    tree.file("s/bin/tool", "new tool");
    tree.file("s/src/main.c", "main");
    tree.file("t/bin/tool", "old tool");
    tree.file("t/bin/extra", "extra");

    synchronize(RunMode::SyncRemoveExtras);
    EXPECT_EQ(tree.read("t/bin/tool"), "old tool");
    EXPECT_EQ(tree.read("t/bin/extra"), "extra");
    EXPECT_EQ(tree.read("t/src/main.c"), "main");

    removeTreeForTest(tree.path("t/bin"));
    // Clears the synchronize's listings from the count, so that the number below belongs to the
    // copy alone.
    fake.resetCalls();
    copy(RunMode::CopyOverwrite);
    EXPECT_FALSE(tree.exists("t/bin"));
    // s/ and s/src/ only, each with its target looked over for cut-off copies.
    EXPECT_EQ(fake.calls(FakePlatform::Op::ListFolder), 4);
}

TEST_F(Walkers, AttributeFilterComesFirstAndAlsoGuardsTheCopyBack)
{
    options.excludeReadOnly = true;
    // All four names match this pattern, so the two read-only files can be kept out by their
    // attribute alone. One lies on each side, to cover the copy into the target as well as the
    // copy back.
    options.nameInclude = {"*.txt", false};
    tree.file("s/locked.txt", "locked");
    tree.file("s/open.txt", "open");
    tree.file("t/locked-back.txt", "target only");
    tree.file("t/open-back.txt", "target only");
    makeReadOnly(tree.path("s/locked.txt"));
    makeReadOnly(tree.path("t/locked-back.txt"));

    synchronize(RunMode::SyncMutual);

    EXPECT_FALSE(tree.exists("t/locked.txt"));
    EXPECT_EQ(tree.read("t/open.txt"), "open");
    EXPECT_FALSE(tree.exists("s/locked-back.txt"));
    EXPECT_EQ(tree.read("s/open-back.txt"), "target only");
}

TEST_F(Walkers, StopLeavesEveryLevelThatStillHasEntriesWithOneLine)
{
    // In name order every level meets its sub-folder first.
    tree.file("s/a/b/x1", "1");
    tree.file("s/a/b/x2", "2");
    tree.file("s/a/y1", "1");
    tree.file("s/z1", "1");
    // The walk is three levels deep when the flag is set. Each level writes its row when it meets
    // its next entry and then ends, so rows come from the innermost level outwards: b/ names x2,
    // a/ names y1, s/ names z1.
    host.onPump = [&](int) {
        if (host.lastActivity() == "Copying " + tree.path("s/a/b/x1"))
            engine.state.stopRequested = true;
    };

    copy(RunMode::CopyOverwrite);

    EXPECT_EQ(tree.read("t/a/b/x1"), "1"); // the item being copied is finished
    EXPECT_FALSE(tree.exists("t/a/b/x2"));
    EXPECT_FALSE(tree.exists("t/a/y1"));
    EXPECT_FALSE(tree.exists("t/z1"));
    ASSERT_EQ(host.lines.size(), 3u);
    EXPECT_EQ(message(0), "Stopped by user when copy " + tree.path("s/a/b/x2"));
    EXPECT_EQ(message(1), "Stopped by user when copy " + tree.path("s/a/y1"));
    EXPECT_EQ(message(2), "Stopped by user when copy " + tree.path("s/z1"));
    for (const auto &line : host.lines)
        EXPECT_EQ(line.image, RowImage::Info);
}

TEST_F(Walkers, StopInASynchronizeSaysSoAndSkipsLevelsWithNothingLeft)
{
    tree.file("s/a/b/c/x1", "1");
    tree.file("s/a/b/c/x2", "2");
    tree.file("s/a/b/y1", "1"); // a/ has nothing after b/, s/ nothing after a/
    host.onPump = [&](int) {
        if (host.lastActivity() == "Copying " + tree.path("s/a/b/c/x1"))
            engine.state.stopRequested = true;
    };

    synchronize(RunMode::SyncOneWay);

    // Two rows for four levels: c/ still has x2 and b/ still has y1. A level writes its row on
    // meeting a further entry, not on being left, so a/ and s/ stay silent.
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(message(0), "Stopped by user when synchronize " + tree.path("s/a/b/c/x2"));
    EXPECT_EQ(message(1), "Stopped by user when synchronize " + tree.path("s/a/b/y1"));
}

TEST_F(Walkers, StopIsSeenWhileALongTargetListingIsRead)
{
#ifdef _WIN32
    // Sixteen thousand files take minutes to make under Wine; what is tested is the walk's
    // own, the same on every platform, and runs on POSIX.
    GTEST_SKIP() << "too many files to make under Wine in a unit test";
#endif
    // Two sides alike, so that no mode has anything to do: only the stop shows.
    const size_t count = 2 * kEntriesBetweenStopChecks + 10;
    // One parsed time for both sides and empty contents make each pair equal in size and time.
    const FileTime time = fileTimeFromUtcText("2024-01-01 08:00:00");
    for (size_t i = 0; i < count; ++i) {
        // Starting at 100000 keeps all numbers at six digits, so name order is number order and
        // f100000 is sure to be the first entry, which the expected row relies on.
        const std::string name = "f" + std::to_string(100000 + i);
        tree.file("s/" + name, {}, time);
        tree.file("t/" + name, {}, time);
    }
    const std::string target = tree.path("t") + kPathSeparator;
    for (const RunMode mode : {RunMode::CopyOverwrite, RunMode::SyncOneWay,
                               RunMode::SyncRemoveExtras, RunMode::SyncMutual}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Host and engine are shared by the four passes. A stop flag left set would end the next
        // walk before it listed anything.
        host.lines.clear();
        engine.state.stopRequested = false;
        // Stop is pressed while the target is listed; it arrives at the next pump.
        bool pressed = false;
        size_t givenMost = 0;
        // Both hooks hold this pass's pressed and givenMost by reference, so they have to be set
        // anew in each pass before the walk starts.
        fake.onListingEntry([&](const std::string &folder, size_t given) {
            if (folder != target)
                return;
            givenMost = std::max(givenMost, given);
            // Stays true once the tenth entry has been given. The flag itself is not set here but
            // at the next pump, as a button press would arrive between two steps of the listing.
            pressed = pressed || given == 10;
        });
        host.onPump = [&](int) {
            if (pressed)
                engine.state.stopRequested = true;
        };
        if (mode == RunMode::CopyOverwrite)
            copy(mode);
        else
            synchronize(mode);
        // The target holds more than twice this many entries, so staying within the limit shows
        // that the listing was given up at its first check and not read to its end.
        EXPECT_LE(givenMost, kEntriesBetweenStopChecks);
        ASSERT_EQ(host.lines.size(), 1u);
        const std::string verb = mode == RunMode::CopyOverwrite ? "copy " : "synchronize ";
        EXPECT_EQ(message(0), "Stopped by user when " + verb + tree.path("s/f100000"));
    }
}

TEST_F(Walkers, AbortInTheSpaceBoxEndsTheWalk)
{
    tree.file("s/a.bin", std::string(100, 'a'));
    tree.file("s/b.bin", std::string(100, 'b'));
    fake.setFreeSpace(tree.path("t/"), 50);
    // Each file needs 100 bytes and 50 are free, but one answer is enough: after Abort the walk
    // stops at b.bin without asking again. The two rows differ on purpose, the first giving the
    // reason and the second naming where the walk ended.
    host.spaceAnswers = {SpaceAnswer::Abort};

    copy(RunMode::CopyOverwrite);

    EXPECT_FALSE(tree.exists("t/a.bin"));
    EXPECT_FALSE(tree.exists("t/b.bin"));
    EXPECT_EQ(host.spaceQuestions.size(), 1u);
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(message(0), "Stopped because not enough space when copy " + tree.path("s/a.bin"));
    EXPECT_EQ(message(1), "Stopped by user when copy " + tree.path("s/b.bin"));
}

TEST_F(Walkers, ShortSpaceKeepsTheOldTargetVersionOfAChangedFile)
{
    tree.file("s/a.bin", std::string(100, 'n'));
    tree.file("t/a.bin", "old");
    fake.setFreeSpace(tree.path("t/"), 50);
    host.spaceAnswers = {SpaceAnswer::Ignore};

    synchronize(RunMode::SyncOneWay);

    // Skipping the copy must not have put the old version away first.
    EXPECT_EQ(tree.read("t/a.bin"), "old");
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(message(0), "Ignored by user when copy " + tree.path("s/a.bin"));
}

TEST_F(Walkers, AbortWhileGivingBackEndsTheSynchronize)
{
    options.excludeReadOnly = true;
    tree.file("s/x.txt", "x");
    tree.file("t/a-locked.bin", std::string(100, 'a'));
    tree.file("t/b.bin", std::string(100, 'b'));
    tree.file("t/c.bin", std::string(100, 'c'));
    makeReadOnly(tree.path("t/a-locked.bin"));
    // The limit is set on the source, because giving back writes there. The target's own items
    // come first at this level: a-locked.bin is filtered out, b.bin raises the question, and c.bin
    // is not reached. x.txt is then the source entry at which the walk reports its end.
    fake.setFreeSpace(tree.path("s/"), 50);
    host.spaceAnswers = {SpaceAnswer::Abort};

    synchronize(RunMode::SyncMutual);

    // The left-out item never asked; after Abort nothing more is given back or copied.
    EXPECT_EQ(host.spaceQuestions.size(), 1u);
    EXPECT_FALSE(tree.exists("s/b.bin"));
    EXPECT_FALSE(tree.exists("s/c.bin"));
    EXPECT_FALSE(tree.exists("t/x.txt"));
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(message(0), "Stopped because not enough space when copy " + tree.path("t/b.bin"));
    EXPECT_EQ(message(1), "Stopped by user when synchronize " + tree.path("s/x.txt"));
}

TEST_F(Walkers, ProgressStepsForTopLevelEntriesOnlyInItemMode)
{
    tree.file("s/a", "a");
    tree.file("s/d/b", "b");
    tree.file("s/d/c", "c");
    tree.file("s/.dot", "a hidden item counts too");

    engine.state.itemProgress = true;
    copy(RunMode::CopyOverwrite);
    // a, d and .dot are the three entries directly in s; b and c inside d add nothing. The second
    // run has item mode off and must leave the sum at 3.
    EXPECT_EQ(host.progressSteps, 3);

    engine.state.itemProgress = false;
    synchronize(RunMode::SyncOneWay);
    EXPECT_EQ(host.progressSteps, 3);
}

TEST_F(Walkers, AFailedItemIsReportedAndTheWalkGoesOn)
{
    // The leading digits fix the order, so that a good file follows the first failure and another
    // follows all of them. Reaching 5-after.txt proves that no failure ended the walk.
    tree.file("s/1-unreadable.txt", "secret");
    tree.file("s/2-fine.txt", "fine");
    tree.file("s/3-nofolder/inside.txt", "inside");
    tree.file("s/4-unlisted/inside.txt", "inside");
    tree.file("s/5-after.txt", "after");
    tree.file("t/1-unreadable.txt", "previous", "2020-01-01 00:00:00");
    fake.failOn(FakePlatform::Op::Transfer, tree.path("s/1-unreadable.txt"));
    fake.failOn(FakePlatform::Op::CreateFolder, tree.path("t/3-nofolder"));
    fake.failOn(FakePlatform::Op::ListFolder, tree.path("s/4-unlisted"));

    synchronize(RunMode::SyncOneWay);

    EXPECT_EQ(tree.read("t/2-fine.txt"), "fine");
    EXPECT_EQ(tree.read("t/5-after.txt"), "after");
    EXPECT_FALSE(tree.exists("t/3-nofolder"));
    EXPECT_FALSE(tree.exists("t/4-unlisted")); // not created for a source it cannot read
    // The old version stays when the new one cannot be copied.
    EXPECT_EQ(tree.read("t/1-unreadable.txt"), "previous");
    EXPECT_TRUE(fake.trashed().empty());
    EXPECT_EQ(errors(),
              (std::vector<std::string>{
                  "2024-01-02 10:00:00 Failed copy " + tree.path("s/1-unreadable.txt"),
                  "2024-01-02 10:00:00 Can not create folder " + tree.path("t/3-nofolder"),
                  "2024-01-02 10:00:00 Can not read folder " + tree.path("s/4-unlisted/")}));
    // Just the file whose transfer failed counts here; the two folder failures give error rows but
    // no failed copy. The two copied files are 2-fine.txt and 5-after.txt.
    EXPECT_EQ(engine.stats.failedCopies, 1);
    EXPECT_EQ(engine.stats.copiedFiles, 2);
}

TEST_F(Walkers, AFolderThatCannotBeCreatedDoesNotCountAsAnError)
{
    tree.file("s/sub/f", "f");
    fake.failOn(FakePlatform::Op::CreateFolder, tree.path("t/sub"));

    copy(RunMode::CopyOverwrite);

    ASSERT_EQ(errors().size(), 1u);
    // An error row alone does not set this flag, unlike the source version that could not be
    // replaced in the mutual test above, which does.
    EXPECT_FALSE(engine.state.errorSeen);
}

TEST_F(Walkers, AFileThatVanishesBeforeItsCopyIsReported)
{
    tree.file("s/a.txt", "a");
    tree.file("s/b.txt", "b");
    // The file is listed first and deleted once its activity text is shown, so the walk still
    // holds an entry for a name that is gone.
    host.onPump = [&](int) {
        if (host.lastActivity() == "Copying " + tree.path("s/a.txt"))
            unlink(tree.path("s/a.txt").c_str());
    };

    copy(RunMode::CopyOverwrite);

    EXPECT_FALSE(tree.exists("t/a.txt"));
    EXPECT_EQ(tree.read("t/b.txt"), "b");
    EXPECT_EQ(errors(),
              std::vector<std::string>{"2024-01-02 10:00:00 Failed copy " + tree.path("s/a.txt")});
}

#ifndef _WIN32
// Windows names are UTF-16: every name has a UTF-8 form.
TEST_F(Walkers, NamesThatAreNotUtf8PassThroughUntouched)
{
    // Neither \xe9 before a hyphen nor \xff is valid UTF-8. A hex escape takes in all hex digits
    // that follow, so the character after it must not be one; here it is a hyphen, a dot or a
    // slash.
    const std::string name = "caf\xe9-\xff.txt";
    tree.file("s/" + name, "latin1 name");
    tree.file("s/d\xfe/inner", "inner");

    synchronize(RunMode::SyncRemoveExtras);

    EXPECT_EQ(tree.read("t/" + name), "latin1 name");
    EXPECT_EQ(tree.read("t/d\xfe/inner"), "inner");
    EXPECT_TRUE(host.lines.empty());
}
#endif

#ifndef _WIN32
// FIFOs and symbolic links made by any user are POSIX items.
TEST_F(Walkers, AFifoFailsToCopyUnlessSystemItemsAreLeftOut)
{
    tree.file("s/a.txt", "a");
    ASSERT_EQ(mkfifo(tree.path("s/pipe").c_str(), 0644), 0);

    copy(RunMode::CopyOverwrite);
    EXPECT_EQ(errors(),
              std::vector<std::string>{"2024-01-02 10:00:00 Failed copy " + tree.path("s/pipe")});
    EXPECT_EQ(tree.read("t/a.txt"), "a");
    EXPECT_FALSE(tree.exists("t/pipe"));

    // Drops the first run's error, so that an empty list speaks for the second run. The pipe must
    // then be passed over without a row, which means it counts as a system item.
    host.lines.clear();
    options.excludeSystem = true;
    copy(RunMode::CopyOverwrite);
    EXPECT_TRUE(host.lines.empty());
}
#endif

#ifndef _WIN32
TEST_F(Walkers, LinksAreCopiedAsLinksAndNeverEntered)
{
    tree.file("s/real/f.txt", "f");
    // Three links that would do harm if followed: loop leads back into its own folder without end,
    // self cannot be resolved at all, and to-real would bring f.txt over a second time.
    ASSERT_EQ(symlink(".", tree.path("s/real/loop").c_str()), 0);
    ASSERT_EQ(symlink("self", tree.path("s/self").c_str()), 0);
    ASSERT_EQ(symlink("real", tree.path("s/to-real").c_str()), 0);

    copy(RunMode::CopyOverwrite);
    synchronize(RunMode::SyncMutual);

    EXPECT_TRUE(sameTree(tree.path("s"), tree.path("t")));
    // readlink does not write a closing zero. The zeroed buffer, with one byte held back in the
    // call, supplies it.
    char text[64] = {};
    ASSERT_GT(readlink(tree.path("t/real/loop").c_str(), text, sizeof text - 1), 0);
    EXPECT_STREQ(text, ".");
    EXPECT_TRUE(errors().empty());
    // f.txt and the three links, all from the copy; the mutual run after it finds the links equal
    // and adds none.
    EXPECT_EQ(engine.stats.copiedFiles, 4);
}
#endif

TEST_F(Walkers, ASameFileIsFoundInTheTargetListingWithoutLookUpOrTransfer)
{
    fake.addVolume(tree.path("t/"), "STICK", "FAT32");
    // Ten files make a cost per file visible: it would show as ten or more calls where the counts
    // below expect none or two.
    for (int i = 0; i < 10; ++i)
        tree.file("s/f" + std::to_string(i), "same", "2024-01-01 08:00:01.500");
    copy(RunMode::CopyOverwrite);
    fake.resetCalls();

    synchronize(RunMode::SyncOneWay);

    // The target's look-over for cut-off copies lists every counterpart already.
    EXPECT_EQ(fake.calls(FakePlatform::Op::LookUp), 0);
    EXPECT_EQ(fake.calls(FakePlatform::Op::Transfer), 0);
    EXPECT_EQ(fake.calls(FakePlatform::Op::ListFolder), 2); // the source, and the target's sweep
    // Both file systems are asked about once for the folder, not once per file.
    EXPECT_EQ(fake.calls(FakePlatform::Op::FileSystemName), 2);
}

TEST_F(Walkers, ATargetKeepingCoarserTimesTakesItsCopiesAsTheSameInLaterRuns)
{
    // Each step learned on the target itself, whatever its file system's name says (sshfs,
    // ext4 with small inodes, FUSE drivers): without that, every run copied everything again
    // and put every old version into the trash.
    struct Case
    {
        const char *name;
        uint64_t step; // nanoseconds
        bool roundsUp;
    };
    const Case cases[] = {
        {"whole seconds", 1000000000, false}, {"whole seconds, rounded up", 1000000000, true},
        {"two seconds", 2000000000, false},   {"10 ms", 10000000, false},
        {"microseconds", 1000, false},
    };
    int number = 0;
    for (const Case &c : cases) {
        const std::string s = "s" + std::to_string(++number) + "/";
        const std::string t = "t" + std::to_string(number) + "/";
        // Chosen to fall between steps: 01.517 becomes 01 in whole seconds, 02 when rounded up, 00
        // in two-second steps and 01.510 in steps of 10 ms. In b.txt the seventh decimal is lost
        // even at microseconds, while c.txt lies on a step in all the cases.
        tree.file(s + "a.txt", "alpha", "2024-01-01 08:00:01.517");
        tree.file(s + "sub/b.txt", "beta", "2024-01-01 08:00:02.9999999");
        tree.file(s + "c.txt", "gamma", "2024-01-01 08:00:04");
        tree.folder(t);
        fake.setTimeStep(tree.path(t), c.step, c.roundsUp);
        // The bin is shared by all cases and grows, so each case compares with its size at the
        // start.
        const size_t trashedBefore = fake.trashed().size();
        const auto run = [&] {
            // A new engine for each run, hiding the fixture's own: copies count from zero, and
            // nothing an engine has learned about the target is carried over, as in separate
            // starts of the program.
            Engine engine{fake, clock, host, host};
            engine.state.runMode = RunMode::SyncRemoveExtras;
            SynchronizeFolder(engine, tree.path(s), tree.path(t), options);
            return engine.stats.copiedFiles;
        };

        EXPECT_EQ(run(), 3) << c.name;
        EXPECT_EQ(run(), 0) << c.name;
        EXPECT_EQ(run(), 0) << c.name;
        EXPECT_EQ(fake.trashed().size(), trashedBefore) << c.name;

        // A change is still seen: the same size, a time in another step.
        tree.file(s + "a.txt", "ALPHA", "2024-01-01 08:00:07.250");
        // Even the coarsest step tells the times apart: 07.250 is kept as 06 in two-second steps,
        // against 00 from the first run. Exactly one copy and one bin record also show that the
        // other two files were left alone.
        EXPECT_EQ(run(), 1) << c.name;
        EXPECT_EQ(tree.read(t + "a.txt"), "ALPHA") << c.name;
        EXPECT_EQ(fake.trashed().size(), trashedBefore + 1) << c.name;
        EXPECT_TRUE(errors().empty()) << c.name;
    }
}

TEST_F(Walkers, ATargetThatRefusesACallTakesEveryItemAndSaysSoOncePerTask)
{
    // FUSE drivers and shares refuse some calls for every item: the items are copied all the
    // same, the refusal learned once for the volume and said once, never a failed copy.
    struct Case
    {
        FakePlatform::Op op;
        FailKind kind;
        const char *reason;
        const char *kept;
    };
    const Case cases[] = {
        {FakePlatform::Op::SetTimes, FailKind::Unsupported, "Function not implemented", "times"},
        {FakePlatform::Op::SetTimes, FailKind::Denied, "Operation not permitted", "times"},
        {FakePlatform::Op::SetAttributes, FailKind::Unsupported, "Function not implemented",
         "permissions"},
    };
    int number = 0;
    for (const Case &c : cases) {
        const std::string s = "s" + std::to_string(++number) + "/";
        const std::string t = "t" + std::to_string(number);
        tree.file(s + "a.txt", "alpha");
        tree.file(s + "sub/b.txt", "beta");
        tree.file(s + "sub/deep/c.txt", "gamma");
        tree.folder(t);
        // The refusal covers everything under this case's target. Each case has its own pair of
        // folders, so an earlier case's refusal does not reach a later one.
        fake.failOn(c.op, tree.path(t), c.reason, c.kind);
        host.lines.clear();
        fake.resetCalls();
        Engine engine{fake, clock, host, host};
        engine.state.runMode = RunMode::SyncOneWay;
        SynchronizeFolder(engine, tree.path(s), tree.path(t), options);

        EXPECT_EQ(engine.stats.copiedFiles, 3) << c.reason;
        // The streamed part is evaluated only when the check fails, so at(0) does not throw on the
        // empty list that is expected.
        EXPECT_TRUE(errors().empty()) << c.reason << ": " << errors().at(0);
        EXPECT_EQ(tree.read(t + "/sub/deep/c.txt"), "gamma");
        const auto refusalLines = [&] {
            std::vector<std::string> found;
            for (const auto &line : host.lines)
                if (line.text.find(" keeps no ") != std::string::npos)
                    found.push_back(line.text.substr(std::string("2024-01-02 10:00:00 ").size()));
            return found;
        };
        EXPECT_EQ(refusalLines(),
                  std::vector<std::string>{tree.path(t) + " keeps no " + c.kept + ": " + c.reason})
            << c.reason;
        if (c.op == FakePlatform::Op::SetTimes) {
            // Three files are copied but the call is made once: after the first refusal the times
            // of the other two are not tried.
            EXPECT_EQ(fake.calls(FakePlatform::Op::SetTimes), 1) << "asked once per volume";
        }

        // The next task on that disk says it again; nothing is asked of the disk again.
        host.lines.clear();
        tree.file(s + "d.txt", "delta");
        // The same engine goes on, so the count becomes 3 + 1 = 4, with d.txt as the one new file.
        SynchronizeFolder(engine, tree.path(s), tree.path(t), options);
        EXPECT_EQ(engine.stats.copiedFiles, 4) << c.reason;
        EXPECT_EQ(refusalLines().size(), 1u) << c.reason;
    }
}

TEST_F(Walkers, TargetItemsListedInAnotherOrderAreAllFoundInTheListing)
{
    // The source lists in name order, the target in the reverse order: each target item is
    // still found in the target's listing, not looked up or copied again.
    for (int i = 0; i < 10; ++i) {
        tree.file("s/f" + std::to_string(i), "same", "2024-01-01 08:00:00");
        tree.file("t/f" + std::to_string(i), "same", "2024-01-01 08:00:00");
    }
    fake.sortListings(true);
    // The walk asks for f0 first while the target lists f9 first. Matching the two listings side
    // by side would miss nearly all pairs and fall back on look-ups or copies.
    fake.reverseListingsUnder(tree.path("t"));
    fake.resetCalls();

    synchronize(RunMode::SyncOneWay);

    EXPECT_EQ(fake.calls(FakePlatform::Op::LookUp), 0);
    EXPECT_EQ(fake.calls(FakePlatform::Op::Transfer), 0);
    EXPECT_EQ(engine.stats.copiedFiles, 0);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Walkers, ItemsAreLookedUpOnlyWhereTheListingsCannotTell)
{
    tree.file("s/a/1.txt", "1");
    tree.file("s/a/2.txt", "2");
    tree.file("s/b/3.txt", "3");
    const auto lookUps = [&] { return fake.calls(FakePlatform::Op::LookUp); };

    // Into an empty target: nothing there to look up, and folders it made hold nothing.
    synchronize(RunMode::SyncOneWay);
    EXPECT_EQ(lookUps(), 0);
    EXPECT_EQ(engine.stats.copiedFiles, 3);

    // Nothing changed: every counterpart is in the target's listing.
    fake.resetCalls();
    synchronize(RunMode::SyncOneWay);
    EXPECT_EQ(lookUps(), 0);

    // Removing extras: the source's names tell what it holds; only what it lacks is looked
    // up to make sure (and once more by its removal), and a new source file is looked for
    // in a target folder that has items.
    tree.file("t/a/old.txt", "old");
    tree.file("s/b/4.txt", "4");
    fake.resetCalls();
    synchronize(RunMode::SyncRemoveExtras);
    // Two for t/a/old.txt, the check and its removal, and one for the new 4.txt. The three
    // unchanged files cost none.
    EXPECT_EQ(lookUps(), 3);
    EXPECT_FALSE(tree.exists("t/a/old.txt"));
    EXPECT_EQ(tree.read("t/b/4.txt"), "4");
    EXPECT_EQ(engine.stats.copiedFiles, 4);
    EXPECT_TRUE(errors().empty());
}

} // namespace
} // namespace tarnwick
