// A run over a disk that changes under it, or whose paths mean something else than they
// seem: a folder swapped for a link, a name taken since the listing, the same folder under
// two names, an item that changed its kind. Every file the user had stays in place.

#include "taskrun.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <functional>

#ifndef _WIN32
#include <grp.h>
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

// A file put in the target after the walk saw its name free is a changed file: its old
// version goes where old versions go, the new one takes the name.
TEST_F(Races, AFileCreatedInTheTargetSinceTheListingIsPutAwayNotOverwritten)
{
    tree.file("s/k4", "four");
    tree.file("s/k5", "five");
    tree.folder("t");
    fake.onTransfer([&](const std::string &source) {
        if (source == tree.path("s/k4"))
            tree.file("t/k5", "mine");
    });

    runTask(tree.path("s"), tree.path("t"), "[Syn][FD]");

    EXPECT_EQ(tree.read("t/k4"), "four");
    EXPECT_EQ(tree.read("t/k5"), "five");
    ASSERT_FALSE(trashedFrom("t/k5").empty());
    EXPECT_EQ(fake.inner().readFile(trashedFrom("t/k5")), "mine");
    EXPECT_TRUE(errors().empty());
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
// The same folder under two names (a bind mount): the walk never enters or removes the
// other root, whatever the paths say.
TEST_F(Races, NestingThroughABindMountIsSeenByIdentity)
{
    tree.file("t/src/inner/own.txt", "the source's own");
    tree.folder("m");
    if (mount(tree.path("t/src").c_str(), tree.path("m").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "this test may not mount (bind mounts need CAP_SYS_ADMIN)";
    struct Unmount
    {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{tree.path("m")};
    host.settings.deleteToBin = false;

    for (const char *options : {"[Syn][Rem][FD]", "[Mut][FD]"}) {
        SCOPED_TRACE(options);
        runTask(tree.path("m"), tree.path("t"), options);
        EXPECT_EQ(tree.read("t/src/inner/own.txt"), "the source's own");
        EXPECT_FALSE(tree.exists("t/src/src"));
        EXPECT_FALSE(errors().empty());
        host.lines.clear();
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
