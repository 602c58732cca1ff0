// Removal for good and to the desktop trash.

#include "mounthelpers.h"
#include "paths.h"
#include "posixplatform.h"
#include "temptree.h"
#include "trashhome.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

// The path ends in a separator. Tests append "files/" and "info/" straight to it, and
// TrashFailureNeverDeletes cuts off its last character.
std::string trashFolder()
{
    return testTrashFolder();
}

// Uses lstat, so a link counts as existing even when its target is gone.
bool existsOnDisk(const std::string &path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0;
}

// googletest builds a new fixture for each test, so no test sees the files of another in tree. The
// home trash lies outside tree and is shared, which is why some tests empty it or move it aside.
class Remove : public ::testing::Test
{
protected:
    PosixPlatform platform;
    TempTree tree;
};

// On POSIX, deleting an entry takes write permission on its folder, not on the entry. So "ro" and
// "ro/inner" can be emptied by an ordinary user only after removeItem has changed their modes,
// while "lone-readonly.txt" sits in a writable folder and its own mode is no obstacle.
TEST_F(Remove, FolderGoesForGoodWithReadOnlyContents)
{
    tree.file("plain/a.txt", "a");
    tree.file("plain/sub/b.txt", "b");
    tree.file("ro/inner/c.txt", "c");
    tree.file("lone-readonly.txt", "r");
    ASSERT_EQ(chmod(tree.path("ro/inner/c.txt").c_str(), 0444), 0);
    ASSERT_EQ(chmod(tree.path("ro/inner").c_str(), 0555), 0);
    ASSERT_EQ(chmod(tree.path("ro").c_str(), 0500), 0);
    ASSERT_EQ(chmod(tree.path("lone-readonly.txt").c_str(), 0444), 0);

    for (const char *item : {"plain", "ro", "lone-readonly.txt"}) {
        SCOPED_TRACE(item);
        const OpResult result = platform.removeItem(tree.path(item), false);
        EXPECT_TRUE(result.ok) << result.error;
        EXPECT_FALSE(tree.exists(item));
    }
}

// Both ways of removal need write permission on "ro" for a moment. The test therefore checks that
// the original mode is back after them and that the neighbour "kept.txt" was not touched.
TEST_F(Remove, ItemInReadOnlyFolderIsRemovedAndTheFolderStaysReadOnly)
{
    tree.file("ro/gone.txt", "x");
    tree.file("ro/trashed.txt", "y");
    tree.file("ro/kept.txt", "z");
    ASSERT_EQ(chmod(tree.path("ro").c_str(), 0555), 0);

    const OpResult removed = platform.removeItem(tree.path("ro/gone.txt"), false);
    const OpResult trashed = platform.removeItem(tree.path("ro/trashed.txt"), true);

    EXPECT_TRUE(removed.ok) << removed.error;
    EXPECT_TRUE(trashed.ok) << trashed.error;
    EXPECT_FALSE(tree.exists("ro/gone.txt"));
    EXPECT_FALSE(tree.exists("ro/trashed.txt"));
    EXPECT_TRUE(tree.exists("ro/kept.txt"));
    struct stat st = {};
    ASSERT_EQ(lstat(tree.path("ro").c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so a special bit left behind would show as well.
    EXPECT_EQ(st.st_mode & 07777, 0555u);
}

TEST_F(Remove, LinkIsRemovedNotWhatItPointsTo)
{
    tree.file("kept/a.txt", "a");
    // The link points to a folder with contents, so a removal that followed it would lose
    // "kept/a.txt".
    ASSERT_EQ(symlink(tree.path("kept").c_str(), tree.path("link").c_str()), 0);
    ASSERT_TRUE(platform.removeItem(tree.path("link"), false).ok);
    EXPECT_FALSE(tree.exists("link"));
    EXPECT_EQ(tree.read("kept/a.txt"), "a");
}

TEST_F(Remove, MissingItemFailsWithReason)
{
    const OpResult result = platform.removeItem(tree.path("gone"), false);
    EXPECT_FALSE(result.ok);
    // The message has to name the item, since a user may see it without the path that was asked
    // for.
    EXPECT_NE(result.error.find("gone"), std::string::npos);
}

TEST_F(Remove, TrashKeepsItemWhereTheDesktopCanRestoreIt)
{
    const std::string file = tree.file("doomed-file.txt", "restorable");
    tree.file("doomed-folder/inner.txt", "inner");
    tree.file("doomed-folder/ro.txt", "ro");
    ASSERT_EQ(chmod(tree.path("doomed-folder/ro.txt").c_str(), 0444), 0);
    // Moving a folder to another parent rewrites its ".." entry, for which an ordinary user needs
    // write permission on the folder itself. With 0555 a bare rename would be refused.
    ASSERT_EQ(chmod(tree.path("doomed-folder").c_str(), 0555), 0);

    const OpResult fileResult = platform.removeItem(file, true);
    // The trailing slash is deliberate: the entry in the trash and the recorded path must come out
    // without it, as the "Path=" check below shows.
    const OpResult folderResult = platform.removeItem(tree.path("doomed-folder/"), true);

    ASSERT_TRUE(fileResult.ok) << fileResult.error;
    ASSERT_TRUE(folderResult.ok) << folderResult.error;
    EXPECT_FALSE(tree.exists("doomed-file.txt"));
    EXPECT_FALSE(tree.exists("doomed-folder"));
    EXPECT_EQ(platform.readFile(trashFolder() + "files/doomed-file.txt"), "restorable");
    EXPECT_EQ(platform.readFile(trashFolder() + "files/doomed-folder/inner.txt"), "inner");
    EXPECT_EQ(platform.readFile(trashFolder() + "files/doomed-folder/ro.txt"), "ro");
    const auto fileInfo = platform.readFile(trashFolder() + "info/doomed-file.txt.trashinfo");
    const auto folderInfo = platform.readFile(trashFolder() + "info/doomed-folder.trashinfo");
    ASSERT_TRUE(fileInfo && folderInfo);
    // The search includes the line break, so a recorded path that merely starts with the expected
    // one does not pass.
    EXPECT_NE(fileInfo->find("Path=" + tree.path("doomed-file.txt") + "\n"), std::string::npos)
        << *fileInfo;
    EXPECT_NE(folderInfo->find("Path=" + tree.path("doomed-folder") + "\n"), std::string::npos)
        << *folderInfo;
    EXPECT_NE(fileInfo->find("DeletionDate="), std::string::npos);
}

// A trash that cannot take the item (here its folder is blocked by a file of that name)
// makes the removal fail; the item is never deleted for good instead.
TEST_F(Remove, TrashFailureNeverDeletes)
{
    const std::string trash = trashFolder();
    const std::string aside = testHomeFolder() + "Trash.aside";
    const bool hadTrash = existsOnDisk(trash);
    // Without the trailing separator the path names the entry itself, which can then be a plain
    // file instead of a folder.
    const std::string blocker = trash.substr(0, trash.size() - 1);
    // The result is not checked because the folder may exist already from an earlier removal.
    mkdir((testHomeFolder() + "data").c_str(), 0700);
    if (hadTrash) {
        // An existing trash is moved aside, not deleted, so that its contents survive this test.
        ASSERT_EQ(rename(blocker.c_str(), aside.c_str()), 0);
    }
    // O_EXCL makes the call fail if anything still has this name, so the blocker is sure to be a
    // new plain file.
    const int fd = open(blocker.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);

    const std::string file = tree.file("precious.txt", "keep me");
    tree.file("precious-folder/a.txt", "a");
    const OpResult fileResult = platform.removeItem(file, true);
    const OpResult folderResult = platform.removeItem(tree.path("precious-folder"), true);

    // The home trash is put back before the results are judged, so a failed expectation does not
    // leave it blocked for later tests.
    unlink(blocker.c_str());
    if (hadTrash)
        rename(aside.c_str(), blocker.c_str());
    EXPECT_FALSE(fileResult.ok);
    EXPECT_FALSE(folderResult.ok);
    // The refusal must name the item it concerns, and the contents are read back below to show
    // that nothing was deleted for good instead.
    EXPECT_NE(fileResult.error.find("precious.txt"), std::string::npos) << fileResult.error;
    EXPECT_EQ(tree.read("precious.txt"), "keep me");
    EXPECT_EQ(tree.read("precious-folder/a.txt"), "a");
}

// The folder of an item swapped for a link to a folder elsewhere after the walk opened it: the
// trash takes the item from the folder the walk holds, never what the path leads to now, and
// records where the item really was.
TEST_F(Remove, TrashTakesTheItemOfTheHeldFolderWhenItsPathIsSwapped)
{
    tree.file("t/docs/report.txt", "the user's");
    tree.file("victim/report.txt", "outside the task");
    // The open folder stays tied to the directory, not to its path. After the rename and the link
    // below, "t/docs" leads to "victim", while docs still stands for what is now "t/docs.real".
    Opened<Folder> docs = platform.openFolder(tree.path("t/docs"));
    ASSERT_TRUE(docs);
    const LookUpResult item = docs.item->lookUp("report.txt");
    ASSERT_TRUE(item.found());
    ASSERT_EQ(rename(tree.path("t/docs").c_str(), tree.path("t/docs.real").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("victim").c_str(), tree.path("t/docs").c_str()), 0);

    // The id comes from the look-up made before the swap. "victim" holds a file of the same name,
    // so the name alone, resolved through the path, would pick the wrong one.
    const OpResult trashed = docs.item->trash("report.txt", item.entry.id);

    ASSERT_TRUE(trashed) << trashed.error;
    EXPECT_EQ(tree.read("victim/report.txt"), "outside the task");
    EXPECT_FALSE(tree.exists("t/docs.real/report.txt"));
    // The record must give the folder's present name, "t/docs.real", although it was opened as
    // "t/docs"; a restore to the old path would land in "victim".
    EXPECT_EQ(trashedFrom(trashFolder(), tree.path("t/docs.real/report.txt")), "the user's");
}

#ifdef __linux__
// A volume of its own (ext4 on a loop device, root only), away from the home trash: items go
// to the trash at its top, made or checked as the trash rules ask.
class VolumeTrash : public Remove
{
protected:
    // A machine without the rights or tools for a mount skips these tests, with the reason from
    // TestMount, instead of failing them. A skip in SetUp also keeps the test body from running.
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root mounts a volume";
        top = tree.folder("vol");
        if (const std::string why = volume.mountExt4(tree.path("vol.img"), 8, top); !why.empty())
            GTEST_SKIP() << why;
        // Added after the mount because the tests append names directly to top.
        top = withTrailingSeparator(top);
    }
    std::string top;
    // As a member of the derived class it is destroyed before tree, so the volume is unmounted
    // while its mount point and image file still exist.
    TestMount volume;
};

// Runs one removal per way the volume's trash can look beforehand. Following the desktop trash
// rules, a shared ".Trash" with the sticky bit is used through a folder named after the user id,
// otherwise ".Trash-" with that id; the id is 0 because the test runs as root. An unfit ".Trash"
// leads on to ".Trash-0", but an unfit ".Trash-0" is a refusal.
TEST_F(VolumeTrash, AnItemGoesToTheTrashOfItsVolumeOnlyWhereThatTrashIsSafe)
{
    struct Case
    {
        const char *name;
        std::function<void(const std::string &top)> plant; // before the removal
        std::string trash;                                 // where it goes; empty: stays
        std::string reason;                                // part of the refusal
    };
    const std::string elsewhere = tree.folder("elsewhere");
    const Case cases[] = {
        {"none yet: made", [](const std::string &) {}, ".Trash-0/", ""},
        {"a link planted by another user",
         [&](const std::string &t) {
             ASSERT_EQ(symlink(elsewhere.c_str(), (t + ".Trash-0").c_str()), 0);
             // lchown changes the owner of the link itself, where chown would follow it and change
             // "elsewhere".
             ASSERT_EQ(lchown((t + ".Trash-0").c_str(), 65534, 65534), 0);
         },
         "", ".Trash-0 is a link or no folder"},
        {"a folder of another user",
         [](const std::string &t) {
             ASSERT_EQ(mkdir((t + ".Trash-0").c_str(), 0700), 0);
             ASSERT_EQ(chown((t + ".Trash-0").c_str(), 65534, 65534), 0);
         },
         "", ".Trash-0 belongs to another user"},
        {"a folder open to others",
         [](const std::string &t) {
             ASSERT_EQ(mkdir((t + ".Trash-0").c_str(), 0700), 0);
             // The mode given to mkdir is cut by the umask, so the open permissions need a chmod
             // of their own.
             ASSERT_EQ(chmod((t + ".Trash-0").c_str(), 0777), 0);
         },
         "", ".Trash-0 is open to other users"},
        {"a shared trash with the sticky bit",
         [](const std::string &t) {
             ASSERT_EQ(mkdir((t + ".Trash").c_str(), 0700), 0);
             // With the sticky bit, users can write to the folder but cannot rename or delete what
             // belongs to others, which is what makes a shared trash usable.
             ASSERT_EQ(chmod((t + ".Trash").c_str(), 01777), 0);
         },
         ".Trash/0/", ""},
        {"a shared trash without it",
         [](const std::string &t) {
             ASSERT_EQ(mkdir((t + ".Trash").c_str(), 0700), 0);
             // Same folder without the sticky bit: it is passed over without an error, and the
             // item goes to ".Trash-0" instead.
             ASSERT_EQ(chmod((t + ".Trash").c_str(), 0777), 0);
         },
         ".Trash-0/", ""},
    };
    ASSERT_EQ(chmod(top.c_str(), 01777), 0); // others may plant items at its top
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left. unlink takes away a planted link itself and fails on
        // a folder, which is left to removeTreeForTest.
        for (const char *planted : {".Trash", ".Trash-0"}) {
            unlink((top + planted).c_str());
            removeTreeForTest(top + planted);
        }
        c.plant(top);
        const std::string item = top + "dir/item.txt";
        // tree holds the mount point as "vol", so this is the same file as item, written through
        // the mount.
        tree.file("vol/dir/item.txt", "mine");

        const OpResult removed = platform.removeItem(item, true);

        if (c.trash.empty()) {
            EXPECT_FALSE(removed);
            EXPECT_EQ(removed.kind, FailKind::TrashRefused);
            EXPECT_NE(removed.reason.find(c.reason), std::string::npos) << removed.reason;
            EXPECT_EQ(tree.read("vol/dir/item.txt"), "mine");
            // Shows that nothing was written through the planted link, neither the item nor
            // folders for a trash.
            EXPECT_EQ(platform.listNames(elsewhere)->size(), 0u);
            continue;
        }
        ASSERT_TRUE(removed) << removed.error;
        EXPECT_FALSE(tree.exists("vol/dir/item.txt"));
        // The volume's trash records the path from its top.
        EXPECT_EQ(trashedFrom(top + c.trash, "dir/item.txt"), "mine");
        struct stat st = {};
        ASSERT_EQ(lstat((top + c.trash).c_str(), &st), 0);
        // The user's own trash folder must be closed to others. For ".Trash/0/" that is the inner
        // folder, not the shared one around it.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

// A full volume takes no item into its trash without its information: the item stays where
// it is, and the trash keeps no empty information file.
TEST_F(VolumeTrash, AFullVolumeLeavesTheItemWithItsReason)
{
    tree.file("vol/first.txt", "makes the trash");
    // Makes the trash and its folders while there is still room, so that the later removal fails
    // at writing the information and not earlier.
    ASSERT_TRUE(platform.removeItem(top + "first.txt", true));
    tree.file("vol/dir/item.txt", "mine");
    {
        const int fd = open((top + "filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Down to the last byte: blocks the volume holds back for writes in flight come free
        // once they are flushed, so each size is written until refused, then flushed.
        const std::string block(1 << 16, 'x');
        // write may accept part of a block when little room is left, and that counts as progress.
        // Smaller sizes then use up what a larger one could not: 65536 bytes, then 4096, then
        // single bytes, with a second round of these for what the last flush set free.
        for (const size_t size : {block.size(), size_t(4096), size_t(1), size_t(1)}) {
            while (write(fd, block.data(), size) > 0) {
            }
            (void)fsync(fd);
        }
        close(fd);
    }
    // The entry of "first.txt" is in here already, so the check compares the listing before and
    // after instead of expecting an empty folder.
    const auto infoBefore = platform.listNames(top + ".Trash-0/info");

    const OpResult removed = platform.removeItem(top + "dir/item.txt", true);

    EXPECT_FALSE(removed);
    EXPECT_EQ(removed.kind, FailKind::TrashRefused);
    // The part after the colon is the system's text for ENOSPC.
    EXPECT_EQ(removed.reason, "no room for its trash information: No space left on device");
    EXPECT_EQ(tree.read("vol/dir/item.txt"), "mine");
    EXPECT_EQ(platform.listNames(top + ".Trash-0/info"), infoBefore);
}
#endif

// Names in a folder that are the program's temporary files.
std::vector<std::string> temporariesIn(PosixPlatform &platform, const std::string &folder)
{
    std::vector<std::string> names;
    auto listing = platform.listFolder(folder);
    DirEntry entry;
    // A folder that cannot be listed gives an empty result, the same as one without temporary
    // files.
    while (listing && listing->next(entry))
        if (platform.isTemporaryName(entry.name))
            names.push_back(entry.name);
    return names;
}

// Replaces a file once with the old version deleted and once with it sent to the trash, and checks
// contents, time and leftovers after each.
TEST_F(Remove, ReplaceFilePutsTheNewVersionInAndTheOldOneAway)
{
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash);
        // A tree for each round, so the second starts again from an old version that has not been
        // replaced.
        TempTree caseTree;
        // The fixed time in the past matters for the mtime check below: two files written moments
        // apart could agree by chance.
        caseTree.file("s/f.txt", "new version", "2024-01-02 08:00:00");
        caseTree.file("t/f.txt", "old version");
        // Replacing must work without write permission on the old file, which a copy written into
        // it would need.
        ASSERT_EQ(chmod(caseTree.path("t/f.txt").c_str(), 0444), 0);
        const std::string trashed = trashFolder() + "files/f.txt";
        // Both rounds look at the exact name "files/f.txt". An entry left by another test would
        // spoil the check that nothing is there, or take the name that the old version should get.
        removeTreeForTest(trashFolder());

        const ReplaceResult result =
            platform.replaceFile(caseTree.path("s/f.txt"), caseTree.path("t/f.txt"), toTrash);

        EXPECT_EQ(result.outcome, ReplaceOutcome::Replaced) << result.error;
        EXPECT_EQ(caseTree.read("t/f.txt"), "new version");
        EXPECT_EQ(caseTree.mtime("t/f.txt"), caseTree.mtime("s/f.txt"));
        EXPECT_TRUE(temporariesIn(platform, caseTree.path("t")).empty());
        if (toTrash)
            EXPECT_EQ(platform.readFile(trashed), "old version");
        else
            EXPECT_FALSE(existsOnDisk(trashed));
    }
}

TEST_F(Remove, ReplaceFileThatCannotCopyLeavesTheOldVersionAndNoTemporaryFile)
{
    tree.file("t/f.txt", "old version");
    // A FIFO exists and can be looked up but has no file contents to copy, and a plain blocking
    // open for reading would wait for a writer. Together with "missing" it covers a source of the
    // wrong kind and one that is absent.
    ASSERT_EQ(mkfifo(tree.path("s-fifo").c_str(), 0644), 0);
    for (const bool toTrash : {false, true}) {
        for (const char *source : {"s-fifo", "missing"}) {
            SCOPED_TRACE(source);
            const ReplaceResult result =
                platform.replaceFile(tree.path(source), tree.path("t/f.txt"), toTrash);
            EXPECT_EQ(result.outcome, ReplaceOutcome::CopyFailed);
            // The old version must still be in place for toTrash as well, so it may not be moved
            // away before the copy has succeeded. This also lets the four rounds share one target.
            EXPECT_EQ(tree.read("t/f.txt"), "old version");
            EXPECT_TRUE(temporariesIn(platform, tree.path("t")).empty());
        }
    }
}

TEST_F(Remove, LookUpTellsNotFoundFromCouldNotLook)
{
    tree.file("f.txt", "x");
    EXPECT_TRUE(platform.lookUpItem(tree.path("f.txt")).found());
    EXPECT_TRUE(platform.lookUpItem(tree.path("missing")).notFound());
    // The parent is a plain file here, so the system reports ENOTDIR rather than ENOENT. Nothing
    // can exist below a file, so this too counts as not found.
    EXPECT_TRUE(platform.lookUpItem(tree.path("f.txt/below")).notFound());
    // 5000 characters exceed the usual limits for a name (255) and on Linux for a path (4096). The
    // system refuses to look, which says nothing about whether the item exists, so the status must
    // be Failed.
    const LookUpResult tooLong = platform.lookUpItem(tree.path(std::string(5000, 'x')));
    EXPECT_EQ(tooLong.status, LookUpStatus::Failed);
    EXPECT_FALSE(tooLong.error.empty());
}

TEST_F(Remove, RealPathResolvesLinksDotsAndMissingTails)
{
    tree.folder("real/sub");
    ASSERT_EQ(symlink(tree.path("real").c_str(), tree.path("link").c_str()), 0);
    // The expected value is itself resolved, because the temporary folder may lie behind a link.
    const std::string real = *platform.realPath(tree.path("real"));
    EXPECT_EQ(platform.realPath(tree.path("link/.")), real);
    EXPECT_EQ(platform.realPath(tree.path("link/sub/..")), real);
    // Resolution goes as far as the path exists; the missing "not/yet" is appended to the resolved
    // part as text.
    EXPECT_EQ(platform.realPath(tree.path("link/not/yet")), real + "/not/yet");
}

// A temporary name carries a process id and 16 lowercase hex digits, and it is stale once that
// process no longer runs. Since stale files may be cleared away, the near misses in the table
// matter as much as the matches.
TEST_F(Remove, TemporaryNamesAndTheirStaleness)
{
    const std::string own = makeTransferTemporaryName(platform.processId());
    EXPECT_NE(own, makeTransferTemporaryName(platform.processId())); // a random part each time
    struct Case
    {
        std::string name;
        bool temporary;
        bool stale;
    };
    // The rejected names each break one rule: capital hex digits, 15 digits instead of 16, two
    // numbers where the older form has three, a letter or nothing as process id, the id 0, no
    // leading dot, or another ending. Process 1 usually belongs to another user, which must not
    // make it look gone.
    const Case cases[] = {
        {own, true, false},
        {".tarnwick-999999999-0123456789abcdef.tmp", true, true}, // its process is gone
        {".tarnwick-1-0123456789abcdef.tmp", true, false},        // init runs
        // Earlier versions' form: skipped, but never taken for stale (a user may have such a
        // name: nothing random in it tells it from one).
        {".tarnwick-999999-1-1.tmp", true, false},
        {".tarnwick-999999999-0123456789ABCDEF.tmp", false, false},
        {".tarnwick-999999999-0123456789abcde.tmp", false, false},
        {".tarnwick-12-3.tmp", false, false},
        {".tarnwick-a-1-2.tmp", false, false},
        {"tarnwick-1-2-3.tmp", false, false},
        {".tarnwick-1-2-3.tmpx", false, false},
        {".tarnwick--1-2.tmp", false, false},
        {".tarnwick-0-1-2.tmp", false, false},
        {".tarnwick-notes.tmp", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform.isTemporaryName(c.name), c.temporary) << c.name;
        EXPECT_EQ(platform.isStaleTemporaryName(c.name), c.stale) << c.name;
    }
}

} // namespace
} // namespace tarnwick
