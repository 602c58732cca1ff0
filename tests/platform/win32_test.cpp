// What the Win32 services add to the contract: the user's formats, the volume services,
// the Recycle Bin that never deletes for good, links (reparse points) that are never
// entered, long and "\\?\" paths, names in UTF-16.

#include "temptree.h"
#include "win32_links.h"
#include "win32formats.h"
#include "win32fs.h"
#include "win32platform.h"
#include "win32recycle.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarnwick {
namespace {

using win32::widen;

// adjustedShortDate keeps a picture whose date can be typed back in, widens a two-digit year to
// four (M/d/yy becomes M/d/yyyy), and gives yyyy-MM-dd for one with a month name, weekday, era or
// no year.
TEST(Win32Formats, PicturesAreMadeToReadBack)
{
    struct Case
    {
        const char *picture;
        const char *shortDate;
    };
    for (const Case &c :
         {Case{"M/d/yyyy", "M/d/yyyy"}, Case{"M/d/yy", "M/d/yyyy"}, Case{"dd.MM.yy", "dd.MM.yyyy"},
          Case{"yyyy/MM/dd", "yyyy/MM/dd"}, Case{"d MMM yyyy", "yyyy-MM-dd"},
          Case{"dd-MMM-yy", "yyyy-MM-dd"}, Case{"ddd, d.M.yyyy", "yyyy-MM-dd"},
          Case{"gg yyyy/M/d", "yyyy-MM-dd"}, Case{"d/M", "yyyy-MM-dd"}, Case{"", "yyyy-MM-dd"}})
        EXPECT_EQ(Win32Formats::adjustedShortDate(c.picture), c.shortDate) << c.picture;

    // A time picture with seconds stays, AM/PM mark included; the two without seconds both become
    // HH:mm:ss.
    EXPECT_EQ(Win32Formats::adjustedLongTime("h:mm:ss tt"), "h:mm:ss tt");
    EXPECT_EQ(Win32Formats::adjustedLongTime("HH:mm"), "HH:mm:ss");
    EXPECT_EQ(Win32Formats::adjustedLongTime("HH'h'mm"), "HH:mm:ss");
}

// Each locale has to read back its own output, and the form yyyy-MM-dd is accepted beside it
// whatever the locale.
TEST(Win32Formats, DatesAndTimesOfALocaleReadBack)
{
    struct Case
    {
        const char *locale;
        const char *date; // empty where systems differ in the day's and month's width
        const char *time;
    };
    // A leap day in the afternoon with one-digit minute and second: it brings out the 12-hour
    // clock (13 becomes 1 PM), the zero padding and the check of February's length.
    const LocalTime when{2024, 2, 29, 13, 5, 9, 0};
    for (const Case &c : {Case{"en-US", "2/29/2024", "1:05:09 PM"}, Case{"de-DE", "", "13:05:09"},
                          Case{"ja-JP", "", "13:05:09"}}) {
        SCOPED_TRACE(c.locale);
        Win32Platform platform(c.locale);
        const std::string date = platform.formatShortDate(when);
        if (*c.date) {
            EXPECT_EQ(date, c.date) << platform.shortDatePicture();
        }
        // Four digits for the year and no blank hold for each locale here, so these two are
        // checked even where the exact text is left open.
        EXPECT_NE(date.find("2024"), std::string::npos) << date;
        EXPECT_EQ(date.find(' '), std::string::npos) << date;
        EXPECT_EQ(platform.formatLongTime(when), c.time) << platform.longTimePicture();
        EXPECT_EQ(platform.parseShortDate(date), (CalendarDate{2024, 2, 29})) << date;
        EXPECT_EQ(platform.parseShortDate("2024-02-29"), (CalendarDate{2024, 2, 29}));
    }
    Win32Platform platform("en-US");
    // In turn: a day February does not have, a two-digit year, another locale's order, no date at
    // all and an empty text.
    for (const char *text : {"2/30/2024", "2/29/24", "29.02.2024", "x", ""})
        EXPECT_FALSE(platform.parseShortDate(text).has_value()) << text;
    EXPECT_EQ(Win32Platform("de-DE").decimalSeparator(), ",");
    // Lower-casing works on UTF-8 beyond ASCII: C3 84 becomes C3 A4, and C3 9F is lower case
    // already. The literals are split before the e because it is a hex digit and would be read
    // into the escape.
    EXPECT_EQ(Win32Platform("en-US").toLower("\xC3\x84RGER Stra\xC3\x9F"
                                             "e"),
              "\xC3\xA4rger stra\xC3\x9F"
              "e");
}

TEST(Win32Time, LocalTimeFollowsTheTimeZone)
{
    TIME_ZONE_INFORMATION zone;
    const DWORD kind = GetTimeZoneInformation(&zone);
    const LONG bias = zone.Bias + (kind == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
    Win32Platform platform;
    const FileTime noon = fileTimeFromUtcText("2024-01-02 12:00:11.250");
    const LocalTime local = platform.toLocalTime(noon - FileTime(bias) * 60 * 10000000);
    EXPECT_EQ(local.year, 2024);
    EXPECT_EQ(local.month, 1);
    EXPECT_EQ(local.day, 2);
    EXPECT_EQ(local.hour, 12);
    EXPECT_EQ(local.minute, 0);
    EXPECT_EQ(local.second, 11);
    EXPECT_EQ(local.millisecond, 250);
}

// The label and file-system name of a drive, as the system gives them for its root.
std::pair<std::string, std::string> volumeOfRoot(const std::string &root)
{
    wchar_t label[256] = {};
    wchar_t name[100] = {};
    GetVolumeInformationW(widen(root).c_str(), label, 256, nullptr, nullptr, nullptr, name, 100);
    // The platform reports file-system names in capitals, so the system's own is brought to the
    // same form before comparing.
    CharUpperBuffW(name, static_cast<DWORD>(wcslen(name)));
    return {win32::narrow(label), win32::narrow(name)};
}

// The first three characters of a path name the drive the volume services are asked about.
TEST(Win32Volumes, TheDriveOfAPathAnswers)
{
    TempTree tree;
    Win32Platform platform;
    // Drive letter, colon and backslash, as in "C:\"; the folders added for deep do not exist, so
    // the answers must come from the drive alone.
    const std::string root = tree.path().substr(0, 3);
    const std::string deep = root + "no\\such\\folder";
    const auto [label, name] = volumeOfRoot(root);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(platform.fileSystemName(tree.path()), name);
    EXPECT_EQ(platform.fileSystemName(deep), name);
    EXPECT_EQ(platform.volumeLabel(deep), label);
    ASSERT_TRUE(platform.freeSpace(deep).has_value());

    // No drive letter in the path: nothing to ask about.
    EXPECT_EQ(platform.fileSystemName("relative\\path"), "");
    EXPECT_EQ(platform.volumeLabel("relative\\path"), "");
    EXPECT_FALSE(platform.freeSpace("relative\\path").has_value());

    // A new label is read afresh.
    if (!SetVolumeLabelW(widen(root).c_str(), L"TARNTEST"))
        GTEST_SKIP() << "the label of " << root << " can not be set (an administrator can)";
    // Both views are taken while the new label is set, and the old label goes back before any
    // check or skip can leave the test.
    const std::string system = volumeOfRoot(root).first;
    const std::string ours = platform.volumeLabel(deep);
    SetVolumeLabelW(widen(root).c_str(), widen(label).c_str());
    // The platform can know no more than the system tells: if the system still shows the old
    // label, nothing can be said about ours.
    if (system != "TARNTEST")
        GTEST_SKIP() << "the system does not report the new label of " << root
                     << " yet (Wine reads a drive's label once, when it starts)";
    EXPECT_EQ(ours, "TARNTEST");
}

// The first writable drive of a type, "" when there is none.
std::string driveOfType(UINT type)
{
    // Bit 0 of the mask stands for A, so D is tested with 1 << 3.
    const DWORD drives = GetLogicalDrives();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string root = std::string(1, letter) + ":\\";
        if ((drives & (1u << (letter - 'A'))) && GetDriveTypeW(widen(root).c_str()) == type)
            return root;
    }
    return {};
}

// The shell deletes for good what it cannot put into a Recycle Bin: such a removal must fail
// and keep the item.
TEST(Win32RecycleBin, ADriveWithoutOneKeepsTheItem)
{
    const std::string drive = driveOfType(DRIVE_REMOVABLE);
    if (drive.empty())
        GTEST_SKIP() << "no removable drive here";
    // The tree is made on the removable drive itself, since the bin depends on the drive that
    // holds the item.
    TempTree tree(drive);
    Win32Platform platform;
    const std::string file = tree.file("precious.txt", "keep me");

    const OpResult trashed = platform.removeItem(file, true);

    EXPECT_FALSE(trashed.ok);
    EXPECT_NE(trashed.error.find("precious.txt"), std::string::npos) << trashed.error;
    EXPECT_NE(trashed.error.find("the drive has no Recycle Bin"), std::string::npos)
        << trashed.error;
    EXPECT_EQ(tree.read("precious.txt"), "keep me");
    // A changed file is not replaced when its old version can not go to the bin.
    const std::string fresh = tree.file("fresh.txt", "new version");
    // With true the old version must go to the bin first; as it can not, the outcome is OldKept
    // and the new text does not reach the target.
    EXPECT_EQ(platform.replaceFile(fresh, file, true).outcome, ReplaceOutcome::OldKept);
    EXPECT_EQ(tree.read("precious.txt"), "keep me");
    EXPECT_TRUE(platform.removeItem(file, false).ok);
    EXPECT_FALSE(tree.exists("precious.txt"));
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> namesIn(Platform &platform, const std::string &folder)
{
    std::vector<std::string> names;
    auto listing = platform.listFolder(folder);
    DirEntry entry;
    // A folder that can not be listed gives an empty result, not a failure.
    while (listing && listing->next(entry))
        if (entry.name != "." && entry.name != "..")
            names.push_back(entry.name);
    // The order of a listing depends on the file system; sorted, the names compare directly with
    // an expected list.
    std::sort(names.begin(), names.end());
    return names;
}

// A file another program holds open without sharing cannot be copied; what was at the
// target stays whole and no temporary copy is left beside it.
TEST(Win32Transfer, ALockedSourceLeavesTheOldTargetWhole)
{
    TempTree tree;
    Win32Platform platform;
    const std::string source = tree.file("s/f.txt", "new version");
    tree.file("t/f.txt", "old version");
    // Share mode 0 refuses any other open of the source for as long as lock lives, which is to the
    // end of the test.
    win32::Handle lock(
        CreateFileW(widen(source).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.valid());

    EXPECT_FALSE(platform.transfer(source, tree.path("t/f.txt"), {}).ok);
    // Both ways of dealing with the old version must stop at the failed copy, before the target is
    // touched.
    for (const bool toTrash : {false, true})
        EXPECT_EQ(platform.replaceFile(source, tree.path("t/f.txt"), toTrash).outcome,
                  ReplaceOutcome::CopyFailed);

    EXPECT_EQ(tree.read("t/f.txt"), "old version");
    EXPECT_EQ(namesIn(platform, tree.path("t")), std::vector<std::string>{"f.txt"});
}

// A removal for good that fails part-way (a file in use) reports it, and what stays keeps
// its read-only flag.
TEST(Win32Transfer, AFailedRemovalLeavesWhatStaysAsItWas)
{
    TempTree tree;
    Win32Platform platform;
    const std::string busy = tree.file("folder/busy.txt", "in use");
    std::vector<std::string> locked;
    // The folder comes last because it exists only once the file in it was made; the exists check
    // then keeps tree.file from writing a file at its path.
    for (const char *rel : {"folder/a-locked.txt", "folder/sub/z-locked.txt", "folder/sub"}) {
        if (!tree.exists(rel))
            tree.file(rel, "locked");
        makeReadOnly(tree.path(rel));
        // Wine keeps no read-only flag on a folder.
        if (platform.lookUpItem(tree.path(rel)).entry.attributes & FILE_ATTRIBUTE_READONLY)
            locked.push_back(tree.path(rel));
    }
    win32::Handle inUse(
        CreateFileW(widen(busy).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse.valid());

    const OpResult removed = platform.removeItem(tree.path("folder"), false);

    EXPECT_FALSE(removed.ok);
    EXPECT_TRUE(tree.exists("folder/busy.txt"));
    for (const std::string &path : locked) {
        // The removal may have taken some of these before it met the busy file; only the ones
        // still there must show the flag.
        const LookUpResult item = platform.lookUpItem(path);
        if (item.found()) {
            EXPECT_TRUE(item.entry.attributes & FILE_ATTRIBUTE_READONLY) << path;
        }
    }
}

// Across drives a move is a copy (through a temporary name) and the removal of the source.
TEST(Win32Transfer, AMoveToAnotherDriveCopiesThenRemoves)
{
    TempTree here;
    const std::string drive = driveOfType(DRIVE_REMOVABLE);
    // When the temporary folder is itself on that drive, the move would stay on one drive and
    // would test nothing here.
    if (drive.empty() || drive == here.path().substr(0, 3))
        GTEST_SKIP() << "no second drive here";
    TempTree there(drive);
    Win32Platform platform;
    const FileTime time = fileTimeFromUtcText("2024-01-02 10:00:11.1234567");
    here.file("f.txt", "new", time);
    here.file("dir/a.txt", "a", time);
    here.file("dir/sub/b.txt", "b");
    // The target already has both names: f.txt is to be replaced, while dir is to be merged, so
    // kept.txt must outlive the move.
    there.file("f.txt", "old");
    there.file("dir/kept.txt", "kept");
    const TransferOptions move{TransferKind::Move, CollisionMode::Replace};

    for (const char *item : {"f.txt", "dir"}) {
        SCOPED_TRACE(item);
        const OpResult moved = platform.transfer(here.path(item), there.path(item), move);
        ASSERT_TRUE(moved.ok) << moved.error;
        EXPECT_FALSE(here.exists(item));
    }
    EXPECT_EQ(there.read("f.txt"), "new");
    EXPECT_EQ(there.mtime("f.txt"), time);
    EXPECT_EQ(there.read("dir/a.txt"), "a");
    EXPECT_EQ(there.mtime("dir/a.txt"), time);
    EXPECT_EQ(there.read("dir/sub/b.txt"), "b");
    EXPECT_EQ(there.read("dir/kept.txt"), "kept");
    // Only the two moved names are left, so no temporary copy remains beside them.
    EXPECT_EQ(namesIn(platform, there.path()), (std::vector<std::string>{"dir", "f.txt"}));
}

TEST(Win32Names, NamesOutsideTheAnsiCodePageTravelWhole)
{
    TempTree tree;
    Win32Platform platform;
    std::vector<std::string> names = {"\xCE\xA9mega-\xE6\x97\xA5\xE6\x9C\xAC-\xF0\x9F\x98\x80.txt"};
    // A lone surrogate is a valid NTFS name; it travels in its three-byte form.
    const std::wstring lone = widen(tree.path()) + L"lone-\xD800.txt";
    // Made through the system call directly, and added to names only if the file system accepts
    // it, so the test also runs where it is refused.
    win32::Handle made(
        CreateFileW(lone.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    if (made.valid()) {
        names.push_back("lone-\xED\xA0\x80.txt");
        DWORD written = 0;
        WriteFile(made.get(), "data", 4, &written, nullptr);
        // The handle shares nothing, so it must be closed before the platform can read or copy the
        // file.
        made.reset();
    }
    // names[0] is still the first name here; the sort further down may move it.
    tree.file(names[0], "data");

    std::vector<std::string> listed;
    auto listing = platform.listFolder(tree.path());
    DirEntry entry;
    while (listing && listing->next(entry))
        if (entry.name != "." && entry.name != "..")
            listed.push_back(entry.name);
    std::sort(listed.begin(), listed.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(listed, names);
    for (const std::string &name : names) {
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_TRUE(platform.lookUpItem(tree.path(name)).found());
        const OpResult copied =
            platform.transfer(tree.path(name), tree.path("copies\\" + name), {});
        ASSERT_TRUE(copied.ok) << copied.error;
        EXPECT_EQ(platform.readFile(tree.path("copies\\" + name)), "data");
    }
}

TEST(Win32LookUp, RootsAndWildcards)
{
    Win32Platform platform;
    TempTree tree;
    const std::string root = tree.path().substr(0, 3);
    EXPECT_TRUE(platform.lookUpItem(root).found());
    EXPECT_TRUE(platform.lookUpItem(root).entry.isFolder());
    // The bare drive, such as C: without its backslash, is to be found as well.
    EXPECT_TRUE(platform.lookUpItem(root.substr(0, 2)).found());
    EXPECT_TRUE(platform.listFolder(root));
    tree.file("a.txt", "a");
    // FindFirstFileW would take these as patterns and find a.txt; a look-up must treat them as
    // plain names, which no file can have.
    EXPECT_TRUE(platform.lookUpItem(tree.path("*.txt")).notFound());
    EXPECT_TRUE(platform.lookUpItem(tree.path("a.tx?")).notFound());
}

TEST(Win32RealPath, ResolvesDotsAndKeepsAMissingTail)
{
    Win32Platform platform;
    TempTree tree;
    tree.folder("a/b");
    // The resolved path is the measure for the rest, since the temporary folder's own path may
    // resolve to a different spelling.
    const auto real = platform.realPath(tree.path("a/b"));
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(platform.realPath(tree.path("a/./b/../b")), real);
    // The part that exists is resolved and the missing not\yet is appended as given.
    EXPECT_EQ(platform.realPath(tree.path("a/b/not/yet")), *real + "\\not\\yet");
    const std::string root = tree.path().substr(0, 3);
    EXPECT_EQ(platform.realPath(root + "tarnwick-no-such-folder\\x"),
              root + "tarnwick-no-such-folder\\x");
}

// The stale check of temporary names rests on this: a process that ended is not running.
TEST(Win32Process, AProcessThatEndedIsNotRunning)
{
    Win32Platform platform;
    EXPECT_TRUE(platform.processMayBeRunning(platform.processId()));
    EXPECT_FALSE(platform.processMayBeRunning(0x7FFFFFF0));

    wchar_t command[] = L"cmd.exe /c exit 0";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child))
        GTEST_SKIP() << "can not start cmd.exe";
    win32::Handle process(child.hProcess);
    win32::Handle thread(child.hThread);
    // Started suspended, the child can not end before this check.
    EXPECT_TRUE(platform.processMayBeRunning(child.dwProcessId));
    ResumeThread(child.hThread);
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    // The open process handle keeps the id from being given to another process. It also keeps the
    // ended process object alive, so the platform has to look at whether it has ended, not just
    // whether it can be opened.
    EXPECT_FALSE(platform.processMayBeRunning(child.dwProcessId));
}

} // namespace
} // namespace tarnwick

namespace tarnwick {
namespace {

using win32::widen;

// Only what a copy can set travels upward, and a reparse point is a link, never a folder.
TEST(Win32Attributes, AReparsePointIsALinkAndOnlySettableBitsTravel)
{
    struct Case
    {
        DWORD raw;
        uint32_t shown;
    };
    // Compressed, encrypted and sparse are dropped, as a copy can not set them through attributes.
    // With the reparse bit the directory bit goes too, so DIRECTORY | REPARSE_POINT shows as
    // SymbolicLink alone.
    for (const Case &c : {
             Case{FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED, FILE_ATTRIBUTE_ARCHIVE},
             Case{FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_NORMAL},
             Case{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ENCRYPTED, attr::Directory},
             Case{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY,
                  attr::Directory | attr::ReadOnly},
             Case{FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM,
                  attr::Hidden | attr::System},
             Case{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, attr::SymbolicLink},
             Case{FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE,
                  attr::SymbolicLink | FILE_ATTRIBUTE_ARCHIVE},
         })
        EXPECT_EQ(win32::reportedAttributes(c.raw), c.shown) << std::hex << c.raw;
}

TEST(Win32Platform, ADriveWithoutItsMediumRaisesNoBox)
{
    Win32Platform platform;
    // With this flag the system hands a critical error, such as an empty drive, back to the caller
    // instead of asking the user. The mode belongs to the whole process, not to the platform
    // object.
    EXPECT_TRUE(GetErrorMode() & SEM_FAILCRITICALERRORS);
}

// A target tree t/ with a link t/linked to a folder victim/ elsewhere that holds a
// read-only file: whatever happens to t/, victim/ stays as it was.
class Win32Links : public testing::Test
{
protected:
    void SetUp() override
    {
        victimFile = tree.file("victim/p.txt", "precious");
        // The flag is a second witness beside the text: a removal that reached through the link
        // would have to clear it first.
        makeReadOnly(victimFile);
        tree.file("t/own.txt", "own");
        if (!makeFolderLink(tree.path("t/linked"), tree.path("victim")))
            GTEST_SKIP() << "no folder link can be made here";
    }

    void expectVictimWhole()
    {
        EXPECT_EQ(tree.read("victim/p.txt"), "precious");
        const LookUpResult file = platform.lookUpItem(victimFile);
        EXPECT_TRUE(file.found() && (file.entry.attributes & attr::ReadOnly)) << victimFile;
    }

    TempTree tree;
    Win32Platform platform;
    std::string victimFile;
};

TEST_F(Win32Links, ALinkShowsAsALinkAndNeverAsAFolder)
{
    const LookUpResult link = platform.lookUpItem(tree.path("t/linked"));
    ASSERT_TRUE(link.found());
    EXPECT_TRUE(link.entry.attributes & attr::SymbolicLink);
    EXPECT_FALSE(link.entry.isFolder());
    // The target is an existing folder, yet asking by the link's path must say no.
    EXPECT_FALSE(platform.folderExists(tree.path("t/linked")));
    auto listing = platform.listFolder(tree.path("t"));
    ASSERT_TRUE(listing);
    DirEntry entry;
    int links = 0;
    while (listing->next(entry))
        if (entry.name == "linked") {
            ++links;
            EXPECT_EQ(entry.attributes & (attr::SymbolicLink | attr::Directory),
                      attr::SymbolicLink);
        }
    EXPECT_EQ(links, 1);
    // A task source given as a link is followed to its folder.
    const auto real = platform.realPath(tree.path("t/linked"));
    ASSERT_TRUE(real.has_value());
    EXPECT_EQ(*real, platform.realPath(tree.path("victim")));
    EXPECT_TRUE(platform.folderExists(*real));
}

// Removal for good and to the bin, of the link itself or of a folder that holds it, copy and
// move, attributes: nothing reaches through the link.
TEST_F(Win32Links, NothingReachesThroughALink)
{
    EXPECT_FALSE(platform.setAttributes(tree.path("t/linked"), attr::ReadOnly).ok);

    const OpResult copied = platform.transfer(tree.path("t"), tree.path("copy"), {});
    // A link in the tree makes the copy as a whole fail, but what can be copied still is: own.txt
    // arrives.
    EXPECT_FALSE(copied.ok);
    EXPECT_NE(copied.error.find("link"), std::string::npos) << copied.error;
    EXPECT_EQ(tree.read("copy/own.txt"), "own");
    EXPECT_FALSE(tree.exists("copy/linked/p.txt"));

    const TransferOptions move{TransferKind::Move, CollisionMode::Replace};
    const OpResult moved = platform.transfer(tree.path("t/linked"), tree.path("moved"), move);
    if (moved.ok) {
        EXPECT_FALSE(tree.exists("t/linked"));
        EXPECT_TRUE(platform.lookUpItem(tree.path("moved")).entry.attributes & attr::SymbolicLink);
        // Moved back, because the removals below need the link at its old place.
        ASSERT_TRUE(platform.transfer(tree.path("moved"), tree.path("t/linked"), move).ok);
    }
    expectVictimWhole();

    for (const bool toTrash : {true, false}) {
        SCOPED_TRACE(toTrash ? "to the bin" : "for good");
        const OpResult removed = platform.removeItem(tree.path("t/linked"), toTrash);
        // Wine can not reach a Unix link itself: it refuses rather than reach through it.
        if (removed.ok) {
            EXPECT_FALSE(tree.exists("t/linked"));
        }
        expectVictimWhole();
        if (removed.ok) {
            // Put back for the next round and for the removal of the whole of t at the end.
            ASSERT_TRUE(makeFolderLink(tree.path("t/linked"), tree.path("victim")));
        }
    }
    const OpResult removed = platform.removeItem(tree.path("t"), false);
    if (removed.ok) {
        EXPECT_FALSE(tree.exists("t"));
    }
    expectVictimWhole();
}

// Paths in the "\\?\" form and paths longer than MAX_PATH work as any other.
TEST(Win32Paths, LongAndPrefixedPathsWork)
{
    TempTree tree;
    Win32Platform platform;
    std::string deep = tree.path();
    // Adds folders of 40 letters until the path has at least 300 characters, past the 260 of
    // MAX_PATH. No folder is made here; the first transfer has to make the chain.
    while (deep.size() < 300)
        deep = joinPath(deep, std::string(40, 'd'));
    const std::string source = tree.file("a.txt", "alpha");
    const std::string longTarget = joinPath(deep, "a.txt");

    const OpResult copied = platform.transfer(source, longTarget, {});
    ASSERT_TRUE(copied.ok) << copied.error;
    EXPECT_EQ(platform.readFile(longTarget), "alpha");
    EXPECT_TRUE(platform.lookUpItem(longTarget).found());
    tree.file("b.txt", "beta");
    const ReplaceResult replaced = platform.replaceFile(tree.path("b.txt"), longTarget, false);
    ASSERT_EQ(replaced.outcome, ReplaceOutcome::Replaced) << replaced.error;
    EXPECT_EQ(platform.readFile(longTarget), "beta");
    EXPECT_TRUE(platform.freeSpace(longTarget).has_value());
    EXPECT_EQ(platform.fileSystemName(longTarget), platform.fileSystemName(tree.path()));

    // The bin is the shell's, which takes no such path: the item stays, with the reason.
    const OpResult trashed = platform.removeItem(longTarget, true);
    EXPECT_FALSE(trashed.ok);
    EXPECT_NE(trashed.error.find("too long"), std::string::npos) << trashed.error;
    EXPECT_EQ(platform.readFile(longTarget), "beta");

    // The system takes a path with this prefix literally, so what follows it must already be in
    // its final form.
    const std::string prefixed = "\\\\?\\" + win32::plainPath(tree.path());
    EXPECT_TRUE(platform.lookUpItem(prefixed + "a.txt").found());
    EXPECT_TRUE(platform.listFolder(prefixed));
    const OpResult again = platform.transfer(prefixed + "a.txt", prefixed + "c.txt", {});
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(tree.read("c.txt"), "alpha");
    EXPECT_EQ(platform.volumeLabel(prefixed), platform.volumeLabel(tree.path()));
    // The prefix has a question mark of its own that must not count as a wildcard, while one in
    // the name still does.
    EXPECT_TRUE(platform.lookUpItem(prefixed + "a.tx?").notFound());

    // The topmost of the long folders goes, and with it all below, though the paths inside are
    // longer than MAX_PATH.
    const OpResult removed = platform.removeItem(tree.path(std::string(40, 'd')), false);
    ASSERT_TRUE(removed.ok) << removed.error;
    EXPECT_FALSE(platform.lookUpItem(longTarget).found());
}

// The sink's word on each item: only an item the bin takes may go.
TEST(Win32RecycleBin, TheSinkRefusesADeleteForGood)
{
    int madeByTheBin = 0;
    // A non-null item is what the shell passes when something lands in the bin. There is no shell
    // item behind this pointer, so the watch may test it for null but must not call through it.
    auto *newItem = reinterpret_cast<IShellItem *>(&madeByTheBin);
    using Outcome = win32::RecycleWatch::Outcome;
    {
        win32::RecycleWatch watch;
        EXPECT_EQ(watch.PreDeleteItem(TSF_DELETE_RECYCLE_IF_POSSIBLE, nullptr), S_OK);
        watch.PostDeleteItem(TSF_DELETE_RECYCLE_IF_POSSIBLE, nullptr, S_OK, newItem);
        EXPECT_EQ(watch.outcome(), Outcome::Recycled);
    }
    {
        win32::RecycleWatch watch;
        // Without the recycle flag the shell is about to delete for good; the failing result stops
        // it for this item.
        EXPECT_TRUE(FAILED(watch.PreDeleteItem(TSF_NORMAL, nullptr)));
        // The shell reports the stopped item as an error, which must still read as Refused and not
        // as Failed.
        watch.PostDeleteItem(TSF_NORMAL, nullptr, HRESULT_FROM_WIN32(ERROR_CANCELLED), nullptr);
        EXPECT_EQ(watch.outcome(), Outcome::Refused);
    }
    {
        win32::RecycleWatch watch;
        // Success with the recycle flag but no new item means nothing arrived in the bin.
        watch.PostDeleteItem(TSF_DELETE_RECYCLE_IF_POSSIBLE, nullptr, S_OK, nullptr);
        EXPECT_EQ(watch.outcome(), Outcome::DeletedForGood);
        // A later item that is recycled must not hide the one lost before it.
        watch.PostDeleteItem(TSF_DELETE_RECYCLE_IF_POSSIBLE, nullptr, S_OK, newItem);
        EXPECT_EQ(watch.outcome(), Outcome::DeletedForGood);
    }
    {
        win32::RecycleWatch watch;
        watch.PostDeleteItem(TSF_DELETE_RECYCLE_IF_POSSIBLE, nullptr, E_ACCESSDENIED, nullptr);
        EXPECT_EQ(watch.outcome(), Outcome::Failed);
        EXPECT_EQ(watch.failure(), E_ACCESSDENIED);
    }
}

} // namespace
} // namespace tarnwick
