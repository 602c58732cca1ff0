/*
 * Checks the rules that decide whether a file or folder gets through the name, folder, type and
 * attribute filters. The tests build on each other: one pattern against one name, the split of a
 * name into base and extension, one list entry, a whole list, and finally the decision over a full
 * set of options. Larger rule sets are tables whose rows are independent of each other, and a
 * failing row prints its inputs. Where a function needs a platform it gets the system one, so a
 * path can be looked up on the real disk.
 */
#include "filters.h"

#include "platform.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tarnwick {
namespace {

// One row for MatchPattern; wholeNameOnly turns the pattern into plain text that must equal the
// name.
struct PatternCase
{
    const char *pattern;
    const char *name;
    bool wholeNameOnly;
    bool expected;
};

// A star cuts the pattern into segments that must occur in the name in order, each behind the end
// of the one before. With "ab*ba" on "aba", "ab" uses up the first two letters and leaves "a", so
// "ba" is not found; "abba" leaves "ba" and matches.
TEST(MatchPattern, FollowsTheSegmentChainRules)
{
    // Two special forms are pinned here: ".*" passes even a name without a dot, and a doubled star
    // is no wider wildcard, since "a**b" misses "axxb" but finds the name that holds the stars
    // itself.
    const PatternCase cases[] = {
        {"report.doc", "report.doc", true, true},
        {"*.txt", "notes.txt", true, false}, // whole name only: "*" is an ordinary character
        {"*.txt", "*.txt", true, true},
        {"", "anything", false, true},
        {"*", "anything", false, true},
        {".*", "anything", false, true},
        {"rep", "report", false, true}, // no star: a substring test
        {"rep", "preprint", false, true},
        {"rep", "rexp", false, false},
        {"*port", "report", false, true}, // the end is not anchored
        {"*port", "portable", false, true},
        {"**x", "axb", false, false},
        {"a*b", "cab", false, true},
        {"a*b", "axxbyy", false, true},
        {"a*b", "ba", false, false}, // segments in order
        {"x*", "abxcd", false, true},
        {"a**b", "ab", false, false},
        {"a**b", "axxb", false, false},
        {"a**b", "a**b", false, true},
        {"ab*ba", "aba", false, false}, // segments never overlap
        {"ab*ba", "abba", false, true},
        {"a*b*c", "xaybzc", false, true},
        {"a*b*c", "xaycb", false, false},
        {"*a*b", "zzazzb", false, true},
        {"TXT", "notes.txt", false, false}, // letter case counts
        {"n?tes", "notes", false, false},   // "?" is an ordinary character
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchPattern(c.pattern, c.name, c.wholeNameOnly), c.expected)
            << "pattern '" << c.pattern << "' name '" << c.name << "' whole " << c.wholeNameOnly;
}

TEST(PassesAttributeFilter, LeavesOutOnlyTheExcludedBits)
{
    // The filter's three flags stand for System, Hidden and ReadOnly, in that order; a default
    // filter excludes none of them.
    const uint32_t all = attr::System | attr::Hidden | attr::ReadOnly;
    EXPECT_TRUE(PassesAttributeFilter(all, {}));
    EXPECT_FALSE(PassesAttributeFilter(attr::System, {true, false, false}));
    EXPECT_FALSE(PassesAttributeFilter(attr::Hidden, {false, true, false}));
    EXPECT_FALSE(PassesAttributeFilter(attr::ReadOnly, {false, false, true}));
    // An item is rejected for an excluded bit it carries, so excluding System leaves a hidden,
    // read-only item alone.
    EXPECT_TRUE(PassesAttributeFilter(attr::Hidden | attr::ReadOnly, {true, false, false}));
    // Bits outside the three flags have no say, even with every exclusion switched on.
    EXPECT_TRUE(PassesAttributeFilter(attr::Directory | attr::Normal, {true, true, true}));
}

TEST(FileNameParts, SplitAtTheLastDotOfTheLastComponent)
{
    // The extension keeps its dot, which tells a name ending in "." (extension ".") from a name
    // with no dot at all (empty extension).
    EXPECT_EQ(extensionPart("report.doc"), ".doc");
    EXPECT_EQ(extensionPart("archive.tar.gz"), ".gz");
    EXPECT_EQ(extensionPart("readme"), "");
    EXPECT_EQ(extensionPart("ends."), ".");
    // A dot before the separator does not count.
    EXPECT_EQ(extensionPart(joinPath("v1.0", "readme")), "");

    auto platform = createSystemPlatform();
    EXPECT_EQ(BasePart(*platform, ""), "");
    EXPECT_EQ(BasePart(*platform, "report.final.doc"), "report.final");
    // The only dot comes first, so the whole name is extension and the base is empty.
    EXPECT_EQ(BasePart(*platform, ".profile"), "");
    EXPECT_EQ(BasePart(*platform, "readme"), "readme");
}

// BasePart asks the platform about the path: the folders in front are dropped for an item that
// exists and kept for one that does not. The extension goes in both cases.
TEST(FileNameParts, BasePartCutsAPathToItsNameOnlyWhenTheItemExists)
{
    auto platform = createSystemPlatform();
    TempTree tree;
    const std::string existing = tree.file("notes.txt", "x");

    EXPECT_EQ(BasePart(*platform, existing), "notes");
    const std::string missing = tree.path("other.txt");
    // Four characters are the length of ".txt"; the rest of the missing path comes back unchanged.
    EXPECT_EQ(BasePart(*platform, missing), missing.substr(0, missing.size() - 4));
}

struct EntryCase
{
    const char *entry;
    const char *name;
    bool isFile;
    bool wholeNameOnly;
    bool expected;
};

// For a file the entry is split like the name and both halves must match: "rep*.d" passes
// "report.doc" because "rep*" matches "report" and ".d" is found within ".doc". With whole names,
// an entry without a dot fits only a name without extension, hence "report" misses "report.doc".
TEST(MatchEntry, MatchesBaseAndExtensionOfFilesSeparately)
{
    const EntryCase cases[] = {
        {"*.txt", "notes.txt", true, false, true},
        {"*.txt", "notes.txt.bak", true, false, false},
        {"*.TXT", "notes.txt", true, false, false}, // name lists keep letter case
        {"*.txt", "notes.txt", true, true, false},
        {"*.txt", "*.txt", true, true, true},
        {"doc", "mydocument.txt", true, false, true}, // no dot: any extension
        {"report", "report.doc", true, true, false},
        {"report", "report", true, true, true},
        {"report.doc", "report.doc", true, true, true},
        {"rep*.d", "report.doc", true, false, true},
        {"*.doc", "doc", true, false, false},     // a name without extension has none to match
        {"src", "mysrc.old", false, false, true}, // folders: the whole name is the pattern
        {"src", "mysrc.old", false, true, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MatchEntry(c.entry, c.name, c.isFile, c.wholeNameOnly), c.expected)
            << "entry '" << c.entry << "' name '" << c.name << "' file " << c.isFile << " whole "
            << c.wholeNameOnly;
}

TEST(MatchList, TriesEveryEntryIncludingEmptyOnes)
{
    EXPECT_TRUE(MatchList("*.doc;*.txt", "a.txt", true, false));
    EXPECT_FALSE(MatchList("*.doc;*.txt", "a.png", true, false));
    // An empty last entry matches every file unless whole names are asked for.
    EXPECT_TRUE(MatchList("*.doc;", "a.png", true, false));
    EXPECT_FALSE(MatchList("*.doc;", "a.png", true, true));
    // The empty entry between the two semicolons matches too, here for a folder.
    EXPECT_TRUE(MatchList("x;;y", "zzz", false, false));
    EXPECT_TRUE(MatchList("bin;obj", "obj", false, true));
}

// Builds options from the parts a test names, and says which they are.
struct Filters
{
    TaskOptions options;
    // Grows with each setter and is printed when a row fails, since the options themselves are
    // not.
    std::string text;
    // Assigns only the list, so wholeNames() may come before or after it in a chain. Returning a
    // reference lets a row chain calls on a temporary, which is copied into the row before it
    // ends.
    Filters &set(NameFilter TaskOptions::*field, const char *label, const char *list)
    {
        (options.*field).list = list;
        text += std::string(label) + "'" + list + "' ";
        return *this;
    }
    Filters &nameIn(const char *list) { return set(&TaskOptions::nameInclude, "+name", list); }
    Filters &nameOut(const char *list) { return set(&TaskOptions::nameExclude, "-name", list); }
    Filters &folderIn(const char *list)
    {
        return set(&TaskOptions::folderInclude, "+folder", list);
    }
    Filters &folderOut(const char *list)
    {
        return set(&TaskOptions::folderExclude, "-folder", list);
    }
    // The type lists are set directly because they are not NameFilter fields; wholeNames() does
    // not reach them either.
    Filters &typeIn(const char *list)
    {
        options.typeInclude = list;
        text += std::string("+type'") + list + "' ";
        return *this;
    }
    Filters &typeOut(const char *list)
    {
        options.typeExclude = list;
        text += std::string("-type'") + list + "' ";
        return *this;
    }
    Filters &wholeNames()
    {
        for (auto field : {&TaskOptions::nameInclude, &TaskOptions::nameExclude,
                           &TaskOptions::folderInclude, &TaskOptions::folderExclude})
            (options.*field).wholeNameOnly = true;
        text += "whole ";
        return *this;
    }
};

struct NameFilterCase
{
    Filters filters;
    const char *name;
    bool isFile;
    bool expected;
};

// With both name lists filled, a name in neither passes ("new.txt"); with the include list alone,
// a miss rejects ("notes.txt"), unless a type list is there to decide. An exclude miss also goes
// on to the type list, as "x.txt" shows.
TEST(PassesNameFilters, TakesTheFileTestsInOrderAndStopsAtTheFirstDecisiveOne)
{
    auto platform = createSystemPlatform();
    const NameFilterCase cases[] = {
        {Filters(), "anything.bin", true, true},
        // The include match decides before the exclude list is looked at.
        {Filters().nameIn("*.doc").nameOut("old*"), "old1.doc", true, true},
        {Filters().nameIn("*.doc").nameOut("old*"), "old1.txt", true, false},
        {Filters().nameIn("*.doc").nameOut("old*"), "new.txt", true, true},
        {Filters().nameIn("*.doc"), "notes.txt", true, false},
        // An include miss hands over to the type list.
        {Filters().nameIn("*.doc").typeIn("txt"), "notes.txt", true, true},
        {Filters().nameIn("*.doc").typeIn("txt"), "image.png", true, false},
        {Filters().nameOut("*.tmp"), "x.tmp", true, false},
        {Filters().nameOut("*.tmp"), "x.doc", true, true},
        {Filters().nameOut("*.tmp").typeIn("doc"), "x.txt", true, false},
        // Type lists ignore letter case and need the whole extension.
        {Filters().typeIn("TXT"), "notes.txt", true, true},
        {Filters().typeIn("mp3"), "song.MP3", true, true},
        {Filters().typeIn("mp3"), "song.mp3x", true, false},
        {Filters().typeIn("gz"), "archive.tar.gz", true, true},
        {Filters().typeIn("tar.gz"), "archive.tar.gz", true, false},
        // A name without extension is in no type list.
        {Filters().typeIn("txt"), "README", true, false},
        {Filters().typeOut("txt"), "README", true, true},
        {Filters().typeIn(";txt;"), "README", true, false},
        // A name ending in "." is found only where an entry holds a ".".
        {Filters().typeIn("txt"), "odd.", true, false},
        {Filters().typeIn("txt;a.b"), "odd.", true, true},
        {Filters().typeIn("txt").typeOut("png"), "x.doc", true, true},
        {Filters().typeIn("txt").typeOut("png"), "x.png", true, false},
        {Filters().typeOut("png"), "x.png", true, false},
        // File filters never touch folders, folder filters never touch files.
        {Filters().nameIn("*.doc"), "anyfolder", false, true},
        {Filters().folderOut("bin"), "bin.txt", true, true},
    };
    for (const auto &c : cases) {
        const TaskOptions &options = c.filters.options;
        EXPECT_EQ(PassesNameFilters(*platform, c.name, c.isFile, options), c.expected)
            << "name '" << c.name << "' " << c.filters.text;
    }
}

// Include is asked before exclude, so "src" in both lists passes. "docs" in neither passes only
// while the exclude list is filled as well; with the include list alone it is rejected.
TEST(PassesNameFilters, LetsAFolderInBothListsOrNeitherThrough)
{
    auto platform = createSystemPlatform();
    const NameFilterCase cases[] = {
        {Filters().folderIn("src").folderOut("bin"), "docs", false, true},
        {Filters().folderIn("src").folderOut("bin"), "src", false, true},
        {Filters().folderIn("src").folderOut("src"), "src", false, true},
        {Filters().folderIn("src").folderOut("bin"), "bin", false, false},
        {Filters().folderIn("src"), "docs", false, false},
        {Filters().folderOut("bin"), "bin", false, false},
        {Filters().folderOut("bin"), "cabinet", false, false}, // a substring match
        {Filters().folderOut("bin").wholeNames(), "cabinet", false, true},
    };
    // The call itself fixes the item to be a folder, so the isFile value of a row is not read
    // here.
    for (const auto &c : cases)
        EXPECT_EQ(PassesNameFilters(*platform, c.name, false, c.filters.options), c.expected)
            << "folder '" << c.name << "' " << c.filters.text;
}

} // namespace
} // namespace tarnwick
