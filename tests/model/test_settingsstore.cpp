/*
 * Checks the settings store, which keeps a file as a list of lines where a tag such as "[log]" is
 * followed by its value. Most tests put lines in directly or through WriteSetting and compare the
 * list, while the rest go through the file in a temporary folder. WriteSetting changes the list in
 * memory and then saves all of it, so the two can differ after a failed save. Reading a setting
 * uses the list alone, and load() is what fills it from the file.
 */
#include "fakeplatform.h"
#include "settingsstore.h"
#include "temptree.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using Lines = std::vector<std::string>;

namespace {

struct Settings : testing::Test
{
    TempTree tree;
    FakePlatform platform;
    // Declared last, because it is built from the platform and the folder above it.
    SettingsStore store{platform, tree.path()};

    std::string fileText() const { return tree.read("Settings.sts"); }
};

} // namespace

TEST_F(Settings, WriteAppendsNewKeyThenReplacesValueLineInPlace)
{
    store.WriteSetting("log", "0");
    EXPECT_EQ(store.lines(), (Lines{"[log]", "0"}));
    store.WriteSetting("logdays", "30");
    store.WriteSetting("log", "1");
    // The second write to "log" changes its value where it stands and does not move the key behind
    // "logdays".
    EXPECT_EQ(store.lines(), (Lines{"[log]", "1", "[logdays]", "30"}));
    EXPECT_EQ(store.ReadSetting("log"), "1");
    EXPECT_EQ(store.ReadSetting("logdays"), "30");
}

TEST_F(Settings, ReadTakesTheLineAfterTheFirstLineHoldingTheTag)
{
    struct Case
    {
        Lines lines;
        const char *key;
        const char *value;
    };
    // The tag may stand anywhere in a line, and the next line is returned whatever it holds. In
    // the third case the path contains "[log]", so the answer is the line after it, the real tag.
    // Case matters, so "[Log]" is not found, and a missing key reads the same as an empty value.
    const Case cases[] = {
        {{"[log]", "[logdays]", "30"}, "log", "[logdays]"},
        {{"x", "[log]"}, "log", ""},
        {{"[Defaultlist]", "/home/[log]/a.tsk", "[log]", "0"}, "log", "[log]"},
        {{"[log]", "1", "[log]", "0"}, "log", "1"},
        {{"  [log] trailing", "1"}, "log", "1"},
        {{"[Log]", "1"}, "log", ""},
        {{}, "log", ""},
        {{"[log]", ""}, "log", ""},
    };
    for (const Case &c : cases) {
        store.setLines(c.lines);
        EXPECT_EQ(store.ReadSetting(c.key), c.value) << testing::PrintToString(c.lines);
    }
}

// The tag is found as in reading, by the first line that contains it. If the next line starts with
// "[" or there is none, the value is inserted after the tag; otherwise that line is replaced. A
// key that is not found is added at the end as two lines.
TEST_F(Settings, WriteChangesOnlyTheFirstTagAndKeepsLinesThatStartWithBracket)
{
    struct Case
    {
        Lines before;
        const char *key;
        const char *value;
        Lines after;
    };
    const Case cases[] = {
        // Value line missing: the new value goes between the two tags.
        {{"[log]", "[logdays]", "30"}, "log", "1", {"[log]", "1", "[logdays]", "30"}},
        // Tag on the last line: the value is appended.
        {{"x", "[log]"}, "log", "1", {"x", "[log]", "1"}},
        // A value line above the real tag that holds the tag text is taken for it.
        {{"[Defaultlist]", "/home/[log]/a.tsk", "[log]", "0"},
         "log",
         "1",
         {"[Defaultlist]", "/home/[log]/a.tsk", "1", "[log]", "0"}},
        // Only the first of two tags is written; the second pair stays.
        {{"[log]", "1", "[log]", "0"}, "log", "0", {"[log]", "0", "[log]", "0"}},
        // An empty value line is the old value and goes.
        {{"[log]", "", "[top]", "5"}, "log", "1", {"[log]", "1", "[top]", "5"}},
        // A value that begins with "[" is never replaced in place.
        {{"[a]", "[x]"}, "a", "y", {"[a]", "y", "[x]"}},
        // Lines of no key stay where they are.
        {{"; note", "[log]", "1", "stray"},
         "Top",
         "7",
         {"; note", "[log]", "1", "stray", "[Top]", "7"}},
    };
    for (const Case &c : cases) {
        store.setLines(c.before);
        store.WriteSetting(c.key, c.value);
        EXPECT_EQ(store.lines(), c.after) << testing::PrintToString(c.before);
    }
}

TEST_F(Settings, WriteSavesTheWholeStoreAsCrLfLines)
{
    const SettingsWriteResult result =
        store.WriteSetting("Defaultlist", "/home/u/T\xC3\xA4sks.tsk");
    EXPECT_FALSE(result.writeFailed);
    EXPECT_FALSE(result.missingAfter);
    store.WriteSetting("log", "1");
    // The second call wrote the first key again as well, since each save holds the whole list.
    EXPECT_EQ(fileText(), "[Defaultlist]\r\n/home/u/T\xC3\xA4sks.tsk\r\n[log]\r\n1\r\n");
    // The user's settings outlive a crash once saved (their folder is flushed too).
    ASSERT_FALSE(platform.writes().empty());
    EXPECT_EQ(platform.writes().back().durability, WriteDurability::Lasting);
}

TEST_F(Settings, LoadReadsTheFileOnceWhateverItsLineEnds)
{
    // A byte order mark, then a line feed, a lone carriage return, the pair of both, and a last
    // line with no end. If the mark were kept or an ending missed, one of the two values would
    // come out wrong.
    tree.file("Settings.sts", "\xEF\xBB\xBF[log]\n0\r[logdays]\r\n12");
    EXPECT_TRUE(store.load());
    EXPECT_EQ(store.ReadSetting("log"), "0");
    EXPECT_EQ(store.ReadSetting("logdays"), "12");
    tree.file("Settings.sts", "[log]\r\n1\r\n");
    // The file now says 1, but the store answers from what it loaded until load() is called again.
    EXPECT_EQ(store.ReadSetting("log"), "0");
}

TEST_F(Settings, MissingOrUnreadableFileLeavesStoreEmpty)
{
    // Gives the store something to lose: a failed load must clear old lines, or they would pass
    // for the file's content.
    store.setLines({"stale"});
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(store.isEmpty());

    // A folder with the file's name exists but cannot be read as a file.
    tree.folder("Settings.sts");
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(store.isEmpty());

    // The folder has to go before a file can take its name. This time the file is there and sound,
    // and only the read is refused.
    removeTreeForTest(tree.path("Settings.sts"));
    tree.file("Settings.sts", "[log]\r\n0\r\n");
    platform.failOn(FakePlatform::Op::ReadFile, tree.path("Settings.sts"));
    EXPECT_FALSE(store.load());
    EXPECT_TRUE(store.isEmpty());
}

TEST_F(Settings, FailedFirstWriteReportsBothFlagsAndStoreKeepsTheValue)
{
    platform.failOn(FakePlatform::Op::WriteFile, tree.path("Settings.sts"));
    const SettingsWriteResult result = store.WriteSetting("log", "0");
    EXPECT_TRUE(result.writeFailed);
    // There was no file before and the write failed, so none exists afterwards. The new value
    // still stays in memory, as the next check shows.
    EXPECT_TRUE(result.missingAfter);
    EXPECT_EQ(store.ReadSetting("log"), "0");
}

TEST_F(Settings, FailedRewriteKeepsTheOldFile)
{
    // Puts a good file in place first, which is what makes missingAfter false below although the
    // second write fails.
    store.WriteSetting("log", "1");
    platform.failOn(FakePlatform::Op::WriteFile, tree.path("Settings.sts"));
    const SettingsWriteResult result = store.WriteSetting("log", "0");
    EXPECT_TRUE(result.writeFailed);
    EXPECT_FALSE(result.missingAfter);
    // The file keeps 1 while the store already answers 0, so a failed save neither damages the
    // file nor undoes the change in memory.
    EXPECT_EQ(fileText(), "[log]\r\n1\r\n");
    EXPECT_EQ(store.ReadSetting("log"), "0");
}

TEST_F(Settings, FolderInTheWayOfTheFileFailsTheWrite)
{
    // The folder inside keeps "Settings.sts" from being an empty folder. Something with the right
    // name exists, yet it still counts as missing, because it is not a file.
    tree.folder("Settings.sts/inside");
    const SettingsWriteResult result = store.WriteSetting("log", "0");
    EXPECT_TRUE(result.writeFailed);
    EXPECT_TRUE(result.missingAfter);
}
