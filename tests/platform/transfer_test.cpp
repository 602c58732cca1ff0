// Copy and move of items through the POSIX services.

#include "fileops.h"
#include "mounthelpers.h"
#include "posixplatform.h"
#include "temptree.h"
#include "treecompare.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {
namespace {

const TransferOptions kCopy{TransferKind::Copy, CollisionMode::Replace};
const TransferOptions kCopyRename{TransferKind::Copy, CollisionMode::Rename};
const TransferOptions kMove{TransferKind::Move, CollisionMode::Replace};
const TransferOptions kMoveRename{TransferKind::Move, CollisionMode::Rename};

// Uses lstat, so a link is described itself and not what it points to. If the call fails, the test
// is marked as failed but goes on with a zeroed result.
struct stat statOf(const std::string &path)
{
    struct stat st = {};
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st;
}

// readlink writes no ending zero, so the string is built from the returned length. A path that is
// missing or is no link gives an empty string.
std::string linkText(const std::string &path)
{
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// Sets access and modification time alike, on a link itself if the path names one. The ASSERT
// leaves only this helper; the calling test is marked as failed but runs on.
void setNanoTime(const std::string &path, time_t seconds, long nanoseconds)
{
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// gtest builds a new fixture for each test, so no test finds files that another one left in the
// tree.
class Transfer : public ::testing::Test
{
protected:
    PosixPlatform platform;
    TempTree tree;
};

TEST_F(Transfer, CopyKeepsContentTimeToTheNanosecondAndPermissions)
{
    struct Case
    {
        const char *name;
        mode_t mode;
    };
    for (const Case &c : {Case{"plain.txt", 0644}, Case{"script.sh", 0750},
                          Case{"readonly.txt", 0444}, Case{"private", 0600}}) {
        SCOPED_TRACE(c.name);
        const std::string source =
            tree.file(std::string("src/") + c.name, "data of " + std::string(c.name));
        // chmod sets the mode exactly, whatever umask was in force when the file was made.
        ASSERT_EQ(chmod(source.c_str(), c.mode), 0);
        // Must come after the content is written, since writing would set the modification time
        // anew.
        setNanoTime(source, 1704189611, 123456789);
        const std::string target = tree.path(std::string("dst/") + c.name);

        ASSERT_TRUE(platform.transfer(source, target, kCopy).ok);

        const struct stat st = statOf(target);
        EXPECT_EQ(tree.read(std::string("dst/") + c.name), "data of " + std::string(c.name));
        EXPECT_EQ(st.st_mtim.tv_sec, 1704189611);
        EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        // The mask drops the file type and keeps the permission bits together with setuid, setgid
        // and sticky.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // Nothing but the copies is left in the target folder (no temporary files).
    EXPECT_TRUE(sameTree(tree.path("src"), tree.path("dst"), {.times = true, .permissions = true}));
}

// A caller lists a file and copies it by path; where the disk has changed since the listing,
// the copy goes by what the disk holds at the time of the copy.
TEST_F(Transfer, CopyOfAListedFileHoldsWhereTheDiskChangedSinceTheListing)
{
    const TransferOptions listed{TransferKind::Copy, CollisionMode::Replace};
    // An entry changes the disk between the set-up and the transfer, then tells whether the copy
    // must still succeed.
    struct Case
    {
        const char *name;
        std::function<void(TempTree &)> change; // what happened after the listing
        const char *target;
        bool ok;
    };
    const Case cases[] = {
        {"unchanged", [](TempTree &) {}, "dst/f", true},
        {"a file took the target's name", [](TempTree &t) { t.file("dst/f", "other"); }, "dst/f",
         true},
        {"target folder gone", [](TempTree &t) { removeTreeForTest(t.path("dst")); }, "dst/f",
         true},
        {"target folder read-only", [](TempTree &t) { chmod(t.path("dst").c_str(), 0555); },
         "dst/f", true},
        {"source now a link",
         [](TempTree &t) {
             // The link points to a name that does not exist, so a copy that followed it would
             // fail; it must be copied as a link.
             unlink(t.path("src/f").c_str());
             ASSERT_EQ(symlink("elsewhere", t.path("src/f").c_str()), 0);
         },
         "dst/f", true},
        {"a folder took the target's name", [](TempTree &t) { t.file("dst/f/keep", "kept"); },
         "dst/f", false},
        {"source gone", [](TempTree &t) { unlink(t.path("src/f").c_str()); }, "dst/f", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A tree of its own for each case, because the changes delete folders, take write
        // permission away and swap the source.
        TempTree t;
        const std::string source = t.file("src/f", "data");
        ASSERT_EQ(chmod(source.c_str(), 0640), 0);
        setNanoTime(source, 1704189611, 123456789);
        t.folder("dst");
        // Runs once source and target folder are in place, so it can remove or replace either of
        // them.
        c.change(t);

        const OpResult result = platform.transfer(source, t.path(c.target), listed);

        EXPECT_EQ(result.ok, c.ok) << result.error;
        // No temporary file is left behind, whatever happened.
        for (const auto &item : std::filesystem::directory_iterator(t.path("dst")))
            EXPECT_FALSE(isTransferTemporaryName(item.path().filename().string()));
        if (!c.ok) {
            // Two cases must fail. Where a folder took the name, its content must be untouched;
            // where the source is gone, there is no such folder to look at.
            if (t.exists("dst/f/keep")) {
                EXPECT_EQ(t.read("dst/f/keep"), "kept");
            }
            continue;
        }
        struct stat sourceSt = {};
        // Read again after the transfer, so the expected type is that of the source as changed: a
        // link in one case, a regular file in the others.
        ASSERT_EQ(lstat(source.c_str(), &sourceSt), 0);
        const struct stat st = statOf(t.path(c.target));
        EXPECT_EQ(st.st_mode & S_IFMT, sourceSt.st_mode & S_IFMT);
        if (S_ISLNK(st.st_mode)) {
            EXPECT_EQ(linkText(t.path(c.target)), "elsewhere");
        } else {
            EXPECT_EQ(t.read(c.target), "data");
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(st.st_mtim.tv_sec, 1704189611);
            EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
        }
        // The text must match the case's name in the table exactly, or this check is not reached.
        if (std::string(c.name) == "target folder read-only") {
            EXPECT_EQ(statOf(t.path("dst")).st_mode & 07777, 0555u); // lent, then taken back
        }
    }
}

TEST_F(Transfer, CopyOfLargeFileIsComplete)
{
    std::string big;
    // The line numbers make the content differ all along its 3 MiB, so a block that is lost,
    // repeated or out of place shows in the comparison.
    for (int i = 0; big.size() < (size_t(3) << 20); ++i)
        big += "line " + std::to_string(i) + "\n";
    const std::string source = tree.file("big.bin", big);
    ASSERT_TRUE(platform.transfer(source, tree.path("copy/big.bin"), kCopy).ok);
    EXPECT_EQ(tree.read("copy/big.bin"), big);
}

// A copy reads its source to the end, not to the size it shows: a pseudo-file of /proc shows
// none and is still copied whole.
TEST_F(Transfer, CopyOfAFileThatShowsNoSizeReadsItToItsEnd)
{
    struct stat st = {};
    ASSERT_EQ(stat("/proc/self/status", &st), 0);
    // The test means something only where the size shown is 0; a copy that trusted it would then
    // produce an empty file.
    if (st.st_size != 0)
        GTEST_SKIP() << "this system's /proc gives its files a size";
    Opened<Folder> from = platform.openFolder("/proc/self");
    Opened<Folder> to = platform.openFolder(tree.folder("copy"));
    ASSERT_TRUE(from && to);
    const LookUpResult entry = from.item->lookUp("status");
    ASSERT_TRUE(entry.found());
    // Steps far smaller than the file: the end is found by reading, not by the size.
    FileOps ops(platform, FileOpsRules{{}, {}, 64});

    // ExpectFree states that the caller saw the name free in the target folder, which holds here
    // because the folder was just made.
    const OpResult result = ops.transfer(*from.item, entry.entry, *to.item, "status",
                                         TransferKind::Copy, Collision::ExpectFree, false);

    ASSERT_TRUE(result) << result.error;
    const std::string copy = tree.read("copy/status");
    EXPECT_TRUE(copy.starts_with("Name:"));
    // At 64 bytes a step, more than 256 bytes takes at least five steps, so a copy that ended
    // after the first would be caught. The text is not compared with a second read of the source,
    // because the values in it change while the process runs.
    EXPECT_GT(copy.size(), 256u);
    EXPECT_NE(copy.find("\nPid:"), std::string::npos);
}

// A file with holes (at its start, inside, at its end) is copied with the same holes: the copy
// takes no more blocks than the source, in steps small enough to look for a stop between.
TEST_F(Transfer, CopyOfFileWithHolesKeepsTheHoles)
{
    const std::string source = tree.file("sparse.bin", "");
    {
        const int fd = open(source.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // The layout is 64 KiB of data at 4 MiB and 1 MiB of data at 16 MiB, in a file of 40 MiB.
        // That leaves three holes: 0 to 4 MiB, from the end of the first data to 16 MiB, and 17 to
        // 40 MiB.
        const std::string first(65536, 'a');
        const std::string second(1 << 20, 'b');
        EXPECT_EQ(pwrite(fd, first.data(), first.size(), 4 << 20), ssize_t(first.size()));
        EXPECT_EQ(pwrite(fd, second.data(), second.size(), 16 << 20), ssize_t(second.size()));
        // Growing the file by ftruncate writes no data, which makes the hole at the end.
        EXPECT_EQ(ftruncate(fd, 40 << 20), 0);
        close(fd);
    }
    const struct stat from = statOf(source);
    // st_blocks counts units of 512 bytes. If they add up to the full size, the file system has
    // filled the holes and there is nothing to keep.
    if (uint64_t(from.st_blocks) * 512 >= uint64_t(from.st_size))
        GTEST_SKIP() << "this volume keeps no holes";

    ASSERT_TRUE(platform.transfer(source, tree.path("copy/sparse.bin"), kCopy).ok);
    EXPECT_EQ(statOf(tree.path("copy/sparse.bin")).st_blocks, from.st_blocks);
    // Holes read as zeros, so this also shows that both data areas ended up at their right
    // offsets.
    EXPECT_EQ(tree.read("copy/sparse.bin"), tree.read("sparse.bin"));

    // The same copy once more, now driven step by step through the file objects, so that the size
    // of the steps can be checked too.
    auto folder = platform.openFolder(tree.path(""));
    ASSERT_TRUE(folder);
    Opened<InFile> in = folder.item->openRead("sparse.bin");
    Opened<OutFile> out = folder.item->createFile("stepped.bin", 0600);
    ASSERT_TRUE(in && out);
    uint64_t total = 0;
    int steps = 0;
    // A step of zero bytes marks the end of the source. The break passes over the increment, so
    // that last empty step is not counted.
    for (;; ++steps) {
        const CopyStep step = out.item->copyFrom(*in.item, 65536);
        ASSERT_TRUE(step.result.ok) << step.result.error;
        if (step.bytes == 0)
            break;
        total += step.bytes;
    }
    ASSERT_TRUE(out.item->finish().ok);
    // The bytes reported include the holes: the data alone is little more than 1 MiB, while the
    // sum must be 40 MiB.
    EXPECT_EQ(total, uint64_t(from.st_size));
    // With steps of 64 KiB, the first data takes 1 and the second 16; the last 1 stands for the
    // holes. This is a lower bound, since three holes at one step each would already make 20.
    EXPECT_GE(steps, 1 + 16 + 1) << "the data in steps, each hole in one";
    EXPECT_EQ(statOf(tree.path("stepped.bin")).st_blocks, from.st_blocks);
    EXPECT_EQ(tree.read("stepped.bin"), tree.read("sparse.bin"));
}

TEST_F(Transfer, CopyCreatesMissingParentFolders)
{
    const std::string source = tree.file("a.txt", "alpha");
    // None of x, y and z exists yet, so the transfer has to make all three before it can place the
    // file.
    ASSERT_TRUE(platform.transfer(source, tree.path("x/y/z/a.txt"), kCopy).ok);
    EXPECT_EQ(tree.read("x/y/z/a.txt"), "alpha");
}

TEST_F(Transfer, ReplaceOverwritesTargetButNotWhatALinkAtTheTargetPointsTo)
{
    const std::string source = tree.file("src.txt", "new");
    tree.file("dst/old.txt", "old");
    tree.file("dst/other.txt", "other");
    // The link text is relative to the folder that holds the link, so it leads to dst/other.txt.
    ASSERT_EQ(symlink("other.txt", tree.path("dst/link.txt").c_str()), 0);

    ASSERT_TRUE(platform.transfer(source, tree.path("dst/old.txt"), kCopy).ok);
    ASSERT_TRUE(platform.transfer(source, tree.path("dst/link.txt"), kCopy).ok);

    EXPECT_EQ(tree.read("dst/old.txt"), "new");
    // statOf does not follow links, so a regular file here means the link itself was replaced. Had
    // the copy written through it, other.txt would now hold "new".
    EXPECT_TRUE(S_ISREG(statOf(tree.path("dst/link.txt")).st_mode));
    EXPECT_EQ(tree.read("dst/link.txt"), "new");
    EXPECT_EQ(tree.read("dst/other.txt"), "other");
}

// A source whose reading fails after the temporary file exists: the kernel answers a read
// of this process's memory at offset 0 with an I/O error.
// A new file is written without a name and named once whole: nothing of it shows before,
// nothing stays when it is dropped, and a name taken meanwhile is left alone.
TEST_F(Transfer, UnnamedFileShowsOnlyOnceNamedAndNeverTakesAName)
{
    tree.file("dst/taken", "someone else's");
    Opened<Folder> folder = platform.openFolder(tree.path("dst"));
    ASSERT_TRUE(folder);
    {
        // The block ends without linkAs, so the file object goes away unnamed, and the count
        // further down must not include it.
        Opened<OutFile> dropped = folder.item->createUnnamedFile(0644);
        ASSERT_TRUE(dropped) << dropped.result.error;
        ASSERT_TRUE(dropped.item->write("never named"));
    }
    Opened<OutFile> out = folder.item->createUnnamedFile(0640);
    ASSERT_TRUE(out) << out.result.error;
    ASSERT_TRUE(out.item->write("whole"));
    // Counted while the second file is written but not yet named.
    EXPECT_EQ(describeTree(tree.path("dst")).size(), 1u) << "only \"taken\" is there";

    // A refused name does not use the file up: the same object can be given another name next and
    // keeps its content.
    const OpResult onTaken = out.item->linkAs("taken");
    EXPECT_EQ(onTaken.kind, FailKind::Exists);
    EXPECT_EQ(tree.read("dst/taken"), "someone else's");
    ASSERT_TRUE(out.item->linkAs("new"));
    ASSERT_TRUE(out.item->finish());

    EXPECT_EQ(tree.read("dst/new"), "whole");
    EXPECT_EQ(describeTree(tree.path("dst")).size(), 2u);
}

// A copy that saw its name free and finds it taken when the copy is whole leaves what took it
// alone: the copy is discarded, no temporary file left.
TEST_F(Transfer, CopyToANameTakenSinceItWasSeenFreeLeavesWhatTookIt)
{
    tree.file("src/f", "new version");
    // The file is there from the start, while the call below says the name was seen free. To the
    // transfer this looks like a name taken in the meantime, and the test needs no timing.
    tree.file("dst/f", "appeared meanwhile");
    Opened<Folder> from = platform.openFolder(tree.path("src"));
    Opened<Folder> to = platform.openFolder(tree.path("dst"));
    ASSERT_TRUE(from && to);
    const LookUpResult entry = from.item->lookUp("f");
    ASSERT_TRUE(entry.found());
    FileOps ops(platform);

    const OpResult result = ops.transfer(*from.item, entry.entry, *to.item, "f", TransferKind::Copy,
                                         Collision::ExpectFree, false);

    // The transfer reports Appeared, where linkAs by itself answers Exists for a taken name, so a
    // caller can tell this case from an ordinary collision.
    EXPECT_EQ(result.kind, FailKind::Appeared);
    EXPECT_EQ(result.error, tree.path("dst/f") + " appeared during the run; left as it is");
    EXPECT_EQ(tree.read("dst/f"), "appeared meanwhile");
    EXPECT_EQ(describeTree(tree.path("dst")).size(), 1u);
}

TEST_F(Transfer, FailedReadLeavesOldTargetWholeAndNoTemporaryFile)
{
    tree.file("dst/keep.txt", "old content", "2024-01-02 10:00:00");
    // Times and permissions are part of the snapshot, so a target that was rewritten with the same
    // text would still show.
    const auto before = describeTree(tree.path("dst"), {.times = true, .permissions = true});

    // Offset 0 of this file is address 0 of the process, which is not mapped. The file can be
    // opened, so the failure comes while reading, when the copy is already under way.
    const OpResult result = platform.transfer("/proc/self/mem", tree.path("dst/keep.txt"), kCopy);

    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(describeTree(tree.path("dst"), {.times = true, .permissions = true}), before);
}

TEST_F(Transfer, FullDiskLeavesOldTargetWholeAndNoTemporaryFile)
{
    const std::string folder = tree.folder("small");
    TestMount small;
    if (const std::string why = small.mountTmpfs(folder, 64); !why.empty())
        GTEST_SKIP() << "needs a small tmpfs to fill (root): " << why;
    // Written after the mount, because a file put there earlier would be hidden beneath it. The
    // large source lies outside, so only the target side runs out of room.
    tree.file("small/keep.txt", "old content");
    const std::string source = tree.file("big.bin", std::string(size_t(512) << 10, 'x'));
    const auto before = describeTree(folder, {.times = true});

    const OpResult result = platform.transfer(source, tree.path("small/keep.txt"), kCopy);

    EXPECT_FALSE(result.ok);
    EXPECT_EQ(describeTree(folder, {.times = true}), before);
    EXPECT_EQ(tree.read("small/keep.txt"), "old content");
}

// The same for a copy and a move; a move leaves nothing at the source.
TEST_F(Transfer, RenameOnCollisionTakesTheNextFreeName)
{
    struct Case
    {
        std::vector<std::string> existing; // items already in the target folder
        std::string incoming;
        bool folder;
        std::string expected;
    };
    // The lowest free number from 2 up is taken, so "a (3).txt" does not stop "a (2).txt". In a
    // file name it goes before the last extension, and a leading dot starts no extension; in a
    // folder name it goes at the end, even after a dot. A free name stays as it is.
    const std::vector<Case> cases = {
        {{"a.txt"}, "a.txt", false, "a (2).txt"},
        {{"a.txt", "a (2).txt"}, "a.txt", false, "a (3).txt"},
        {{"a.txt", "a (3).txt"}, "a.txt", false, "a (2).txt"},
        {{"README"}, "README", false, "README (2)"},
        {{".profile"}, ".profile", false, ".profile (2)"},
        {{"archive.tar.gz"}, "archive.tar.gz", false, "archive.tar (2).gz"},
        {{"photos"}, "photos", true, "photos (2)"},
        {{"photos.2024", "photos.2024 (2)"}, "photos.2024", true, "photos.2024 (3)"},
        {{}, "fresh.txt", false, "fresh.txt"},
    };
    // Runs on through both rounds, so the moves do not meet the folders the copies left.
    int n = 0;
    for (const TransferOptions &options : {kCopyRename, kMoveRename}) {
        const bool move = options.kind == TransferKind::Move;
        for (const Case &c : cases) {
            SCOPED_TRACE((move ? "move " : "copy ") + c.incoming + " -> " + c.expected);
            const std::string dst = "case" + std::to_string(++n) + "/dst/";
            // The existing items are plain files in the folder cases too, so an incoming folder
            // also has to give way to a file of its name. With no existing items the target folder
            // is not made here, and the transfer must create it.
            for (const std::string &name : c.existing)
                tree.file(dst + name, "existing");
            const std::string src = "case" + std::to_string(n) + "/src/" + c.incoming;
            if (c.folder)
                tree.file(src + "/inside.txt", "incoming");
            else
                tree.file(src, "incoming");

            ASSERT_TRUE(platform.transfer(tree.path(src), tree.path(dst + c.incoming), options).ok);

            if (c.folder)
                EXPECT_EQ(tree.read(dst + c.expected + "/inside.txt"), "incoming");
            else
                EXPECT_EQ(tree.read(dst + c.expected), "incoming");
            // The items that were in the way must keep their content; Rename replaces nothing.
            for (const std::string &name : c.existing)
                EXPECT_EQ(tree.read(dst + name), "existing") << name;
            EXPECT_EQ(tree.exists(src), !move);
        }
    }
}

// A folder is merged into one of the same name: files in both are replaced, files only in
// the target stay. A move leaves nothing at the source.
TEST_F(Transfer, FolderMergesIntoExistingFolder)
{
    for (const TransferOptions &options : {kCopy, kMove}) {
        const std::string root = options.kind == TransferKind::Move ? "move/" : "copy/";
        SCOPED_TRACE(root);
        tree.file(root + "src/top/a.txt", "new a");
        tree.file(root + "src/top/sub/b.txt", "b");
        tree.file(root + "dst/top/a.txt", "old a");
        tree.file(root + "dst/top/keep.txt", "kept");
        // The subfolder is on both sides as well, so the merge has to go below the top level. For
        // the move this also rules out a single rename of the folder, which the system refuses
        // when the target folder is not empty.
        tree.file(root + "dst/top/sub/keep.txt", "kept below");

        ASSERT_TRUE(
            platform.transfer(tree.path(root + "src/top"), tree.path(root + "dst/top"), options)
                .ok);

        EXPECT_EQ(tree.read(root + "dst/top/a.txt"), "new a");
        EXPECT_EQ(tree.read(root + "dst/top/sub/b.txt"), "b");
        EXPECT_EQ(tree.read(root + "dst/top/keep.txt"), "kept");
        EXPECT_EQ(tree.read(root + "dst/top/sub/keep.txt"), "kept below");
        EXPECT_EQ(tree.exists(root + "src/top"), options.kind == TransferKind::Copy);
    }
}

TEST_F(Transfer, FolderCopyKeepsEverythingItHolds)
{
    tree.file("src/f/a.txt", "a", "2024-01-02 10:00:11.500");
    tree.file("src/f/deep/er/b.txt", "b", "2023-06-30 23:59:59.999");
    tree.file("src/f/empty.txt", "");
    // No file inside would cause this folder to be made, so the copy must create folders for their
    // own sake.
    tree.folder("src/f/empty folder");
    // The modes are set last and differ from the usual defaults, so a copy that left the modes of
    // newly made items would show.
    ASSERT_EQ(chmod(tree.path("src/f/a.txt").c_str(), 0600), 0);
    ASSERT_EQ(chmod(tree.path("src/f/deep").c_str(), 0750), 0);

    ASSERT_TRUE(platform.transfer(tree.path("src/f"), tree.path("dst/f"), kCopy).ok);

    expectSameTree(tree.path("src/f"), tree.path("dst/f"), {.times = true, .permissions = true});
}

TEST_F(Transfer, ReadOnlyFolderIsCopiedWithItsContents)
{
    tree.file("src/ro/a.txt", "a");
    // Set after the file is in place, since 0555 lets an ordinary user add nothing. The copy has
    // the same problem: its folder must be writable while it is filled and be 0555 at the end.
    ASSERT_EQ(chmod(tree.path("src/ro").c_str(), 0555), 0);
    ASSERT_TRUE(platform.transfer(tree.path("src/ro"), tree.path("dst/ro"), kCopy).ok);
    EXPECT_EQ(tree.read("dst/ro/a.txt"), "a");
    EXPECT_EQ(statOf(tree.path("dst/ro")).st_mode & 07777, 0555u);
}

// A copy of a read-only folder is read-only too; later updates and moves still get in
// and out of it, and it stays read-only.
TEST_F(Transfer, ReadOnlyFoldersStillTakeUpdatesAndGiveUpItems)
{
    tree.file("src/ro/a.txt", "first");
    ASSERT_EQ(chmod(tree.path("src/ro").c_str(), 0555), 0);
    ASSERT_TRUE(platform.transfer(tree.path("src/ro"), tree.path("dst/ro"), kCopy).ok);
    // Opened for a moment so that the test itself can change the content, then made read-only
    // again before the transfers.
    ASSERT_EQ(chmod(tree.path("src/ro").c_str(), 0755), 0);
    tree.file("src/ro/a.txt", "second");
    tree.file("src/ro/sub/b.txt", "b");
    ASSERT_EQ(chmod(tree.path("src/ro").c_str(), 0555), 0);

    // The three transfers build on each other: the first replaces a file in the read-only target,
    // the second adds a subfolder to it, the third takes the file out. The move has to be last,
    // because the merge would bring a.txt back.
    const OpResult update =
        platform.transfer(tree.path("src/ro/a.txt"), tree.path("dst/ro/a.txt"), kCopy);
    const OpResult merge = platform.transfer(tree.path("src/ro"), tree.path("dst/ro"), kCopy);
    const OpResult out =
        platform.transfer(tree.path("dst/ro/a.txt"), tree.path("out/a.txt"), kMove);

    // Checked only after all three have run and with EXPECT, so one failure does not hide the
    // outcome of the others.
    EXPECT_TRUE(update.ok) << update.error;
    EXPECT_TRUE(merge.ok) << merge.error;
    EXPECT_TRUE(out.ok) << out.error;
    EXPECT_EQ(tree.read("out/a.txt"), "second");
    EXPECT_EQ(tree.read("dst/ro/sub/b.txt"), "b");
    EXPECT_FALSE(tree.exists("dst/ro/a.txt"));
    EXPECT_EQ(statOf(tree.path("dst/ro")).st_mode & 07777, 0555u);
    // Nothing was taken out of the source folder, and its mode must be unchanged as well.
    EXPECT_EQ(statOf(tree.path("src/ro")).st_mode & 07777, 0555u);
}

TEST_F(Transfer, FolderIsNotCopiedIntoItself)
{
    tree.file("src/a.txt", "a");
    EXPECT_FALSE(platform.transfer(tree.path("src"), tree.path("src/inner/src"), kCopy).ok);
    // The refusal must come before any folder is made. A transfer creates missing parents, so a
    // later check would leave src/inner behind.
    EXPECT_FALSE(tree.exists("src/inner"));
}

TEST_F(Transfer, MoveOnOneFileSystemRenamesTheItem)
{
    const std::string file = tree.file("src/a.txt", "alpha");
    tree.file("src/folder/b.txt", "beta");
    // The inode numbers are taken before the move. A rename keeps them, while a copy followed by a
    // removal would give new ones, so comparing them shows which way was used.
    const ino_t fileInode = statOf(file).st_ino;
    const ino_t folderInode = statOf(tree.path("src/folder")).st_ino;

    ASSERT_TRUE(platform.transfer(file, tree.path("dst/a.txt"), kMove).ok);
    ASSERT_TRUE(platform.transfer(tree.path("src/folder"), tree.path("dst/folder"), kMove).ok);

    EXPECT_EQ(statOf(tree.path("dst/a.txt")).st_ino, fileInode);
    EXPECT_EQ(statOf(tree.path("dst/folder")).st_ino, folderInode);
    EXPECT_EQ(tree.read("dst/folder/b.txt"), "beta");
    EXPECT_FALSE(tree.exists("src/a.txt"));
    EXPECT_FALSE(tree.exists("src/folder"));
}

TEST_F(Transfer, MoveAcrossFileSystemsCopiesThenRemovesTheSource)
{
    TempTree other("/dev/shm");
    // Rename works only within one file system. On the same device the move would be a plain
    // rename and the copying path would not run.
    if (statOf(other.path()).st_dev == statOf(tree.path()).st_dev)
        GTEST_SKIP() << "/dev/shm and the temporary folder are on one file system here";
    tree.file("src/f/a.txt", "a", "2024-01-02 10:00:11.500");
    tree.file("src/f/sub/b.txt", "b", "2024-01-03 08:00:00");
    ASSERT_EQ(symlink("a.txt", tree.path("src/f/link").c_str()), 0);
    ASSERT_EQ(chmod(tree.path("src/f/sub/b.txt").c_str(), 0640), 0);
    // Described beforehand, because after the move there is no source left to compare with.
    const auto before = describeTree(tree.path("src/f"), {.times = true, .permissions = true});
    const std::string single = tree.file("single.txt", "one", "2024-01-02 10:00:00");

    ASSERT_TRUE(platform.transfer(tree.path("src/f"), other.path("f"), kMove).ok);
    ASSERT_TRUE(platform.transfer(single, other.path("single.txt"), kMove).ok);

    EXPECT_EQ(describeTree(other.path("f"), {.times = true, .permissions = true}), before);
    EXPECT_EQ(other.read("single.txt"), "one");
    EXPECT_EQ(other.mtime("single.txt"), fileTimeFromLocalText("2024-01-02 10:00:00"));
    EXPECT_FALSE(tree.exists("src/f"));
    EXPECT_FALSE(tree.exists("single.txt"));
}

TEST_F(Transfer, SymbolicLinksAreCopiedAsLinksAndNeverEntered)
{
    tree.file("outside/secret.txt", "outside");
    tree.file("src/f/a.txt", "a");
    // Three kinds of link: a relative one to a file beside it, an absolute one to a folder outside
    // the source, and one that leads nowhere. Following the second would bring the outside file
    // into the copy; following the third would fail.
    ASSERT_EQ(symlink("a.txt", tree.path("src/f/to-file").c_str()), 0);
    ASSERT_EQ(symlink(tree.path("outside").c_str(), tree.path("src/f/to-folder").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", tree.path("src/f/dangling").c_str()), 0);

    ASSERT_TRUE(platform.transfer(tree.path("src/f"), tree.path("dst/f"), kCopy).ok);
    // Here the link is the item given to the transfer, not one found inside a folder; it must be
    // copied as a link all the same.
    ASSERT_TRUE(platform.transfer(tree.path("src/f/to-folder"), tree.path("dst/alone"), kCopy).ok);

    for (const char *name : {"f/to-file", "f/to-folder", "f/dangling", "alone"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(S_ISLNK(statOf(tree.path(std::string("dst/") + name)).st_mode));
    }
    // The link text is carried over as it stands. The relative one therefore leads to the copied
    // a.txt, while the absolute one still leads to the original folder.
    EXPECT_EQ(linkText(tree.path("dst/f/to-file")), "a.txt");
    EXPECT_EQ(linkText(tree.path("dst/f/to-folder")), tree.path("outside"));
    EXPECT_EQ(linkText(tree.path("dst/f/dangling")), "nowhere");
    expectSameTree(tree.path("src/f"), tree.path("dst/f"), {.times = true});
}

TEST_F(Transfer, FolderWithFifoCopiesTheRestAndReportsTheFifo)
{
    tree.file("src/f/a.txt", "a");
    tree.file("src/f/sub/b.txt", "b");
    // An ordinary open of a FIFO for reading waits until something opens it for writing, so a copy
    // that opened one like a file would hang here.
    ASSERT_EQ(mkfifo(tree.path("src/f/pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(tree.path("src/lonely-pipe").c_str(), 0644), 0);

    const OpResult folder = platform.transfer(tree.path("src/f"), tree.path("dst/f"), kCopy);
    const OpResult single =
        platform.transfer(tree.path("src/lonely-pipe"), tree.path("dst/lonely-pipe"), kCopy);

    // The folder's result is a failure although the rest was copied, so a result that is not ok
    // does not mean that nothing was written.
    EXPECT_FALSE(folder.ok);
    EXPECT_NE(folder.error.find("FIFO"), std::string::npos) << folder.error;
    // The message has to carry the full path of the FIFO, since the caller named only the folder
    // around it.
    EXPECT_NE(folder.error.find(tree.path("src/f/pipe")), std::string::npos) << folder.error;
    EXPECT_FALSE(single.ok);
    EXPECT_EQ(tree.read("dst/f/a.txt"), "a");
    EXPECT_EQ(tree.read("dst/f/sub/b.txt"), "b");
    EXPECT_FALSE(tree.exists("dst/f/pipe"));
    EXPECT_FALSE(tree.exists("dst/lonely-pipe"));
}

TEST_F(Transfer, MissingSourceFailsWithReason)
{
    const OpResult result =
        platform.transfer(tree.path("nope.txt"), tree.path("dst/nope.txt"), kCopy);
    EXPECT_FALSE(result.ok);
    // The reason must name the item, so that it can be understood without knowing the call.
    EXPECT_NE(result.error.find("nope.txt"), std::string::npos);
}

TEST_F(Transfer, NamesThatAreNotUtf8ListCopyAndRemove)
{
    // E9 would start a three-byte sequence but a space follows, and FF occurs nowhere in UTF-8.
    // The name must pass through copy, listing, move and removal byte for byte; a repaired name
    // would lead to another file or to none.
    const std::string odd = "caf\xe9 \xff.txt";
    tree.file("src/f/" + odd, "bytes");

    ASSERT_TRUE(platform.transfer(tree.path("src/f"), tree.path("dst/f"), kCopy).ok);
    EXPECT_EQ(tree.read("dst/f/" + odd), "bytes");

    bool listed = false;
    auto listing = platform.listFolder(tree.path("dst/f"));
    ASSERT_TRUE(listing);
    DirEntry entry;
    // The same entry is filled again by each call, so the name is compared at once and only the
    // outcome is kept.
    while (listing->next(entry))
        listed = listed || entry.name == odd;
    EXPECT_TRUE(listed);

    ASSERT_TRUE(platform.transfer(tree.path("dst/f/" + odd), tree.path("moved/" + odd), kMove).ok);
    EXPECT_TRUE(platform.removeItem(tree.path("moved/" + odd), false).ok);
    EXPECT_FALSE(tree.exists("moved/" + odd));
}

} // namespace
} // namespace tarnwick
