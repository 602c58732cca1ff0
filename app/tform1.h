#pragma once

// The main window: the task list, its commands, the details panel, start-up and shutdown,
// and the host in which the task runner does its work.

#include "appcontext.h"
#include "dialogs.h"
#include "host.h"
#include "taskeditormodel.h"

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tarnwick {

class Runner;

class TForm1 : public QMainWindow, public EngineHost
{
    Q_OBJECT

public:
    explicit TForm1(AppContext &ctx, QWidget *parent = nullptr);
    ~TForm1() override;

    // --- Task list file ---
    // Reads path into ListView1 (replacing the rows unless keepExisting); warns about a file
    // without tasks and about one that cannot be read, changing nothing then.
    void LoadTaskList(const QString &path, bool keepExisting);
    // Writes every row to path; true when written and present afterwards.
    bool SaveTaskList(const QString &path);

    // Shows Panel2 with Splitter1 directly above Panel3, or hides both.
    void placeInformationPanel(bool visible);

    // Moves one row of ListView1 (a move to a higher index ends one place before to).
    void MoveTaskRow(int from, int to);

    // Text of a status bar panel (0: activity and task number, 1: elapsed time).
    QString statusPanelText(int panel) const;
    // Whether a run of tasks is on the call stack (Timer1 enabled).
    bool runInProgress() const;
    Runner &runner() { return *m_runner; }

    // --- EngineHost ---
    void appendStatusLine(const std::string &text, RowImage image) override;
    void clearStatusList() override;
    void setActivityText(const std::string &text) override;
    void setElapsedText(const std::string &text) override;
    void pumpMessages() override;
    void showStatusTab() override;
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
    void startElapsedTimer() override;
    void stopElapsedTimer() override;
    void setControlEnabled(Control control, bool enabled) override;

    // Appends a row for task at the end of ListView1 (the editor and the list reader).
    QTreeWidgetItem *appendTaskRow(const TaskEntry &task);
    // Writes task into the row at index (the editor's edit-in-place).
    void setTaskRow(int index, const TaskEntry &task);
    // Shows the refusal of a change to the rows while a run is in progress; true when the
    // caller must stop.
    bool refuseRowChangeDuringRun();

    // --- Designed controls ---
    QWidget *Panel6 = nullptr;
    QWidget *Panel1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QFrame *Splitter1 = nullptr;
    QWidget *Panel2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QListWidget *ListView2 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QTableWidget *ListView3 = nullptr;
    QWidget *Panel3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel0 = nullptr;
    QLabel *StatusPanel1 = nullptr;

    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    QTimer *Timer3 = nullptr;

    // Toolbar.
    QToolButton *SpeedButton3 = nullptr;  // New
    QToolButton *SpeedButton1 = nullptr;  // Run
    QToolButton *SpeedButton8 = nullptr;  // Run All
    QToolButton *SpeedButton6 = nullptr;  // Stop
    QToolButton *SpeedButton7 = nullptr;  // Stop All
    QToolButton *SpeedButton5 = nullptr;  // Compare
    QToolButton *SpeedButton11 = nullptr; // Edit
    QToolButton *SpeedButton4 = nullptr;  // Delete
    QToolButton *SpeedButton30 = nullptr; // Options
    QToolButton *SpeedButton10 = nullptr; // About
    QToolButton *SpeedButton9 = nullptr;  // Help
    QToolButton *SpeedButton2 = nullptr;  // Exit

    // Main menu.
    QMenuBar *MainMenu1 = nullptr;
    QAction *New1 = nullptr;
    QAction *CopyaTask1 = nullptr;
    QAction *LoadList1 = nullptr;
    QAction *RecoverList1 = nullptr;
    QAction *SaveListAs1 = nullptr;
    QAction *Exit1 = nullptr;
    QAction *Backup2 = nullptr;
    QAction *BackupAll1 = nullptr;
    QAction *Pause1 = nullptr;
    QAction *StopAll1 = nullptr;
    QAction *Remove2 = nullptr;
    QAction *Compare1 = nullptr;
    QAction *Property2 = nullptr;
    QAction *Options1 = nullptr;
    QAction *Help2 = nullptr;
    QAction *Website1 = nullptr;
    QAction *About1 = nullptr;

    // Popup menu of the task list.
    QMenu *PopupMenu1 = nullptr;
    QAction *Run1 = nullptr;
    QAction *Remove1 = nullptr;
    QAction *Edit1 = nullptr;
    QAction *Duplicatetask1 = nullptr;
    QAction *SelectAll1 = nullptr;
    QAction *InverseSelect1 = nullptr;
    QAction *OpenSource1 = nullptr;
    QAction *OpenTarget1 = nullptr;
    QAction *Importtasklist1 = nullptr;
    QAction *Loaddefaulttasklist1 = nullptr;
    QAction *Savetasklistas1 = nullptr;
    QAction *MoveUp1 = nullptr;
    QAction *Movedown1 = nullptr;
    QAction *Movetotop1 = nullptr;
    QAction *Movetobottom1 = nullptr;

    // The task-list file dialogs; the settings dialog borrows OpenDialog1.
    Dialogs::FileDialogOptions OpenDialog1;
    Dialogs::FileDialogOptions SaveDialog1;

signals:
    // The main window has been closed for good (after the close query and FormClose).
    void closed();

public slots:
    // Commands.
    void SpeedButton3Click();  // New task
    void SpeedButton1Click();  // Run
    void SpeedButton8Click();  // Run All
    void SpeedButton6Click();  // Stop
    void SpeedButton7Click();  // Stop All
    void SpeedButton5Click();  // Compare
    void SpeedButton11Click(); // Edit
    void Duplicatetask1Click();
    void SpeedButton4Click();  // Delete
    void SpeedButton30Click(); // Options
    void SpeedButton10Click(); // About
    void Help2Click();
    void Website1Click();
    void SpeedButton2Click(); // Exit
    void Importtasklist1Click();
    void Loaddefaulttasklist1Click();
    void Savetasklistas1Click();
    void SelectAll1Click();
    void InverseSelect1Click();
    void OpenSource1Click();
    void OpenTarget1Click();
    void MoveUp1Click();
    void Movedown1Click();
    void Movetotop1Click();
    void Movetobottom1Click();

    // Task list events.
    void ListView1ColumnClick(int column);
    void ListView1Click();
    void ListView1SelectItem(QTreeWidgetItem *item, bool selected);
    void PopupMenu1Popup();

    // Timers and frame.
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    void Splitter1Moved();
    void Panel3Resize();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildToolbar();
    void buildMenus();
    void buildPanels();
    void placeDesigned();
    void ReadWindowPlacement();
    void SaveWindowPlacement();
    // The close query's steps; false when the close is refused.
    bool FormCloseQuery();
    void FormClose();
    void saveTaskListAtExit();
    void afterRun();
    // Writes the tasks of the editor's Done into the list: over the row at editedIndex for
    // the first one when the editor edited it in place, else appended and scrolled to.
    void storeEditorTasks(const std::optional<DoneResult> &result, int editedIndex);

    // Enabling of the commands' controls together.
    void setRunEnabled(bool enabled);
    void setRunAllEnabled(bool enabled);
    void setStopEnabled(bool enabled);
    void setStopAllEnabled(bool enabled);
    void setEditEnabled(bool enabled);
    void setCompareEnabled(bool enabled);
    void setDeleteEnabled(bool enabled);

    QTreeWidgetItem *item(int index) const;
    int firstSelectedIndex() const;
    bool anySelected() const;
    void showTaskNumber();
    void openTaskPath(bool target);
    void sortRows(int column, int direction);
    void information(const QString &title, const QString &text);
    void warning(const QString &text);
    void keepDamagedList(const QString &path, int skippedRecords);
    void layoutTaskColumns();

    // Throttled status bar: the latest values reach the widgets at screen speed.
    void schedulePush();
    void pushStatus();

    AppContext &m_ctx;
    std::unique_ptr<Runner> m_runner;

    int m_sortColumn = -1;
    int m_sortDirection = 1;

    bool m_listLoaded = false;      // the start-up load has run
    QString m_unreadableListFile;   // last list file that could not be read
    bool m_pendingClose = false;    // a close accepted while a run was on the call stack
    bool m_ignoreSelection = false; // rows are being removed or reordered

    // Splitter drag.
    bool m_dragging = false;
    int m_dragStartY = 0;
    int m_dragStartHeight = 0;
    int m_dragRoomUp = 0;
    int m_dragRoomDown = 0;

    // Status values waiting for the next push.
    QTimer *m_pushTimer = nullptr;
    QString m_activityText;
    bool m_activityPending = false;
    int m_progressPosition = 0;
    bool m_progressPending = false;
    bool m_scrollPending = false;
    int64_t m_lastPush = 0;
};

} // namespace tarnwick
