#pragma once

// What the task runner needs from whoever runs it besides the status sink: the settings of
// the moment, the questions it asks, the task rows it walks, the progress and elapsed-time
// displays, and word of the run's phase. The engine never opens a dialog or names a control;
// the window decides from the phase which of its commands are enabled.

#include "appsettings.h"
#include "taskentry.h"

#include <string>

namespace tarnwick {

enum class SpaceAnswer { Abort, Retry, Ignore };

// The settings that the engine reads at the moment of use (the run log, the removals, the
// result report): the program's settings as one object holds them.
using LiveSettings = AppSettings;

enum class RunPhase { Idle, Running, Stopping };

// What moved the run into its phase.
enum class RunPhaseCause {
    RunStarted,  // Run or Run All found rows to run
    RowsStopped, // Stop: the selected rows were stopped (in or outside a run)
    AllStopped,  // Stop All: every running or waiting row was stopped
    RunEnded,    // Run or Run All returned (also when it found no row to run)
};

struct RunPhaseChange
{
    RunPhase phase = RunPhase::Idle;
    RunPhaseCause cause = RunPhaseCause::RunEnded;
    // RunEnded only: some row can still be run (the run was stopped, a row is left new, or
    // there was nothing to run).
    bool runStaysAvailable = false;
    bool operator==(const RunPhaseChange &) const = default;
};

class RunHost
{
public:
    virtual ~RunHost() = default;

    // --- Questions and reports ---
    // The "No enough space" box (Abort, Retry, Ignore) with the given text.
    virtual SpaceAnswer askNoSpace(const std::string &text) = 0;
    // A "Confirmation" question with Yes and No; true for Yes.
    virtual bool confirm(const std::string &text) = 0;
    // The "Results" box; returns when it is closed.
    virtual void showResults(const std::string &) {}

    // --- Live settings ---
    virtual LiveSettings liveSettings() const = 0;

    // --- Task rows (read afresh at every step) ---
    virtual int rowCount() const = 0;
    virtual TaskEntry row(int index) const = 0;
    virtual bool rowSelected(int) const { return false; }
    virtual void setRowChecked(int index, bool checked) = 0;
    virtual void setRowState(int index, TaskState state) = 0;
    virtual void setRowLastRun(int index, const std::string &text) = 0;

    // --- Progress bar ---
    virtual void setProgressMaximum(int) {}
    virtual void setProgressPosition(int) {}
    virtual void stepProgress() {}
    virtual void setProgressVisible(bool) {}

    // --- Elapsed time ---
    // The elapsed-time text ("Past: 5s").
    virtual void setElapsedText(const std::string &) {}
    // The timer is on exactly while a run is in progress; while it is, the host calls
    // Runner::elapsedTick() once a second.
    virtual void startElapsedTimer() = 0;
    virtual void stopElapsedTimer() = 0;

    // --- Phase of the run ---
    virtual void runPhaseChanged(const RunPhaseChange &) {}
};

} // namespace tarnwick
