// Listing, look-ups, existence tests, reading and writing files, attributes.

#include "posixplatform.h"
#include "temptree.h"
#include "treecompare.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {
namespace {

class FileSystem : public ::testing::Test
{
protected:
    // The tree's folders a and b, open, with a listing of each.
    struct TwoListings
    {
        Opened<Folder> a;
        Opened<Folder> b;
        std::unique_ptr<DirListing> listA;
        std::unique_ptr<DirListing> listB;
    };
    TwoListings listAAndB()
    {
        TwoListings both{platform.openFolder(tree.path("a")), platform.openFolder(tree.path("b")),
                         nullptr, nullptr};
        if (both.a && both.b) {
            both.listA = both.a.item->list();
            both.listB = both.b.item->list();
        }
        return both;
    }

    std::map<std::string, DirEntry> listing(const std::string &folder)
    {
        std::map<std::string, DirEntry> entries;
        auto list = platform.listFolder(folder);
        EXPECT_TRUE(list) << folder;
        if (!list)
            return entries;
        DirEntry entry;
        while (list->next(entry))
            entries[entry.name] = entry;
        return entries;
    }

    mode_t modeOf(const std::string &rel)
    {
        struct stat st = {};
        EXPECT_EQ(lstat(tree.path(rel).c_str(), &st), 0);
        return st.st_mode & 07777;
    }

    PosixPlatform platform;
    TempTree tree;
};

TEST_F(FileSystem, ListingGivesDotEntriesAndTheAttributeWordOfEachItem)
{
    tree.file("f/plain.txt", "12345", "2024-01-02 10:00:11.500");
    tree.file("f/.hidden", "h");
    tree.file("f/readonly.txt", "r");
    tree.folder("f/sub");
    ASSERT_EQ(chmod(tree.path("f/readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(symlink("sub", tree.path("f/link").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("f/pipe").c_str(), 0600), 0);

    auto entries = listing(tree.path("f"));

    ASSERT_EQ(entries.count("."), 1u);
    ASSERT_EQ(entries.count(".."), 1u);
    EXPECT_TRUE(entries["."].isFolder());
    EXPECT_TRUE(entries[".."].isFolder());

    const DirEntry &plain = entries["plain.txt"];
    EXPECT_EQ(plain.size, 5u);
    EXPECT_EQ(plain.lastWriteTime, fileTimeFromLocalText("2024-01-02 10:00:11.500"));
    EXPECT_EQ(plain.attributes & 0xffff, 0u);
    EXPECT_EQ(plain.attributes >> attr::PermissionShift,
              static_cast<uint32_t>(modeOf("f/plain.txt")));

    struct Case
    {
        const char *name;
        uint32_t set;
        uint32_t clear;
    };
    for (const Case &c : {
             Case{".hidden", attr::Hidden, attr::Directory | attr::ReadOnly},
             Case{"readonly.txt", attr::ReadOnly, attr::Hidden | attr::Directory},
             Case{"sub", attr::Directory, attr::SymbolicLink | attr::ReadOnly},
             Case{"link", attr::SymbolicLink, attr::Directory | attr::System},
             Case{"pipe", attr::System, attr::Directory | attr::SymbolicLink},
         }) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(entries.count(c.name), 1u);
        EXPECT_EQ(entries[c.name].attributes & c.set, c.set);
        EXPECT_EQ(entries[c.name].attributes & c.clear, 0u);
    }
    EXPECT_EQ(entries["sub"].size, 0u);
    EXPECT_EQ((entries["readonly.txt"].attributes & attr::PermissionMask) >> attr::PermissionShift,
              0444u);
}

// Open-folder listings describe their entries a batch at a time (and two folders together):
// over several batches, every entry must come out as a look-up of its own describes it.
TEST_F(FileSystem, ListingsOfManyBatchesDescribeEachEntryAsItsLookUpDoes)
{
    for (int i = 0; i < 600; ++i) {
        const std::string name = "item" + std::to_string(i);
        if (i % 50 == 0)
            tree.folder("a/" + name);
        else if (i % 70 == 1)
            ASSERT_EQ(symlink("elsewhere", tree.path("a/" + name).c_str()), 0);
        else
            tree.file("a/" + name, std::string(static_cast<size_t>(i), 'x'),
                      fileTimeFromUnix(1700000000 + i, int64_t(i) * 37));
    }
    for (int i = 0; i < 300; ++i)
        tree.file("b/other" + std::to_string(i), "b");
    // Described together, a's listing reads ahead on a second thread, which then helps with
    // b's: either may be read first.
    enum class Way { Alone, TogetherAFirst, TogetherBFirst };
    for (const Way way : {Way::Alone, Way::TogetherAFirst, Way::TogetherBFirst}) {
        SCOPED_TRACE(static_cast<int>(way));
        auto [a, b, listA, listB] = listAAndB();
        ASSERT_TRUE(a && b && listA && listB);
        if (way != Way::Alone)
            listA->describeTogether(*listB);
        std::map<std::string, DirEntry> seen;
        const auto order = way == Way::TogetherBFirst ? std::vector{listB.get(), listA.get()}
                                                      : std::vector{listA.get(), listB.get()};
        for (DirListing *list : order) {
            DirEntry entry;
            while (list->next(entry))
                seen[entry.name] = entry;
            EXPECT_FALSE(list->failed());
        }
        ASSERT_EQ(seen.size(), 900u);
        for (const auto &[name, entry] : seen) {
            Folder &folder = name.starts_with("item") ? *a.item : *b.item;
            const LookUpResult own = folder.lookUp(name);
            ASSERT_TRUE(own.found()) << name;
            EXPECT_EQ(entry.attributes, own.entry.attributes) << name;
            EXPECT_EQ(entry.kind, own.entry.kind) << name;
            EXPECT_EQ(entry.size, own.entry.size) << name;
            EXPECT_EQ(entry.lastWriteTime, own.entry.lastWriteTime) << name;
            EXPECT_EQ(entry.lastWriteTimeRest, own.entry.lastWriteTimeRest) << name;
            EXPECT_EQ(entry.accessTime, own.entry.accessTime) << name;
            EXPECT_EQ(entry.id, own.entry.id) << name;
            EXPECT_EQ(entry.owner, own.entry.owner) << name;
            EXPECT_EQ(entry.group, own.entry.group) << name;
        }
    }
}

// A walk that stops leaves listings unread or half read while the second thread may still
// be describing them: they must go without waiting for ever or touching what is gone.
TEST_F(FileSystem, ListingsDescribedTogetherMayBeLeftAtAnyPoint)
{
    for (int i = 0; i < 1500; ++i) {
        tree.file("a/f" + std::to_string(i), "a");
        tree.file("b/g" + std::to_string(i), "b");
    }
    for (const size_t read : {size_t(0), size_t(1), size_t(300), size_t(1400)}) {
        SCOPED_TRACE(read);
        auto [a, b, listA, listB] = listAAndB();
        ASSERT_TRUE(a && b && listA && listB);
        listA->describeTogether(*listB);
        DirEntry entry;
        for (size_t n = 0; n < read; ++n) {
            ASSERT_TRUE(listB->next(entry));
            ASSERT_TRUE(listA->next(entry));
            EXPECT_TRUE(entry.name.starts_with("f")) << entry.name;
        }
        listA.reset();
        listB.reset();
    }
}

// What a walk does with a sub-folder.
enum class Into { Skip, Enter, EnterWithoutAhead };
using Choice = std::function<Into(const std::string &)>;

// A walk through a tree in its listings' order, as the synchronize walk goes: one line per
// entry seen ("path/name kind size id"), one per sub-folder that could not be opened or
// listed. choose says what is done with each sub-folder; the walk ends after most lines.
std::vector<std::string> walkInListingOrder(Folder &root, bool ahead, Choice choose, size_t most)
{
    std::vector<std::string> seen;
    std::function<void(Folder &, const std::string &)> walk = [&](Folder &folder,
                                                                  const std::string &path) {
        auto listing = folder.list();
        if (!listing) {
            seen.push_back(path + ": not listed: " + folder.listFailure().reason);
            return;
        }
        DirEntry entry;
        while (seen.size() < most && listing->next(entry)) {
            seen.push_back(path + "/" + entry.name + " " + std::to_string(int(entry.kind)) + " " +
                           std::to_string(entry.size) + " " + std::to_string(entry.id.object));
            const Into into = entry.kind == ItemKind::Folder ? choose(entry.name) : Into::Skip;
            if (into == Into::Skip)
                continue;
            Opened<Folder> sub = folder.openFolder(entry.name);
            if (!sub) {
                seen.push_back(path + "/" + entry.name + ": not opened: " + sub.result.reason);
                continue;
            }
            EXPECT_EQ(sub.item->identity(), entry.id) << entry.name;
            if (into == Into::EnterWithoutAhead)
                sub.item->readAheadSubFolders(false);
            walk(*sub.item, path + "/" + entry.name);
        }
        if (listing->failed())
            seen.push_back(path + ": broke off");
    };
    if (ahead)
        root.readAheadSubFolders(true);
    walk(root, ".");
    return seen;
}

// Sub-folders read ahead in the background give what opening and listing each gives, whether
// the walk goes into every one, passes some over, turns the read-ahead off below some, or
// ends half-way (the folders and listings then go while the background may still be at
// work on them).
TEST_F(FileSystem, SubFoldersReadAheadGiveWhatOpeningAndListingEachGives)
{
    for (int d = 0; d < 12; ++d) {
        const std::string folder = "root/d" + std::to_string(d);
        for (int s = 0; s < 3; ++s) {
            for (int f = 0; f < 4; ++f)
                tree.file(folder + "/s" + std::to_string(s) + "/f" + std::to_string(f),
                          std::string(static_cast<size_t>(f), 'x'));
        }
        tree.file(folder + "/file", "in d");
    }
    // A folder of more entries than are described before the walk comes to it, with
    // sub-folders in its later batches.
    for (int i = 0; i < 4500; ++i) {
        if (i % 500 == 499)
            tree.file("root/wide/sub" + std::to_string(i) + "/inner", "i");
        else
            tree.file("root/wide/w" + std::to_string(i), "w");
    }
    tree.folder("root/empty");
    ASSERT_EQ(symlink("d1", tree.path("root/link-to-folder").c_str()), 0);
    tree.file("root/locked/hidden", "h");
    ASSERT_EQ(chmod(tree.path("root/locked").c_str(), 0600), 0);

    // Every other sub-folder (counted from the walk's start) gets into.
    const auto everyOther = [](Into other) {
        return [other, n = 0](const std::string &) mutable {
            return (n++ % 2) == 0 ? Into::Enter : other;
        };
    };
    struct Case
    {
        const char *what;
        Choice choose;
        size_t most;
        size_t atLeast; // lines the walk gives
    };
    for (const Case &c : {
             Case{"every sub-folder", [](const std::string &) { return Into::Enter; }, SIZE_MAX,
                  4600},
             Case{"every other sub-folder", everyOther(Into::Skip), SIZE_MAX, 100},
             Case{"no sub-folder", [](const std::string &) { return Into::Skip; }, SIZE_MAX, 16},
             Case{"read-ahead off below every other", everyOther(Into::EnterWithoutAhead), SIZE_MAX,
                  4600},
             Case{"ended early", [](const std::string &) { return Into::Enter; }, 40, 40},
             Case{"ended after 300 lines", [](const std::string &) { return Into::Enter; }, 300,
                  300},
             Case{"ended after 3000 lines", [](const std::string &) { return Into::Enter; }, 3000,
                  3000},
         }) {
        SCOPED_TRACE(c.what);
        Opened<Folder> plain = platform.openFolder(tree.path("root"));
        Opened<Folder> ahead = platform.openFolder(tree.path("root"));
        ASSERT_TRUE(plain && ahead);
        const auto expected = walkInListingOrder(*plain.item, false, c.choose, c.most);
        const auto got = walkInListingOrder(*ahead.item, true, c.choose, c.most);
        EXPECT_EQ(got, expected);
        EXPECT_GE(expected.size(), c.atLeast);
    }
    ASSERT_EQ(chmod(tree.path("root/locked").c_str(), 0700), 0);
}

TEST_F(FileSystem, ListingOfMissingFolderIsRefused)
{
    EXPECT_EQ(platform.listFolder(tree.path("missing")), nullptr);
    EXPECT_EQ(platform.listFolder(tree.file("file.txt")), nullptr);
}

TEST_F(FileSystem, LookUpDoesNotFollowTheFinalLink)
{
    tree.file("target/a.txt", "a", "2024-01-02 10:00:00");
    ASSERT_EQ(symlink("target", tree.path("link").c_str()), 0);

    const auto link = platform.lookUp(tree.path("link"));
    const auto file = platform.lookUp(tree.path("target/a.txt"));
    const auto folder = platform.lookUp(tree.path("target/"));

    ASSERT_TRUE(link && file && folder);
    EXPECT_TRUE(link->attributes & attr::SymbolicLink);
    EXPECT_FALSE(link->isFolder());
    EXPECT_EQ(file->name, "a.txt");
    EXPECT_EQ(file->size, 1u);
    EXPECT_EQ(file->lastWriteTime, fileTimeFromLocalText("2024-01-02 10:00:00"));
    EXPECT_TRUE(folder->isFolder());
    EXPECT_EQ(folder->name, "target");
    EXPECT_FALSE(platform.lookUp(tree.path("missing")));
}

TEST_F(FileSystem, FileTestHoldsOnlyForFilesAndFolderTestOnlyForRealFolders)
{
    tree.file("file.txt");
    tree.folder("folder");
    ASSERT_EQ(symlink("folder", tree.path("link-to-folder").c_str()), 0);
    ASSERT_EQ(mkfifo(tree.path("pipe").c_str(), 0600), 0);
    struct Case
    {
        const char *rel;
        bool file;
        bool folder;
    };
    for (const Case &c : {Case{"file.txt", true, false}, Case{"folder", false, true},
                          Case{"folder/", false, true}, Case{"link-to-folder", true, false},
                          Case{"pipe", true, false}, Case{"missing", false, false}}) {
        SCOPED_TRACE(c.rel);
        EXPECT_EQ(platform.fileExists(tree.path(c.rel)), c.file);
        EXPECT_EQ(platform.folderExists(tree.path(c.rel)), c.folder);
    }
}

TEST_F(FileSystem, ReadFileGivesBytesAndRefusesWhatIsNoFile)
{
    const std::string bytes("a\0b\r\n\xff", 6);
    tree.file("data.bin", bytes);
    tree.folder("folder");
    ASSERT_EQ(mkfifo(tree.path("pipe").c_str(), 0600), 0);

    EXPECT_EQ(platform.readFile(tree.path("data.bin")), bytes);
    EXPECT_FALSE(platform.readFile(tree.path("folder")));
    EXPECT_FALSE(platform.readFile(tree.path("pipe"))); // and does not wait for a writer
    EXPECT_FALSE(platform.readFile(tree.path("missing")));
}

TEST_F(FileSystem, AtomicWriteReplacesContentKeepsPermissionsAndLeavesNoTemporaryFile)
{
    tree.file("dir/settings.sts", "old");
    ASSERT_EQ(chmod(tree.path("dir/settings.sts").c_str(), 0640), 0);

    ASSERT_TRUE(
        platform
            .writeFileAtomic(tree.path("dir/settings.sts"), "new\r\n", WriteDurability::MayRevert)
            .ok);
    ASSERT_TRUE(
        platform.writeFileAtomic(tree.path("dir/fresh.tsk"), "", WriteDurability::Lasting).ok);

    EXPECT_EQ(tree.read("dir/settings.sts"), "new\r\n");
    EXPECT_EQ(modeOf("dir/settings.sts"), 0640u);
    EXPECT_EQ(tree.read("dir/fresh.tsk"), "");
    std::vector<std::string> names;
    for (const std::string &line : describeTree(tree.path("dir")))
        names.push_back(line.substr(0, line.find('|')));
    EXPECT_EQ(names, (std::vector<std::string>{"fresh.tsk", "settings.sts"}));
}

TEST_F(FileSystem, AtomicWriteThroughALinkKeepsTheLink)
{
    tree.file("real/list.tsk", "old");
    ASSERT_EQ(symlink("real/list.tsk", tree.path("list.tsk").c_str()), 0);
    ASSERT_TRUE(
        platform.writeFileAtomic(tree.path("list.tsk"), "new", WriteDurability::MayRevert).ok);
    EXPECT_EQ(tree.read("real/list.tsk"), "new");
    struct stat st = {};
    ASSERT_EQ(lstat(tree.path("list.tsk").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(FileSystem, AtomicWriteIntoMissingFolderFails)
{
    const OpResult result =
        platform.writeFileAtomic(tree.path("missing/x.sts"), "x", WriteDurability::Lasting);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

TEST_F(FileSystem, AtomicWriteLeavesAReadOnlyFileAlone)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    tree.file("locked.sts", "old");
    ASSERT_EQ(chmod(tree.path("locked.sts").c_str(), 0444), 0);
    EXPECT_FALSE(
        platform.writeFileAtomic(tree.path("locked.sts"), "new", WriteDurability::MayRevert).ok);
    EXPECT_EQ(tree.read("locked.sts"), "old");
}

// A folder that may be read but not entered names its entries, none of which can be looked
// up: every way of listing it fails rather than show it empty or half-described. The same
// folder made enterable again lists in full each way.
TEST_F(FileSystem, AFolderThatCannotBeEnteredCannotBeListed)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root enters any folder";
    tree.file("closed/a.txt", "a");
    tree.file("closed/b.txt", "b");
    const std::string closed = tree.path("closed");
    const auto openedFolder = [&] {
        Opened<Folder> folder = platform.openFolder(closed);
        EXPECT_TRUE(folder.result.ok) << folder.result.error;
        return std::move(folder.item);
    };
    const auto countEntries = [](std::unique_ptr<DirListing> listing) -> std::optional<size_t> {
        if (!listing)
            return std::nullopt;
        size_t count = 0;
        for (DirEntry entry; listing->next(entry);)
            count += entry.name != "." && entry.name != ".." ? 1 : 0;
        if (listing->failed())
            return std::nullopt;
        return count;
    };
    const auto namesCount = [](std::optional<std::vector<std::string>> names) {
        return names ? std::optional<size_t>(names->size()) : std::nullopt;
    };
    const std::vector<std::pair<std::string, std::function<std::optional<size_t>()>>> ways{
        {"platform listing", [&] { return countEntries(platform.listFolder(closed)); }},
        {"platform names", [&] { return namesCount(platform.listNames(closed)); }},
        {"open folder listing", [&] { return countEntries(openedFolder()->list()); }},
        {"open folder names", [&] { return namesCount(openedFolder()->listNames()); }},
    };
    for (const mode_t mode : {mode_t{0644}, mode_t{0755}}) {
        ASSERT_EQ(chmod(closed.c_str(), mode), 0);
        for (const auto &[name, list] : ways) {
            SCOPED_TRACE(name + " of a folder of mode " + std::to_string(mode));
            EXPECT_EQ(list(), mode == 0644 ? std::nullopt : std::optional<size_t>(2));
        }
    }
}

TEST_F(FileSystem, CreateFolderMakesOneLevelAndDeleteFileRemovesAFile)
{
    EXPECT_TRUE(platform.createFolder(tree.path("one")).ok);
    EXPECT_TRUE(platform.folderExists(tree.path("one")));
    EXPECT_FALSE(platform.createFolder(tree.path("two/three")).ok);
    EXPECT_FALSE(tree.exists("two"));

    tree.file("one/x.txt");
    EXPECT_TRUE(platform.deleteFile(tree.path("one/x.txt")).ok);
    EXPECT_FALSE(tree.exists("one/x.txt"));
    EXPECT_FALSE(platform.deleteFile(tree.path("one/x.txt")).ok);
    EXPECT_FALSE(platform.deleteFile(tree.path("one")).ok);
}

TEST_F(FileSystem, SetAttributesChangesReadOnlyAndPermissionBits)
{
    const auto word = [](mode_t mode, uint32_t flags) {
        return (static_cast<uint32_t>(mode) << attr::PermissionShift) | flags;
    };
    struct Case
    {
        mode_t before;
        uint32_t attributes;
        mode_t after;
    };
    for (const Case &c : {
             Case{0644, attr::ReadOnly, 0444}, // no permission bits given
             Case{0444, 0, 0644},              // read-only cleared
             Case{0600, attr::Normal, 0600},   // normal: owner may read and write
             Case{0400, attr::Normal, 0600},
             Case{0644, word(0750, 0), 0750}, // carried over from a source
             Case{0644, word(0444, attr::ReadOnly), 0444},
             Case{0755, word(0755, attr::ReadOnly), 0555}, // read-only wins
         }) {
        SCOPED_TRACE(std::to_string(c.before) + " " + std::to_string(c.attributes));
        const std::string path = tree.file("attr.txt");
        ASSERT_EQ(chmod(path.c_str(), c.before), 0);
        EXPECT_TRUE(platform.setAttributes(path, c.attributes).ok);
        EXPECT_EQ(modeOf("attr.txt"), c.after);
        const auto entry = platform.lookUp(path);
        ASSERT_TRUE(entry);
        EXPECT_EQ((entry->attributes & attr::ReadOnly) != 0, (c.after & 0200) == 0);
        chmod(path.c_str(), 0644);
    }
    EXPECT_FALSE(platform.setAttributes(tree.path("missing"), attr::ReadOnly).ok);
}

TEST_F(FileSystem, AttributeWordOfOneItemCarriesOverToAnother)
{
    const std::string source = tree.file("source.txt");
    const std::string target = tree.file("target.txt");
    ASSERT_EQ(chmod(source.c_str(), 0440), 0);
    ASSERT_TRUE(platform.setAttributes(target, platform.lookUp(source)->attributes).ok);
    EXPECT_EQ(platform.lookUp(target)->attributes, platform.lookUp(source)->attributes);
}

} // namespace
} // namespace tarnwick
