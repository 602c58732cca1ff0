// The settings table's reader and writer, which the window, the command line and the fuzz
// target share.

#include "appsettings.h"
#include "fakeplatform.h"
#include "settingsstore.h"
#include "temptree.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using Lines = std::vector<std::string>;

namespace {

// The settings in one comparable line.
std::string describe(const AppSettings &s)
{
    // Flags print as 0 or 1, so one string comparison checks all eight settings and a failure
    // shows them side by side.
    return "list=" + s.defaultList + " log=" + std::to_string(s.log) +
           " days=" + std::to_string(s.logDays) + " summary=" + std::to_string(s.logSummary) +
           " info=" + std::to_string(s.infoPanel) + " bin=" + std::to_string(s.deleteToBin) +
           " save=" + std::to_string(s.saveListAtExit) + " result=" + std::to_string(s.showResult);
}

const std::string kDefaults = "list= log=1 days=30 summary=1 info=1 bin=1 save=1 result=1";

// Settings that differ from every default, to see which keys a reading leaves alone.
AppSettings unlikeTheDefaults()
{
    AppSettings s;
    s.defaultList = "/before.tsk";
    // All flags start as false, so a 1 in an expected line can only come from the store.
    s.log = s.logSummary = s.infoPanel = s.deleteToBin = s.saveListAtExit = s.showResult = false;
    s.logDays = 7;
    return s;
}

} // namespace

// Each case reads its lines over unlikeTheDefaults(), so a key that was skipped shows its earlier
// value and not a default.
TEST(AppSettingsReader, TakesWhatTheStoreHoldsAsEachKeysRowSays)
{
    struct Case
    {
        const char *what;
        Lines lines;
        std::string expected; // read over unlikeTheDefaults()
        bool whole;           // no bad value stopped the reading
    };
    // The lines alternate between a tag and its value. A flag changes only on an exact value:
    // "yes", "2", "true" and "1 " with its space all leave it as it was. The default list has no
    // such check, so a missing key empties it. With "ten" as days, log was already read and
    // becomes 1, while logtype and deletetobin come later and stay 0.
    const Case cases[] = {
        {"every key",
         {"[Defaultlist]", "/l/a.tsk", "[log]", "1", "[logdays]", "12", "[logtype]", "1",
          "[infopanel]", "1", "[deletetobin]", "1", "[savelist]", "1", "[showresult]", "1"},
         "list=/l/a.tsk log=1 days=12 summary=1 info=1 bin=1 save=1 result=1",
         true},
        {"an empty store keeps everything but the default list",
         {},
         "list= log=0 days=7 summary=0 info=0 bin=0 save=0 result=0",
         true},
        {"other flag values are kept",
         {"[Defaultlist]", "/l/a.tsk", "[log]", "yes", "[logtype]", "2", "[infopanel]", "",
          "[savelist]", "true", "[showresult]", "1 "},
         "list=/l/a.tsk log=0 days=7 summary=0 info=0 bin=0 save=0 result=0",
         true},
        {"days that are not a number stop the keys after them",
         {"[log]", "1", "[logdays]", "ten", "[logtype]", "1", "[deletetobin]", "1"},
         "list= log=1 days=7 summary=0 info=0 bin=0 save=0 result=0",
         false},
        {"empty days are skipped",
         {"[logdays]", "", "[showresult]", "1"},
         "list= log=0 days=7 summary=0 info=0 bin=0 save=0 result=1",
         true},
        {"days are kept in the range",
         {"[logdays]", "250"},
         "list= log=0 days=100 summary=0 info=0 bin=0 save=0 result=0",
         true},
    };
    for (const Case &c : cases) {
        FakePlatform platform;
        SettingsStore store(platform, "/nowhere/");
        // The lines are put straight into the store, so the folder it was given need not exist.
        store.setLines(c.lines);
        AppSettings settings = unlikeTheDefaults();
        EXPECT_EQ(readAppSettings(store, settings), c.whole) << c.what;
        EXPECT_EQ(describe(settings), c.expected) << c.what;
    }
    // Ties kDefaults to the values the struct itself starts with.
    EXPECT_EQ(describe(AppSettings{}), kDefaults);
}

TEST(AppSettingsReader, LogDaysAcceptWholeNumbersOnly)
{
    struct Case
    {
        const char *text;
        // The starting value is 7 as well, so where 7 is expected the flag tells a number that was
        // read from one that was rejected.
        int days; // 7: kept
        bool whole;
    };
    // Spaces around the number and a single sign are accepted, and "-4" is raised to 0, the lower
    // end of the range. "99999999999" does not fit an int and counts as a bad value; it is not
    // lowered to 100 as 250 is in the test above.
    const Case cases[] = {
        {"0", 0, true},   {"-4", 0, true},   {" 7 ", 7, true},          {"+9", 9, true},
        {"7x", 7, false}, {"+-1", 7, false}, {"99999999999", 7, false},
    };
    for (const Case &c : cases) {
        FakePlatform platform;
        SettingsStore store(platform, "/nowhere/");
        store.setLines({"[logdays]", c.text});
        AppSettings settings = unlikeTheDefaults();
        EXPECT_EQ(readAppSettings(store, settings), c.whole) << c.text;
        EXPECT_EQ(settings.logDays, c.days) << c.text;
    }
}

// The file the settings dialog has always written: the eight keys in order, one save.
TEST(AppSettingsWriter, WritesEveryKeyInOrderWithOneSave)
{
    TempTree tree;
    FakePlatform platform;
    SettingsStore store(platform, tree.path());
    AppSettings settings;
    // The three changed values differ from the defaults, so the file shows that the writer uses
    // the settings it is given.
    settings.logDays = 45;
    settings.logSummary = false;
    settings.deleteToBin = false;

    const SettingsWriteResult result = writeAppSettings(store, settings);

    EXPECT_FALSE(result.writeFailed || result.missingAfter);
    // WriteSetting saves on every call, so writing eight keys through it would count eight writes
    // here.
    EXPECT_EQ(platform.calls(FakePlatform::Op::WriteFile), 1);
    // The default list was left empty, and the writer puts Tasks.tsk in the store's folder in its
    // place.
    EXPECT_EQ(tree.read("Settings.sts"), "[Defaultlist]\r\n" + tree.path() +
                                             "Tasks.tsk\r\n"
                                             "[log]\r\n1\r\n"
                                             "[logdays]\r\n45\r\n"
                                             "[logtype]\r\n0\r\n"
                                             "[infopanel]\r\n1\r\n"
                                             "[deletetobin]\r\n0\r\n"
                                             "[savelist]\r\n1\r\n"
                                             "[showresult]\r\n1\r\n");
}

// A file as earlier versions left it (placement keys, a line of no key, keys out of order)
// is read and written back unchanged.
TEST(AppSettingsWriter, AStoredFileReadAndWrittenBackIsUnchanged)
{
    TempTree tree;
    // The two escaped bytes are one UTF-8 letter, which must come through untouched.
    // "[showresult]" stands before "[savelist]", the reverse of the writer's own order, so a
    // writer that rebuilt the file from the top would change it.
    const std::string bytes = "[Defaultlist]\r\n/home/u/T\xC3\xA4sks.tsk\r\n"
                              "[log]\r\n0\r\n"
                              "[logdays]\r\n12\r\n"
                              "note\r\n"
                              "[logtype]\r\n0\r\n"
                              "[infopanel]\r\n1\r\n"
                              "[deletetobin]\r\n0\r\n"
                              "[showresult]\r\n0\r\n"
                              "[savelist]\r\n1\r\n"
                              "[Maximize]\r\n0\r\n[Top]\r\n10\r\n[Left]\r\n20\r\n"
                              "[Height]\r\n480\r\n[Width]\r\n640\r\n";
    tree.file("Settings.sts", bytes);
    FakePlatform platform;
    SettingsStore store(platform, tree.path());
    // Loading comes first, because the reader sees only the lines the store holds. Both steps are
    // asserted, since after a failure the comparison at the end would say nothing about the
    // writer.
    ASSERT_TRUE(store.load());
    // Starts from the defaults, several of which differ from the file (log 1 against 0, days 30
    // against 12). A key the reader missed would therefore be written back with another value.
    AppSettings settings;
    ASSERT_TRUE(readAppSettings(store, settings));

    writeAppSettings(store, settings);

    EXPECT_EQ(tree.read("Settings.sts"), bytes);
}
