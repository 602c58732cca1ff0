// Runs that must not lose anything the user had: a source that cannot be read or is empty,
// folders inside each other, a replacement whose copy fails, temporary files, linked
// sources and names with control characters.

#include "fileactions.h"
#include "runner.h"
#include "walkers.h"

#include "taskrun.h"
#include "treecompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

constexpr TaskState kStopped = TaskState::Stopped;
constexpr TaskState kRanOver = TaskState::RanOver;
constexpr const char *kStamp = TaskRun::kStamp;

// One task run by the runner over a temporary tree ("s" and "t" unless a case says other).
class Safety : public ::testing::Test, protected TaskRun
{
protected:
    Safety() : TaskRun({.deleteToBin = false}) {}

    std::vector<std::string> errors() const { return errorLines(false); }
};

// A source that cannot be read or is empty, and folders that lie inside each other: each
// case leaves every file of the tree as it was (byte for byte) unless it says what may
// change, and gives one error line.
TEST_F(Safety, UnreadableEmptyOrNestedFoldersLoseNothing)
{
    struct Case
    {
        const char *name;
        std::string options;
        std::function<void(TempTree &, FakePlatform &)> arrange;
        std::string source; // relative to the tree
        std::string target;
        std::string error; // "%" stands for the tree's root
        TaskState rowState;
        // Items that are in the tree afterwards on top of those that were there before.
        std::vector<std::string> added = {};
    };
    const auto basic = [](TempTree &t) {
        t.file("s/keep.txt", "source keep", "2024-01-01 08:00:00");
        t.file("s/sub/a.txt", "source a", "2024-01-01 08:00:00");
        t.file("t/keep.txt", "source keep", "2024-01-01 08:00:00");
        t.file("t/sub/a.txt", "source a", "2024-01-01 08:00:00");
        t.file("t/sub/only-in-target.txt", "precious");
    };
    const std::vector<Case> cases = {
        {"sub-folder cannot be listed, [Rem]", "[Syn][Rem][FD]",
         [&](TempTree &t, FakePlatform &f) {
             basic(t);
             f.failOn(FakePlatform::Op::ListFolder, t.path("s/sub"));
         },
         "s", "t", "Can not read folder %s/sub/", kRanOver},
        {"source root cannot be listed, [Rem]", "[Syn][Rem][FD]",
         [&](TempTree &t, FakePlatform &f) {
             basic(t);
             f.failOn(FakePlatform::Op::ListFolder, t.path("s"));
         },
         "s", "t", "Can not read folder %s/", kRanOver},
        {"source items cannot be looked at, [Mut]", "[Mut][FD]",
         [&](TempTree &t, FakePlatform &f) {
             basic(t);
             f.failOn(FakePlatform::Op::LookUp, t.path("s/sub/only-in-target.txt"));
         },
         "s", "t", "Can not read folder %s/sub/", kRanOver},
        {"empty source, [Rem]", "[Syn][Rem][FD]",
         [](TempTree &t, FakePlatform &) {
             t.folder("s");
             t.file("t/a.txt", "a");
             t.file("t/deep/b.txt", "b");
         },
         "s", "t", "Source folder is empty, nothing removed from %t/", kRanOver},
        {"target inside the source", "[Syn][Rem][FD]",
         [](TempTree &t, FakePlatform &) { t.file("s/a.txt", "a"); }, "s", "s/backup",
         "Stopped for source and target folder the same or inside each other: %s To %s/backup",
         kStopped},
        {"source inside the target, [Rem]", "[Syn][Rem][FD]",
         [](TempTree &t, FakePlatform &) {
             t.file("t/s/a.txt", "a");
             t.file("t/other.txt", "other");
         },
         "t/s", "t",
         "Stopped for source and target folder the same or inside each other: %t/s To %t",
         kStopped},
#ifndef _WIN32
        {"the same folder through a link and \".\"", "[Syn][Rem][FD]",
         [](TempTree &t, FakePlatform &) {
             t.file("s/a.txt", "a");
             ASSERT_EQ(symlink(t.path("s").c_str(), t.path("link").c_str()), 0);
         },
         "s", "link/.",
         "Stopped for source and target folder the same or inside each other: %s To %link/.",
         kStopped},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskRun run({.deleteToBin = false});
        TempTree &caseTree = run.tree;
        FakePlatform &caseFake = run.fake;
        TestHost &caseHost = run.host;
        c.arrange(caseTree, caseFake);
        const std::vector<std::string> before = describeTree(caseTree.path(), {true, true});

        run.runTask(caseTree.path(c.source), caseTree.path(c.target), c.options);

        EXPECT_EQ(describeTree(caseTree.path(), {true, true}), before);
        std::string error = c.error;
        std::string root = caseTree.path();
        root.pop_back();
        for (size_t at = error.find('%'); at != std::string::npos; at = error.find('%'))
            error.replace(at, 1, root + "/");
        std::replace(error.begin(), error.end(), '/', kPathSeparator);
        ASSERT_EQ(caseHost.linesWithImage(RowImage::Error).size(), 1u);
        EXPECT_EQ(caseHost.linesWithImage(RowImage::Error).at(0), kStamp + error);
        EXPECT_EQ(caseHost.rows.at(0).state, c.rowState);
        if (c.rowState == kRanOver) {
            EXPECT_TRUE(caseHost.hasLineEndingWith("Error occurd when copy."));
        }
    }
}

TEST_F(Safety, AnEmptySourceStillTakesCopiesBackInAMutualSynchronize)
{
    tree.folder("s");
    tree.file("t/a.txt", "a");
    tree.file("t/deep/b.txt", "b");

    runTask(tree.path("s"), tree.path("t"), "[Mut][FD]");

    expectSameTree(tree.path("s"), tree.path("t"));
    EXPECT_TRUE(errors().empty());
}

TEST_F(Safety, AMissingTargetInsideTheSourceIsNotCreated)
{
    tree.file("s/a.txt", "a");
    runTask(tree.path("s"), tree.path("s/x/backup"), "[Syn][FD]");
    EXPECT_FALSE(tree.exists("s/x"));
    EXPECT_EQ(errors().size(), 1u);
}

// A changed file whose new version cannot be had keeps its old version, in every way the
// copy can fail; the status lines and counters are those of a failed copy or removal.
TEST_F(Safety, AFailedReplacementKeepsTheOldVersion)
{
    struct Case
    {
        const char *name;
        std::string options;
        bool toBin;
        std::function<void(TempTree &, FakePlatform &)> arrange;
        std::string error;
        int failedCopies;
    };
    const auto changed = [](TempTree &t) {
        t.file("s/f.txt", "new version", "2024-01-02 08:00:00");
        t.file("t/f.txt", "old version", "2024-01-01 08:00:00");
    };
    const std::vector<Case> cases = {
        {"source unreadable", "[Syn][FD]", false,
         [&](TempTree &t, FakePlatform &f) {
             changed(t);
             f.failOn(FakePlatform::Op::Transfer, t.path("s/f.txt"));
         },
         "Failed copy %s/f.txt", 1},
        {"source vanishes between listing and copy", "[Syn][FD]", true,
         [&](TempTree &t, FakePlatform &f) {
             changed(t);
             f.onTransfer([&t](const std::string &) { unlink(t.path("s/f.txt").c_str()); });
         },
         "Failed copy %s/f.txt", 1},
        {"old version cannot be put away", "[Syn][FD]", true,
         [&](TempTree &t, FakePlatform &f) {
             changed(t);
             f.failOn(FakePlatform::Op::Remove, t.path("t/f.txt"));
         },
         "Can not replace %t/f.txt", 1},
        {"mutual, target newer and unreadable", "[Mut][FD]", false,
         [](TempTree &t, FakePlatform &f) {
             t.file("s/f.txt", "user's version", "2024-01-01 08:00:00");
             t.file("t/f.txt", "newer", "2024-01-02 08:00:00");
             f.failOn(FakePlatform::Op::Transfer, t.path("t/f.txt"));
         },
         "Failed copy %t/f.txt", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskRun run({.deleteToBin = c.toBin});
        TempTree &caseTree = run.tree;
        FakePlatform &caseFake = run.fake;
        TestHost &caseHost = run.host;
        c.arrange(caseTree, caseFake);
        std::vector<std::string> before = describeTree(caseTree.path(), {true, true});

        run.runTask(caseTree.path("s"), caseTree.path("t"), c.options);

        std::vector<std::string> after = describeTree(caseTree.path(), {true, true});
        if (std::string(c.name) == "source vanishes between listing and copy")
            before.erase(std::remove_if(before.begin(), before.end(),
                                        [](const std::string &line) {
                                            return line.rfind("s/f.txt|", 0) == 0;
                                        }),
                         before.end());
        EXPECT_EQ(after, before);
        EXPECT_TRUE(caseFake.trashed().empty());
        std::string root = caseTree.path();
        std::string error = c.error;
        error.replace(error.find('%'), 1, root);
        std::replace(error.begin(), error.end(), '/', kPathSeparator);
        EXPECT_EQ(caseHost.linesWithImage(RowImage::Error),
                  std::vector<std::string>{kStamp + error});
        EXPECT_EQ(run.runner->statistics().failedCopies, c.failedCopies);
        EXPECT_TRUE(caseHost.hasLineEndingWith("Error occurd when copy."));
    }
}

TEST_F(Safety, AReplacementPutsTheOldVersionInTheBin)
{
    tree.file("s/f.txt", "new version", "2024-01-02 08:00:00");
    tree.file("t/f.txt", "old version", "2024-01-01 08:00:00");
    host.settings.deleteToBin = true;
    runTask(tree.path("s"), tree.path("t"), "[Syn][FD]");

    EXPECT_EQ(tree.read("t/f.txt"), "new version");
    ASSERT_EQ(fake.trashed().size(), 1u);
    EXPECT_EQ(fake.trashed().at(0).originalPath, tree.path("t/f.txt"));
    EXPECT_EQ(fake.inner().readFile(fake.trashed().at(0).trashPath), "old version");
    EXPECT_EQ(runner->statistics().copiedFiles, 1);
    EXPECT_TRUE(errors().empty());
}

TEST_F(Safety, TemporaryFilesAreNoItemsAndStaleOnesInATargetGoWhereRemovalsGo)
{
    // A pid far above any real one: its process is gone. Our own pid: a copy in progress.
    const std::string stale = ".tarnwick-999999999-0123456789abcdef.tmp";
    const std::string live = makeTransferTemporaryName(currentProcessId());
    // A user's own file in the form earlier versions wrote: nothing random in it tells it
    // from one of ours, so it is never taken away.
    const std::string older = ".tarnwick-999999-1-1.tmp";
    tree.file("s/a.txt", "a");
    tree.file("s/" + stale, "partial copy in the source");
    tree.file("t/" + stale, "partial copy");
    tree.file("t/" + live, "copy in progress");
    tree.file("t/" + older, "mine");
    tree.file("t/sub/" + stale, "partial copy");
    tree.folder("s/sub");
    host.settings.deleteToBin = true;

    runTask(tree.path("s"), tree.path("t"), "[Syn][Rem][FD]");

    EXPECT_EQ(tree.read("t/a.txt"), "a");
    EXPECT_FALSE(tree.exists("t/" + stale));
    EXPECT_FALSE(tree.exists("t/sub/" + stale));
    EXPECT_EQ(tree.read("t/" + live), "copy in progress");
    EXPECT_EQ(tree.read("t/" + older), "mine");
    // To the trash, as the setting says for every removal: a name can always be restored.
    ASSERT_EQ(fake.trashed().size(), 2u);
    EXPECT_EQ(fake.inner().readFile(fake.trashed().at(0).trashPath), "partial copy");
    // Never copied, and a source is not cleaned by a one-way run.
    EXPECT_EQ(tree.read("s/" + stale), "partial copy in the source");
    EXPECT_EQ(runner->statistics().copiedFiles, 1);
    EXPECT_TRUE(host.hasLineEndingWith("Removed unfinished copy " + tree.path("t/" + stale)));
    EXPECT_TRUE(errors().empty());
}

#ifndef _WIN32
// Symbolic links made by any user are POSIX items.
TEST_F(Safety, ALinkedTaskSourceIsFollowedAndLinksInsideStayLinks)
{
    tree.file("real/a.txt", "a");
    tree.file("real/sub/b.txt", "b");
    tree.file("elsewhere/c.txt", "c");
    ASSERT_EQ(symlink(tree.path("elsewhere").c_str(), tree.path("real/inner-link").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("real").c_str(), tree.path("linked").c_str()), 0);

    runTask(tree.path("linked"), tree.path("t"), "[Syn][FD]");

    EXPECT_TRUE(host.hasLineEndingWith("Begin Synchronize " + tree.path("linked") + " To " +
                                       tree.path("t")));
    expectSameTree(tree.path("real"), tree.path("t"));
    struct stat st = {};
    ASSERT_EQ(lstat(tree.path("t/inner-link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(runner->statistics().copiedFiles, 3);
}
#endif

TEST_F(Safety, AFailedRemovalPutsTheAttributesBack)
{
    tree.file("t/locked.txt", "keep me");
    makeReadOnly(tree.path("t/locked.txt"));
    const uint32_t before = fake.lookUp(tree.path("t/locked.txt"))->attributes;
    fake.failOn(FakePlatform::Op::Remove, tree.path("t/locked.txt"));
    Engine &engine = runner->engine();

    EXPECT_FALSE(RemoveItem(engine, tree.path("t/locked.txt"), false));

    EXPECT_TRUE(before & attr::ReadOnly);
    EXPECT_EQ(fake.lookUp(tree.path("t/locked.txt"))->attributes, before);
    EXPECT_EQ(errors(), std::vector<std::string>{"Can not remove " + tree.path("t/locked.txt")});
}

#ifndef _WIN32
// Permission bits are POSIX.
TEST_F(Safety, TargetFoldersKeepTheirOwnersRightToEnter)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root reads a folder its owner may not enter";
    tree.file("s/sub/f.txt", "f");
    chmod(tree.path("s/sub").c_str(), 0644); // no search permission (root enters it anyway)
    tree.folder("t/sub");
    runTask(tree.path("s"), tree.path("t"), "[Syn][FD]");
    struct stat st = {};
    ASSERT_EQ(stat(tree.path("t/sub").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0744u);
    chmod(tree.path("s/sub").c_str(), 0755);
}
#endif

#ifndef _WIN32
// Windows names hold no control characters.
TEST_F(Safety, ControlCharactersInNamesAreShownAsEscapes)
{
    const std::string name =
        std::string("evil\n2024-01-01 00:00:00 Ran over!\x1b[2J\xc2\x9b") + "x";
    tree.file("s/" + name, "data");
    fake.failOn(FakePlatform::Op::Transfer, tree.path("s/" + name));

    runTask(tree.path("s"), tree.path("t"), "[Syn][FD]");

    const std::vector<std::string> expected{"Failed copy " + tree.path("s/") +
                                            "evil\\n2024-01-01 00:00:00 Ran over!\\x1b[2J\\u009bx"};
    EXPECT_EQ(errors(), expected);
    for (const auto &line : runner->engine().statusLines)
        EXPECT_EQ(line.find_first_of("\n\x1b"), std::string::npos) << line;
    // The file operations still use the real name.
    fake.clearFailures();
    runTask(tree.path("s"), tree.path("t"), "[Syn][FD]");
    EXPECT_EQ(tree.read("t/" + name), "data");
}
#endif

} // namespace
} // namespace tarnwick
