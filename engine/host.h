#pragma once

// What the engine needs from whoever runs it: the main window, the command line or a test.
// The engine never opens a dialog or spins an event loop itself; it asks its host.

#include "taskentry.h"

#include <string>

namespace tarnwick {

enum class SpaceAnswer { Abort, Retry, Ignore };

// The controls whose enabled state the runner changes. Each is one control; the runner
// names them one by one where the commands' controls are not changed together.
enum class Control {
    SpeedButton1, // Run (toolbar)
    Run1,         // Run (popup)
    Backup2,      // Run (menu)
    SpeedButton8, // Run All (toolbar)
    BackupAll1,   // Run All (menu)
    SpeedButton6, // Stop (toolbar)
    Pause1,       // Stop (menu)
    SpeedButton7, // Stop All (toolbar)
    StopAll1,     // Stop All (menu)
    SpeedButton4, // Delete (toolbar)
};

// The settings that the engine reads at the moment of use.
struct LiveSettings
{
    bool deleteToBin = true;
    bool log = true;
    int logDays = 30;
    bool logSummary = true; // "logtype" 1: the whole status list; 0: errors only
    bool showResult = true;
};

class EngineHost
{
public:
    virtual ~EngineHost() = default;

    // --- Status sink ---
    // Appends a finished status line (time stamp already in front when it has one).
    virtual void appendStatusLine(const std::string &text, RowImage image) = 0;
    virtual void clearStatusList() = 0;
    // First status bar panel: what the engine is doing now.
    virtual void setActivityText(const std::string &text) = 0;
    // Second status bar panel: the elapsed-time text.
    virtual void setElapsedText(const std::string &text) = 0;
    // Lets pending window messages (Stop, Stop All, timer ticks) run, then returns.
    virtual void pumpMessages() = 0;
    // Brings the "Task Status" tab to the front.
    virtual void showStatusTab() {}

    // --- Questions and reports ---
    // The "No enough space" box (Abort, Retry, Ignore) with the given text.
    virtual SpaceAnswer askNoSpace(const std::string &text) = 0;
    // A "Confirmation" question with Yes and No; true for Yes.
    virtual bool confirm(const std::string &text) = 0;
    // The "Results" box; returns when it is closed.
    virtual void showResults(const std::string &text) = 0;

    // --- Live settings ---
    virtual LiveSettings liveSettings() const = 0;

    // --- Task rows (read afresh at every step) ---
    virtual int rowCount() const = 0;
    virtual TaskEntry row(int index) const = 0;
    virtual bool rowSelected(int index) const = 0;
    virtual void setRowChecked(int index, bool checked) = 0;
    virtual void setRowState(int index, TaskState state) = 0;
    virtual void setRowLastRun(int index, const std::string &text) = 0;

    // --- Progress bar ---
    virtual void setProgressMaximum(int maximum) = 0;
    virtual void setProgressPosition(int position) = 0;
    virtual void stepProgress() = 0;
    virtual void setProgressVisible(bool visible) = 0;

    // --- Elapsed-time timer: on exactly while a run is in progress ---
    // The host calls Runner::elapsedTick() once a second while the timer is on.
    virtual void startElapsedTimer() = 0;
    virtual void stopElapsedTimer() = 0;

    // --- Command enabling ---
    virtual void setControlEnabled(Control control, bool enabled) = 0;
};

} // namespace tarnwick
