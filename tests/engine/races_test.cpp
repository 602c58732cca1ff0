// A run over a disk that changes under it, or whose paths mean something else than they
// seem: a folder swapped for a link, a name taken since the listing, the same folder under
// two names, an item that changed its kind. Every file the user had stays in place.

#include "taskrun.h"
#include "treecompare.h"

#ifndef _WIN32
#include "../platform/trashhome.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <functional>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

// Runs over a disk that others change: listings in name order, so each race hits the same
// item every time.
class Races : public ::testing::Test, protected TaskRun
{
protected:
    Races() : TaskRun({.deleteToBin = true, .sortedListings = true}) {}

    // Error lines without their stamp, each with its reason after " | ".
    std::vector<std::string> errors() const { return errorLines(true); }
    std::string trashedFrom(const std::string &rel) const
    {
        for (const auto &item : fake.trashed())
            if (item.originalPath == tree.path(rel))
                return item.trashPath;
        return {};
    }
};

#ifndef _WIN32
// A folder of either side swapped for a link to a folder elsewhere while the run copies the
// first file: the walk reports it and goes nowhere near the link's target.
TEST_F(Races, AFolderSwappedForALinkDuringTheRunIsNeverFollowed)
{
    struct Case
    {
        const char *side;
        std::string swapped; // relative to the tree
        std::string error;   // "%" for the tree's root
    };
    const Case cases[] = {
        {"target", "t/sub", "Can not create folder %/t/sub | it is a link"},
        {"source", "s/sub", "Can not read folder %/s/sub/ | it is a link now"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.side);
        TaskRun run({.deleteToBin = false, .sortedListings = true});
        TempTree &t = run.tree;
        FakePlatform &f = run.fake;
        t.file("s/bb", "listed first");
        t.file("s/sub/s.txt", "from the source");
        t.file("t/sub/kept.txt", "the target's own");
        t.file("victim/p", "elsewhere");
        f.onTransfer([&](const std::string &source) {
            if (source != t.path("s/bb"))
                return;
            ASSERT_EQ(std::rename(t.path(c.swapped).c_str(), t.path(c.swapped + ".old").c_str()),
                      0);
            ASSERT_EQ(symlink(t.path("victim").c_str(), t.path(c.swapped).c_str()), 0);
        });
        run.runTask(t.path("s"), t.path("t"), "[Syn][Rem][FD]");

        EXPECT_EQ(t.read("victim/p"), "elsewhere");
        EXPECT_FALSE(t.exists("victim/s.txt"));
        EXPECT_FALSE(t.exists("victim/kept.txt"));
        EXPECT_EQ(
            t.read(c.swapped + ".old/" + (c.side == std::string("target") ? "kept.txt" : "s.txt")),
            c.side == std::string("target") ? "the target's own" : "from the source");
        std::string expected = c.error;
        expected.replace(expected.find('%'), 1, withoutTrailingSeparators(t.path("")));
        EXPECT_EQ(run.errorLines(true), std::vector<std::string>{expected});
    }
}
#endif

// A file the walk did not see is never replaced: one saved at a name the walk saw free, or
// written over the version it saw, while another file is copied stays as the user left it;
// the new copy is discarded and a line names what stays. The next run judges it afresh.
TEST_F(Races, AFileTheWalkDidNotSeeStaysAndIsNamed)
{
    struct Case
    {
        const char *name;
        const char *options;
        bool toBin;
        bool targetListed; // t/k5 is there, older, when the walk lists the target
        bool sameFile;     // the user writes into that file rather than saving a new one
        const char *line;
    };
    const Case cases[] = {
        {"saved at a free name, bin", "[Syn][FD]", true, false, false, "appeared"},
        {"saved at a free name", "[Syn][FD]", false, false, false, "appeared"},
        {"saved at a free name, removals", "[Syn][Rem][FD]", true, false, false, "appeared"},
        {"saved at a free name, copy", "[Cop][FD]", false, false, false, "appeared"},
        {"saved at a free name, move", "[Mov][FD]", false, false, false, "appeared"},
        {"saved over the old version", "[Syn][FD]", false, true, false, "appeared"},
        {"saved over the old version, bin", "[Syn][FD]", true, true, false, "appeared"},
        {"written into the old version", "[Syn][FD]", false, true, true, "changed"},
        {"written into the old version, copy", "[Cop][FD]", true, true, true, "changed"},
    };
    for (const Case &c : cases) {
#ifdef _WIN32
        // Windows renames no file over another, so the user's save cannot be staged there.
        if (c.targetListed && !c.sameFile)
            continue;
#endif
        SCOPED_TRACE(c.name);
        TaskRun run({.deleteToBin = c.toBin, .sortedListings = true});
        TempTree &t = run.tree;
        t.file("s/k4", "four");
        t.file("s/k5", "five", "2024-01-02 10:00:00");
        t.folder("t");
        if (c.targetListed)
            t.file("t/k5", "old", "2024-01-01 10:00:00");
        run.fake.onTransfer([&](const std::string &source) {
            if (source != t.path("s/k4"))
                return;
            if (c.sameFile) {
                t.file("t/k5", "mine", "2024-01-03 10:00:00");
                return;
            }
            t.file("t/k5.saved", "mine", "2024-01-03 10:00:00");
            ASSERT_EQ(std::rename(t.path("t/k5.saved").c_str(), t.path("t/k5").c_str()), 0);
        });

        run.runTask(t.path("s"), t.path("t"), c.options);

        EXPECT_EQ(t.read("t/k4"), "four");
        EXPECT_EQ(t.read("t/k5"), "mine");
        EXPECT_EQ(t.read("s/k5"), "five");
        EXPECT_TRUE(run.fake.trashed().empty());
        EXPECT_EQ(describeTree(t.path("t")).size(), 2u); // no temporary copy left
        EXPECT_EQ(run.errorLines(true),
                  std::vector<std::string>{t.path("t/k5") + " " + c.line +
                                           " during the run; left as it is | "});
        EXPECT_EQ(run.runner->statistics().failedCopies, 1);
        EXPECT_TRUE(run.host.hasLineEndingWith("Error occurd when copy."));
    }
}

#ifndef _WIN32
// A folder of the target swapped for a link to a folder outside the task just before its
// extra item goes to the trash: the trash takes the item from the folder the walk holds, and
// nothing outside the task moves.
TEST_F(Races, AFolderSwappedJustBeforeTheTrashLeadsTheTrashNowhere)
{
    fake.useSystemTrash(true);
    tree.folder("s/docs");
    tree.file("t/docs/old.txt", "the target's extra");
    tree.file("victim/old.txt", "outside the task");
    bool swapped = false;
    fake.beforeChange([&](const std::string &path) {
        if (swapped || path != tree.path("t/docs/old.txt"))
            return;
        swapped = true;
        ASSERT_EQ(std::rename(tree.path("t/docs").c_str(), tree.path("t/docs.real").c_str()), 0);
        ASSERT_EQ(symlink(tree.path("victim").c_str(), tree.path("t/docs").c_str()), 0);
    });

    runTask(tree.path("s"), tree.path("t"), "[Syn][Rem][FD]");

    ASSERT_TRUE(swapped);
    EXPECT_EQ(tree.read("victim/old.txt"), "outside the task");
    EXPECT_FALSE(tree.exists("t/docs.real/old.txt"));
    EXPECT_EQ(tarnwick::trashedFrom(testTrashFolder(), tree.path("t/docs.real/old.txt")),
              "the target's extra");
}
#endif

#ifndef _WIN32
// Another process runs a task of the same target (a scheduled run beside the window's): this
// run waits a little, then leaves the target to it with one line; once the other run is over,
// the next run synchronizes it.
TEST_F(Races, ATargetAnotherRunHoldsIsLeftToThatRun)
{
    tree.file("s/f.txt", "new");
    tree.folder("t");
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        // The other run: holds the target until told to end.
        const int target = open(tree.path("t").c_str(), O_RDONLY | O_DIRECTORY);
        const char held = target >= 0 && flock(target, LOCK_EX) == 0 ? 'y' : 'n';
        (void)!write(fromChild[1], &held, 1);
        char end = 0;
        (void)!read(toChild[0], &end, 1);
        _exit(0);
    }
    close(toChild[0]);
    close(fromChild[1]);
    char held = 0;
    ASSERT_EQ(read(fromChild[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    runner->engine().targetHoldTries = 2;

    runTask(tree.path("s"), tree.path("t"), "[Syn][FD]");

    EXPECT_FALSE(tree.exists("t/f.txt"));
    EXPECT_EQ(errors(), std::vector<std::string>{tree.path("t") +
                                                 " is being synchronized by another run | "});
    EXPECT_EQ(host.rows.at(0).state, TaskState::Stopped);

    ASSERT_EQ(write(toChild[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    close(toChild[1]);
    close(fromChild[0]);
    host.lines.clear();
    runner->run();

    EXPECT_EQ(tree.read("t/f.txt"), "new");
    EXPECT_TRUE(errors().empty());
}
#endif

// The target root moved away or removed while the run copies into it: one line ends the task
// (not one per item that can no longer be written), and it does not end as a success.
TEST_F(Races, ATargetRootMovedOrRemovedEndsTheTaskWithOneLine)
{
    for (const bool removed : {false, true}) {
#ifdef _WIN32
        // Windows removes no folder that the run holds open.
        if (removed)
            continue;
#endif
        SCOPED_TRACE(removed ? "removed" : "moved");
        TaskRun run({.deleteToBin = false, .sortedListings = true});
        TempTree &t = run.tree;
        t.file("s/a", "a");
        for (int i = 0; i < 20; ++i)
            t.file("s/sub/f" + std::to_string(i), "f");
        t.file("s/z", "z");
        t.folder("t");
        run.fake.onTransfer([&](const std::string &source) {
            if (source != t.path("s/a"))
                return;
            if (removed)
                removeTreeForTest(t.path("t"));
            else
                ASSERT_EQ(std::rename(t.path("t").c_str(), t.path("t.moved").c_str()), 0);
        });

        run.runTask(t.path("s"), t.path("t"), "[Syn][FD]");

        EXPECT_EQ(run.errorLines(false),
                  std::vector<std::string>{
                      t.path("t") + ": the target folder was moved or removed during the run"});
        EXPECT_TRUE(run.host.hasLineEndingWith("Error occurd when copy."));
        EXPECT_FALSE(t.exists("t.moved/z")); // the task ended there
        EXPECT_FALSE(t.exists("t"));
    }
}

// A source written while it is copied: the torn copy is discarded (the old version stays),
// a line says so, and the file is copied once more at the end of its folder; written again
// then, it is a failed copy.
TEST_F(Races, ASourceWrittenWhileItIsCopiedIsNeverKeptTorn)
{
#ifdef _WIN32
    // Windows lets no one write a file while the copy reads it (a sharing violation).
    GTEST_SKIP() << "a file being read for a copy cannot be written on Windows";
#endif
    struct Case
    {
        const char *name;
        bool targetHasOldVersion;
        int writes; // how many copies of it meet a write
        std::string result;
        int errorLines;
    };
    const Case cases[] = {
        {"new file, written once", false, 1, "version 2", 0},
        {"new version, written once", true, 1, "version 2", 0},
        {"new file, written on every copy", false, 2, "", 1},
        {"new version, written on every copy", true, 2, "old", 1},
    };
    for (const int threads : {0, 2}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            TaskRun run({.deleteToBin = false, .sortedListings = true});
            run.fake.setFileWorkerThreads(threads);
            TempTree &t = run.tree;
            t.file("s/f.txt", "version 1", "2024-01-02 10:00:00");
            t.file("s/z.txt", "z");
            if (c.targetHasOldVersion)
                t.file("t/f.txt", "old", "2024-01-01 10:00:00");
            else
                t.folder("t");
            int writes = 0;
            run.fake.afterCopyStep([&](const std::string &source) {
                if (source != t.path("s/f.txt") || writes >= c.writes)
                    return;
                ++writes;
                t.file("s/f.txt", "version " + std::to_string(writes + 1),
                       "2024-01-0" + std::to_string(writes + 2) + " 10:00:00");
            });

            run.runTask(t.path("s"), t.path("t"), "[Syn][FD]");

            const std::string line = t.path("s/f.txt") + " changed while it was copied";
            EXPECT_TRUE(run.host.hasLineEndingWith(line));
            if (c.result.empty())
                EXPECT_FALSE(t.exists("t/f.txt"));
            else
                EXPECT_EQ(t.read("t/f.txt"), c.result);
            EXPECT_EQ(t.read("t/z.txt"), "z");
            EXPECT_EQ(describeTree(t.path("t")).size(), c.result.empty() ? 1u : 2u);
            EXPECT_EQ(run.errorLines(false).size(), size_t(c.errorLines));
            EXPECT_EQ(run.host.hasLineEndingWith("Copied successfully."), c.errorLines == 0);
        }
    }
}

#ifndef _WIN32
// A target file with another name outside the target (a hard link): new attributes come with
// a new copy taking its name, and a removal never changes it first; the outside file keeps
// its mode.
TEST_F(Races, AFileLinkedFromOutsideIsNeverChangedThroughTheTarget)
{
    tree.file("s/f", "same", "2024-01-02 10:00:00");
    ASSERT_EQ(chmod(tree.path("s/f").c_str(), 0600), 0);
    tree.file("outside/f", "same", "2024-01-02 10:00:00");
    ASSERT_EQ(chmod(tree.path("outside/f").c_str(), 0755), 0);
    tree.file("outside/g", "extra");
    ASSERT_EQ(chmod(tree.path("outside/g").c_str(), 0444), 0);
    tree.folder("t");
    ASSERT_EQ(link(tree.path("outside/f").c_str(), tree.path("t/f").c_str()), 0);
    ASSERT_EQ(link(tree.path("outside/g").c_str(), tree.path("t/g").c_str()), 0);
    host.settings.deleteToBin = false;

    runTask(tree.path("s"), tree.path("t"), "[Syn][Rem][FD]");

    struct stat st = {};
    ASSERT_EQ(stat(tree.path("outside/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(tree.path("outside/g").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    EXPECT_EQ(tree.read("outside/g"), "extra");
    ASSERT_EQ(stat(tree.path("t/f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(tree.read("t/f"), "same");
    EXPECT_FALSE(tree.exists("t/g"));
    EXPECT_TRUE(errors().empty());
}
#endif

// A mutual synchronize of a single file keeps the newer copy on both sides, as a folder task
// does; the older one is put away as any old version.
TEST_F(Races, AMutualSingleFileTaskKeepsTheNewerCopy)
{
    struct Case
    {
        const char *name;
        const char *sourceTime;
        const char *targetTime;
        const char *result;
        const char *trashedFrom;
    };
    const Case cases[] = {
        {"target newer", "2024-01-01 10:00:00", "2024-01-01 10:00:50", "target's", "s/f.txt"},
        {"source newer", "2024-01-01 10:00:50", "2024-01-01 10:00:00", "source's", "t/f.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskRun run({.deleteToBin = true, .sortedListings = true});
        TempTree &t = run.tree;
        t.file("s/f.txt", "source's", c.sourceTime);
        t.file("t/f.txt", "target's", c.targetTime);

        run.runTask(t.path("s/f.txt"), t.path("t"), "[Mut][FL]");

        EXPECT_EQ(t.read("s/f.txt"), c.result);
        EXPECT_EQ(t.read("t/f.txt"), c.result);
        ASSERT_EQ(run.fake.trashed().size(), 1u);
        EXPECT_EQ(run.fake.trashed().at(0).originalPath, t.path(c.trashedFrom));
        EXPECT_TRUE(run.errorLines(false).empty());
    }
}

// An item that changed its kind on one side: under [Rem] and [Mut] the old one is put away
// and the new one copied; without them an error line names it and nothing is removed.
TEST_F(Races, AnItemThatChangedItsKindIsCarriedOverOnlyWhereRemovalsAre)
{
    struct Case
    {
        std::string options;
        bool carried;
        std::vector<std::string> errors; // "%" for the tree's root
    };
    const Case cases[] = {
        {"[Syn][Rem][FD]", true, {}},
        {"[Mut][FD]", true, {}},
        {"[Syn][FD]",
         false,
         {"Failed copy %/s/x | a folder of that name is in the target",
          "Can not create folder %/t/y | an item that is no folder is in the target"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        TaskRun run({.sortedListings = true});
        TempTree &t = run.tree;
        FakePlatform &f = run.fake;
        t.file("s/x", "now a file");
        t.file("s/y/inside.txt", "now a folder");
        t.file("t/x/old.txt", "was a folder");
        t.file("t/y", "was a file");
        run.runTask(t.path("s"), t.path("t"), c.options);

        if (c.carried) {
            EXPECT_EQ(t.read("t/x"), "now a file");
            EXPECT_EQ(t.read("t/y/inside.txt"), "now a folder");
            ASSERT_EQ(f.trashed().size(), 2u);
        } else {
            EXPECT_EQ(t.read("t/x/old.txt"), "was a folder");
            EXPECT_EQ(t.read("t/y"), "was a file");
            EXPECT_TRUE(f.trashed().empty());
        }
        EXPECT_EQ(t.read("s/x"), "now a file");
        std::vector<std::string> expected;
        for (std::string line : c.errors) {
            std::replace(line.begin(), line.end(), '/', kPathSeparator);
            expected.push_back(
                line.replace(line.find('%'), 1, withoutTrailingSeparators(t.path(""))));
        }
        EXPECT_EQ(run.errorLines(true), expected);
    }
}

TEST_F(Races, ASingleFileTaskPutsTheOldVersionAwayLikeAFolderTask)
{
    tree.file("s/f.txt", "new", "2024-01-02 08:00:00");
    tree.file("t/f.txt", "old", "2024-01-01 08:00:00");

    runTask(tree.path("s/f.txt"), tree.path("t"), "[Syn][FD]");

    EXPECT_EQ(tree.read("t/f.txt"), "new");
    ASSERT_FALSE(trashedFrom("t/f.txt").empty());
    EXPECT_EQ(fake.inner().readFile(trashedFrom("t/f.txt")), "old");
}

// A stop request while a large file is copied is seen between its blocks: the part copied
// is removed and the old version stays.
TEST_F(Races, StopIsSeenBetweenTheBlocksOfALargeFile)
{
    tree.file("s/big", std::string(100000, 'n'));
    tree.file("t/big", "old version");
    int asked = 0;
    FileOps ops(fake, FileOpsRules{[&] { return ++asked == 2; }, {}, 16384});
    auto from = fake.openFolder(tree.path("s"));
    auto to = fake.openFolder(tree.path("t"));
    ASSERT_TRUE(from && to);

    const OpResult result = ops.transfer(*from.item, from.item->lookUp("big").entry, *to.item,
                                         "big", TransferKind::Copy, Collision::Replace, false);

    EXPECT_EQ(result.kind, FailKind::Stopped);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(tree.read("t/big"), "old version");
    auto names = to.item->listNames();
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, std::vector<std::string>{"big"}) << "no partial copy is left";
}

// The free-name search ends at the first name the disk refuses as too long, and says so.
TEST_F(Races, TheFreeNameSearchStopsAtANameTooLong)
{
    const std::string name(255, 'n');
    tree.file("s/" + name, "new");
    tree.file("t/" + name, "old");
    fake.resetCalls();

    const OpResult result = fake.transfer(tree.path("s/" + name), tree.path("t/" + name),
                                          {TransferKind::Copy, CollisionMode::Rename});

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, FailKind::NameTooLong);
    EXPECT_EQ(result.reason, "File name too long");
    EXPECT_LT(fake.calls(FakePlatform::Op::LookUp), 10);
    EXPECT_EQ(tree.read("t/" + name), "old");
}

#ifndef _WIN32
// The same folder under two names (a bind mount): the task is refused before any change,
// as nesting by path is, whichever side the mount is on.
TEST_F(Races, NestingThroughABindMountRefusesTheTask)
{
    struct Case
    {
        const char *name;
        std::string mounted; // what is mounted (relative to the tree)
        std::string at;      // where
        std::string source;
        std::string target;
    };
    const Case cases[] = {
        {"the source is a folder of the target", "t/src", "m", "m", "t"},
        {"the target holds the source", "m", "t/view", "m", "t"},
    };
    host.settings.deleteToBin = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskRun run({.deleteToBin = false});
        TempTree &t = run.tree;
        t.file(c.mounted + "/inner/own.txt", "the source's own");
        t.file("t/extra.txt", "the target's own");
        t.folder(c.at);
        if (mount(t.path(c.mounted).c_str(), t.path(c.at).c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "this test may not mount (bind mounts need CAP_SYS_ADMIN)";
        struct Unmount
        {
            std::string at;
            ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
        } unmount{t.path(c.at)};
        const auto before = describeTree(t.path(), {true, true});

        for (const char *options : {"[Syn][Rem][FD]", "[Mut][FD]"}) {
            SCOPED_TRACE(options);
            run.runTask(t.path(c.source), t.path(c.target), options);
            EXPECT_EQ(describeTree(t.path(), {true, true}), before);
            EXPECT_EQ(run.errorLines(false),
                      std::vector<std::string>{
                          "Stopped for source and target folder the same or inside each other: " +
                          t.path(c.source) + " To " + t.path(c.target)});
            run.host.lines.clear();
            run.host.rows.clear();
        }
    }
}

// As root the owner and group travel with a file and a folder; a set-ID file copied by a
// user who cannot give it its owner loses its set-ID bits.
TEST_F(Races, OwnersTravelWhenTheyCanAndSetIdBitsOnlyWithThem)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    tree.file("s/su", "program");
    tree.folder("s/dir");
    ASSERT_EQ(chown(tree.path("s/su").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(tree.path("s/su").c_str(), 04755), 0);
    ASSERT_EQ(chown(tree.path("s/dir").c_str(), 65534, 65534), 0);

    ASSERT_TRUE(fake.transfer(tree.path("s/su"), tree.path("t/su"), {}).ok);
    ASSERT_TRUE(fake.transfer(tree.path("s/dir"), tree.path("t/dir"), {}).ok);
    struct stat st = {};
    ASSERT_EQ(lstat(tree.path("t/su").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 04755u);
    ASSERT_EQ(lstat(tree.path("t/dir").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);

    // The same file copied by user 65534 from a root-owned set-ID original.
    ASSERT_EQ(chown(tree.path("s/su").c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(tree.path("s/su").c_str(), 04755), 0);
    tree.folder("u");
    ASSERT_EQ(chown(tree.path("u").c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(tree.path("").c_str(), 0755), 0);
    ASSERT_EQ(chmod(tree.path("s").c_str(), 0755), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        _exit(fake.inner().transfer(tree.path("s/su"), tree.path("u/su"), {}).ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(lstat(tree.path("u/su").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
}
#endif

// A new folder has its source's mode from the start (plus its owner's rights while it is
// filled), and every target folder gets its source's mode and last-write time once its
// contents are done, in every mode.
TEST_F(Races, FolderModesAndTimesAreCarriedInEveryMode)
{
    for (const char *options : {"[Syn][FD]", "[Syn][Rem][FD]", "[Mut][FD]", "[Cop][FD]"}) {
        SCOPED_TRACE(options);
        TaskRun run;
        TempTree &t = run.tree;
        FakePlatform &f = run.fake;
        t.file("s/p/secret.txt", "private", "2024-01-01 08:00:00");
        t.file("s/ro/r.txt", "read only", "2024-01-01 08:00:00");
        t.folder("t");
        setItemTime(t.path("s/p"), fileTimeFromUtcText("2023-05-05 05:05:05.1234567"));
        setItemTime(t.path("s/ro"), fileTimeFromUtcText("2022-02-02 02:02:02"));
        setItemTime(t.path("s"), fileTimeFromUtcText("2021-01-01 01:01:01"));
#ifndef _WIN32
        ASSERT_EQ(chmod(t.path("s/p").c_str(), 0700), 0);
        ASSERT_EQ(chmod(t.path("s/ro").c_str(), 0555), 0);
        mode_t whileFilled = 0;
#endif
        f.onTransfer([&](const std::string &source) {
#ifndef _WIN32
            struct stat st = {};
            if (source == t.path("s/p/secret.txt") && lstat(t.path("t/p").c_str(), &st) == 0)
                whileFilled = st.st_mode & 07777;
#endif
            (void)source;
        });
        run.runTask(t.path("s"), t.path("t"), options);

        EXPECT_TRUE(run.host.linesWithImage(RowImage::Error).empty());
        for (const char *rel : {"p", "ro"}) {
            const auto source = f.lookUp(t.path(std::string("s/") + rel));
            const auto target = f.lookUp(t.path(std::string("t/") + rel));
            ASSERT_TRUE(source && target) << rel;
            EXPECT_EQ(target->lastWriteTime, source->lastWriteTime) << rel;
            EXPECT_EQ(target->attributes, source->attributes) << rel;
        }
#ifndef _WIN32
        EXPECT_EQ(whileFilled, 0700u) << "never readable by others, not even while filled";
#endif
        const std::string mode = options;
        if (mode != "[Cop][FD]") { // the copy walker leaves the task's own target as it is
            EXPECT_EQ(f.lookUp(t.path("t"))->lastWriteTime, f.lookUp(t.path("s"))->lastWriteTime);
        }
#ifndef _WIN32
        ASSERT_EQ(chmod(t.path("t/ro").c_str(), 0755), 0);
        ASSERT_EQ(chmod(t.path("s/ro").c_str(), 0755), 0);
#endif
    }
}

} // namespace
} // namespace tarnwick
