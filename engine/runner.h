#pragma once

// The task runner: Run, Run All, Stop, Stop All and the elapsed-time tick, carried out over
// the host's task rows. Everything runs on the caller's thread; Stop and Stop All reach a
// run in progress through the status sink's pumpMessages(). Each change of the run's phase
// is told to the host.

#include "engine.h"
#include "taskentry.h"

#include <string>

namespace tarnwick {

class Runner
{
public:
    Runner(Platform &platform, Clock &clock, StatusSink &status, RunHost &host,
           std::string dataFolder);

    // Run: runs the checked rows; does nothing while a run is on.
    void run();
    // Run All: asks, then runs every row (ticking them).
    void runAll();
    // Stop: stops the selected rows.
    void stop();
    // Stop All: asks, then stops the whole run.
    void stopAll();
    // Stop All without the question (closing during a run, an interrupt of the command line).
    void stopAllNow();
    // One elapsed-time tick; updates the elapsed-time text.
    void elapsedTick();

    bool inProgress() const { return m_engine.state.inProgress; }
    const RunState &state() const { return m_engine.state; }
    const RunStatistics &statistics() const { return m_engine.stats; }
    Engine &engine() { return m_engine; }

    // True when the last run could not write its run log (the run itself closed as usual).
    bool logWriteFailed() const { return m_logFailed; }
    const std::string &dataFolder() const { return m_dataFolder; }

    // "Past: 7min 5s" style text of n elapsed seconds.
    static std::string elapsedText(int seconds);
    // Entries a source brings to the item progress: 1 for a file, the entries of a folder
    // (or of the folder a linked source names) other than "." and "..", 0 when there is
    // nothing at the path. With options, entries the task's attribute flags leave out do
    // not count. The program's temporary files never count.
    int ItemCount(const std::string &plainSource);
    int ItemCount(const std::string &plainSource, const TaskOptions &options);

private:
    int markRows();
    void startProgress();
    void runRows();
    // Runs one checked row; returns the row's index after the task (rows may move meanwhile).
    int runTask(int index, const TaskEntry &task);
    bool checkTask(int index, const TaskEntry &task, const std::string &plainSource,
                   const std::string &plainTarget);
    // Takes the task's target folder for this run (another run of it is waited for a few
    // seconds): held is the open target root, kept until the task ends (none where it cannot
    // be opened: the walk reports that). False (reported) when another run keeps it.
    bool holdTarget(int index, const TaskEntry &task, const std::string &plainTarget,
                    std::unique_ptr<Folder> &held);
    // Whether the two folders are the same or one lies inside the other, by their resolved
    // paths (true too when either cannot be resolved).
    bool nested(const std::string &plainSource, const std::string &plainTarget);
    // The row that holds task now: index when it is still there, else where it moved to,
    // -1 when it is gone. Keeps a task's results off another row.
    int locateRow(int index, const TaskEntry &task) const;
    int finishRow(int index, const TaskEntry &task, TaskState state);
    void announce(RunPhase phase, RunPhaseCause cause, bool runStaysAvailable = false);

    Engine m_engine;
    std::string m_dataFolder;
    std::string m_elapsedText;
    int m_progressMaximum = 0;
    bool m_logFailed = false;
};

} // namespace tarnwick
