// tarnwick-cli compare, in-process through the command line's entry: the printed table and
// lists, the exit codes, the attribute setting and Ctrl+C.

#include "cliapp.h"
#include "fakeplatform.h"
#include "interrupt.h"
#include "settingsstore.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>
#include <sys/stat.h>

namespace tarnwick {
namespace {

// Parsed from local time, as the listings print it, so the expected "2012/3/5 7:05:09" does not
// depend on the machine's time zone.
const FileTime kWritten = fileTimeFromLocalText("2012-03-05 07:05:09");

// Lists folders in name order and raises SIGINT when the walk opens a folder whose path
// contains trigger.
class InterruptingPlatform : public FakePlatform
{
public:
    // The order of the printed difference lists follows the order of the walk, so the exact line
    // checks need sorted listings.
    InterruptingPlatform() { sortListings(true); }
    // The signal is raised before the folder is opened, and std::raise returns only after the
    // handler has run, so the interrupt is already noted when the walk goes on. An empty trigger
    // is tested first because find would match it in every path. A test that sets a trigger must
    // install the handler beforehand, or SIGINT's default action ends the test program.
    Opened<Folder> openFolder(const std::string &path) override
    {
        if (!trigger.empty() && path.find(trigger) != std::string::npos)
            std::raise(SIGINT);
        return FakePlatform::openFolder(path);
    }
    std::string trigger;
};

struct Outcome
{
    // Starts at a value none of the tests expect, so it cannot pass for a real exit code.
    int exitCode = -1;
    std::vector<std::string> lines;
    std::string err;
};

class CliCompare : public ::testing::Test
{
protected:
    // The interrupt state outlives a single test, so it is cleared before each one. The data
    // folder must exist, because a --data-dir that names no folder ends in exit code 2.
    void SetUp() override
    {
        cli::resetInterrupt();
        tree.folder("data");
    }
    // Undoes what the interrupt test leaves behind: the noted interrupt and the process-wide
    // SIGINT handler.
    void TearDown() override
    {
        cli::resetInterrupt();
        std::signal(SIGINT, SIG_DFL);
    }

    // Saves one task per source and target pair, named "Task 1", "Task 2" and so on; a pair's
    // position counted from 1 is the row number that compareRow takes.
    void writeTasks(const std::vector<std::pair<std::string, std::string>> &pairs)
    {
        std::vector<TaskEntry> tasks;
        for (const auto &[source, target] : pairs) {
            TaskEntry entry;
            entry.name = "Task " + std::to_string(tasks.size() + 1);
            entry.source = source;
            entry.target = target;
            entry.options = "[Syn][FD][NI:*.txt]"; // no filter applies to a comparison
            tasks.push_back(entry);
        }
        ASSERT_TRUE(writeTaskListFile(platform, listPath(), tasks));
    }
    std::string listPath() const { return tree.path("list.tsk"); }

    // Puts the subcommand in front of args and runs the command line with both streams captured.
    // Standard output is split into lines without their newlines, while the error text stays in
    // one piece so that tests can check its line ending.
    Outcome compare(std::vector<std::string> args)
    {
        args.insert(args.begin(), "compare");
        std::ostringstream out, err;
        Outcome outcome;
        outcome.exitCode = cli::runCommandLine(args, platform, clock, out, err);
        std::istringstream in(out.str());
        for (std::string line; std::getline(in, line);)
            outcome.lines.push_back(line);
        outcome.err = err.str();
        return outcome;
    }
    // The row stays text, as it would be typed, and counts from 1.
    Outcome compareRow(const std::string &row)
    {
        return compare({"--data-dir", tree.path("data"), listPath(), row});
    }

    TempTree tree;
    InterruptingPlatform platform;
    TestClock clock;
};

TEST_F(CliCompare, EqualTreesPrintTheTableAndExitZero)
{
    for (const char *side : {"s", "t"}) {
        // With the one-byte hidden file each side holds 1537 bytes, printed as 1.5KB. The hidden
        // file counts too, giving two files.
        tree.file(std::string(side) + "/a.txt", std::string(1536, 'a'), kWritten);
        tree.file(std::string(side) + "/sub/.hidden.cfg", "h", kWritten);
    }
    // The first row has a source that cannot be compared as equal, so exit code 0 shows that row 2
    // was the one used.
    writeTasks({{"[nolabel]/nowhere", tree.path("t")}, {tree.path("s"), tree.path("t")}});

    const Outcome outcome = compareRow("2");

    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> expected{"Type\tFolder\tFolder",    "Total Size\t1.5KB\t1.5KB",
                                            "Total Subfolders\t1\t1",  "Total Files\t2\t2",
                                            "Identical Files\t2\t2",   "Different Files\t0\t0",
                                            "Source different files:", "Target different files:"};
    EXPECT_EQ(outcome.lines, expected);
}

TEST_F(CliCompare, DifferingTreesListTheDifferentFilesAndExitOne)
{
    tree.file("s/same.txt", "same", kWritten);
    tree.file("t/same.txt", "same", kWritten);
    // File times count in steps of 100 nanoseconds, so 20000000 is two seconds and the listing
    // shows 7:05:11. Both texts are 8 bytes long, so size alone cannot tell the files apart.
    tree.file("s/changed.txt", "new text", kWritten + 20000000);
    tree.file("t/changed.txt", "old text", kWritten);
    tree.file("s/only-here.bin", std::string(2048, 'x'), kWritten);
    tree.file("t/sub/extra.txt", "e", kWritten);
    writeTasks({{tree.path("s"), tree.path("t")}});

    const Outcome outcome = compareRow("1");

    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    // Six table lines, then a heading and two entries for each side.
    ASSERT_EQ(outcome.lines.size(), 6u + 1 + 2 + 1 + 2);
    EXPECT_EQ(outcome.lines[0], "Type\tFolder\tFolder");
    // The source holds 4 + 8 + 2048 = 2060 bytes, which is 2.01KB; the target holds 4 + 8 + 1 =
    // 13.
    EXPECT_EQ(outcome.lines[1], "Total Size\t2.01KB\t13Bytes");
    EXPECT_EQ(outcome.lines[3], "Total Files\t3\t3");
    EXPECT_EQ(outcome.lines[4], "Identical Files\t1\t1");
    EXPECT_EQ(outcome.lines[5], "Different Files\t2\t2");
    EXPECT_EQ(outcome.lines[6], "Source different files:");
    // Newest found first (listed in name order here).
    EXPECT_EQ(outcome.lines[7], tree.path("s/only-here.bin") + "\t2012/3/5 7:05:09\t2KB");
    EXPECT_EQ(outcome.lines[8], tree.path("s/changed.txt") + "\t2012/3/5 7:05:11\t8Bytes");
    EXPECT_EQ(outcome.lines[9], "Target different files:");
    EXPECT_EQ(outcome.lines[10], tree.path("t/sub/extra.txt") + "\t2012/3/5 7:05:09\t1Bytes");
    EXPECT_EQ(outcome.lines[11], tree.path("t/changed.txt") + "\t2012/3/5 7:05:09\t8Bytes");
}

// A name can neither split an entry nor reach the terminal as an escape sequence.
TEST_F(CliCompare, ControlCharactersInNamesArePrintedEscaped)
{
    tree.file("s/a\nb\x1b[31m.txt", "x", kWritten);
    tree.folder("t");
    writeTasks({{tree.path("s"), tree.path("t")}});

    const Outcome outcome = compareRow("1");

    EXPECT_EQ(outcome.exitCode, 1) << outcome.err;
    // One entry under the source heading and none under the target's. A raw newline in the name
    // would add a tenth line.
    ASSERT_EQ(outcome.lines.size(), 6u + 1 + 1 + 1);
    EXPECT_EQ(outcome.lines[7], tree.path("s/a\\nb\\x1b[31m.txt") + "\t2012/3/5 7:05:09\t1Bytes");
    for (const std::string &line : outcome.lines)
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
}

TEST_F(CliCompare, AMissingSideIsNeverReportedIdentical)
{
    tree.folder("t");
    writeTasks({{tree.path("gone"), tree.path("t")}});

    const Outcome outcome = compareRow("1");

    // No file differs, yet the exit code is 1: the count of differences alone does not decide it.
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_GE(outcome.lines.size(), 6u);
    EXPECT_EQ(outcome.lines[0], "Type\tNot Found\tFolder");
    EXPECT_EQ(outcome.lines[5], "Different Files\t0\t0");
}

TEST_F(CliCompare, AttributesTakePartExactlyWhenTheResultWindowSettingIsOff)
{
    tree.file("s/a.txt", "same", kWritten);
    tree.file("t/a.txt", "same", kWritten);
    // Content and time stay equal, so the read-only mode is the only difference between the two
    // files.
    ASSERT_EQ(::chmod(tree.path("t/a.txt").c_str(), 0444), 0);
    writeTasks({{tree.path("s"), tree.path("t")}});

    EXPECT_EQ(compareRow("1").exitCode, 0); // no settings: the designed ticked state
    // Uses the same folder that compareRow passes as --data-dir, so the next run reads the setting
    // written here.
    SettingsStore settings(platform, tree.path("data/"));
    ASSERT_FALSE(settings.WriteSetting("showresult", "0").writeFailed);
    const Outcome outcome = compareRow("1");
    EXPECT_EQ(outcome.exitCode, 1);
    ASSERT_GE(outcome.lines.size(), 6u);
    EXPECT_EQ(outcome.lines[5], "Different Files\t1\t1");
}

TEST_F(CliCompare, BadArgumentsRowsAndListsGiveExitTwoWithOneLineReason)
{
    tree.folder("s");
    // Two rows make "3" the first number past the end, while "0" lies just before the first.
    writeTasks({{tree.path("s"), tree.path("s")}, {tree.path("s"), tree.path("s")}});
    // A folder with a list's name: the path exists but cannot be read as a list, unlike
    // missing.tsk.
    tree.folder("folder.tsk");
    const std::string data = tree.path("data");
    const std::vector<std::vector<std::string>> cases{
        {},
        {listPath()},
        {"--data-dir", data, listPath()},
        {"--data-dir", data, listPath(), "0"},
        {"--data-dir", data, listPath(), "3"},
        {"--data-dir", data, listPath(), "1x"},
        {"--data-dir", data, listPath(), "-1"},
        {"--data-dir", data, listPath(), "1", "2"},
        {"--data-dir", data, "--all", listPath(), "1"},
        {"--data-dir", tree.path("no-such-folder"), listPath(), "1"},
        {"--data-dir"},
        {"--data-dir", data, tree.path("missing.tsk"), "1"},
        {"--data-dir", data, tree.path("folder.tsk"), "1"},
    };
    for (const auto &args : cases) {
        std::string shown;
        for (const auto &arg : args)
            shown += arg + " ";
        const Outcome outcome = compare(args);
        EXPECT_EQ(outcome.exitCode, 2) << shown;
        EXPECT_TRUE(outcome.lines.empty()) << shown;
        // Must come before the newline check: for an empty string find gives npos and size() - 1
        // wraps round to the same value, so that check would pass.
        ASSERT_FALSE(outcome.err.empty()) << shown;
        // The first newline is also the last character, which means exactly one complete line.
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << shown << outcome.err;
    }

    const Outcome help = compare({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    ASSERT_FALSE(help.lines.empty());
    EXPECT_EQ(help.lines[1], "       tarnwick-cli compare [--data-dir DIR] LIST.tsk N");
}

TEST_F(CliCompare, InterruptStopsTheComparisonAndPrintsThePartialCounts)
{
    // Has to come before the run, since the platform raises a real SIGINT.
    cli::installInterruptHandler();
    tree.file("s/sub/deep/a.txt", "a", kWritten);
    tree.file("t/a.txt", "a", kWritten);
    writeTasks({{tree.path("s"), tree.path("t")}});
    // Only the source path contains this, so the signal comes during the source walk, as it opens
    // the folder that holds a.txt.
    platform.trigger = "/s/sub/deep";

    const Outcome outcome = compareRow("1");

    // Partial counts show no difference here, but a stopped comparison still must not exit with 0.
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_EQ(outcome.err, "tarnwick-cli: the comparison was stopped; the counts are partial\n");
    ASSERT_GE(outcome.lines.size(), 6u);
    // The deeper level ends at its first entry; the target is not walked at all.
    EXPECT_EQ(outcome.lines[0], "Type\tFolder\tFolder");
    // Both sub and deep were counted before the stop, but a.txt inside deep was not, hence two
    // subfolders and no files.
    EXPECT_EQ(outcome.lines[2], "Total Subfolders\t2\t0");
    EXPECT_EQ(outcome.lines[3], "Total Files\t0\t0");
}

} // namespace
} // namespace tarnwick
