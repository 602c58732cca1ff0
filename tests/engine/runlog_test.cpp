// The close of a run: summary lines, the run log's blocks and retention, the result text.

#include "runlog.h"

#include "fakeplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"
#include "textfile.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

// Each test fills the engine's status list and counters by hand, calls one of the closing
// functions, and compares the resulting text with what the host recorded or with logs.log in a
// temporary folder. No task runs here, so the engine holds exactly what the test put in. The clock
// stands still at kNow, which makes every stamp predictable. Tests pass tree.path() as the log
// folder, and logPath() must name the same file.
class RunLogTest : public ::testing::Test
{
protected:
    static constexpr const char *kNow = "2024-03-10 12:00:00";

    // Starts from the default settings, which the tests rely on: the log and its summary form are
    // on unless a test turns them off.
    RunLogTest() { host.settings = LiveSettings{}; }

    std::string logPath() const { return tree.path("logs.log"); }

    // The short date daysAgo days before now (-1: a text that is no date).
    std::string dateOf(int daysAgo)
    {
        // Stands where a date would, so that the retention scan meets a block whose age it cannot
        // tell.
        if (daysAgo < 0)
            return "Sunday,";
        // FileTime counts steps of 100 ns, so a day is 86400 s x 10,000,000. With kNow at
        // 2024-03-10, an age of 30 gives 2024-02-09.
        const FileTime then = clock.now() - static_cast<FileTime>(daysAgo) * 864000000000ULL;
        return platform.formatShortDate(platform.toLocalTime(then));
    }
    // A block of an earlier run, daysAgo days old.
    Lines block(int daysAgo)
    {
        // Same shape as a block the log writes: an empty line, the line with the date, then the
        // run's lines. The retention check takes a block's age from that date.
        const std::string date = dateOf(daysAgo);
        return {"", date + " 08:00:00", date + " 08:00:00 Ran over!", "Errors: 0"};
    }
    // Keeps the order given, so ages must be listed newest first, as the log itself is ordered.
    Lines blocks(const std::vector<int> &ages)
    {
        Lines lines;
        for (int age : ages) {
            const Lines one = block(age);
            lines.insert(lines.end(), one.begin(), one.end());
        }
        return lines;
    }
    // A failed ASSERT only leaves this helper, not the test that called it.
    void writeLog(const Lines &lines) { ASSERT_TRUE(writeTextFile(platform, logPath(), lines).ok); }
    Lines readLog()
    {
        // ASSERT cannot be used in a function that returns a value, so a failed read is noted and
        // an empty list is returned.
        auto lines = readTextFile(platform, logPath());
        EXPECT_TRUE(lines.has_value());
        return lines.value_or(Lines{});
    }
    // The lines of a run with one good and one failed copy, as the engine records them.
    void recordRun()
    {
        engine.AddStatusLine("Begin Copy /s To /t", RowImage::Info);
        engine.AddStatusLine("Failed copy /s/b.txt", RowImage::Error);
        // The counters must be set before the summary is written, since its lines are made from
        // them.
        engine.stats.copiedFiles = 1;
        engine.stats.failedCopies = 1;
        WriteRunSummary(engine, "Past: 3s");
    }

    TempTree tree;
    FakePlatform platform;
    TestClock clock{kNow};
    TestHost host;
    // Must stay below the members it is built from, as members are constructed in the order of
    // their declaration.
    Engine engine{platform, clock, host, host};
};

TEST_F(RunLogTest, SummaryClosesTheStatusListWithFourPlainLines)
{
    recordRun();
    EXPECT_EQ(host.messages(0),
              (Lines{"2024-03-10 12:00:00 Begin Copy /s To /t",
                     "2024-03-10 12:00:00 Failed copy /s/b.txt", "2024-03-10 12:00:00 Ran over!",
                     "Errors: 1", "Use time: Past: 3s", "Copied file: 1", "Failed copy: 1"}));

    // Without clearing, lines.at(0) would still be the "Begin" line of the first half.
    engine.clearStatusList();
    engine.state.stopAll = true;
    WriteRunSummary(engine, "");
    EXPECT_EQ(host.lines.at(0).text, "2024-03-10 12:00:00 All tasks were stopped by user!");
    EXPECT_EQ(host.lines.at(2).text, "Use time: ");
}

TEST_F(RunLogTest, SummaryLogHoldsEveryStatusLineOfTheRun)
{
    writeLog(block(1));
    recordRun();

    ASSERT_TRUE(WriteRunLog(engine, tree.path()));

    // The new block goes on top of the old content, which follows unchanged.
    Lines expected{"", kNow};
    expected.insert(expected.end(), engine.statusLines.begin(), engine.statusLines.end());
    const Lines old = block(1);
    expected.insert(expected.end(), old.begin(), old.end());
    EXPECT_EQ(readLog(), expected);
    // expected is built from the engine's own list, so this checks that the list really includes
    // the summary. The old block fills the last four places, so the fifth from the end is the last
    // line of the new block.
    EXPECT_EQ(expected[expected.size() - 5], "Failed copy: 1");
}

TEST_F(RunLogTest, ErrorsOnlyLogHoldsTheErrorReport)
{
    // With the summary off, the block holds a heading, the count and the failed lines; the "Begin"
    // line and the other totals stay out.
    host.settings.logSummary = false;
    recordRun();

    ASSERT_TRUE(WriteRunLog(engine, tree.path()));

    EXPECT_EQ(readLog(), (Lines{"", kNow, "Error Report", "Errors: 1",
                                "2024-03-10 12:00:00 Failed copy /s/b.txt"}));
}

TEST_F(RunLogTest, RetentionDropsBlocksOlderThanTheKeptDaysBelowTheFirst)
{
    struct Case
    {
        std::vector<int> ages; // days, newest block first; -1 a block whose date is unreadable
        int logDays;
        std::vector<int> kept;
    };
    // The first block stays whatever its age, as 40 and 400 show. An age equal to the limit is
    // kept: with 30 days, 30 stays and 31 goes. In the last case 60 is dropped, the unreadable
    // date stops the scan, and so 50 survives above it.
    const std::vector<Case> cases{
        {{40, 45}, 30, {40}},
        {{2, 30, 31}, 30, {2, 30}},
        {{1, 3, 5}, 0, {1}},
        {{400}, 30, {400}},
        {{0, 0, 0}, 0, {0, 0, 0}},
        // The scan runs from the bottom up and ends at a date it cannot read.
        {{1, 50, -1, 60}, 30, {1, 50, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ages) + " days " + std::to_string(c.logDays));
        host.settings.logDays = c.logDays;
        host.settings.logSummary = false;
        // Replaces the log of the previous case, so that no block is carried over.
        writeLog(blocks(c.ages));

        ASSERT_TRUE(WriteRunLog(engine, tree.path()));

        Lines expected{"", kNow, "Error Report", "Errors: 0"};
        const Lines kept = blocks(c.kept);
        expected.insert(expected.end(), kept.begin(), kept.end());
        EXPECT_EQ(readLog(), expected);
    }
}

TEST_F(RunLogTest, AShortOrMissingLogLosesNothing)
{
    // A missing file counts as an empty log, not as a failure.
    host.settings.logSummary = false;
    ASSERT_TRUE(WriteRunLog(engine, tree.path()));
    EXPECT_EQ(readLog(), (Lines{"", kNow, "Error Report", "Errors: 0"}));

    // One line is too short to be a block, yet it must be carried over below the new one.
    writeLog({"a note"});
    ASSERT_TRUE(WriteRunLog(engine, tree.path()));
    EXPECT_EQ(readLog(), (Lines{"", kNow, "Error Report", "Errors: 0", "a note"}));
}

TEST_F(RunLogTest, LogOffNeitherReadsNorWritesTheFile)
{
    host.settings.log = false;
    recordRun();
    // Returns true, since a log that is turned off is not a failed log.
    EXPECT_TRUE(WriteRunLog(engine, tree.path()));
    EXPECT_FALSE(tree.exists("logs.log"));

    // The byte 0xFF is never valid in UTF-8, so reading and rewriting the file as text could
    // change it.
    tree.file("logs.log", "kept \xff as it is\n");
    platform.resetCalls();
    EXPECT_TRUE(WriteRunLog(engine, tree.path()));
    EXPECT_EQ(tree.read("logs.log"), "kept \xff as it is\n");
    EXPECT_EQ(platform.calls(FakePlatform::Op::ReadFile), 0);
}

TEST_F(RunLogTest, ALogThatCannotBeWrittenOrReadIsReportedAndKept)
{
    writeLog(block(3));
    const std::string before = tree.read("logs.log");
    recordRun();

    // The write fails after the run was recorded, and the earlier log must still be there byte for
    // byte.
    platform.failOn(FakePlatform::Op::WriteFile, logPath());
    EXPECT_FALSE(WriteRunLog(engine, tree.path()));
    EXPECT_EQ(tree.read("logs.log"), before);

    // Clears the write failure first, so that the next result comes from the read alone. Going on
    // after a failed read would replace the old blocks with just the new one.
    platform.clearFailures();
    platform.failOn(FakePlatform::Op::ReadFile, logPath());
    EXPECT_FALSE(WriteRunLog(engine, tree.path()));
    EXPECT_EQ(tree.read("logs.log"), before);
}

TEST_F(RunLogTest, ResultTextSaysHowTheRunEnded)
{
    recordRun();
    EXPECT_EQ(runResultText(engine, "Past: 3s"),
              "All tasks ran over\n\nErrors: 1\nUse time: Past: 3s\nCopied file: 1\n"
              "Failed copy: 1\n");
    // Only the opening line depends on stopAll; the counts are reported either way.
    engine.state.stopAll = true;
    EXPECT_EQ(runResultText(engine, ""),
              "User stopped all tasks\n\nErrors: 1\nUse time: \nCopied file: 1\nFailed copy: 1\n");

    host.settings.showResult = false;
    ShowRunResult(engine, "");
    EXPECT_TRUE(host.results.empty());
    host.settings.showResult = true;
    ShowRunResult(engine, "");
    EXPECT_EQ(host.results, (Lines{runResultText(engine, "")}));
}

} // namespace
} // namespace tarnwick
