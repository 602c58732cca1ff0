// Reading the program's settings out of the store, as both the window and the command
// line do.

#include "appsettings.h"
#include "fakeplatform.h"
#include "settingsstore.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using Lines = std::vector<std::string>;

namespace {

AppSettings read(const Lines &lines)
{
    FakePlatform platform;
    SettingsStore store(platform, "/nowhere/");
    store.setLines(lines);
    return readAppSettings(store);
}

TEST(AppSettingsReader, TakesOnlyValuesItKnowsAndLeavesTheRestEmpty)
{
    const AppSettings all =
        read({"[Defaultlist]", "/l/a.tsk", "[log]", "0", "[logdays]", "12", "[logtype]", "0",
              "[infopanel]", "1", "[deletetobin]", "0", "[savelist]", "0", "[showresult]", "1"});
    EXPECT_EQ(all.defaultList, "/l/a.tsk");
    EXPECT_EQ(all.log, false);
    EXPECT_EQ(all.logDays, 12);
    EXPECT_EQ(all.logSummary, false);
    EXPECT_EQ(all.infoPanel, true);
    EXPECT_EQ(all.deleteToBin, false);
    EXPECT_EQ(all.saveListAtExit, false);
    EXPECT_EQ(all.showResult, true);
    EXPECT_FALSE(all.stoppedAtBadLogDays);

    const AppSettings odd =
        read({"[Defaultlist]", "", "[log]", "yes", "[logtype]", "2", "[savelist]", "true"});
    EXPECT_FALSE(odd.defaultList);
    EXPECT_FALSE(odd.log);
    EXPECT_FALSE(odd.logDays);
    EXPECT_FALSE(odd.logSummary);
    EXPECT_FALSE(odd.saveListAtExit);
    EXPECT_FALSE(odd.stoppedAtBadLogDays);
}

TEST(AppSettingsReader, LogDaysThatAreNoNumberStopTheReading)
{
    const AppSettings settings =
        read({"[log]", "0", "[logdays]", "ten", "[logtype]", "0", "[deletetobin]", "0"});
    EXPECT_TRUE(settings.stoppedAtBadLogDays);
    EXPECT_EQ(settings.log, false); // read before the bad value
    EXPECT_FALSE(settings.logDays);
    EXPECT_FALSE(settings.logSummary);
    EXPECT_FALSE(settings.deleteToBin);
}

TEST(AppSettingsReader, LogDaysAreKeptInTheDialogsRange)
{
    struct Case
    {
        const char *text;
        std::optional<int> days;
        bool stopped;
    };
    const Case cases[] = {
        {"", std::nullopt, false},
        {"0", 0, false},
        {"250", 100, false},
        {"-4", 0, false},
        {" 7 ", 7, false},
        {"+9", 9, false},
        {"7x", std::nullopt, true},
        {"+-1", std::nullopt, true},
        {"99999999999", std::nullopt, true},
    };
    for (const Case &c : cases) {
        const AppSettings settings = read({"[logdays]", c.text, "[showresult]", "0"});
        EXPECT_EQ(settings.logDays, c.days) << c.text;
        EXPECT_EQ(settings.stoppedAtBadLogDays, c.stopped) << c.text;
        EXPECT_EQ(settings.showResult.has_value(), !c.stopped) << c.text;
    }
}

} // namespace
