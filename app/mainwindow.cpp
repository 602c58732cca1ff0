/*
 * Wires the main window together and turns clicks, keys and menu commands into calls on the row
 * list, the list files, the runner and the information panel. Handlers update m_commands first,
 * mostly from the facts of the rows, and then call applyCommandState() to show the result.
 * Start-up goes through two timer stages: the stored settings, which set the current list file,
 * then the load of that file. A run happens inside a call of the runner, so events can arrive
 * while it is on the stack; row changes are refused then, and an accepted close waits until the
 * run returns.
 */
#include "mainwindow.h"

#include "aboutbox.h"
#include "appsettings.h"
#include "commandcontrols.h"
#include "comparewindow.h"
#include "datafolder.h"
#include "infopanel.h"
#include "platform.h"
#include "runner.h"
#include "settingsapply.h"
#include "settingsdialog.h"
#include "settingsstore.h"
#include "statusdisplay.h"
#include "taskeditor.h"
#include "tasklistfiles.h"
#include "volumetag.h"
#include "windowplacement.h"
#include "windowrunhost.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 800;
// Covers the whole central widget, so the 46 pixel toolbar, the task list, the information panel
// and the status panel share these 555 pixels; the menu bar's height is added when the window is
// placed.
constexpr int kClientHeight = 555;
constexpr int kToolbarHeight = 46;
// The pause before each of the two start-up stages (the stored settings, then the list).
constexpr int kStartUpStageDelayMs = 100;

const QString kRowChangeRefusal =
    QStringLiteral("Tasks can not be changed while they are running.");

} // namespace

// Builds in order of dependency: buildPanels() makes m_rows, m_info and m_status, which the list
// files and the run host take by reference, and the data folder is chosen before the settings
// store and the runner, which both receive it.
MainWindow::MainWindow(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx)
{
    m_ctx.mainWindow = this;
    setWindowTitle("Tarnwick");
    setObjectName("Form1");
    QWidget *toolbar = buildPanels();
    m_controls = std::make_unique<CommandControls>(*this, toolbar);
    // The command controls come after the panels in the focus order, which Tab goes round:
    // from the last panel to the toolbar, then the task list and the information panel, the
    // way the eye reads the window. The list has the focus when the window opens.
    m_taskList->setFocus();
    connect(m_controls->popupMenu(), &QMenu::aboutToShow, this, &MainWindow::popupOpening);
    // Works out the enabled items from the rows at the moment the menu opens, so the menu does not
    // depend on an earlier event having refreshed them.
    connect(m_controls->taskMenu(), &QMenu::aboutToShow, this, [this] {
        m_commands.taskMenuOpening(m_rows->facts());
        applyCommandState();
    });
    applyCommandState();

    // A program folder already set in the context wins over the folder of the executable.
    const std::string programFolder =
        m_ctx.programFolder.empty() ? m_ctx.platform.executableFolder() : m_ctx.programFolder;
    m_ctx.dataFolder = chooseDataFolder(m_ctx.platform, programFolder);
    m_ctx.settings = std::make_unique<SettingsStore>(m_ctx.platform, m_ctx.dataFolder);
    // The callback lets the list files have the commands and the task number redrawn without
    // knowing the window.
    m_files = std::make_unique<TaskListFiles>(m_ctx, *m_rows, m_commands, [this] {
        applyCommandState();
        showTaskNumber();
    });

    m_runHost = new WindowRunHost(m_ctx.dialogs, *m_rows, *m_status, this);
    m_runner = std::make_unique<Runner>(m_ctx.platform, m_ctx.clock, *m_status, *m_runHost,
                                        m_ctx.dataFolder);
    // Host and runner need each other: the runner takes the host in its constructor, so the host
    // is built first and gets the runner here.
    m_runHost->attach(*m_runner);
    // The lambda returns a copy of liveSettings as they are at each call. Handing over a copy now
    // would give the run values from before applyStoredSettings().
    m_runHost->setSettingsSource([this] { return m_ctx.liveSettings; });
    m_runHost->setPhaseListener([this](const RunPhaseChange &change) { runPhaseChanged(change); });
    // Reacts just to a selected row that starts running, because the commands for the selection
    // depend on the state of its task.
    m_runHost->setRowStateListener([this](int index, TaskState state) {
        if (state == TaskState::Running && m_rows->isSelected(index)) {
            m_commands.selectedRowStarted();
            applyCommandState();
        }
    });

    // Start-up in two stages, each after a pause: the stored settings, then the list.
    m_settingsStageTimer = new QTimer(this);
    m_settingsStageTimer->setObjectName("Timer2");
    m_settingsStageTimer->setInterval(kStartUpStageDelayMs);
    // The timer repeats by default, so the stage has to stop it itself; the list stage does the
    // same with its own timer.
    connect(m_settingsStageTimer, &QTimer::timeout, this, &MainWindow::applyStoredSettings);
    m_listStageTimer = new QTimer(this);
    m_listStageTimer->setObjectName("Timer3");
    m_listStageTimer->setInterval(kStartUpStageDelayMs);
    connect(m_listStageTimer, &QTimer::timeout, this, &MainWindow::loadStartUpList);

    // The designed size (client area 800 x 555 below the menu), centred on the desktop.
    placeCentred(*this, QSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height()));
    // With no stored settings, as when the load fails or the store is empty, the centred placement
    // above stays. The settings stage later reads this same store.
    if (m_ctx.settings->load() && !m_ctx.settings->isEmpty())
        restorePlacement(*this, *m_ctx.settings);
    // Just the first timer starts here. applyStoredSettings() starts the second one, which keeps
    // the list load behind the settings however long the first stage takes.
    m_settingsStageTimer->start();
}

MainWindow::~MainWindow()
{
    // If another window has since put itself into the context, its pointer must stay.
    if (m_ctx.mainWindow == this)
        m_ctx.mainWindow = nullptr;
}

// ---------------------------------------------------------------------------------------
// Construction of the controls
// ---------------------------------------------------------------------------------------

QWidget *MainWindow::buildPanels()
{
    // From top to bottom the column holds the list panel with the toolbar, the splitter, the
    // information panel and the status panel. The list panel alone has a stretch factor, so it
    // takes the spare height when the window grows.
    auto *client = new QWidget(this);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);

    auto *listPanel = new QWidget(client);
    listPanel->setObjectName("Panel6");
    auto *listPanelLayout = new QVBoxLayout(listPanel);
    listPanelLayout->setContentsMargins(0, 0, 0, 0);
    listPanelLayout->setSpacing(0);
    auto *toolbar = new QWidget(listPanel);
    toolbar->setObjectName("Panel1");
    toolbar->setFixedHeight(kToolbarHeight);
    listPanelLayout->addWidget(toolbar);

    m_rows = std::make_unique<TaskListRows>(m_ctx.platform, listPanel);
    m_taskList = m_rows->view();
    // Two filters are needed: key presses reach the view itself, while mouse releases and resizes
    // of the visible area go to its viewport.
    m_taskList->installEventFilter(this);
    m_taskList->viewport()->installEventFilter(this);
    connect(m_taskList->header(), &QHeaderView::sectionClicked, this, &MainWindow::sortByColumn);
    m_rows->onSelectionChanged([this](int row) { rowSelectionChanged(row); });
    m_rows->onTickChanged([this] {
        m_commands.ticksChanged(m_rows->facts());
        applyCommandState();
    });
    // A double click obeys the same enabling rule as the Enter key and does nothing while the edit
    // command is disabled.
    connect(m_taskList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_commands.isEnabled(Command::EditButton))
            editTask();
    });
    // A scroll area reports this position in viewport coordinates, so the viewport has to map it.
    // Mapping through the view would misplace the menu by the height of the header.
    connect(m_taskList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_controls->popupMenu()->popup(m_taskList->viewport()->mapToGlobal(pos));
    });
    listPanelLayout->addWidget(m_taskList, 1);
    column->addWidget(listPanel, 1);

    m_info = new InfoPanel(client, m_taskList);
    column->addWidget(m_info->splitter());
    column->addWidget(m_info->panel());
    // The status display gets its run query before the runner exists; runInProgress() answers
    // false until then.
    m_status = new StatusDisplay(m_ctx.clock, m_info->statusList(), client,
                                 [this] { return runInProgress(); });
    column->addWidget(m_status->panel());
    return toolbar;
}

// ---------------------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------------------

void MainWindow::applyCommandState()
{
    // Changes to m_commands reach the controls through this call, so a handler that alters the
    // command state has to end with it.
    m_controls->show(m_commands);
}

void MainWindow::applyStoredSettings()
{
    m_settingsStageTimer->stop();
    // Must come before the two steps below: it fills liveSettings, from which infoPanel is read,
    // and sets currentListFile, which the list stage loads.
    ApplySettingsToDialog(m_ctx);
    placeInformationPanel(m_ctx.liveSettings.infoPanel);
    m_listStageTimer->start();
}

void MainWindow::loadStartUpList()
{
    m_listStageTimer->stop();
    LoadTaskList(QString::fromStdString(m_ctx.currentListFile), false);
    // Set once the load has returned, whether or not it found a readable file. From here on
    // mayClose() may save the list at exit.
    m_listLoaded = true;
}

void MainWindow::completeStartUp()
{
    // The order lets one call do both stages: applyStoredSettings() starts the list timer, so the
    // second test finds it active. After start-up both tests fail and nothing is repeated.
    if (m_settingsStageTimer->isActive())
        applyStoredSettings();
    if (m_listStageTimer->isActive())
        loadStartUpList();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Reached once the close is certain, so a refused close leaves the stored placement alone and
    // sends no closed().
    storePlacement(*this, m_ctx);
    event->accept();
    emit closed();
}

bool MainWindow::mayClose()
{
    // More than a question: a yes also stops the run, and the way to a true result may save the
    // list. Without a run the user is not asked.
    if (runInProgress()) {
        // Already accepted: the window closes once the run returns.
        if (m_pendingClose)
            return false;
        const auto answer =
            m_ctx.dialogs.message("Confirmation", "There are tasks are running, exit now ?",
                                  Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        if (answer != Dialogs::Answer::Yes)
            return false;
        stopAll();
        // The run is still on the call stack: the window closes when it returns, and the
        // list is saved then, with the rows as the run left them.
        if (runInProgress()) {
            // afterRun() sees this flag and calls close() again. That second pass finds no run,
            // asks nothing and goes straight to the save.
            m_pendingClose = true;
            return false;
        }
    }
    // Closing before the list was ever read must neither overwrite nor delete the file.
    if (m_listLoaded && m_ctx.liveSettings.saveListAtExit)
        m_files->saveAtExit();
    return true;
}

void MainWindow::afterRun()
{
    // A run still on the stack means this call came from within it; the outer runChecked() or
    // runAll() gets here again when its own run returns.
    if (runInProgress())
        return;
    m_status->push();
    if (m_pendingClose) {
        // Cleared before closing, because a flag left set would make mayClose() refuse a close
        // during a later run without asking.
        m_pendingClose = false;
        close();
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_taskList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            m_taskList->selectAll();
            return true;
        }
        // The view itself toggles a box only while its own column is current.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier &&
            m_rows->toggleCurrentTick())
            return true;
        // Desktop habits: Enter opens the task's properties, Delete asks to delete, each as
        // its command does and only while that command is enabled.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            if (m_commands.isEnabled(Command::EditButton))
                editTask();
            // Consumed even while editing is disabled, so the view does not act on the key
            // instead. Delete is treated the same way.
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            if (m_commands.isEnabled(Command::DeleteButton))
                deleteSelected();
            return true;
        }
    } else if (watched == m_taskList->viewport() && event->type() == QEvent::Resize) {
        // The viewport is watched rather than the view because its width also changes when a
        // vertical scroll bar appears or goes.
        m_rows->layoutColumns();
    } else if (watched == m_taskList->viewport() && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // After the view has handled the click (a check box has already changed).
        QMetaObject::invokeMethod(this, &MainWindow::listClicked, Qt::QueuedConnection);
        // A plain click on a row of a multi-selection only narrows the selection, so no
        // selection change names that row: it is described here.
        const QModelIndex clicked =
            m_taskList->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // The row is found now, while the event still exists, but described later. Only its number
        // is passed on, which describeClickedRow() checks again because the rows may have changed
        // by then.
        if (clicked.isValid())
            QMetaObject::invokeMethod(
                this, [this, row = clicked.row()] { describeClickedRow(row); },
                Qt::QueuedConnection);
    }
    // Resizes and mouse releases fall through to here, so the view still handles them itself.
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// State shown by the window
// ---------------------------------------------------------------------------------------

bool MainWindow::runInProgress() const
{
    // The runner is created late in the constructor, after the status display has been given this
    // query, hence the null test.
    return m_runner && m_runner->inProgress();
}

RunHost &MainWindow::runHost()
{
    return *m_runHost;
}

void MainWindow::showTaskNumber()
{
    m_status->showTaskNumber(m_rows->count());
}

void MainWindow::information(const QString &title, const QString &text)
{
    m_ctx.dialogs.message(title, text, Dialogs::Icon::Information, Dialogs::Buttons::Ok);
}

bool MainWindow::refuseRowChangeDuringRun()
{
    if (!runInProgress())
        return false;
    information("Information", kRowChangeRefusal);
    return true;
}

void MainWindow::runPhaseChanged(const RunPhaseChange &change)
{
    m_commands.runPhaseChanged(change);
    applyCommandState();
    // Brings the progress into view. rowSelectionChanged() leaves the tab alone during the run, so
    // selecting rows does not hide it again.
    if (change.cause == RunPhaseCause::RunStarted)
        m_info->showStatusTab();
}

// ---------------------------------------------------------------------------------------
// Task list events
// ---------------------------------------------------------------------------------------

void MainWindow::sortByColumn(int column)
{
    // Ignored without a message. The run reports its rows by index, and sorting would put other
    // tasks at those indexes.
    if (runInProgress())
        return;
    // The first click on a column sorts with direction 1 and each further click on it flips the
    // sign. For example, clicks on columns 2, 2, 0 sort with 1, -1, 1; m_sortColumn starts at -1,
    // so the very first click counts as a new column.
    if (column != m_sortColumn) {
        m_sortDirection = 1;
        m_sortColumn = column;
    }
    m_rows->sortBy(m_sortColumn, m_sortDirection);
    m_sortDirection = -m_sortDirection;
}

void MainWindow::listClicked()
{
    m_commands.listClicked(m_rows->facts());
    applyCommandState();
}

void MainWindow::rowSelectionChanged(int row)
{
    // With no valid or selected row the panel keeps its last description; deleteSelected() clears
    // it explicitly.
    if (row < 0 || row >= m_rows->count() || !m_rows->anySelected())
        return;
    const TaskEntry task = m_rows->task(row);
    m_commands.rowSelectionChanged(m_rows->facts(), task.state);
    applyCommandState();
    // During a run the tab stays as the user has it, but the details behind it are still updated.
    if (!runInProgress())
        m_info->showDetailsTab();
    m_info->showDetails(task);
}

void MainWindow::describeClickedRow(int row)
{
    // The call was queued, so the row may have been removed since, or the same click may have
    // deselected it, as a Ctrl+click does.
    if (row < m_rows->count() && m_rows->isSelected(row))
        rowSelectionChanged(row);
}

void MainWindow::popupOpening()
{
    m_commands.popupOpening(m_rows->facts());
    applyCommandState();
}

// ---------------------------------------------------------------------------------------
// Commands
// ---------------------------------------------------------------------------------------

void MainWindow::tickAll()
{
    m_rows->setAllChecked(true);
    m_commands.allTicked(true);
    applyCommandState();
}

void MainWindow::tickNone()
{
    m_rows->setAllChecked(false);
    m_commands.allTicked(false);
    applyCommandState();
}

void MainWindow::moveSelected(RowMove direction)
{
    if (refuseRowChangeDuringRun())
        return;
    m_rows->moveSelected(direction);
}

void MainWindow::deleteSelected()
{
    if (!m_rows->anySelected())
        return;
    const auto answer =
        m_ctx.dialogs.message("Delete Confirmation", "Do you want to delete the selected task?",
                              Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    if (answer != Dialogs::Answer::Yes)
        return;
    // Both run tests come after the question, so they judge the state at the moment of removal,
    // not when the dialog opened. A selected row that is running gets its own message; other rows
    // are refused by the general rule below.
    if (m_rows->anySelectedRunning()) {
        information("Error", "The selected task is running, please stop it firstly.");
        return;
    }
    if (refuseRowChangeDuringRun())
        return;
    m_rows->removeSelected();
    m_info->clearDetails();
    // The facts are taken after the removal, so they describe the rows that are left.
    m_commands.rowsDeleted(m_rows->facts());
    applyCommandState();
    showTaskNumber();
}

void MainWindow::importTaskList()
{
    if (!refuseRowChangeDuringRun())
        m_files->importList();
}

void MainWindow::loadDefaultTaskList()
{
    if (!refuseRowChangeDuringRun())
        m_files->loadDefaultList(QString::fromStdString(m_ctx.liveSettings.defaultList));
}

void MainWindow::saveTaskListAs()
{
    // Unlike importing or loading a list, this is allowed during a run.
    m_files->saveAs();
}

void MainWindow::runChecked()
{
    // Returns when the run is over; events handled meanwhile can call other methods of this
    // window. afterRun() then carries out a close that was waiting.
    m_runner->run();
    afterRun();
}

void MainWindow::runAll()
{
    m_runner->runAll();
    afterRun();
}

void MainWindow::stopSelected()
{
    // No afterRun() here or in stopAll(): the run call further down the stack does that when it
    // returns.
    m_runner->stop();
}

void MainWindow::stopAll()
{
    m_runner->stopAll();
}

void MainWindow::addNewTask()
{
    if (refuseRowChangeDuringRun() || !m_ctx.taskEditor)
        return;
    // The -1 says that no row was edited, so all the tasks of the result are appended.
    storeEditorTasks(m_ctx.taskEditor->openForNew(), -1);
}

void MainWindow::editTask()
{
    const int index = m_rows->firstSelected();
    // The selection is tested first, so without one the command ends silently instead of showing
    // the refusal.
    if (index < 0 || refuseRowChangeDuringRun() || !m_ctx.taskEditor)
        return;
    storeEditorTasks(m_ctx.taskEditor->openForEdit(m_rows->task(index)), index);
}

void MainWindow::duplicateTask()
{
    const int index = m_rows->firstSelected();
    if (index < 0 || refuseRowChangeDuringRun() || !m_ctx.taskEditor)
        return;
    // Passing -1 instead of index leaves the original row untouched and appends the copy.
    storeEditorTasks(m_ctx.taskEditor->openForDuplicate(m_rows->task(index)), -1);
}

void MainWindow::storeEditorTasks(const std::optional<DoneResult> &result, int editedIndex)
{
    // Without a result the rows, the commands and the task number stay as they are.
    if (!result)
        return;
    for (size_t i = 0; i < result->tasks.size(); ++i) {
        // Three tasks with firstReplacesEdited set and editedIndex 4 overwrite row 4 with the
        // first and append the other two, so the list grows by two. With editedIndex -1 all three
        // are appended.
        if (i == 0 && result->firstReplacesEdited && editedIndex >= 0) {
            m_rows->setTask(editedIndex, result->tasks[i]);
            continue;
        }
        m_taskList->scrollToItem(m_rows->append(result->tasks[i]));
    }
    m_commands.editorStored();
    applyCommandState();
    showTaskNumber();
}

void MainWindow::showCompareWindow()
{
    const int index = m_rows->firstSelected();
    if (!m_ctx.compareWindow || index < 0)
        return;
    m_ctx.compareWindow->compareTask(row(index));
}

void MainWindow::showSettings()
{
    // The dialog in the context is optional; without one the command does nothing.
    if (m_ctx.settingsDialog)
        m_ctx.settingsDialog->exec();
}

void MainWindow::showAbout()
{
    if (m_ctx.aboutBox)
        m_ctx.aboutBox->showAbout();
}

void MainWindow::showHelp()
{
    m_ctx.dialogs.openUrlOrTell(helpPageUrl());
}

void MainWindow::showWebsite()
{
    m_ctx.dialogs.openUrlOrTell(productPageUrl());
}

void MainWindow::exitProgram()
{
    // Goes through closeEvent(), so the menu command asks and saves just as closing the window
    // does.
    close();
}

void MainWindow::openTaskPath(bool target)
{
    const int index = m_rows->firstSelected();
    if (index < 0)
        return;
    const TaskEntry task = m_rows->task(index);
    std::string plain;
    // The stored path may carry a volume tag, so the desktop is given the path that this call puts
    // into plain, not the one from the task.
    if (ExistsOnTaggedVolume(m_ctx.platform, target ? task.target : task.source, plain))
        m_ctx.dialogs.openPathOrTell(QString::fromStdString(plain));
    else
        information("Information",
                    target ? "The target does not exist." : "The source does not exist.");
}

} // namespace tarnwick
