// What every implementation of the platform interface must do, whatever system it runs on:
// the same table of behaviours, run against each implementation built here and against the
// fake that tests lay over it.

#include "fakeplatform.h"
#include "platform.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "recyclebin.h"
#else
#include "trashhome.h"
#endif

namespace tarnwick {
namespace {

// One implementation under test.
struct Subject
{
    // Becomes the last part of the test names, so it has to be unique and made of characters
    // GoogleTest allows there.
    std::string name;
    // Called once for each test, so no test meets a platform that another one has used.
    std::function<std::unique_ptr<Platform>()> make;
    // Where an item that removeItem(original, true) took can be read again; empty when it is
    // not in the trash.
    std::function<std::string(Platform &, const std::string &original)> trashedCopy;
};

// GoogleTest finds this by its name and parameter type. Without it a failing test would show its
// parameter as raw bytes.
void PrintTo(const Subject &subject, std::ostream *out)
{
    *out << subject.name;
}

#ifdef _WIN32
// The platform is not needed here: the recycle bin is searched by the original path.
std::string systemTrashedCopy(Platform &, const std::string &original)
{
    return recycleBinCopyOf(original);
}
#else
// "%2F" and the like in a trash info file's path.
std::string percentDecoded(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // For "%2F" the two digits give 47, a slash, and the index moves on by three with the
        // loop's own step. A percent sign with fewer than two characters after it is copied as it
        // is.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The freedesktop trash: files/NAME with info/NAME.trashinfo naming the original path.
std::string systemTrashedCopy(Platform &platform, const std::string &original)
{
    const std::string info = testTrashFolder() + "info/";
    auto listing = platform.listFolder(info);
    DirEntry entry;
    // A missing info folder gives no listing, which counts as nothing found.
    while (listing && listing->next(entry)) {
        const std::string suffix = ".trashinfo";
        if (!entry.name.ends_with(suffix))
            continue;
        const auto text = platform.readFile(info + entry.name);
        // The trash may store an item under a changed name, so it is looked for by its recorded
        // path. The line breaks on both sides ask for the whole line: looking for "/a/b" must not
        // find "/a/b.txt".
        if (text && percentDecoded(*text).find("\nPath=" + original + "\n") != std::string::npos)
            return testTrashFolder() + "files/" +
                   entry.name.substr(0, entry.name.size() - suffix.size());
    }
    return {};
}
#endif

std::string fakeTrashedCopy(Platform &platform, const std::string &original)
{
    // The cast throws if the platform is not the fake, so this function belongs to the fake's
    // Subject alone.
    for (const auto &item : dynamic_cast<FakePlatform &>(platform).trashed())
        if (item.originalPath == original)
            return item.trashPath;
    return {};
}

// With Replace a transfer takes over the target's name; with Rename it leaves what is there and
// lands on a free name beside it.
const TransferOptions kCopy{TransferKind::Copy, CollisionMode::Replace};
const TransferOptions kCopyRename{TransferKind::Copy, CollisionMode::Rename};
const TransferOptions kMove{TransferKind::Move, CollisionMode::Replace};
const TransferOptions kMoveRename{TransferKind::Move, CollisionMode::Rename};

// The fraction goes down to 100 nanoseconds, the unit of a Windows file time, so an implementation
// that keeps whole seconds fails. The other time is older and has no fraction, so the two cannot
// be mixed up.
const FileTime kTime = fileTimeFromUtcText("2024-01-02 10:00:11.1234567");
const FileTime kOtherTime = fileTimeFromUtcText("2023-06-30 23:59:58");

// Each test gets its own temporary tree and a newly made platform, and runs once for each Subject.
// Helpers that return a value use EXPECT, because GoogleTest's ASSERT works only in functions
// returning void; after a failure they go on and the caller has to cope.
class PlatformContract : public ::testing::TestWithParam<Subject>
{
protected:
    void SetUp() override { m_platform = GetParam().make(); }

    Platform &platform() { return *m_platform; }

    // The names in a folder (without "." and "..") with their entries.
    std::map<std::string, DirEntry> entriesOf(const std::string &rel)
    {
        std::map<std::string, DirEntry> entries;
        auto listing = platform().listFolder(tree.path(rel));
        EXPECT_TRUE(listing) << rel;
        DirEntry entry;
        while (listing && listing->next(entry))
            if (entry.name != "." && entry.name != "..")
                entries[entry.name] = entry;
        return entries;
    }

    // Sorted by name, as the map gives them; expected lists have to be in that order too.
    std::vector<std::string> namesIn(const std::string &rel)
    {
        std::vector<std::string> names;
        for (const auto &[name, entry] : entriesOf(rel))
            names.push_back(name);
        return names;
    }

    DirEntry entryOf(const std::string &rel)
    {
        const LookUpResult result = platform().lookUpItem(tree.path(rel));
        EXPECT_TRUE(result.found()) << rel << ": " << result.error;
        return result.entry;
    }

    // The attribute is read back, so a call that reports success without effect is caught here and
    // not in a later check. A failed ASSERT leaves just this helper; the test itself goes on.
    void makeReadOnly(const std::string &rel)
    {
        ASSERT_TRUE(platform().setAttributes(tree.path(rel), attr::ReadOnly).ok) << rel;
        ASSERT_TRUE(entryOf(rel).attributes & attr::ReadOnly) << rel;
    }

    // The folder rel of the tree, opened; stops the test when it cannot be.
    std::unique_ptr<Folder> open(const std::string &rel = {})
    {
        Opened<Folder> opened = platform().openFolder(tree.path(rel));
        EXPECT_TRUE(opened) << rel << ": " << opened.result.error;
        return std::move(opened.item);
    }

    // Declared before the platform, so the platform is destroyed first, while the tree is still
    // there.
    TempTree tree;

private:
    std::unique_ptr<Platform> m_platform;
};

TEST_P(PlatformContract, ListingGivesDotEntriesAndEachItemWithSizeTimeAndAttributes)
{
    tree.file("f/plain.txt", "12345", kTime);
    tree.file("f/readonly.txt", "r", kOtherTime);
    tree.file("f/empty", "");
    tree.folder("f/sub");
    makeReadOnly("f/readonly.txt");

    std::map<std::string, DirEntry> entries;
    auto listing = platform().listFolder(tree.path("f"));
    ASSERT_TRUE(listing);
    DirEntry entry;
    // Counted apart from the map, where an item listed twice would leave no trace: four items and
    // the two dot entries make six.
    int seen = 0;
    while (listing->next(entry)) {
        ++seen;
        entries[entry.name] = entry;
    }
    // The loop ends both at the end of the folder and on an error; failed() tells the two apart.
    EXPECT_FALSE(listing->failed());

    EXPECT_EQ(seen, 6) << "each item once, \".\" and \"..\" included";
    EXPECT_TRUE(entries["."].isFolder());
    EXPECT_TRUE(entries[".."].isFolder());
    EXPECT_FALSE(entries["plain.txt"].isFolder());
    EXPECT_EQ(entries["plain.txt"].size, 5u);
    EXPECT_EQ(entries["plain.txt"].lastWriteTime, kTime);
    EXPECT_FALSE(entries["plain.txt"].attributes & attr::ReadOnly);
    EXPECT_EQ(entries["readonly.txt"].lastWriteTime, kOtherTime);
    EXPECT_TRUE(entries["readonly.txt"].attributes & attr::ReadOnly);
    EXPECT_EQ(entries["empty"].size, 0u);
    EXPECT_TRUE(entries["sub"].isFolder());
    // A folder has size 0 here, even where the file system gives folders a size of their own.
    EXPECT_EQ(entries["sub"].size, 0u);

    // With a trailing separator too; a missing folder gives no listing.
    EXPECT_EQ(namesIn("f/sub"), std::vector<std::string>{});
    EXPECT_TRUE(platform().listFolder(withTrailingSeparator(tree.path("f"))));
    EXPECT_FALSE(platform().listFolder(tree.path("missing")));
}

TEST_P(PlatformContract, LookUpTellsFoundFromNotFound)
{
    tree.file("f.txt", "abc", kTime);
    tree.folder("folder");

    struct Case
    {
        std::string rel;
        LookUpStatus status;
        bool isFolder;
    };
    // A missing parent, and a file where the path needs a folder, are both a plain NotFound and
    // not an error. That lets callers ask about a deep path without checking its parents.
    const Case cases[] = {
        {"f.txt", LookUpStatus::Found, false},
        {"folder", LookUpStatus::Found, true},
        {withTrailingSeparator("folder"), LookUpStatus::Found, true},
        {"missing.txt", LookUpStatus::NotFound, false},
        {joinPath("missing", "deeper.txt"), LookUpStatus::NotFound, false},
        {joinPath("f.txt", "below"), LookUpStatus::NotFound, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rel);
        const LookUpResult result = platform().lookUpItem(tree.path(c.rel));
        EXPECT_EQ(result.status, c.status) << result.error;
        // The short form has to agree with the full one; it says whether there is an item but not
        // why there is none.
        EXPECT_EQ(platform().lookUp(tree.path(c.rel)).has_value(), c.status == LookUpStatus::Found);
        if (result.found()) {
            EXPECT_EQ(result.entry.isFolder(), c.isFolder);
        }
    }
    const DirEntry file = entryOf("f.txt");
    EXPECT_EQ(file.name, "f.txt");
    EXPECT_EQ(file.size, 3u);
    EXPECT_EQ(file.lastWriteTime, kTime);
    // Both questions are about the kind too: a folder is not an existing file, nor a file an
    // existing folder.
    EXPECT_TRUE(platform().fileExists(tree.path("f.txt")));
    EXPECT_FALSE(platform().fileExists(tree.path("folder")));
    EXPECT_TRUE(platform().folderExists(tree.path("folder")));
    EXPECT_FALSE(platform().folderExists(tree.path("f.txt")));
}

TEST_P(PlatformContract, CopyKeepsContentTimeAndReadOnlyAndLeavesNothingElse)
{
    const std::string plain = tree.file("src/plain.txt", "plain data", kTime);
    const std::string locked = tree.file("src/locked.txt", "locked data", kOtherTime);
    makeReadOnly("src/locked.txt");
    // The old version is longer than the new one, so a copy that does not shorten the file would
    // leave a tail. Its time differs from the source's as well, so a time that was not carried
    // over shows.
    tree.file("dst/plain.txt", "old version that is longer", kOtherTime);
    tree.file("dst/locked.txt", "old locked", kTime);
    // The target is read-only too, so replacing it has to get past its own protection.
    makeReadOnly("dst/locked.txt");

    // Into an existing folder over older versions (a read-only one too), and into a folder
    // that does not exist yet.
    for (const char *folder : {"dst", "new/deeper"}) {
        SCOPED_TRACE(folder);
        const std::string to = std::string(folder) + "/";
        const OpResult first = platform().transfer(plain, tree.path(to + "plain.txt"), kCopy);
        const OpResult second = platform().transfer(locked, tree.path(to + "locked.txt"), kCopy);
        ASSERT_TRUE(first.ok) << first.error;
        ASSERT_TRUE(second.ok) << second.error;

        EXPECT_EQ(tree.read(to + "plain.txt"), "plain data");
        EXPECT_EQ(tree.read(to + "locked.txt"), "locked data");
        EXPECT_EQ(entryOf(to + "plain.txt").lastWriteTime, kTime);
        EXPECT_EQ(entryOf(to + "locked.txt").lastWriteTime, kOtherTime);
        // The flag comes from the source, file by file; here it must not appear on the copy.
        EXPECT_FALSE(entryOf(to + "plain.txt").attributes & attr::ReadOnly);
        EXPECT_TRUE(entryOf(to + "locked.txt").attributes & attr::ReadOnly);
        // The exact list shows that no temporary file stays behind in the target folder.
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"locked.txt", "plain.txt"}));
    }
    EXPECT_EQ(tree.read("src/plain.txt"), "plain data");
}

TEST_P(PlatformContract, FolderCopyTakesEverythingAndMergesIntoAnExistingFolder)
{
    tree.file("src/dir/a.txt", "a", kTime);
    tree.file("src/dir/sub/b.txt", "b", kOtherTime);
    tree.folder("src/dir/empty");
    // In the folder that exists already, a.txt is replaced, while kept.txt has no counterpart in
    // the source and must survive.
    tree.file("dst/dir/a.txt", "old a");
    tree.file("dst/dir/kept.txt", "kept");

    for (const char *target : {"dst/dir", "fresh/dir"}) {
        SCOPED_TRACE(target);
        const std::string to = std::string(target) + "/";
        const OpResult result = platform().transfer(tree.path("src/dir"), tree.path(target), kCopy);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(tree.read(to + "a.txt"), "a");
        EXPECT_EQ(tree.read(to + "sub/b.txt"), "b");
        EXPECT_EQ(entryOf(to + "sub/b.txt").lastWriteTime, kOtherTime);
        // A folder without files has to be made as well; a copy that goes by files alone would
        // miss it.
        EXPECT_TRUE(entryOf(to + "empty").isFolder());
    }
    EXPECT_EQ(tree.read("dst/dir/kept.txt"), "kept");
    EXPECT_EQ(namesIn("dst/dir"), (std::vector<std::string>{"a.txt", "empty", "kept.txt", "sub"}));
    EXPECT_EQ(namesIn("fresh/dir"), (std::vector<std::string>{"a.txt", "empty", "sub"}));
    EXPECT_EQ(tree.read("src/dir/sub/b.txt"), "b");
}

TEST_P(PlatformContract, MoveTakesTheItemAwayWithItsTime)
{
    tree.file("src/a.txt", "a", kTime);
    tree.file("src/replacing.txt", "new", kOtherTime);
    tree.file("src/dir/inner/b.txt", "b", kTime);
    tree.file("dst/replacing.txt", "old");

    struct Case
    {
        const char *from;
        const char *to;
    };
    // The three moves are one to a free name, one over an existing file, and a whole folder below
    // a parent that does not exist yet and has to be made.
    for (const Case &c :
         {Case{"src/a.txt", "dst/a.txt"}, Case{"src/replacing.txt", "dst/replacing.txt"},
          Case{"src/dir", "elsewhere/dir"}}) {
        SCOPED_TRACE(c.from);
        const OpResult result = platform().transfer(tree.path(c.from), tree.path(c.to), kMove);
        ASSERT_TRUE(result.ok) << result.error;
        // Asks for notFound() and not merely for a failed look-up, so an error cannot pass for a
        // source that is gone.
        EXPECT_TRUE(platform().lookUpItem(tree.path(c.from)).notFound());
    }
    EXPECT_EQ(tree.read("dst/a.txt"), "a");
    EXPECT_EQ(entryOf("dst/a.txt").lastWriteTime, kTime);
    EXPECT_EQ(tree.read("dst/replacing.txt"), "new");
    EXPECT_EQ(entryOf("dst/replacing.txt").lastWriteTime, kOtherTime);
    EXPECT_EQ(tree.read("elsewhere/dir/inner/b.txt"), "b");
    EXPECT_EQ(entryOf("elsewhere/dir/inner/b.txt").lastWriteTime, kTime);
    // Just the moved items leave; the folder that held them stays, now empty.
    EXPECT_EQ(namesIn("src"), std::vector<std::string>{});
    EXPECT_EQ(namesIn("dst"), (std::vector<std::string>{"a.txt", "replacing.txt"}));
}

TEST_P(PlatformContract, RenameOnCollisionTakesTheNextFreeName)
{
    tree.file("src/a.txt", "new a", kTime);
    tree.file("src/noext", "new noext");
    tree.file("src/dir/inner.txt", "inner");
    tree.file("src/moved.txt", "moved");
    tree.file("dst/a.txt", "old a");
    tree.file("dst/noext", "old noext");
    tree.file("dst/dir/other.txt", "other");
    tree.file("dst/moved.txt", "old moved");

    struct Case
    {
        const char *source;
        TransferOptions options;
        const char *landing;
    };
    // The order matters: the second copy of a.txt finds "a (2).txt" taken by the first and goes on
    // to 3. The number stands before the extension, and at the end for a folder or a name without
    // one.
    const Case cases[] = {
        {"src/a.txt", kCopyRename, "dst/a (2).txt"},
        {"src/a.txt", kCopyRename, "dst/a (3).txt"},
        {"src/noext", kCopyRename, "dst/noext (2)"},
        {"src/dir", kCopyRename, "dst/dir (2)"},
        {"src/moved.txt", kMoveRename, "dst/moved (2).txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.landing);
        const std::string name = c.source + 4; // past "src/"
        // The target named is the taken one, without a number; finding the free name is up to the
        // platform.
        const OpResult result =
            platform().transfer(tree.path(c.source), tree.path("dst/" + name), c.options);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_TRUE(tree.exists(c.landing));
    }
    EXPECT_EQ(tree.read("dst/a (3).txt"), "new a");
    EXPECT_EQ(entryOf("dst/a (2).txt").lastWriteTime, kTime);
    EXPECT_EQ(tree.read("dst/dir (2)/inner.txt"), "inner");
    EXPECT_EQ(tree.read("dst/moved (2).txt"), "moved");
    EXPECT_FALSE(tree.exists("src/moved.txt"));
    // What was there stays as it was.
    EXPECT_EQ(tree.read("dst/a.txt"), "old a");
    EXPECT_EQ(tree.read("dst/noext"), "old noext");
    EXPECT_EQ(tree.read("dst/moved.txt"), "old moved");
    // With Rename a folder is not merged: the one that was there keeps its single file, and the
    // copy stands beside it.
    EXPECT_EQ(namesIn("dst/dir"), std::vector<std::string>{"other.txt"});
    // Four items from the start and five that landed under new names.
    EXPECT_EQ(namesIn("dst").size(), 9u);
}

TEST_P(PlatformContract, RemovalTakesReadOnlyItemsToo)
{
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "to the trash" : "for good");
        // A tree for each round, so the second removal does not start from what the first one
        // left.
        TempTree caseTree;
        caseTree.file("lone.txt", "lone");
        caseTree.file("folder/locked.txt", "locked");
        caseTree.file("folder/locked-sub/inner.txt", "inner");
        // The hard case is locked-sub: on POSIX systems, deleting a name needs write permission on
        // the folder that holds it, and here both the folder and the file in it are read-only.
        for (const char *rel :
             {"lone.txt", "folder/locked.txt", "folder/locked-sub/inner.txt", "folder/locked-sub"})
            ASSERT_TRUE(platform().setAttributes(caseTree.path(rel), attr::ReadOnly).ok) << rel;

        for (const char *item : {"lone.txt", "folder"}) {
            SCOPED_TRACE(item);
            const OpResult result = platform().removeItem(caseTree.path(item), toTrash);
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_TRUE(platform().lookUpItem(caseTree.path(item)).notFound());
        }
    }
}

TEST_P(PlatformContract, TrashFlagDecidesWhetherTheItemCanBeHadBack)
{
    const std::string kept = tree.file("to-trash.txt", "can be had back", kTime);
    tree.file("folder-to-trash/inner.txt", "inner too");
    const std::string gone = tree.file("for-good.txt", "gone for good");

    const OpResult trashedFile = platform().removeItem(kept, true);
    const OpResult trashedFolder = platform().removeItem(tree.path("folder-to-trash"), true);
    const OpResult removed = platform().removeItem(gone, false);
    ASSERT_TRUE(trashedFile.ok) << trashedFile.error;
    ASSERT_TRUE(trashedFolder.ok) << trashedFolder.error;
    ASSERT_TRUE(removed.ok) << removed.error;

    // All three are gone from the folder whichever way they were removed; the difference shows
    // only in the trash.
    EXPECT_EQ(namesIn(""), std::vector<std::string>{});
    const std::string copy = GetParam().trashedCopy(platform(), kept);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(platform().readFile(copy), "can be had back");
    const std::string folderCopy = GetParam().trashedCopy(platform(), tree.path("folder-to-trash"));
    ASSERT_FALSE(folderCopy.empty());
    EXPECT_EQ(platform().readFile(joinPath(folderCopy, "inner.txt")), "inner too");
    // An item removed for good must not turn up in the trash, so the lookup has to come back
    // empty.
    EXPECT_EQ(GetParam().trashedCopy(platform(), gone), "");
}

TEST_P(PlatformContract, ReplaceFileKeepsTheOldVersionUntilTheNewOneIsWhole)
{
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "old version to the trash" : "old version for good");
        TempTree caseTree;
        const std::string source = caseTree.file("s/f.txt", "new version", kTime);
        const std::string target = caseTree.file("t/f.txt", "old version", kOtherTime);
        // Read-only, so the replacement has to deal with a protected old version in both rounds.
        ASSERT_TRUE(platform().setAttributes(target, attr::ReadOnly).ok);

        // A source that is gone changes nothing.
        const ReplaceResult failed =
            platform().replaceFile(caseTree.path("s/missing.txt"), target, toTrash);
        // The outcome names the step that failed, and the next check shows that the old version
        // was not touched before the copy had succeeded.
        EXPECT_EQ(failed.outcome, ReplaceOutcome::CopyFailed);
        EXPECT_EQ(caseTree.read("t/f.txt"), "old version");

        const ReplaceResult result = platform().replaceFile(source, target, toTrash);
        ASSERT_EQ(result.outcome, ReplaceOutcome::Replaced) << result.error;
        EXPECT_EQ(caseTree.read("t/f.txt"), "new version");
        // The time is that of the source, not the moment of replacing.
        EXPECT_EQ(platform().lookUp(target)->lastWriteTime, kTime);
        std::vector<std::string> names;
        auto listing = platform().listFolder(caseTree.path("t"));
        DirEntry entry;
        while (listing && listing->next(entry))
            if (entry.name != "." && entry.name != "..")
                names.push_back(entry.name);
        EXPECT_EQ(names, std::vector<std::string>{"f.txt"}) << "no temporary file is left";
        // Looked up under the target's path: the old version has to be recorded in the trash under
        // the name it had, not under a temporary one.
        const std::string old = GetParam().trashedCopy(platform(), target);
        if (toTrash) {
            ASSERT_FALSE(old.empty());
            EXPECT_EQ(platform().readFile(old), "old version");
        } else {
            EXPECT_EQ(old, "");
        }
    }
}

TEST_P(PlatformContract, AtomicWriteReplacesTheWholeFileAndLeavesNothingElse)
{
    for (const WriteDurability durability :
         {WriteDurability::Lasting, WriteDurability::MayRevert}) {
        SCOPED_TRACE(static_cast<int>(durability));
        // Longer than the text written next, so anything left of it would show. In the second
        // round fresh.txt exists already, so that write replaces a file as well.
        const std::string path = tree.file("list.txt", "an old and longer content");
        ASSERT_TRUE(platform().writeFileAtomic(path, "new", durability).ok);
        // The length is given because of the NUL in the middle: content is bytes, and a zero byte
        // must not end it.
        ASSERT_TRUE(platform()
                        .writeFileAtomic(tree.path("fresh.txt"), std::string("a\0b", 3), durability)
                        .ok);
        EXPECT_EQ(tree.read("list.txt"), "new");
        EXPECT_EQ(tree.read("fresh.txt"), std::string("a\0b", 3));
        EXPECT_EQ(namesIn(""), (std::vector<std::string>{"fresh.txt", "list.txt"}));
        // Unlike a transfer, this write does not make a missing parent folder; it fails.
        EXPECT_FALSE(platform()
                         .writeFileAtomic(tree.path(joinPath("missing", "x.txt")), "x", durability)
                         .ok);
    }
}

TEST_P(PlatformContract, FreeSpaceIsThatOfTheVolumeHoldingThePath)
{
    tree.folder("here");
    const auto here = platform().freeSpace(tree.path("here"));
    // Neither part of this path exists, and there is still an answer, as a target folder may not
    // have been made yet.
    const auto notYet = platform().freeSpace(tree.path(joinPath("not", "yet")));
    ASSERT_TRUE(here.has_value());
    ASSERT_TRUE(notYet.has_value());
    EXPECT_GT(*here, 0u);
    // Other programs write too: the same volume within a margin.
    const uint64_t margin = uint64_t(256) << 20;
    // Larger minus smaller, because these are unsigned numbers and a negative difference would
    // wrap round to a huge one.
    EXPECT_LT(std::max(*here, *notYet) - std::min(*here, *notYet), margin);
}

TEST_P(PlatformContract, NoPrimitiveGoesThroughALink)
{
    tree.file("real/inside.txt", "inside", kTime);
    tree.file("file.txt", "file", kTime);
    auto root = open();
    ASSERT_TRUE(root);
    const OpResult linked = root->createLink("toFolder", tree.path("real"), true);
    // Just these two kinds mean that the system or the account cannot make links. A failure of
    // another kind reaches the ASSERT below and fails the test.
    if (linked.kind == FailKind::Unsupported || linked.kind == FailKind::Denied)
        GTEST_SKIP() << "links cannot be made here: " << linked.error;
    ASSERT_TRUE(linked.ok) << linked.error;
    ASSERT_TRUE(root->createLink("toFile", tree.path("file.txt"), false).ok);
    // The look-up reports the link itself and not the folder it points to.
    EXPECT_EQ(root->lookUp("toFolder").entry.kind, ItemKind::Link);

    struct Case
    {
        const char *what;
        std::function<OpResult()> act;
        FailKind kind; // None: succeeds, on the link itself
    };
    // The cases build on each other and have to run in this order: toFile must exist until it is
    // renamed, and the last case removes it under its new name. A call on a Folder takes a single
    // name, so a joined path is refused with Other.
    const Case cases[] = {
        {"open a linked folder", [&] { return root->openFolder("toFolder").result; },
         FailKind::IsALink},
        {"read a linked file", [&] { return root->openRead("toFile").result; }, FailKind::IsALink},
        {"attributes of a link", [&] { return root->setAttributes("toFile", attr::ReadOnly); },
         FailKind::IsALink},
        {"a file where a folder is wanted", [&] { return root->openFolder("file.txt").result; },
         FailKind::NotAFolder},
        {"a folder where a file is wanted", [&] { return root->openRead("real").result; },
         FailKind::IsAFolder},
        {"nothing there", [&] { return root->openFolder("missing").result; }, FailKind::NotFound},
        {"a path is no name", [&] { return root->openFolder(joinPath("real", "x")).result; },
         FailKind::Other},
        {"times of the link itself",
         [&] {
             return root->setTimes("toFile", {kOtherTime, kOtherTime, 0, 0});
         },
         FailKind::None},
        {"a new item on a link's name", [&] { return root->createFile("toFile", 0600).result; },
         FailKind::Exists},
        {"the link renamed",
         [&] { return root->rename("toFile", *root, "moved", RenameMode::NoReplace); },
         FailKind::None},
        {"the link removed", [&] { return root->remove("moved", ItemKind::Link); }, FailKind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OpResult result = c.act();
        EXPECT_EQ(result.kind, c.kind) << result.error;
        EXPECT_EQ(result.ok, c.kind == FailKind::None);
        if (!result.ok) {
            // Each failure has to carry a text as well as a kind.
            EXPECT_FALSE(result.reason.empty());
        }
    }
    // What the links pointed to is as it was.
    EXPECT_EQ(tree.read("file.txt"), "file");
    // The times set through toFile were meant for the link. If the call had followed it, this file
    // would now show the other time.
    EXPECT_EQ(entryOf("file.txt").lastWriteTime, kTime);
    EXPECT_FALSE(entryOf("file.txt").attributes & attr::ReadOnly);
    EXPECT_EQ(tree.read(joinPath("real", "inside.txt")), "inside");
    EXPECT_EQ(root->lookUp("moved").status, LookUpStatus::NotFound);
}

TEST_P(PlatformContract, AnOpenFolderStaysTheFolderItsPathNamedWhenOpened)
{
    tree.folder("a");
    auto root = open();
    auto a = open("a");
    ASSERT_TRUE(root && a);
    // The identity from a look-up and that of the opened folder have to be comparable; code that
    // checks whether a name still means the same item depends on it.
    EXPECT_EQ(root->lookUp("a").entry.id, a->identity());
    // Renamed meanwhile, and something else put under its old name.
    ASSERT_TRUE(root->rename("a", *root, "b", RenameMode::NoReplace).ok);
    tree.folder("a");
    // Made through the open folder, so it has to land in b. An implementation that kept the path
    // and used it again would write into the new a.
    Opened<OutFile> out = a->createFile("new.txt", 0644);
    ASSERT_TRUE(out) << out.result.error;
    ASSERT_TRUE(out.item->write("written").ok);
    ASSERT_TRUE(out.item->finish().ok);
    EXPECT_EQ(tree.read(joinPath("b", "new.txt")), "written");
    EXPECT_FALSE(tree.exists(joinPath("a", "new.txt")));
    // Its parent is the folder that holds it, by identity.
    Opened<Folder> parent = a->openParent();
    ASSERT_TRUE(parent);
    // Compared by identity, since two objects opened at different times can stand for the same
    // folder.
    EXPECT_EQ(parent.item->identity(), root->identity());
}

TEST_P(PlatformContract, NewItemsAreExclusiveAndRenameAndRemoveKeepToTheirKind)
{
    tree.file("taken.txt", "mine");
    tree.file("other.txt", "other");
    tree.file("full/x", "x");
    tree.folder("empty");
    auto root = open();
    ASSERT_TRUE(root);
    struct Case
    {
        const char *what;
        std::function<OpResult()> act;
        FailKind kind;
    };
    // Each of these must fail and change nothing, so their order does not matter. Replace covers
    // files alone: a folder is refused as the target even when it is empty. Removal has to name
    // the kind, and a wrong kind is refused.
    const Case cases[] = {
        {"file on a taken name", [&] { return root->createFile("taken.txt", 0600).result; },
         FailKind::Exists},
        {"folder on a taken name", [&] { return root->createFolder("taken.txt", 0700).result; },
         FailKind::Exists},
        {"rename onto a taken name",
         [&] { return root->rename("other.txt", *root, "taken.txt", RenameMode::NoReplace); },
         FailKind::Exists},
        {"a folder is never replaced",
         [&] { return root->rename("other.txt", *root, "empty", RenameMode::Replace); },
         FailKind::IsAFolder},
        {"second name on a taken name",
         [&] { return root->hardLink("other.txt", *root, "taken.txt"); }, FailKind::Exists},
        {"a folder removed as a file", [&] { return root->remove("empty", ItemKind::File); },
         FailKind::IsAFolder},
        {"a file removed as a folder", [&] { return root->remove("taken.txt", ItemKind::Folder); },
         FailKind::NotAFolder},
        {"a folder that holds items", [&] { return root->remove("full", ItemKind::Folder); },
         FailKind::NotEmpty},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OpResult result = c.act();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.kind, c.kind) << result.error;
    }
    // The refused calls must not have done half their work, so the contents are checked once more.
    EXPECT_EQ(tree.read("taken.txt"), "mine");
    EXPECT_EQ(tree.read("other.txt"), "other");
    EXPECT_EQ(tree.read(joinPath("full", "x")), "x");

    // And what they do when they may.
    ASSERT_TRUE(root->rename("other.txt", *root, "taken.txt", RenameMode::Replace).ok);
    EXPECT_EQ(tree.read("taken.txt"), "other");
    const OpResult second = root->hardLink("taken.txt", *root, "second.txt");
    // A file system without hard links may say so, and the check is left out. A failure for
    // another reason still counts.
    if (second.kind != FailKind::Unsupported) {
        ASSERT_TRUE(second.ok) << second.error;
        // Two names of one file share one identity, which tells a hard link from a copy.
        EXPECT_EQ(root->lookUp("second.txt").entry.id, root->lookUp("taken.txt").entry.id);
    }
    EXPECT_TRUE(root->remove("empty", ItemKind::Folder).ok);
    Opened<Folder> made = root->createFolder("made", 0750);
    ASSERT_TRUE(made) << made.result.error;
    // The folder handed back must be the one now found under that name.
    EXPECT_EQ(root->lookUp("made").entry.id, made.item->identity());
#ifndef _WIN32
    // The permission bits are stored inside the attributes: the mask picks them out, and the shift
    // brings them down to the usual octal form.
    EXPECT_EQ((entryOf("made").attributes & attr::PermissionMask) >> attr::PermissionShift, 0750u)
        << "exactly the mode asked for, whatever the umask";
#endif
}

// The file workers copy through the folders the walk has open while the walk looks up,
// lists and opens in them: one Folder serves several threads at once, each call on its own
// names.
TEST_P(PlatformContract, AFolderServesSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kFiles = 20;
    // Each thread has its own names, such as "f2-7" for thread 2 and file 7, so no two threads
    // work on the same item and just the Folder objects are shared.
    const auto nameOf = [](int thread, int file) {
        return "f" + std::to_string(thread) + "-" + std::to_string(file);
    };
    for (int thread = 0; thread < kThreads; ++thread)
        for (int file = 0; file < kFiles; ++file)
            tree.file(joinPath("s", nameOf(thread, file)),
                      std::string(size_t(1000 + file), static_cast<char>('a' + thread)));
    tree.file(joinPath("s", joinPath("sub", "x")), "x");
    auto s = open("s");
    auto t = open();
    ASSERT_TRUE(s && t);
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    // The threads do not assert anything themselves. They collect texts under the lock, and the
    // test looks at them once, after all threads have ended.
    const auto fail = [&](const std::string &what) {
        const std::lock_guard lock(failuresMutex);
        failures.push_back(what);
    };

    const auto copyAll = [&](int thread) {
        for (int file = 0; file < kFiles; ++file) {
            const std::string name = nameOf(thread, file);
            Opened<InFile> in = s->openRead(name);
            // Written under a temporary name and renamed when done, so the walk lists the folder
            // while names in it appear and change.
            Opened<OutFile> out = t->createFile(name + ".part", 0644);
            if (!in || !out) {
                fail(name + ": " + in.result.error + out.result.error);
                continue;
            }
            CopyStep step;
            // A step that succeeds with no bytes marks the end of the source; a failed step ends
            // the loop as well.
            do
                step = out.item->copyFrom(*in.item, 256);
            while (step.result.ok && step.bytes > 0);
            // Finishing and renaming run even after a failed step, so the message below can show
            // all the errors together.
            const OpResult finished = out.item->finish();
            const OpResult renamed = t->rename(name + ".part", *t, name, RenameMode::NoReplace);
            if (!step.result.ok || !finished.ok || !renamed.ok || !t->lookUp(name).found())
                fail(name + ": " + step.result.error + finished.error + renamed.error);
        }
    };
    const auto walk = [&] {
        for (int round = 0; round < 10; ++round) {
            auto listing = t->list();
            DirEntry entry;
            // The entries are not looked at, since which ones turn up depends on timing. What
            // counts is that the listing ends without an error.
            while (listing && listing->next(entry)) {
            }
            if (!listing || listing->failed())
                fail("list");
            // Nothing changes in the source folder during the test, so this name must be found in
            // each round; round 9, for example, asks for "f1-9".
            if (!s->lookUp(nameOf(round % kThreads, round)).found())
                fail("look-up");
            Opened<Folder> sub = s->openFolder("sub");
            if (!sub || !sub.item->lookUp("x").found())
                fail("sub-folder: " + sub.result.error);
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(kThreads + 1);
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back(copyAll, thread);
    threads.emplace_back(walk);
    // The joins have to come before the check of the failures, which is read without the lock.
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(failures, std::vector<std::string>{});
    // The source folder lies in the same place as the copies, so it belongs in the list beside the
    // 80 files.
    std::vector<std::string> expected{"s"};
    for (int thread = 0; thread < kThreads; ++thread)
        for (int file = 0; file < kFiles; ++file)
            expected.push_back(nameOf(thread, file));
    // Sorted as text, as the listing helper gives them: "f0-10" comes before "f0-2". The exact
    // list also shows that no ".part" file is left.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(""), expected);
    EXPECT_EQ(tree.read(nameOf(2, 7)), std::string(1007, 'c'));
}

TEST_P(PlatformContract, AFileIsCopiedInStepsWithItsExactTimes)
{
    // More than four times the step size used below, so copying by that step takes five steps:
    // four of 65536 bytes and one of 37856.
    const std::string data(300000, 'd');
    tree.file("s/big", data);
    auto s = open("s");
    auto t = open();
    ASSERT_TRUE(s && t);
    Opened<InFile> in = s->openRead("big");
    ASSERT_TRUE(in) << in.result.error;
    EXPECT_EQ(in.item->info().size, data.size());
    // The open file must be the same item that the look-up finds, not just one of the same size.
    EXPECT_EQ(in.item->info().id, s->lookUp("big").entry.id);
    Opened<OutFile> out = t->createFile("copy", 0600);
    ASSERT_TRUE(out);
    uint64_t total = 0;
    int steps = 0;
    for (;; ++steps) {
        const CopyStep step = out.item->copyFrom(*in.item, 65536);
        ASSERT_TRUE(step.result.ok) << step.result.error;
        if (step.bytes == 0)
            break;
        // A platform may hand over the whole file in one step; if it does not, a step must keep to
        // the size asked for.
        EXPECT_LE(step.bytes, step.bytes == data.size() ? data.size() : 65536u);
        total += step.bytes;
    }
    EXPECT_EQ(total, data.size());
    // As the checks below show, the second value is the last write time and the fourth is its
    // remainder, finer than a FileTime can hold.
    const ItemTimes times{kOtherTime, kTime, 0, 42};
    // Set after the last write, because writing more would move the last write time again, and
    // before finish() closes the work on the file.
    ASSERT_TRUE(out.item->setTimes(times).ok);
    ASSERT_TRUE(out.item->finish().ok);
    EXPECT_EQ(tree.read("copy"), data);
    const DirEntry copy = t->lookUp("copy").entry;
    EXPECT_EQ(copy.lastWriteTime, kTime);
#ifndef _WIN32
    // Left out on Windows, whose file times count in units of 100 nanoseconds and have no room for
    // a remainder of 42.
    EXPECT_EQ(copy.lastWriteTimeRest, 42u) << "to the nanosecond";
#endif
}

TEST_P(PlatformContract, TheTrashTakesOnlyTheItemThatWasSeen)
{
    tree.file("t/seen.txt", "seen");
    tree.file("t/other.txt", "other");
    auto t = open("t");
    ASSERT_TRUE(t);
    // The identity of another file, paired below with the name seen.txt. It plays the case where
    // the item under a name was exchanged after it had been looked at.
    const ItemId other = t->lookUp("other.txt").entry.id;
    const OpResult wrong = t->trash("seen.txt", other);
    // The mismatch has a kind of its own, and the file stays where it is.
    EXPECT_EQ(wrong.kind, FailKind::Changed) << wrong.error;
    EXPECT_EQ(tree.read(joinPath("t", "seen.txt")), "seen");

    // The same call with the identity that belongs to the name goes through.
    const OpResult trashed = t->trash("seen.txt", t->lookUp("seen.txt").entry.id);
    ASSERT_TRUE(trashed.ok) << trashed.error;
    EXPECT_FALSE(tree.exists(joinPath("t", "seen.txt")));
    // The item was named relative to an open folder, but the trash has to record its full path, or
    // it could not be found here.
    const std::string kept =
        GetParam().trashedCopy(platform(), tree.path(joinPath("t", "seen.txt")));
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(platform().readFile(kept), "seen");
}

// Gives test names that end in the implementation, such as "/Fake", in place of a bare index.
std::string subjectName(const ::testing::TestParamInfo<Subject> &info)
{
    return info.param.name;
}

// The list of implementations that the contract runs against. One more needs an entry here, with a
// trashedCopy that gives an empty path for items not in its trash, as the removal tests rely on
// that.
std::vector<Subject> subjects()
{
#ifdef _WIN32
    const char *systemName = "Win32";
#else
    const char *systemName = "Posix";
#endif
    return {
        Subject{systemName, createSystemPlatform, systemTrashedCopy},
        Subject{"Fake", [] { return std::unique_ptr<Platform>(new FakePlatform()); },
                fakeTrashedCopy},
    };
}

// Without this line the tests above would be defined but run for no platform. Its first argument
// is the prefix of their full names.
INSTANTIATE_TEST_SUITE_P(Implementations, PlatformContract, ::testing::ValuesIn(subjects()),
                         subjectName);

} // namespace
} // namespace tarnwick
