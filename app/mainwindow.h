#pragma once

// The main window: the task list, its commands, the information panel, start-up and
// shutdown. Its rows (TaskListRows), list files (TaskListFiles), enabling rules
// (CommandState), information panel (InfoPanel), status display (StatusDisplay) and run host
// (WindowRunHost) are plain classes beside it.

#include "appcontext.h"
#include "commandstate.h"
#include "infopanel.h"
#include "statusdisplay.h"
#include "taskeditormodel.h"
#include "tasklistfiles.h"
#include "tasklistrows.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <string>

class QMenu;
class QTimer;
class QTreeWidget;

namespace tarnwick {

class CommandControls;
class Runner;
class RunHost;
class WindowRunHost;

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Runs the start-up stages still waiting for their timers now (tests need not wait).
    void completeStartUp();
    // Both start-up stages have run.
    bool startUpComplete() const { return m_listLoaded; }

    // --- Task list file ---
    // Reads path into the list (replacing the rows unless keepExisting); warns about a file
    // without tasks and about one that cannot be read, changing nothing then.
    void LoadTaskList(const QString &path, bool keepExisting) { m_files->load(path, keepExisting); }
    // Writes every row to path; true when written.
    bool SaveTaskList(const QString &path) { return m_files->save(path); }

    // --- What other windows may ask of this one ---
    // Shows the information panel with its splitter directly above the status panel, or
    // hides both.
    void placeInformationPanel(bool visible) { m_info->setShown(visible); }
    // Runs the task-list open dialog starting in folder (where it then stays); nullopt when
    // cancelled.
    std::optional<QString> chooseTaskListFrom(const QString &folder)
    {
        return m_files->chooseFrom(folder);
    }

    // --- Read-only views, and the engine's seam ---
    int rowCount() const { return m_rows->count(); }
    TaskEntry row(int index) const { return m_rows->task(index); }
    // Text of a status bar panel (0: activity and task number, 1: elapsed time).
    QString statusPanelText(int panel) const { return m_status->panelText(panel); }
    // Whether a run of tasks is on the call stack.
    bool runInProgress() const;
    Runner &runner() { return *m_runner; }
    RunHost &runHost();
    StatusSink &statusSink() { return *m_status; }

signals:
    // The main window has been closed for good (after the close query).
    void closed();

public slots:
    void addNewTask();
    void runChecked();
    void runAll();
    void stopSelected();
    void stopAll();
    void showCompareWindow();
    void editTask();
    void duplicateTask();
    void deleteSelected();
    void showSettings();
    void showAbout();
    void showHelp();
    void showWebsite();
    void exitProgram();
    void importTaskList();
    void loadDefaultTaskList();
    void saveTaskListAs();
    void tickAll();
    void tickNone();
    void sortByColumn(int column);
    void moveSelected(RowMove direction);
    // Opens the selected task's source or target with the desktop's handler.
    void openTaskPath(bool target);
    // A click in the task list (after a check box has changed).
    void listClicked();
    // The task list's popup menu is about to open.
    void popupOpening();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Builds the panels and the task list; returns the (still empty) toolbar panel.
    QWidget *buildPanels();
    void applyCommandState();
    void applyStoredSettings();
    void loadStartUpList();
    // The close query; false when the close is refused.
    bool mayClose();
    void afterRun();
    void runPhaseChanged(const RunPhaseChange &change);
    void rowSelectionChanged(int row);
    // A click released over row: describes it when it is (still) selected.
    void describeClickedRow(int row);
    // Writes the tasks of the editor's Done into the list: over the row at editedIndex for
    // the first one when the editor edited it in place, else appended and scrolled to.
    void storeEditorTasks(const std::optional<DoneResult> &result, int editedIndex);
    // Shows the refusal of a change to the rows while a run is in progress; true when the
    // caller must stop.
    bool refuseRowChangeDuringRun();
    void information(const QString &title, const QString &text);
    void showTaskNumber();

    AppContext &m_ctx;
    std::unique_ptr<TaskListRows> m_rows;
    std::unique_ptr<TaskListFiles> m_files;
    InfoPanel *m_info = nullptr;
    StatusDisplay *m_status = nullptr;
    WindowRunHost *m_runHost = nullptr;
    std::unique_ptr<Runner> m_runner;
    CommandState m_commands;
    std::unique_ptr<CommandControls> m_controls;

    QTreeWidget *m_taskList = nullptr;
    QTimer *m_settingsStageTimer = nullptr;
    QTimer *m_listStageTimer = nullptr;

    int m_sortColumn = -1;
    int m_sortDirection = 1;
    bool m_listLoaded = false;   // the start-up load has run
    bool m_pendingClose = false; // a close accepted while a run was on the call stack
};

} // namespace tarnwick
