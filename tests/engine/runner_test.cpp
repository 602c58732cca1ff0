// The task runner over real temporary folders: Run, Run All, Stop, Stop All, the checks
// before each task, progress, elapsed time and the closing of a run.

#include "runner.h"

#include "fakeplatform.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {
namespace {

// Runs whole task lists over folders in a temporary tree and checks what is left behind: files,
// row states, status lines, progress calls and phases. The clock and the platform are fakes, and
// the host records what the runner tells it. run() returns only when the run is closed, so
// whatever must happen in the middle of one, such as Stop, a removed row or timer ticks, is done
// from host.onPump, which gets the number of the pump, starting at 1. Once run() is back, the
// tests read the host's records and the runner's state and statistics.
constexpr TaskState kNew = TaskState::New;
constexpr TaskState kRunning = TaskState::Running;
constexpr TaskState kStopped = TaskState::Stopped;
constexpr TaskState kRanOver = TaskState::RanOver;

// One runner over one temporary tree, with a fixed clock (the fake platform writes
// "yyyy-MM-dd HH:mm:ss" of UTC, so every stamp of the run is kStamp).
class RunnerTest : public ::testing::Test
{
protected:
    static constexpr const char *kStamp = "2024-03-10 09:30:00";

    RunnerTest()
    {
        // Keeps runs from writing logs.log into the data folder; the test of a failing log turns
        // it on again. Settings may be changed after the runner is built, as the tests do, and
        // they count from the next run.
        host.settings.log = false;
        runner = std::make_unique<Runner>(platform, clock, host, host, tree.folder("data"));
    }

    // Builds a row that looks as if it had run before. Plain paths are taken as relative to the
    // fixture's tree. An empty path, or one that opens with a "[label]", is passed on as it is, so
    // the caller must give the full path behind the label.
    TaskEntry task(const std::string &name, const std::string &source, const std::string &target,
                   const std::string &options = "[Syn][FD]", bool checked = true)
    {
        TaskEntry entry;
        entry.name = name;
        entry.source = source.empty() || source[0] == '[' ? source : tree.path(source);
        entry.target = target.empty() || target[0] == '[' ? target : tree.path(target);
        entry.options = options;
        entry.checked = checked;
        // This state and the "earlier" below serve as marks: a row that still has both was not
        // touched by the run.
        entry.state = kRanOver;
        entry.lastRun = "earlier";
        return entry;
    }

    static std::string stamped(const std::string &message)
    {
        return std::string(kStamp) + " " + message;
    }
    // The four lines that end the status list of a run. They carry no stamp, so they must not go
    // through stamped().
    static std::vector<std::string> summary(int errors, const std::string &useTime, int copied,
                                            int failed)
    {
        return {"Errors: " + std::to_string(errors), "Use time: " + useTime,
                "Copied file: " + std::to_string(copied), "Failed copy: " + std::to_string(failed)};
    }
    std::vector<std::string> lineTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &line : host.lines)
            texts.push_back(line.text);
        return texts;
    }
    bool hasLine(const std::string &text) const
    {
        const auto texts = lineTexts();
        // Compares whole lines, so a stamped message has to be passed with its stamp.
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // name -> content of the files directly in a folder of the tree.
    std::map<std::string, std::string> filesIn(const std::string &rel) const
    {
        std::map<std::string, std::string> files;
        // directory_iterator throws when the folder is missing. An empty map lets a test compare a
        // target that was never made like any other.
        if (!tree.exists(rel))
            return files;
        // Looks at this level only and skips subfolders.
        for (const auto &item : std::filesystem::directory_iterator(tree.path(rel)))
            if (item.is_regular_file())
                files[item.path().filename().string()] =
                    tree.read(rel + "/" + item.path().filename().string());
        return files;
    }
    // A source folder with count files.
    void sourceFolder(const std::string &rel, int count)
    {
        // The number is in both the name and the content (f0.txt holds "content 0"), so a file
        // copied under a wrong name would show.
        for (int i = 0; i < count; ++i)
            tree.file(rel + "/f" + std::to_string(i) + ".txt", "content " + std::to_string(i));
    }

    TempTree tree;
    FakePlatform platform;
    TestClock clock{kStamp};
    TestHost host;
    // Built in the constructor's body, after the settings are in place. As the last member it is
    // destroyed first, while the platform, clock and host it was given still exist.
    std::unique_ptr<Runner> runner;
};

TEST_F(RunnerTest, RunsEachCopyTypeThroughItsWalker)
{
    using Files = std::map<std::string, std::string>;
    // source and target are the files expected on each side after the run, not the ones set up
    // before it; copied is the count in the summary.
    struct Case
    {
        std::string options;
        std::string typeName;
        RunMode mode;
        Files source;
        Files target;
        int copied;
    };
    const Files onlyA{{"a.txt", "new!"}};
    const Files replaced{{"a.txt", "new!"}, {"extra.txt", "x"}};
    // With [Ren] the file already in the target keeps its name and content, and the incoming one
    // is stored beside it as "a (2).txt".
    const Files renamed{{"a.txt", "old"}, {"a (2).txt", "new!"}, {"extra.txt", "x"}};
    // Every case starts from a newer a.txt in the source, and an older a.txt and extra.txt in the
    // target. [Rem] deletes extra.txt because the source lacks it. [Mut] copies a.txt one way and
    // extra.txt the other, hence two copies. [Mov] leaves the source empty.
    const std::vector<Case> cases{
        {"[Syn][FD]", "Synchronize ", RunMode::SyncOneWay, onlyA, replaced, 1},
        {"[Syn][Rem][FD]", "Synchronize ", RunMode::SyncRemoveExtras, onlyA, onlyA, 1},
        {"[Mut][FD]", "Mutual Synchronize ", RunMode::SyncMutual, replaced, replaced, 2},
        {"[Cop][FD]", "Copy ", RunMode::CopyOverwrite, onlyA, replaced, 1},
        {"[Cop][Ren][FD]", "Copy ", RunMode::CopyRename, onlyA, renamed, 1},
        {"[Mov][FD]", "Move ", RunMode::MoveOverwrite, {}, replaced, 1},
        {"[Mov][Ren][FD]", "Move ", RunMode::MoveRename, {}, renamed, 1},
        // No copy type: synchronized one way, and the "Begin" line names no type.
        {"[FD]", "", RunMode::SyncOneWay, onlyA, replaced, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        // A fresh tree for each case, since move, mutual sync and removal change the folders they
        // work on.
        TempTree caseTree;
        // Explicit times: the source's version is the newer one, also for mutual sync.
        caseTree.file("src/a.txt", "new!", "2024-01-02 10:00:00");
        caseTree.file("dst/a.txt", "old", "2024-01-01 10:00:00");
        caseTree.file("dst/extra.txt", "x");
        TestHost caseHost;
        caseHost.settings.log = false;
        Runner caseRunner(platform, clock, caseHost, caseHost, caseTree.folder("data"));
        // The paths are left empty and set below, because task() would place them in the fixture's
        // tree instead of caseTree.
        TaskEntry entry = task("T", "", "", c.options);
        entry.source = caseTree.path("src");
        entry.target = caseTree.path("dst");
        caseHost.addRow(entry);

        caseRunner.run();

        // typeName brings its own trailing space, so the case without a type gives "Begin "
        // directly followed by the source.
        std::vector<std::string> expected{
            stamped("Begin " + c.typeName + entry.source + " To " + entry.target),
            stamped("Copied successfully."), stamped("Ran over!")};
        // The use time is empty because no tick arrives during these runs.
        for (const auto &line : summary(0, "", c.copied, 0))
            expected.push_back(line);
        std::vector<std::string> texts;
        for (const auto &line : caseHost.lines)
            texts.push_back(line.text);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(caseRunner.state().runMode, c.mode);
        EXPECT_EQ(caseHost.rows[0].state, kRanOver);
        EXPECT_EQ(caseHost.rows[0].lastRun, kStamp);

        // filesIn() reads the fixture's tree only, so caseTree needs its own reader.
        auto contents = [&](const std::string &rel) {
            Files files;
            for (const auto &item : std::filesystem::directory_iterator(caseTree.path(rel)))
                files[item.path().filename().string()] =
                    caseTree.read(rel + "/" + item.path().filename().string());
            return files;
        };
        EXPECT_EQ(contents("src"), c.source);
        EXPECT_EQ(contents("dst"), c.target);
    }
}

TEST_F(RunnerTest, MarksCheckedRowsAndLeavesUncheckedRowsAlone)
{
    sourceFolder("src", 1);
    // Unchecked but otherwise runnable, so the tick alone decides that it is left out.
    host.addRow(task("Off", "src", "dst-off", "[Syn][FD]", false));
    host.addRow(task("On", "src", "dst-on"));
    std::vector<TaskState> statesAtFirstPump;
    // The states are copied at the first pump, while the checked task is under way, because
    // "running" is gone by the time run() returns.
    host.onPump = [&](int pump) {
        if (pump == 1)
            for (const auto &row : host.rows)
                statesAtFirstPump.push_back(row.state);
    };

    runner->run();

    EXPECT_EQ(statesAtFirstPump, (std::vector<TaskState>{kRanOver, kRunning}));
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_EQ(host.rows[0].lastRun, "earlier");
    EXPECT_FALSE(tree.exists("dst-off"));
    EXPECT_EQ(host.rows[1].state, kRanOver);
    // Counts the ticked rows only, one of the two here.
    EXPECT_EQ(runner->statistics().rowsToRun, 1);
}

TEST_F(RunnerTest, ItemProgressBelowEightRowsCountsSourceEntries)
{
    struct Case
    {
        int rows;
        int filesPerSource;
        int maximum;
    };
    // Seven rows of two files and a hidden one each: 21 entries, maximum 25. One file and a
    // hidden one: 6.
    for (const Case c : {Case{7, 2, 25}, Case{1, 1, 6}}) {
        // Seven is the highest number of rows that still uses item progress; the next test starts
        // at eight.
        SCOPED_TRACE(c.rows);
        TempTree caseTree;
        TestHost caseHost;
        caseHost.settings.log = false;
        Runner caseRunner(platform, clock, caseHost, caseHost, caseTree.folder("data"));
        // The maximum is the number of source entries plus 4. Seven rows with two files and a
        // hidden one make 7 x 3 = 21, so 25; one row with one file and a hidden one makes 2, so 6.
        for (int r = 0; r < c.rows; ++r) {
            const std::string src = "src" + std::to_string(r);
            for (int f = 0; f < c.filesPerSource; ++f)
                caseTree.file(src + "/f" + std::to_string(f), "x");
            caseTree.file(src + "/.hidden", "x");
            TaskEntry entry = task("T", "", "");
            entry.source = caseTree.path(src);
            entry.target = caseTree.path("dst" + std::to_string(r));
            caseHost.addRow(entry);
        }

        caseRunner.run();

        EXPECT_TRUE(caseRunner.state().itemProgress);
        // The range is set and the first step taken before the bar is shown.
        const std::vector<std::string> opening(caseHost.progressCalls.begin(),
                                               caseHost.progressCalls.begin() + 4);
        EXPECT_EQ(opening, (std::vector<std::string>{"pos 0", "max " + std::to_string(c.maximum),
                                                     "step", "show"}));
        // The end does not rely on the steps adding up. With a maximum of 25, the position is set
        // to 24 and the last step fills the bar, however many entries were counted on the way.
        const std::vector<std::string> closing(caseHost.progressCalls.end() - 3,
                                               caseHost.progressCalls.end());
        EXPECT_EQ(closing, (std::vector<std::string>{"pos " + std::to_string(c.maximum - 1), "step",
                                                     "hide"}));
        // One step at the start, one per top-level entry (hidden ones too), one at the end.
        EXPECT_EQ(caseHost.progressSteps, 2 + c.rows * (c.filesPerSource + 1));
    }
}

TEST_F(RunnerTest, TaskProgressFromEightRowsListsNoSourceBeforeTheFirstTask)
{
    // Eight rows are the fewest that switch progress from entries to tasks, which spares listing
    // every source before the work starts.
    for (int r = 0; r < 8; ++r) {
        sourceFolder("src" + std::to_string(r), 2);
        host.addRow(
            task("T" + std::to_string(r), "src" + std::to_string(r), "dst" + std::to_string(r)));
    }
    // Stays -1 if the host is never pumped, so the check below cannot pass by accident.
    int listingsAtFirstPump = -1;
    // The count is taken at the first pump, since later tasks list their own folders and would
    // raise it.
    host.onPump = [&](int pump) {
        if (pump == 1)
            listingsAtFirstPump = platform.calls(FakePlatform::Op::ListFolder);
    };

    runner->run();

    EXPECT_FALSE(runner->state().itemProgress);
    // The first task's source, and its target (looked over for cut-off copies), only.
    EXPECT_EQ(listingsAtFirstPump, 2);
    // The maximum is the eight rows plus 2: one step at the start, one for each task, and one at
    // the end after the position is set to 9.
    std::vector<std::string> expected{"pos 0", "max 10", "step", "show"};
    for (int r = 0; r < 8; ++r)
        expected.push_back("step");
    for (const char *call : {"pos 9", "step", "hide"})
        expected.push_back(call);
    EXPECT_EQ(host.progressCalls, expected);
}

TEST_F(RunnerTest, ItemCountCountsTheEntriesThatTakePartAndOneForAFile)
{
    tree.file("folder/a", "x");
    tree.file("folder/b", "x");
    tree.file("folder/.c", "x");
    tree.folder("folder/sub");
    // A leftover of an interrupted copy. It must not be counted, which leaves a, b, .c and sub:
    // four entries, with the subfolder counting as one whatever it holds.
    tree.file("folder/.tarnwick-999999-1-2.tmp", "partial copy");
    tree.file("file.txt", "x");
    EXPECT_EQ(runner->ItemCount(tree.path("folder")), 4);
    TaskOptions noHidden;
    // Drops .c from the four.
    noHidden.excludeHidden = true;
    EXPECT_EQ(runner->ItemCount(tree.path("folder"), noHidden), 3);
#ifndef _WIN32
    ASSERT_EQ(symlink(tree.path("folder").c_str(), tree.path("linked").c_str()), 0);
    EXPECT_EQ(runner->ItemCount(tree.path("linked")), 4); // the chosen link is followed
#endif
    EXPECT_EQ(runner->ItemCount(tree.path("file.txt")), 1);
    // A source that does not exist counts as 0 rather than failing, so counting can come before
    // the check that reports it.
    EXPECT_EQ(runner->ItemCount(tree.path("missing")), 0);
}

TEST_F(RunnerTest, RunWithNothingCheckedOnlySaysRunOver)
{
    // Turned on so that the empty results below show that a run without tasks opens no result,
    // even when results are wanted.
    host.settings.showResult = true;
    host.addRow(task("A", "src", "dst", "[Syn][FD]", false));
    host.addRow(task("B", "src", "dst", "[Syn][FD]", false));
    // A full copy of the rows, to show that neither states nor ticks nor times changed.
    const auto rowsBefore = host.rows;

    runner->run();

    EXPECT_TRUE(host.lines.empty());
    // The status list of the previous run is not cleared when nothing is going to run.
    EXPECT_EQ(host.clearCount, 0);
    EXPECT_EQ(host.lastActivity(), "Run over.");
    // The timer is not even started, so the run is closed without the usual start and stop.
    EXPECT_EQ(host.timerStarts, 0);
    EXPECT_FALSE(host.timerOn);
    EXPECT_TRUE(host.results.empty());
    EXPECT_EQ(host.rows, rowsBefore);
    // Nothing ran, so Run stays available.
    EXPECT_EQ(host.phases,
              (std::vector<RunPhaseChange>{{RunPhase::Idle, RunPhaseCause::RunEnded, true}}));
    EXPECT_FALSE(runner->inProgress());
}

TEST_F(RunnerTest, RunAllAsksThenTicksAndRunsEveryRow)
{
    sourceFolder("src", 1);
    host.addRow(task("A", "src", "dst-a", "[Syn][FD]", false));
    host.addRow(task("B", "src", "dst-b", "[Syn][FD]", false));

    // Answering no must leave the ticks as they were, not only keep the tasks from running.
    host.confirmAnswers = {false};
    runner->runAll();
    EXPECT_TRUE(host.lines.empty());
    EXPECT_FALSE(host.rows[0].checked);

    // After a yes the rows are ticked for good, so they stay checked when the run is over.
    host.confirmAnswers = {true};
    runner->runAll();

    // One question for each call of runAll(), the refused one included.
    EXPECT_EQ(host.confirmQuestions,
              std::vector<std::string>(2, "Do you want to run All tasks(also include unchecked)?"));
    for (const auto &row : host.rows) {
        EXPECT_TRUE(row.checked);
        EXPECT_EQ(row.state, kRanOver);
    }
    EXPECT_EQ(tree.read("dst-b/f0.txt"), "content 0");
    // The request must not outlive its run.
    EXPECT_FALSE(runner->state().runAllRequested);
}

TEST_F(RunnerTest, RunAndRunAllDuringARunDoNothing)
{
    sourceFolder("src", 2);
    host.addRow(task("A", "src", "dst"));
    // If the runAll() inside the run asked, it would get a yes and go on. With this answer, an
    // empty list of questions shows that it turns back before asking.
    host.defaultConfirmAnswer = true;
    // Calls back into the runner from inside its own run, on every pump. Without a guard this
    // would start a second run over the same rows, or recurse without end.
    host.onPump = [&](int) {
        runner->run();
        runner->runAll();
    };

    runner->run();

    EXPECT_EQ(host.timerStarts, 1);
    EXPECT_TRUE(host.confirmQuestions.empty());
    EXPECT_EQ(host.countLinesEndingWith("Ran over!"), 1);
}

TEST_F(RunnerTest, StopEndsTheSelectedRunningTaskAndTheOthersStillRun)
{
    for (const char *src : {"s1", "s2", "s3"})
        sourceFolder(src, 3);
    host.addRow(task("One", "s1", "d1"));
    // The second argument selects the row. Stop works on the selected rows, so One is left out
    // while Two and Three are reached.
    host.addRow(task("Two", "s2", "d2"), true);
    host.addRow(task("Three", "s3", "d3"), true);
    bool pressed = false;
    std::optional<TaskState> stateOfThreeAfterStop;
    // Pumps come many times during a task, so pressed makes sure that Stop is given once, and only
    // while Two is running.
    host.onPump = [&](int) {
        if (!pressed && host.rows[1].state == kRunning) {
            pressed = true;
            runner->stop();
            // Read straight after stop(), because the row changes again when its own turn comes.
            stateOfThreeAfterStop = host.rows[2].state;
        }
    };

    runner->run();

    ASSERT_TRUE(pressed);
    EXPECT_EQ(host.rows[1].state, kStopped);
    EXPECT_EQ(host.rows[1].lastRun, kStamp);
    // The message itself begins with a space before the task's name, so two spaces follow the
    // stamp.
    EXPECT_TRUE(hasLine(stamped(" Two was stopped by user!")));
    // Fewer than the three source files arrived, so the task ended in the middle of its copying
    // and not after it.
    EXPECT_LT(filesIn("d2").size(), 3u);
    // The selected new row was given "stopped" but still runs, as its box is ticked.
    EXPECT_EQ(stateOfThreeAfterStop, kStopped);
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_EQ(host.rows[2].state, kRanOver);
    EXPECT_EQ(filesIn("d3").size(), 3u);
    // One and Three report success; the stopped task writes its own line instead.
    EXPECT_EQ(host.countLinesEndingWith("Copied successfully."), 2);
    EXPECT_TRUE(hasLine(stamped("Ran over!")));
    // Stopping single rows must not mark the whole run as stopped, or the closing line would say
    // that all tasks were stopped.
    EXPECT_FALSE(runner->state().stopAll);
    // Stop came during the run; every row ran to its end afterwards, none is left new.
    EXPECT_EQ(host.phases,
              (std::vector<RunPhaseChange>{{RunPhase::Running, RunPhaseCause::RunStarted, false},
                                           {RunPhase::Running, RunPhaseCause::RowsStopped, false},
                                           {RunPhase::Idle, RunPhaseCause::RunEnded, false}}));
}

TEST_F(RunnerTest, StopAllDuringTheSecondTaskLeavesTheThirdUnstarted)
{
    host.settings.showResult = true;
    for (const char *src : {"s1", "s2", "s3"})
        sourceFolder(src, 3);
    host.addRow(task("One", "s1", "d1"));
    host.addRow(task("Two", "s2", "d2"));
    host.addRow(task("Three", "s3", "d3"));
    bool pressed = false;
    // Waits for the second task, so that one row is finished, one is under way and one is still to
    // come when Stop All is pressed.
    host.onPump = [&](int) {
        if (!pressed && host.rows[1].state == kRunning) {
            pressed = true;
            // The answer is set just before the question, which stopAll() puts before it stops
            // anything.
            host.confirmAnswers = {true};
            runner->stopAll();
        }
    };

    runner->run();

    ASSERT_TRUE(pressed);
    EXPECT_EQ(host.confirmQuestions,
              (std::vector<std::string>{"Do you want to Stop All running tasks?"}));
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_EQ(host.rows[1].state, kStopped);
    // Three is set to stopped without having started: its last run keeps the old text and its
    // target is never made.
    EXPECT_EQ(host.rows[2].state, kStopped);
    EXPECT_EQ(host.rows[2].lastRun, "earlier");
    EXPECT_FALSE(tree.exists("d3"));
    const auto texts = lineTexts();
    // Must come before the iterator arithmetic below, which would leave the list if it were
    // shorter.
    ASSERT_GE(texts.size(), 7u);
    // The list ends with four plain summary lines; the three before them tell how the tasks and
    // the run ended. The waiting task also gets a line, which names its source and not the task.
    const std::vector<std::string> closing(texts.end() - 7, texts.end() - 4);
    EXPECT_EQ(closing,
              (std::vector<std::string>{stamped(" Two was stopped by user!"),
                                        stamped("Stopped by user when copy " + tree.path("s3")),
                                        stamped("All tasks were stopped by user!")}));
    ASSERT_EQ(host.results.size(), 1u);
    // rfind with position 0 tests whether the text starts with these words.
    EXPECT_EQ(host.results[0].rfind("User stopped all tasks\n", 0), 0u);
    EXPECT_TRUE(runner->state().stopAll);
    EXPECT_EQ(host.phases,
              (std::vector<RunPhaseChange>{{RunPhase::Running, RunPhaseCause::RunStarted, false},
                                           {RunPhase::Stopping, RunPhaseCause::AllStopped, false},
                                           {RunPhase::Idle, RunPhaseCause::RunEnded, true}}));
}

TEST_F(RunnerTest, StopAllAnsweredNoChangesNothing)
{
    sourceFolder("src", 2);
    host.addRow(task("A", "src", "dst"));
    // No answer is set up, so the host falls back to its default, which counts as no here.
    host.onPump = [&](int) { runner->stopAll(); };

    runner->run();

    // Every pump led to one question: a no is not remembered and does not block later questions.
    EXPECT_EQ(host.confirmQuestions.size(), host.pumpCount);
    EXPECT_FALSE(runner->state().stopAll);
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_TRUE(hasLine(stamped("Ran over!")));
}

TEST_F(RunnerTest, FailedChecksStopOnlyTheirTask)
{
    tree.file("src/a.txt", "a");
    tree.file("file-target", "not a folder");
    // Gives the folders volume names, so that a "[DATA]" or "[BACKUP]" in front of a path matches
    // and "[OTHER]" does not.
    platform.addVolume(tree.path("src"), "DATA", "EXT4");
    platform.addVolume(tree.path("dst"), "BACKUP", "EXT4");
    struct Case
    {
        std::string source;
        std::string target;
        std::string line;
    };
    const std::string src = tree.path("src");
    // One case for each check: the source's volume, the source itself, the target's volume, the
    // target folder. The lines about volumes show the path with its label, while the line about a
    // missing source shows it without.
    const std::vector<Case> cases{
        {"[OTHER]" + src, tree.path("dst"),
         "Stopped for error disk volume name of source: [OTHER]" + src},
        {"[DATA]" + tree.path("src/missing"), tree.path("dst"),
         "Stopped for NOT found source file or folder: " + tree.path("src/missing")},
        {"[DATA]" + src, "[OTHER]" + tree.path("dst"),
         "Stopped for error disk volume name of Target folder: [OTHER]" + tree.path("dst")},
        {"[DATA]" + src, tree.path("no/such/place"),
         "Stopped for can NOT create target folder: " + tree.path("no/such/place")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        TestHost caseHost;
        caseHost.settings.log = false;
        caseHost.settings.showResult = true;
        Runner caseRunner(platform, clock, caseHost, caseHost, tree.folder("data"));
        TaskEntry failing = task("Bad", "", "");
        failing.source = c.source;
        failing.target = c.target;
        caseHost.addRow(failing);
        // A sound task behind the failing one shows that a failed check ends only its own row. Its
        // labels match, so they are accepted and left out of the real path.
        caseHost.addRow(task("Good", "[DATA]" + src, "[BACKUP]" + tree.path("dst")));

        caseRunner.run();

        ASSERT_FALSE(caseHost.lines.empty());
        EXPECT_EQ(caseHost.lines[0].text, stamped(c.line));
        EXPECT_EQ(caseHost.lines[0].image, RowImage::Error);
        EXPECT_EQ(caseHost.rows[0].state, kStopped);
        EXPECT_EQ(caseHost.rows[0].lastRun, "earlier");
        EXPECT_EQ(caseHost.rows[1].state, kRanOver);
        EXPECT_EQ(caseHost.countLinesEndingWith("Copied successfully."), 1);
        // A failed check ends the task before any copying, so the line about copy errors must not
        // appear, although the summary counts one error.
        EXPECT_EQ(caseHost.countLinesEndingWith("Error occurd when copy."), 0);
        EXPECT_EQ(caseHost.countLinesEndingWith("Errors: 1"), 1);
        ASSERT_EQ(caseHost.results.size(), 1u);
        EXPECT_NE(caseHost.results[0].find("\nErrors: 1\n"), std::string::npos);
        // The failed check is counted but not listed among the error lines.
        EXPECT_TRUE(caseRunner.statistics().errorLines.empty());
    }
    // A target whose parent folders are missing is refused, and no part of the path is created.
    EXPECT_FALSE(tree.exists("no"));
}

TEST_F(RunnerTest, FileSourceCopiesOnlyWhenTheTargetDiffers)
{
    // Same size, content and time on both sides, so there is nothing to copy.
    tree.file("src/f.txt", "same", "2024-01-01 08:00:00");
    tree.file("dst/f.txt", "same", "2024-01-01 08:00:00");
    tree.file("src/g.txt", "changed", "2024-01-01 08:00:00");
    tree.file("dst/g.txt", "old", "2023-01-01 08:00:00");
    host.addRow(task("Same", "src/f.txt", "dst", "[Cop][FL]"));

    runner->run();

    // When the file is up to date, neither a "Begin" nor a "Copied successfully." line is written;
    // only the closing of the run is left. The row still counts as run and gets the new stamp.
    std::vector<std::string> expected{stamped("Ran over!")};
    for (const auto &line : summary(0, "", 0, 0))
        expected.push_back(line);
    EXPECT_EQ(lineTexts(), expected);
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_EQ(host.rows[0].lastRun, kStamp);

    // Puts another task in the same row and uses the same runner again. new-dst does not exist
    // yet, but its parent does, so the run can create it.
    host.rows[0] = task("Changed", "src/g.txt", "new-dst", "[Cop][FL]");
    runner->run();

    EXPECT_EQ(runner->statistics().copiedFiles, 1);
    EXPECT_EQ(tree.read("new-dst/g.txt"), "changed");
    EXPECT_EQ(host.rows[0].state, kRanOver);
}

TEST_F(RunnerTest, FailedCopyIsSummedUpAndShownInTheResult)
{
    host.settings.showResult = true;
    tree.file("src/a.txt", "a");
    tree.file("src/b.txt", "b");
    // Only b.txt fails, so the run must go on and still copy a.txt: one copied, one failed.
    platform.failOn(FakePlatform::Op::Transfer, tree.path("src/b.txt"));
    host.addRow(task("T", "src", "dst", "[Cop][FD]"));

    runner->run();

    EXPECT_TRUE(hasLine(stamped("Failed copy " + tree.path("src/b.txt"))));
    const auto texts = lineTexts();
    ASSERT_GE(texts.size(), 6u);
    std::vector<std::string> expected{stamped("Error occurd when copy."), stamped("Ran over!")};
    for (const auto &line : summary(1, "", 1, 1))
        expected.push_back(line);
    // The last six lines: two stamped ones, then the four of the summary. The error line takes the
    // place of "Copied successfully.", yet the row ends as run over, not stopped.
    EXPECT_EQ(std::vector<std::string>(texts.end() - 6, texts.end()), expected);
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_EQ(host.results, (std::vector<std::string>{"All tasks ran over\n\nErrors: 1\n"
                                                      "Use time: \nCopied file: 1\n"
                                                      "Failed copy: 1\n"}));

    // The second run adds no result, so the count stays at the one from the first run.
    host.settings.showResult = false;
    runner->run();
    EXPECT_EQ(host.results.size(), 1u);
}

TEST_F(RunnerTest, ElapsedTextShowsSecondsMinutesAndHours)
{
    // Covers both sides of each change of unit: 59 and 60, 3599 and 3600. 425 s is 7 x 60 + 5.
    // From one hour on the seconds are dropped, so 3725 s, which is 1 h 2 min 5 s, reads "1hr
    // 2min".
    const std::vector<std::pair<int, std::string>> cases{
        {1, "Past: 1s"},          {59, "Past: 59s"},        {60, "Past: 1min 0s"},
        {65, "Past: 1min 5s"},    {425, "Past: 7min 5s"},   {3599, "Past: 59min 59s"},
        {3600, "Past: 1hr 0min"}, {3725, "Past: 1hr 2min"}, {5400, "Past: 1hr 30min"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(Runner::elapsedText(seconds), text);
}

TEST_F(RunnerTest, ElapsedTicksDuringARunBecomeTheUseTime)
{
    host.settings.showResult = true;
    sourceFolder("src", 1);
    host.addRow(task("T", "src", "dst"));
    runner->elapsedTick(); // no run: nothing to count
    EXPECT_TRUE(host.elapsedTexts.empty());
    // The ticks are given by hand, one for each second. The use time comes from counting them and
    // not from the clock, which stands still during the whole run.
    host.onPump = [&](int pump) {
        if (pump == 1)
            for (int i = 0; i < 65; ++i)
                runner->elapsedTick();
    };

    runner->run();

    EXPECT_EQ(runner->statistics().elapsedSeconds, 65);
    EXPECT_EQ(host.elapsedTexts.back(), "Past: 1min 5s");
    // The text of the last tick is used again for the summary and the result, so all three agree.
    EXPECT_TRUE(hasLine("Use time: Past: 1min 5s"));
    ASSERT_EQ(host.results.size(), 1u);
    EXPECT_NE(host.results[0].find("\nUse time: Past: 1min 5s\n"), std::string::npos);

    // The next run starts from nothing again.
    host.onPump = nullptr;
    // Had the count been carried over, this run would show 65 seconds again. Without ticks the use
    // time is empty, and the shown text is cleared too.
    runner->run();
    EXPECT_TRUE(hasLine("Use time: "));
    EXPECT_EQ(host.elapsedTexts.back(), "");
}

TEST_F(RunnerTest, TimerRunsExactlyWhileTheRunIsInProgress)
{
    sourceFolder("src", 1);
    host.addRow(task("T", "src", "dst"));
    bool timerDuringRun = false;
    bool inProgressDuringRun = false;
    // Both flags are read during the run, as they are off again when run() returns.
    host.onPump = [&](int) {
        timerDuringRun = host.timerOn;
        inProgressDuringRun = runner->inProgress();
    };

    runner->run();

    EXPECT_TRUE(timerDuringRun);
    EXPECT_TRUE(inProgressDuringRun);
    EXPECT_FALSE(host.timerOn);
    EXPECT_FALSE(runner->inProgress());
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.phaseCount(RunPhaseCause::RunStarted), 1);
    EXPECT_EQ(host.lastActivity(), "Run over.");
    // The end of the run is the last phase reported, so whoever follows the phases is not left in
    // a running state.
    EXPECT_EQ(host.phases.back().cause, RunPhaseCause::RunEnded);
}

TEST_F(RunnerTest, ARowRemovedDuringARunKeepsEachResultOnItsOwnTask)
{
    for (const char *src : {"s1", "s2", "s3"})
        sourceFolder(src, 2);
    host.addRow(task("One", "s1", "d1"));
    host.addRow(task("Two", "s2", "d2"));
    host.addRow(task("Three", "s3", "d3"));
    bool removed = false;
    // Taking out the first row while Two runs moves Two from index 1 to 0 and Three from 2 to 1.
    // If the runner kept the old indexes, the result of Two would land on Three, and Three itself
    // would be missed.
    host.onPump = [&](int) {
        if (!removed && host.rows[1].state == kRunning) {
            removed = true;
            host.rows.erase(host.rows.begin());
            host.selected.clear();
        }
    };

    runner->run();

    ASSERT_TRUE(removed);
    ASSERT_EQ(host.rows.size(), 2u);
    EXPECT_EQ(host.rows[0].name, "Two");
    EXPECT_EQ(host.rows[0].state, kRanOver);
    EXPECT_EQ(host.rows[1].name, "Three");
    EXPECT_EQ(host.rows[1].state, kRanOver);
    // Three was really copied and not just marked as run.
    EXPECT_EQ(filesIn("d3").size(), 2u);
}

TEST_F(RunnerTest, ALogThatCannotBeWrittenStillClosesTheRun)
{
    host.settings.log = true;
    host.settings.showResult = true;
    sourceFolder("src", 1);
    host.addRow(task("T", "src", "dst"));
    // The failure is set on the data folder and reaches the log inside it.
    platform.failOn(FakePlatform::Op::WriteFile, tree.path("data"));

    runner->run();

    EXPECT_TRUE(runner->logWriteFailed());
    EXPECT_FALSE(tree.exists("data/logs.log"));
    // A failed log must not cut the closing short: the timer stops, the progress bar goes, and the
    // result is still shown.
    EXPECT_FALSE(host.timerOn);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_EQ(host.results.size(), 1u);
    EXPECT_EQ(host.lastActivity(), "Run over.");

    // The flag tells about the latest run only, so a log that can be written again clears it.
    platform.clearFailures();
    runner->run();
    EXPECT_FALSE(runner->logWriteFailed());
    EXPECT_TRUE(tree.exists("data/logs.log"));
}

} // namespace
} // namespace tarnwick
