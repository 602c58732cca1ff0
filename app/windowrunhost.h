#pragma once

// The main window's run host: the runner's questions become message boxes, its rows are the
// task list's rows, its progress and elapsed time go to the status display, the elapsed-time
// timer (Timer1) ticks the runner once a second, and each phase change goes to the window.

#include "runhost.h"

#include <QObject>
#include <functional>

class QTimer;

namespace tarnwick {

class Dialogs;
class Runner;
class StatusDisplay;
class TaskListRows;

class WindowRunHost : public QObject, public RunHost
{
    Q_OBJECT
public:
    WindowRunHost(Dialogs &dialogs, TaskListRows &rows, StatusDisplay &status, QObject *parent);

    // The runner that receives the timer's ticks; set before a run starts.
    void attach(Runner &runner) { m_runner = &runner; }
    // Where the live settings come from (the settings dialog's controls).
    void setSettingsSource(std::function<LiveSettings()> source) { m_settings = std::move(source); }
    // Told every change of the run's phase.
    void setPhaseListener(std::function<void(const RunPhaseChange &)> listener)
    {
        m_phaseListener = std::move(listener);
    }
    // Called after the runner set a row's state.
    void setRowStateListener(std::function<void(int index, TaskState state)> listener)
    {
        m_rowStateListener = std::move(listener);
    }

    SpaceAnswer askNoSpace(const std::string &text) override;
    bool confirm(const std::string &text) override;
    void showResults(const std::string &text) override;
    LiveSettings liveSettings() const override;
    int rowCount() const override;
    TaskEntry row(int index) const override;
    bool rowSelected(int index) const override;
    void setRowChecked(int index, bool checked) override;
    void setRowState(int index, TaskState state) override;
    void setRowLastRun(int index, const std::string &text) override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void stepProgress() override;
    void setProgressVisible(bool visible) override;
    void setElapsedText(const std::string &text) override;
    void startElapsedTimer() override;
    void stopElapsedTimer() override;
    void runPhaseChanged(const RunPhaseChange &change) override;

private:
    Dialogs &m_dialogs;
    TaskListRows &m_rows;
    StatusDisplay &m_status;
    Runner *m_runner = nullptr;
    QTimer *m_elapsedTimer = nullptr;
    std::function<LiveSettings()> m_settings;
    std::function<void(const RunPhaseChange &)> m_phaseListener;
    std::function<void(int, TaskState)> m_rowStateListener;
};

} // namespace tarnwick
