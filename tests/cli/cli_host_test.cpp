// The command line's pieces in-process: arguments, settings, and the host's interrupt and
// elapsed-time delivery during a real run on temporary folders.

#include "cliapp.h"
#include "clihost.h"
#include "fakeplatform.h"
#include "interrupt.h"
#include "platform.h"
#include "runner.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sstream>
#include <utility>

namespace tarnwick {
namespace {

TEST(CliArguments, ParsesTheRunCommand)
{
    std::string error;
    auto parsed = cli::parseArguments({"run", "list.tsk"}, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_FALSE(parsed->all);
    EXPECT_EQ(parsed->dataDir, "");
    EXPECT_EQ(parsed->noSpace, SpaceAnswer::Abort);
    EXPECT_EQ(parsed->listFile, "list.tsk");

    parsed = cli::parseArguments(
        {"run", "--all", "--data-dir", "/d", "--no-space", "ignore", "--", "-odd.tsk"}, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_TRUE(parsed->all);
    EXPECT_EQ(parsed->dataDir, "/d");
    EXPECT_EQ(parsed->noSpace, SpaceAnswer::Ignore);
    EXPECT_EQ(parsed->listFile, "-odd.tsk");

    parsed = cli::parseArguments({"run", "--no-space=abort", "--data-dir=/e", "l.tsk"}, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->noSpace, SpaceAnswer::Abort);
    EXPECT_EQ(parsed->dataDir, "/e");

    parsed = cli::parseArguments({"run", "l.tsk", "--help"}, error);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->help);

    parsed = cli::parseArguments({"--version"}, error);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->version);
}

TEST(CliArguments, ParsesCompareAndList)
{
    std::string error;
    auto parsed = cli::parseArguments({"compare", "--data-dir=/d", "l.tsk", "2"}, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->command, cli::Command::Compare);
    EXPECT_EQ(parsed->dataDir, "/d");
    EXPECT_EQ(parsed->listFile, "l.tsk");
    EXPECT_EQ(parsed->row, "2");

    parsed = cli::parseArguments({"list", "--", "-l.tsk"}, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_EQ(parsed->command, cli::Command::List);
    EXPECT_EQ(parsed->listFile, "-l.tsk");

    parsed = cli::parseArguments({"list", "-h"}, error);
    ASSERT_TRUE(parsed.has_value()) << error;
    EXPECT_TRUE(parsed->help);
}

TEST(CliArguments, RefusesWrongArgumentsWithAReason)
{
    const std::string seeHelp = " (see tarnwick-cli --help)";
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{}, "no command given" + seeHelp},
        {{"start", "l.tsk"}, "unknown command: start" + seeHelp},
        {{"--bogus"}, "unknown command: --bogus" + seeHelp},
        {{"run"}, "no task list given" + seeHelp},
        {{"run", "a.tsk", "b.tsk"}, "one task list at a time, got: a.tsk and b.tsk"},
        {{"run", "--no-space=retry", "l.tsk"}, "--no-space takes abort or ignore, not: retry"},
        {{"run", "--no-space"}, "--no-space needs abort or ignore"},
        {{"run", "--data-dir"}, "--data-dir needs a folder"},
        {{"run", "--data-dir=", "l.tsk"}, "--data-dir needs a folder"},
        {{"run", "--verbose", "l.tsk"}, "unknown option: --verbose" + seeHelp},
        {{"compare", "--all", "l.tsk", "1"}, "unknown option for compare: --all" + seeHelp},
        {{"compare", "l.tsk"},
         "compare takes a task list and a row number: tarnwick-cli compare LIST.tsk N"},
        {{"compare", "--data-dir"}, "--data-dir needs a folder"},
        {{"list", "--data-dir", "/d", "l.tsk"}, "unknown option for list: --data-dir" + seeHelp},
        {{"list", "a.tsk", "b.tsk"}, "list takes one task list: tarnwick-cli list LIST.tsk"},
    };
    for (const auto &[args, expected] : cases) {
        std::string error;
        EXPECT_FALSE(cli::parseArguments(args, error).has_value()) << expected;
        EXPECT_EQ(error, expected);
    }
}

TEST(CliSettings, ReadsTheRunSettingsWithDefaults)
{
    auto platform = createSystemPlatform();
    struct Case
    {
        std::string file;
        bool log;
        int logDays;
        bool logSummary;
        bool deleteToBin;
    };
    const std::vector<Case> cases{
        {"", true, 30, true, true},
        {"[log]\r\n0\r\n[logdays]\r\n7\r\n[logtype]\r\n0\r\n[deletetobin]\r\n0\r\n", false, 7,
         false, false},
        {"[log]\r\nyes\r\n[logdays]\r\nseven\r\n[logtype]\r\n2\r\n", true, 30, true, true},
        {"[logdays]\r\n250\r\n", true, 100, true, true},
        {"[logdays]\r\n0\r\n[showresult]\r\n1\r\n", true, 0, true, true},
        // The settings dialog's rule: a bad number of days ends the reading there.
        {"[log]\r\n0\r\n[logdays]\r\nten\r\n[logtype]\r\n0\r\n[deletetobin]\r\n0\r\n", false, 30,
         true, true},
    };
    for (const auto &c : cases) {
        TempTree data;
        if (!c.file.empty())
            data.file("Settings.sts", c.file);
        const LiveSettings settings = cli::readRunSettings(*platform, data.path());
        EXPECT_EQ(settings.log, c.log) << c.file;
        EXPECT_EQ(settings.logDays, c.logDays) << c.file;
        EXPECT_EQ(settings.logSummary, c.logSummary) << c.file;
        EXPECT_EQ(settings.deleteToBin, c.deleteToBin) << c.file;
        EXPECT_FALSE(settings.showResult) << c.file;
    }
}

// The command line's host with a hook inside each pump, as the event loop would run one.
class ScriptedCliHost : public cli::CliHost
{
public:
    using cli::CliHost::CliHost;
    std::function<void(int)> onPump;
    std::function<void(const std::string &)> onLine;
    void appendStatusLine(const std::string &text, RowImage image) override
    {
        if (onLine)
            onLine(text);
        cli::CliHost::appendStatusLine(text, image);
    }
    void pumpMessages() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
        cli::CliHost::pumpMessages();
    }
    int pumps = 0;
};

class CliHostRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cli::resetInterrupt();
        for (int i = 0; i < 5; ++i)
            m_tree.file("src1/f" + std::to_string(i) + ".txt", "one");
        m_tree.file("src2/g.txt", "two");
        m_tree.folder("data");
    }
    void TearDown() override
    {
        cli::resetInterrupt();
        std::signal(SIGINT, SIG_DFL);
    }

    TaskEntry task(const std::string &name, const std::string &source)
    {
        TaskEntry entry;
        entry.name = name;
        entry.source = m_tree.path(source);
        entry.target = m_tree.path("dst-" + source);
        entry.options = "[Cop][FD]";
        return entry;
    }

    std::vector<std::string> outputLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(m_out.str());
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<Platform> m_platform = createSystemPlatform();
    TestClock m_clock;
    TempTree m_tree;
    std::ostringstream m_out;
};

TEST_F(CliHostRun, InterruptActsAsStopAllWithoutAQuestion)
{
    cli::installInterruptHandler();
    LiveSettings settings;
    settings.log = false;
    ScriptedCliHost host(m_clock, m_out, {task("First", "src1"), task("Second", "src2")}, settings,
                         SpaceAnswer::Abort);
    Runner runner(*m_platform, m_clock, host, host, m_tree.path());
    host.attach(runner);
    host.onPump = [](int pump) {
        if (pump == 2)
            std::raise(SIGINT);
    };

    runner.run();

    EXPECT_TRUE(host.interrupted());
    EXPECT_TRUE(runner.state().stopAll);
    EXPECT_EQ(host.rows()[0].state, TaskState::Stopped);
    EXPECT_EQ(host.rows()[1].state, TaskState::Stopped);
    EXPECT_FALSE(m_tree.exists("dst-src2/g.txt"));
    const auto lines = outputLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_NE(lines[lines.size() - 6].find("Stopped by user when copy " + m_tree.path("src2")),
              std::string::npos);
    EXPECT_NE(lines[lines.size() - 5].find("All tasks were stopped by user!"), std::string::npos);
}

TEST_F(CliHostRun, ElapsedTicksFollowTheClockUpToTheSummary)
{
    LiveSettings settings;
    settings.log = false;
    ScriptedCliHost host(m_clock, m_out, {task("First", "src1")}, settings, SpaceAnswer::Abort);
    Runner runner(*m_platform, m_clock, host, host, m_tree.path());
    host.attach(runner);
    host.onPump = [this](int) { m_clock.advance(13000); };
    // Time that passes after the last pump (the last copy) counts too.
    host.onLine = [this](const std::string &text) {
        if (text.find("Copied successfully.") != std::string::npos)
            m_clock.advance(4500);
    };

    runner.run();

    const int seconds = (host.pumps * 13000 + 4500) / 1000;
    EXPECT_EQ(runner.statistics().elapsedSeconds, seconds);
    const auto lines = outputLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Use time: " + Runner::elapsedText(seconds));
}

TEST_F(CliHostRun, ProgressLineIsRedrawnAtScreenSpeedAndNeverMixesWithStatusLines)
{
    LiveSettings settings;
    settings.log = false;
    // Standard output and standard error on one terminal.
    ScriptedCliHost host(m_clock, m_out, {task("First", "src1"), task("Second", "src2")}, settings,
                         SpaceAnswer::Abort);
    host.showProgressOn(m_out, ".");
    Runner runner(*m_platform, m_clock, host, host, m_tree.path());
    host.attach(runner);
    host.onPump = [this](int) { m_clock.advance(30); };

    runner.run();

    // What the terminal shows of each line: what was written after its last carriage return,
    // over blanks that erased the progress line.
    const std::string shown = m_out.str();
    std::vector<std::string> visible;
    size_t drawings = 0;
    for (const std::string &line : outputLines()) {
        const auto cut = line.rfind('\r');
        visible.push_back(cut == std::string::npos ? line : line.substr(cut + 1));
        if (cut != std::string::npos && cut > 0) {
            EXPECT_EQ(line.find_first_not_of(' ', line.rfind('\r', cut - 1) + 1), cut) << line;
        }
    }
    for (size_t at = shown.find("files, "); at != std::string::npos;
         at = shown.find("files, ", at + 1))
        ++drawings;
    ASSERT_GE(visible.size(), 7u);
    EXPECT_NE(visible[0].find("Begin Copy"), std::string::npos);
    for (const std::string &line : visible)
        EXPECT_EQ(line.find("files, "), std::string::npos) << line;
    // Screen speed: at most one drawing per 100 ms, far fewer than the pumps.
    EXPECT_GT(drawings, 0u);
    EXPECT_LE(drawings, static_cast<size_t>(m_clock.steadyMilliseconds() / 100 + 1));
    EXPECT_LT(drawings, static_cast<size_t>(host.pumps));
    // Nothing is left of the line after the run.
    EXPECT_EQ(shown.back(), '\n');
    EXPECT_EQ(runner.statistics().copiedBytes, 6 * 3u);
}

TEST(CliProgressLine, SaysFilesBytesAndRate)
{
    struct Case
    {
        int files;
        uint64_t bytes;
        double seconds;
        const char *separator;
        const char *text;
    };
    for (const Case &c : {Case{0, 0, 0.0, ".", "0 files, 0 B, 0 B/s"},
                          Case{1, 1536, 1.0, ",", "1 file, 1,5 KiB, 1,5 KiB/s"},
                          Case{12, 5ull << 30, 2.0, ".", "12 files, 5.0 GiB, 2.5 GiB/s"}})
        EXPECT_EQ(cli::ProgressLine::text(c.files, c.bytes, c.seconds, c.separator), c.text);
}

TEST_F(CliHostRun, NoCheckedTaskRunsNothingAndKeepsTheList)
{
    TempTree data;
    std::vector<TaskEntry> tasks{task("First", "src1")};
    tasks[0].checked = false;
    const std::string list = m_tree.path("list.tsk");
    ASSERT_TRUE(writeTaskListFile(*m_platform, list, tasks));
    std::ostringstream err;

    const int code = cli::runCommandLine({"run", "--data-dir", data.path(), list}, *m_platform,
                                         m_clock, m_out, err);

    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_out.str(), "");
    EXPECT_NE(err.str().find("no checked task"), std::string::npos);
    EXPECT_FALSE(data.exists("logs.log"));
    EXPECT_EQ(readTaskListFile(*m_platform, list).tasks, tasks);
}

TEST_F(CliHostRun, NoSpaceAnswerComesFromTheOptions)
{
    struct Case
    {
        std::vector<std::string> option;
        int exitCode;
        std::string line;
        std::string closing;
    };
    const std::string source = m_tree.path("src2/g.txt");
    const std::vector<Case> cases{
        {{},
         1,
         "Stopped because not enough space when copy " + source,
         "All tasks were stopped by user!"},
        {{"--no-space", "abort"},
         1,
         "Stopped because not enough space when copy " + source,
         "All tasks were stopped by user!"},
        {{"--no-space=ignore"}, 0, "Ignored by user when copy " + source, "Ran over!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TempTree data;
        FakePlatform fake;
        fake.setFreeSpace(m_tree.path("dst-src2"), 0);
        m_tree.folder("dst-src2");
        const std::string list = m_tree.path("list.tsk");
        TaskEntry entry = task("Full", "src2");
        entry.options = "[Syn][FD]";
        ASSERT_TRUE(writeTaskListFile(fake, list, {entry}));
        std::vector<std::string> args{"run", "--data-dir", data.path()};
        args.insert(args.end(), c.option.begin(), c.option.end());
        args.push_back(list);
        std::ostringstream out;
        std::ostringstream err;

        EXPECT_EQ(cli::runCommandLine(args, fake, m_clock, out, err), c.exitCode) << err.str();

        EXPECT_NE(out.str().find(c.line + "\n"), std::string::npos) << out.str();
        EXPECT_NE(out.str().find(c.closing + "\n"), std::string::npos) << out.str();
        EXPECT_FALSE(m_tree.exists("dst-src2/g.txt"));
    }
}

TEST_F(CliHostRun, WriteBackProblemsAreReportedOnStderr)
{
    struct Case
    {
        std::string name;
        bool failLog;
        bool failList;
        bool brokenRecord;
        int exitCode;
        std::string warning;
    };
    const std::vector<Case> cases{
        {"log", true, false, false, 0, "can not write the run log"},
        {"list", false, true, false, 1, "can not write the task list back: %: injected failure"},
        {"record", false, false, true, 1, "record(s) of the task list could not be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree data;
        TempTree lists;
        FakePlatform fake;
        const std::string list = lists.path("list.tsk");
        ASSERT_TRUE(writeTaskListFile(fake, list, {task("First", "src1")}));
        if (c.brokenRecord)
            lists.file("list.tsk",
                       lists.read("list.tsk") + "x\r\n4 1\r\nB\r\n/b\r\n/c\r\n\r\n[Syn]\r\n");
        const std::string before = lists.read("list.tsk");
        if (c.failLog)
            fake.failOn(FakePlatform::Op::WriteFile, data.path());
        if (c.failList)
            fake.failOn(FakePlatform::Op::WriteFile, list);
        std::ostringstream out;
        std::ostringstream err;

        EXPECT_EQ(
            cli::runCommandLine({"run", "--data-dir", data.path(), list}, fake, m_clock, out, err),
            c.exitCode);

        std::string warning = c.warning;
        if (const size_t at = warning.find('%'); at != std::string::npos)
            warning.replace(at, 1, list);
        EXPECT_NE(err.str().find(warning), std::string::npos) << err.str();
        EXPECT_NE(out.str().find("Ran over!\n"), std::string::npos);
        EXPECT_EQ(data.exists("logs.log"), !c.failLog);
        EXPECT_EQ(lists.read("list.tsk") == before, c.failList || c.brokenRecord);
    }
}

// A run's write-back (the run log, the states and times in the list) asks for the lighter
// durability; a run that leaves the list's bytes as they were does not write it at all.
TEST_F(CliHostRun, WriteBackIsARunRecordAndAnUnchangedListIsNotWritten)
{
    TempTree data;
    TempTree lists;
    FakePlatform fake;
    const std::string list = lists.path("list.tsk");
    ASSERT_TRUE(writeTaskListFile(fake, list, {task("First", "src1")}));
    const auto runOnce = [&] {
        std::ostringstream out;
        std::ostringstream err;
        const size_t before = fake.writes().size();
        EXPECT_EQ(
            cli::runCommandLine({"run", "--data-dir", data.path(), list}, fake, m_clock, out, err),
            0)
            << err.str();
        return std::vector<FakePlatform::Write>(
            fake.writes().begin() + static_cast<std::ptrdiff_t>(before), fake.writes().end());
    };
    const auto pathsOf = [](const std::vector<FakePlatform::Write> &writes) {
        std::vector<std::string> paths;
        for (const auto &write : writes) {
            EXPECT_EQ(write.durability, WriteDurability::MayRevert) << write.path;
            paths.push_back(write.path);
        }
        return paths;
    };
    const std::string log = withTrailingSeparator(data.path()) + "logs.log";

    EXPECT_EQ(pathsOf(runOnce()), (std::vector<std::string>{log, list}));
    const std::string afterFirst = lists.read("list.tsk");
    // Same clock, nothing to copy: the list would get the very same bytes.
    EXPECT_EQ(pathsOf(runOnce()), (std::vector<std::string>{log}));
    EXPECT_EQ(lists.read("list.tsk"), afterFirst);
    m_clock.advance(60000);
    EXPECT_EQ(pathsOf(runOnce()), (std::vector<std::string>{log, list}));
    EXPECT_NE(lists.read("list.tsk"), afterFirst);
}

// The window reads the same Settings.sts the same way: after a bad number of log days the
// "deletetobin" that follows is not taken, so removals still go to the trash.
TEST_F(CliHostRun, RemovalsGoToTheTrashWhenTheDaysBeforeTheBinFlagAreBad)
{
    TempTree data;
    data.file("Settings.sts", "[logdays]\r\nten\r\n[deletetobin]\r\n0\r\n");
    m_tree.file("dst-src2/extra.txt", "old");
    FakePlatform fake;
    TaskEntry sync = task("Sync", "src2");
    sync.options = "[Syn][Rem][FD]";
    const std::string list = m_tree.path("list.tsk");
    ASSERT_TRUE(writeTaskListFile(fake, list, {sync}));
    std::ostringstream out;
    std::ostringstream err;

    EXPECT_EQ(
        cli::runCommandLine({"run", "--data-dir", data.path(), list}, fake, m_clock, out, err), 0)
        << err.str();

    EXPECT_FALSE(m_tree.exists("dst-src2/extra.txt"));
    ASSERT_EQ(fake.trashed().size(), 1u);
    EXPECT_EQ(fake.trashed()[0].originalPath, m_tree.path("dst-src2/extra.txt"));
}

// A fake platform that runs an action (once) just before the first copy of the run.
class EditDuringRunPlatform : public FakePlatform
{
public:
    EditDuringRunPlatform()
    {
        onTransfer([this](const std::string &) {
            if (beforeFirstTransfer)
                std::exchange(beforeFirstTransfer, nullptr)();
        });
    }
    std::function<void()> beforeFirstTransfer;
};

TEST_F(CliHostRun, ListChangedOnDiskDuringTheRunIsNotWrittenOver)
{
    const std::string added = "\r\n4 1\r\nAdded meanwhile\r\n/a\r\n/b\r\n\r\n[Syn][FD]\r\n";
    struct Case
    {
        std::string name;
        std::function<void(TempTree &lists, const std::string &before)> edit;
        bool writtenBack;
    };
    const std::vector<Case> cases{
        {"record added",
         [&](TempTree &lists, const std::string &before) {
             lists.file("list.tsk", before + added);
         },
         false},
        {"removed",
         [](TempTree &lists, const std::string &) { removeTreeForTest(lists.path("list.tsk")); },
         false},
        {"same bytes saved again",
         [](TempTree &lists, const std::string &before) { lists.file("list.tsk", before); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempTree data;
        TempTree lists;
        EditDuringRunPlatform fake;
        const std::string list = lists.path("list.tsk");
        ASSERT_TRUE(writeTaskListFile(fake, list, {task("First", "src1")}));
        const std::string before = lists.read("list.tsk");
        std::string edited;
        fake.beforeFirstTransfer = [&] {
            c.edit(lists, before);
            edited = lists.exists("list.tsk") ? lists.read("list.tsk") : "<none>";
        };
        std::ostringstream out;
        std::ostringstream err;

        const int code =
            cli::runCommandLine({"run", "--data-dir", data.path(), list}, fake, m_clock, out, err);

        EXPECT_NE(out.str().find("Ran over!\n"), std::string::npos);
        ASSERT_FALSE(edited.empty()) << "the run copied nothing";
        const std::string after = lists.exists("list.tsk") ? lists.read("list.tsk") : "<none>";
        if (c.writtenBack) {
            EXPECT_EQ(code, 0) << err.str();
            EXPECT_EQ(err.str(), "");
            const auto saved = readTaskListFile(fake, list);
            ASSERT_EQ(saved.tasks.size(), 1u);
            EXPECT_EQ(saved.tasks[0].state, TaskState::RanOver);
        } else {
            EXPECT_EQ(code, 1);
            EXPECT_EQ(err.str(), "tarnwick-cli: warning: the task list changed on disk during "
                                 "the run; it is not written back: " +
                                     list + "\n");
            EXPECT_EQ(after, edited);
        }
    }
}

} // namespace
} // namespace tarnwick
