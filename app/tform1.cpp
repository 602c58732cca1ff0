/*
 * Builds the main window in code, fills ListView1 from a task list file, lets the user change,
 * sort and save the rows, and serves as the host a Runner reports to. Start-up runs in steps: the
 * constructor creates controls, data folder, settings store and runner, then Timer2 applies the
 * settings and Timer3 reads the list. A run stays inside the click handler that started it, so
 * pumpMessages has to deliver events meanwhile, and runInProgress guards row changes and closing.
 * Progress, activity text and scrolling are kept with pending flags until pushStatus hands them to
 * the widgets.
 */
#include "tform1.h"

#include "appsettings.h"
#include "datafolder.h"
#include "images.h"
#include "platform.h"
#include "runner.h"
#include "settingsapply.h"
#include "settingsstore.h"
#include "taboutbox.h"
#include "taskdetails.h"
#include "taskeditor.h"
#include "tasklistfile.h"
#include "tasklistview.h"
#include "tform5.h"
#include "tform6.h"
#include "volumetag.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace tarnwick {

namespace {

// The fixed parts take 46 + 2 + 138 + 24 = 210 of the 555 pixels of client height, which leaves
// 345 for the task list at the designed size.
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 555;
constexpr int kToolbarHeight = 46;
constexpr int kSplitterHeight = 2;
constexpr int kInfoPanelHeight = 138;
constexpr int kBottomPanelHeight = 24;
constexpr int kProgressWidth = 142;
// Used both as the widgets' minimum height and as the limit of a splitter drag; the two must
// agree, or a drag could ask for a height the layout will not give.
constexpr int kMinListHeight = 20;
// Status bar and progress bar repaints during a run: at most this often.
constexpr int64_t kPushIntervalMs = 50;

const QString kRowChangeRefusal =
    QStringLiteral("Tasks can not be changed while they are running.");

// Reads the text as UTF-8, the encoding QString::toStdString writes, so a path that goes from one
// string type to the other and back stays the same.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Draws the grid lines of a report view around every cell.
class GridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The base class paints first, so the lines lie on top of the cell's background, selection
        // colour included.
        QStyledItemDelegate::paint(painter, option, index);
        // The painter is shared with the cells drawn afterwards, so the changed pen must not
        // outlive this call.
        painter->save();
        painter->setPen(option.palette.color(QPalette::Midlight));
        // QRect's right and bottom edges are the last pixels inside the cell. Drawing just these
        // two sides gives single lines between neighbours, since each cell leaves its left and top
        // side to the cell before it.
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

// The order matters: the data folder must be known before the settings store and the runner are
// made from it, and the controls must exist before the runner receives this window as its host.
TForm1::TForm1(AppContext &ctx, QWidget *parent) : QMainWindow(parent), m_ctx(ctx)
{
    m_ctx.form1 = this;
    buildControls();

    // A program folder already set in the context wins; the platform is asked for the folder of
    // the executable only when it is empty.
    const std::string programFolder =
        m_ctx.programFolder.empty() ? m_ctx.platform.executableFolder() : m_ctx.programFolder;
    m_ctx.dataFolder = ChooseDataFolder(m_ctx.platform, programFolder);
    m_ctx.settings = std::make_unique<SettingsStore>(m_ctx.platform, m_ctx.dataFolder);
    m_runner = std::make_unique<Runner>(m_ctx.platform, m_ctx.clock, *this, m_ctx.dataFolder);

    // The designed placement is set first because ReadWindowPlacement may leave it as it is, when
    // stored values are incomplete, and because a maximized window needs a normal size to return
    // to.
    placeDesigned();
    if (m_ctx.settings->load() && !m_ctx.settings->isEmpty())
        ReadWindowPlacement();
    // The timer fires once the event loop runs, so the settings and the list are handled after the
    // constructor has returned, and m_ctx.form5 is looked up no earlier than that.
    Timer2->start();
}

// Clears the shared pointer only while it still names this window, so that another window which
// has registered itself since then is not wiped out.
TForm1::~TForm1()
{
    if (m_ctx.form1 == this)
        m_ctx.form1 = nullptr;
}

// ---------------------------------------------------------------------------------------
// Construction of the controls
// ---------------------------------------------------------------------------------------

void TForm1::buildControls()
{
    setWindowTitle("Tarnwick");
    setObjectName("Form1");

    // Timer1 repeats every second between startElapsedTimer and stopElapsedTimer. Timer2 and
    // Timer3 are repeating timers as well, but each is stopped in its own handler and so acts once
    // per start.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName("Timer2");
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setObjectName("Timer3");
    Timer3->setInterval(100);
    connect(Timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    // One shot per start: schedulePush sets the delay that is left of the push interval, and
    // pushStatus stops the timer when it gets there first.
    m_pushTimer = new QTimer(this);
    m_pushTimer->setSingleShot(true);
    connect(m_pushTimer, &QTimer::timeout, this, &TForm1::pushStatus);

    OpenDialog1.filter = kTaskListFilter;
    SaveDialog1.filter = kTaskListFilter;
    SaveDialog1.initialFileName = "tasklist";
    SaveDialog1.defaultExtension = "tsk";

    buildPanels();
    buildToolbar();
    buildMenus();
}

void TForm1::buildPanels()
{
    // The layout stacks Panel6 (toolbar and task list), Splitter1, Panel2 and Panel3. Only Panel6
    // has a stretch factor, so it takes up whatever height the fixed ones leave, and changing
    // Panel2's height is all that a splitter drag has to do.
    auto *client = new QWidget(this);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(client);

    Panel6 = new QWidget(client);
    Panel6->setObjectName("Panel6");
    auto *panel6Layout = new QVBoxLayout(Panel6);
    panel6Layout->setContentsMargins(0, 0, 0, 0);
    panel6Layout->setSpacing(0);

    Panel1 = new QWidget(Panel6);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(kToolbarHeight);
    panel6Layout->addWidget(Panel1);

    ListView1 = new QTreeWidget(Panel6);
    ListView1->setObjectName("ListView1");
    ListView1->setColumnCount(kTaskColumnCount);
    ListView1->setHeaderLabels(
        {"Task name", "Source folder or file", "Target folder", "Last ran time", "Options"});
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own sorting stays off because sortRows orders the rows on a header click; otherwise the
    // view would reorder rows while they are being inserted or moved by index.
    ListView1->setSortingEnabled(false);
    ListView1->setIconSize(QSize(16, 16));
    ListView1->setMinimumHeight(kMinListHeight);
    // A view does not take ownership of its delegate; the parent given here is what deletes it.
    ListView1->setItemDelegate(new GridDelegate(ListView1));
    // Without clickable sections the header would not emit sectionClicked, and sorting by column
    // would be gone.
    ListView1->header()->setSectionsClickable(true);
    ListView1->header()->setStretchLastSection(false);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both objects are watched because key presses arrive at the tree itself, while mouse releases
    // and size changes arrive at its viewport.
    ListView1->installEventFilter(this);
    ListView1->viewport()->installEventFilter(this);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TForm1::ListView1ColumnClick);
    // Turns one selection change into a ListView1SelectItem call per row. Code that removes or
    // reinserts rows sets m_ignoreSelection, so the handler does not run on a half-changed list.
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                if (m_ignoreSelection)
                    return;
                // A selected row contributes one index per column, so only column 0 is counted,
                // and each row comes up once. The rows are sorted so that they are handled from
                // top to bottom.
                const auto rowsOf = [this](const QItemSelection &selection) {
                    QList<int> rows;
                    for (const QModelIndex &index : selection.indexes())
                        if (index.isValid() && index.column() == 0)
                            rows.append(index.row());
                    std::sort(rows.begin(), rows.end());
                    QList<QTreeWidgetItem *> items;
                    for (int row : rows)
                        if (QTreeWidgetItem *it = ListView1->topLevelItem(row))
                            items.append(it);
                    return items;
                };
                // Unselected rows first, so a click that moves the selection ends by
                // describing the row it selected.
                for (QTreeWidgetItem *it : rowsOf(deselected))
                    ListView1SelectItem(it, false);
                // With several rows newly selected, the last call is for the lowest one, and its
                // details are the ones that stay visible.
                for (QTreeWidgetItem *it : rowsOf(selected))
                    ListView1SelectItem(it, true);
            });
    connect(ListView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The position comes in viewport coordinates, so it has to be mapped by the viewport and
        // not by the tree, whose origin includes the header.
        PopupMenu1->popup(ListView1->viewport()->mapToGlobal(pos));
    });
    panel6Layout->addWidget(ListView1, 1);
    column->addWidget(Panel6, 1);

    Splitter1 = new QFrame(client);
    Splitter1->setObjectName("Splitter1");
    // The height is fixed because this is a plain frame: dragging works through eventFilter, which
    // resizes Panel2.
    Splitter1->setFixedHeight(kSplitterHeight);
    Splitter1->setCursor(Qt::SizeVerCursor);
    Splitter1->installEventFilter(this);
    column->addWidget(Splitter1);

    Panel2 = new QWidget(client);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(kInfoPanelHeight);
    auto *panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(Panel2);
    PageControl1->setObjectName("PageControl1");
    panel2Layout->addWidget(PageControl1);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    auto *sheet2Layout = new QVBoxLayout(TabSheet2);
    sheet2Layout->setContentsMargins(0, 0, 0, 0);
    ListView2 = new QListWidget(TabSheet2);
    ListView2->setObjectName("ListView2");
    ListView2->setUniformItemSizes(true);
    ListView2->setMinimumHeight(kMinListHeight);
    ListView2->setIconSize(QSize(16, 16));
    ListView2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sheet2Layout->addWidget(ListView2);
    PageControl1->addTab(TabSheet2, "Task Status");

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto *sheet1Layout = new QVBoxLayout(TabSheet1);
    sheet1Layout->setContentsMargins(0, 0, 0, 0);
    ListView3 = new QTableWidget(0, 2, TabSheet1);
    ListView3->setObjectName("ListView3");
    ListView3->horizontalHeader()->hide();
    ListView3->verticalHeader()->hide();
    ListView3->setShowGrid(true);
    ListView3->setColumnWidth(0, 100);
    ListView3->horizontalHeader()->setStretchLastSection(true);
    ListView3->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView3->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView3->verticalHeader()->setDefaultSectionSize(ListView3->fontMetrics().height() + 4);
    sheet1Layout->addWidget(ListView3);
    PageControl1->addTab(TabSheet1, "Task Settings");
    PageControl1->setCurrentWidget(TabSheet2);
    column->addWidget(Panel2);

    // Placed by hand (Panel3Resize): the progress bar at the left, the status bar after it.
    Panel3 = new QWidget(client);
    Panel3->setObjectName("Panel3");
    Panel3->setFixedHeight(kBottomPanelHeight);
    Panel3->installEventFilter(this);
    ProgressBar1 = new QProgressBar(Panel3);
    ProgressBar1->setObjectName("ProgressBar1");
    // The geometry is set even though the bar starts hidden, because Panel3Resize reads the bar's
    // width before it sets it again.
    ProgressBar1->setGeometry(0, 0, kProgressWidth, kBottomPanelHeight);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    StatusBar1 = new QStatusBar(Panel3);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusPanel0 = new QLabel(StatusBar1);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setFixedWidth(450);
    StatusPanel1 = new QLabel(StatusBar1);
    StatusPanel1->setObjectName("StatusPanel1");
    StatusPanel1->setFixedWidth(100);
    StatusBar1->addWidget(StatusPanel0);
    StatusBar1->addWidget(StatusPanel1);
    column->addWidget(Panel3);
}

void TForm1::buildToolbar()
{
    auto *row = new QHBoxLayout(Panel1);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    // Makes one button and connects it to a handler without arguments. Buttons that need rows or a
    // selection start disabled, and the set...Enabled methods turn them on later.
    const auto button = [this, row](const char *name, const QString &caption, const QString &hint,
                                    ToolbarIcon icon, bool enabled, void (TForm1::*handler)()) {
        auto *b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setText(caption);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        b->setIcon(toolbarIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(43);
        b->setEnabled(enabled);
        connect(b, &QToolButton::clicked, this, handler);
        row->addWidget(b);
        return b;
    };
    SpeedButton3 = button("SpeedButton3", "New", "Add a new task", ToolbarIcon::New, true,
                          &TForm1::SpeedButton3Click);
    SpeedButton1 = button("SpeedButton1", "Run", "Run the tasks", ToolbarIcon::Run, false,
                          &TForm1::SpeedButton1Click);
    SpeedButton8 = button("SpeedButton8", "Run All", "Run all unfinished tasks",
                          ToolbarIcon::RunAll, false, &TForm1::SpeedButton8Click);
    SpeedButton6 = button("SpeedButton6", "Stop", "Pause the tasks", ToolbarIcon::Stop, false,
                          &TForm1::SpeedButton6Click);
    SpeedButton7 = button("SpeedButton7", "Stop All", "Stop all running tasks",
                          ToolbarIcon::StopAll, false, &TForm1::SpeedButton7Click);
    SpeedButton5 = button("SpeedButton5", "Comp.", "Compare source with target",
                          ToolbarIcon::Compare, false, &TForm1::SpeedButton5Click);
    SpeedButton11 = button("SpeedButton11", "Edit", "Edit the task settings", ToolbarIcon::Edit,
                           false, &TForm1::SpeedButton11Click);
    SpeedButton4 = button("SpeedButton4", "Delete", "Delete the tasks", ToolbarIcon::Delete, false,
                          &TForm1::SpeedButton4Click);
    SpeedButton30 = button("SpeedButton30", "Options", "Change options", ToolbarIcon::Options, true,
                           &TForm1::SpeedButton30Click);
    SpeedButton10 = button("SpeedButton10", "About", QString(), ToolbarIcon::About, true,
                           &TForm1::SpeedButton10Click);
    SpeedButton9 =
        button("SpeedButton9", "Help", QString(), ToolbarIcon::Help, true, &TForm1::Help2Click);
    SpeedButton2 = button("SpeedButton2", "Exit", QString(), ToolbarIcon::Exit, true,
                          &TForm1::SpeedButton2Click);
    row->addStretch(1);
}

void TForm1::buildMenus()
{
    // Adds one action to a menu and connects it. Inside this function the name item means this
    // helper and hides the member function item(int). Menu entries share the handlers of the
    // toolbar buttons, so a command behaves the same from either place.
    const auto item = [this](QMenu *menu, const char *name, const QString &caption, bool enabled,
                             void (TForm1::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    QMenu *task = MainMenu1->addMenu("&Task");
    New1 = item(task, "New1", "New Task", true, &TForm1::SpeedButton3Click);
    CopyaTask1 = item(task, "CopyaTask1", "Copy a Task", false, &TForm1::Duplicatetask1Click);
    task->addSeparator();
    LoadList1 = item(task, "LoadList1", "Load Task List", true, &TForm1::Importtasklist1Click);
    RecoverList1 = item(task, "RecoverList1", "Load Default Task List", true,
                        &TForm1::Loaddefaulttasklist1Click);
    SaveListAs1 =
        item(task, "SaveListAs1", "Save Task List As ...", false, &TForm1::Savetasklistas1Click);
    task->addSeparator();
    Exit1 = item(task, "Exit1", "Exit", true, &TForm1::SpeedButton2Click);

    QMenu *operation = MainMenu1->addMenu("&Operation");
    Backup2 = item(operation, "Backup2", "Run", false, &TForm1::SpeedButton1Click);
    BackupAll1 = item(operation, "BackupAll1", "Run All", false, &TForm1::SpeedButton8Click);
    Pause1 = item(operation, "Pause1", "Pause", false, &TForm1::SpeedButton6Click);
    StopAll1 = item(operation, "StopAll1", "Stop All", false, &TForm1::SpeedButton7Click);
    operation->addSeparator();
    Remove2 = item(operation, "Remove2", "Remove", false, &TForm1::SpeedButton4Click);
    Compare1 = item(operation, "Compare1", "Compare", false, &TForm1::SpeedButton5Click);

    QMenu *settings = MainMenu1->addMenu("&Settings");
    Property2 = item(settings, "Property2", "Edit", false, &TForm1::SpeedButton11Click);
    Options1 = item(settings, "Options1", "Options", true, &TForm1::SpeedButton30Click);

    QMenu *help = MainMenu1->addMenu("&Help");
    Help2 = item(help, "Help2", "Help", true, &TForm1::Help2Click);
    Website1 = item(help, "Website1", "Website", true, &TForm1::Website1Click);
    About1 = item(help, "About1", "About...", true, &TForm1::SpeedButton10Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    Run1 = item(PopupMenu1, "Run1", "Run", false, &TForm1::SpeedButton1Click);
    Remove1 = item(PopupMenu1, "Remove1", "Remove", false, &TForm1::SpeedButton4Click);
    Edit1 = item(PopupMenu1, "Edit1", "Property", false, &TForm1::SpeedButton11Click);
    Duplicatetask1 =
        item(PopupMenu1, "Duplicatetask1", "Duplicate task", false, &TForm1::Duplicatetask1Click);
    PopupMenu1->addSeparator();
    SelectAll1 = item(PopupMenu1, "SelectAll1", "Select All", true, &TForm1::SelectAll1Click);
    InverseSelect1 =
        item(PopupMenu1, "InverseSelect1", "Select None", true, &TForm1::InverseSelect1Click);
    OpenSource1 = item(PopupMenu1, "OpenSource1", "Open Source", true, &TForm1::OpenSource1Click);
    OpenTarget1 = item(PopupMenu1, "OpenTarget1", "Open Target", true, &TForm1::OpenTarget1Click);
    PopupMenu1->addSeparator();
    Importtasklist1 =
        item(PopupMenu1, "Importtasklist1", "Load task list", true, &TForm1::Importtasklist1Click);
    Loaddefaulttasklist1 = item(PopupMenu1, "Loaddefaulttasklist1", "Restore default list", true,
                                &TForm1::Loaddefaulttasklist1Click);
    Savetasklistas1 =
        item(PopupMenu1, "Savetasklistas1", "Save list as...", true, &TForm1::Savetasklistas1Click);
    PopupMenu1->addSeparator();
    MoveUp1 = item(PopupMenu1, "MoveUp1", "Move up", true, &TForm1::MoveUp1Click);
    Movedown1 = item(PopupMenu1, "Movedown1", "Move down", true, &TForm1::Movedown1Click);
    Movetotop1 = item(PopupMenu1, "Movetotop1", "Move to top", true, &TForm1::Movetotop1Click);
    Movetobottom1 =
        item(PopupMenu1, "Movetobottom1", "Move to bottom", true, &TForm1::Movetobottom1Click);
    // The popup's row commands are worked out each time it opens, so the states given above hold
    // only until PopupMenu1Popup first runs.
    connect(PopupMenu1, &QMenu::aboutToShow, this, &TForm1::PopupMenu1Popup);
}

// The designed size (client area 800 x 555 below the menu), centred on the desktop.
void TForm1::placeDesigned()
{
    // The menu bar lies outside the client area, so its height is added. On a 1920 pixel wide
    // desktop that starts at 0, the centre is 959 and the window's left edge is 959 - 400 = 559.
    resize(kClientWidth, kClientHeight + MainMenu1->sizeHint().height());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->availableGeometry();
        move(desktop.center().x() - width() / 2, desktop.center().y() - height() / 2);
    }
}

// Maximized when so stored; otherwise the stored place and size, taken only when all four
// values are whole numbers (else the designed placement stays).
void TForm1::ReadWindowPlacement()
{
    SettingsStore &settings = *m_ctx.settings;
    // A maximized window returns here without reading the four numbers; the designed size stays as
    // the size it goes back to when restored.
    if (settings.ReadSetting("Maximize") == "1") {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const auto left = parseWholeNumber(settings.ReadSetting("Left"));
    const auto top = parseWholeNumber(settings.ReadSetting("Top"));
    const auto width = parseWholeNumber(settings.ReadSetting("Width"));
    const auto height = parseWholeNumber(settings.ReadSetting("Height"));
    if (!left || !top || !width || !height)
        return;
    // x() and y() in SaveWindowPlacement include the window frame, as move() expects, while
    // width() and height() leave it out, as resize() expects. Keeping these pairs together stops
    // the window from creeping by a frame's width at each start.
    move(*left, *top);
    resize(*width, *height);
}

void TForm1::SaveWindowPlacement()
{
    // While maximized, position and size describe the full desktop, so they are not written; the
    // four values of an earlier normal close are left alone.
    if (isMaximized()) {
        writeSetting(m_ctx, "Maximize", "1");
        return;
    }
    writeSetting(m_ctx, "Maximize", "0");
    writeSetting(m_ctx, "Top", std::to_string(y()));
    writeSetting(m_ctx, "Left", std::to_string(x()));
    writeSetting(m_ctx, "Height", std::to_string(height()));
    writeSetting(m_ctx, "Width", std::to_string(width()));
}

// ---------------------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------------------

void TForm1::Timer2Timer()
{
    // First delayed step of start-up. The timer repeats, so it is stopped before anything else;
    // otherwise work that lets events through could enter this handler again.
    Timer2->stop();
    ApplySettingsToDialog(m_ctx);
    if (m_ctx.form5)
        placeInformationPanel(m_ctx.form5->infoPanelVisible());
    // The list is read after the settings have been applied, in a further step of its own.
    Timer3->start();
}

void TForm1::Timer3Timer()
{
    // Stopped before loading because LoadTaskList can open a warning, and the events handled while
    // that is open would fire the timer again.
    Timer3->stop();
    LoadTaskList(q(m_ctx.currentListFile), false);
    // Set after the load whatever its outcome. Until then saveTaskListAtExit does nothing, so
    // closing during the wait or during a load warning leaves the list file untouched.
    m_listLoaded = true;
}

void TForm1::placeInformationPanel(bool visible)
{
    // The frame's column keeps Splitter1, Panel2 and Panel3 in this order at the bottom.
    Panel2->setVisible(visible);
    Splitter1->setVisible(visible);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // A refused close can still lead to one later: when the user agrees during a run,
    // FormCloseQuery answers false and afterRun calls close() again.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit closed();
}

// Decides whether the window may close now, and saves the list as part of a yes. With a run going
// it asks the user, requests a stop, and leaves the closing to afterRun if the run has not ended
// by then.
bool TForm1::FormCloseQuery()
{
    if (runInProgress()) {
        // Already accepted: the window closes once the run returns.
        if (m_pendingClose)
            return false;
        const auto answer =
            m_ctx.dialogs.message("Confirmation", "There are tasks are running, exit now ?",
                                  Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        if (answer != Dialogs::Answer::Yes)
            return false;
        SpeedButton7Click();
        // The run is still on the call stack: the window closes when it returns, and the
        // list is saved then, with the rows as the run left them.
        if (runInProgress()) {
            m_pendingClose = true;
            return false;
        }
    }
    saveTaskListAtExit();
    return true;
}

void TForm1::FormClose()
{
    SaveWindowPlacement();
}

// Writes the rows to the current list file, or removes that file when no rows are left. The window
// closes in either case: a failed save leads to one offer of another place, and declining or
// cancelling it ends the attempt.
void TForm1::saveTaskListAtExit()
{
    // Closing before the list was ever read must neither overwrite nor delete the file.
    if (!m_listLoaded || !m_ctx.form5 || !m_ctx.form5->saveListAtExit())
        return;
    // Taken before saving, so the message and the comparison below use the file that was current
    // on entry, although SaveTaskList changes m_ctx.currentListFile when it succeeds.
    const QString path = q(m_ctx.currentListFile);
    if (rowCount() > 0) {
        if (SaveTaskList(path))
            return;
        const auto answer = m_ctx.dialogs.message(
            "Save Error", "Can not save task list to:" + path + "\n" + " Save to other location?",
            Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        if (answer != Dialogs::Answer::Yes)
            return;
        const std::optional<QString> chosen = m_ctx.dialogs.saveFile(SaveDialog1);
        if (chosen && !SaveTaskList(*chosen))
            warning("Failed to save task list: " + *chosen);
        return;
    }
    // An empty list leaves no file behind, but a file that could not be read is kept.
    if (path.isEmpty() || path == m_unreadableListFile)
        return;
    if (m_ctx.platform.fileExists(path.toStdString()))
        m_ctx.platform.deleteFile(path.toStdString());
}

// Called after run() and runAll() return. A command handled by pumpMessages can get here while an
// outer run is still on the stack, so nothing happens until no run is in progress.
void TForm1::afterRun()
{
    if (runInProgress())
        return;
    // Shows values that were still waiting for the push interval, so the final state of the run
    // does not depend on the timer.
    pushStatus();
    if (m_pendingClose) {
        // Cleared before close(), which goes through FormCloseQuery again; there the run is over,
        // and the list is saved.
        m_pendingClose = false;
        close();
    }
}

// ---------------------------------------------------------------------------------------
// Frame
// ---------------------------------------------------------------------------------------

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes an event. The viewport and Panel3 cases fall through to the base
    // class, so those widgets still handle their own clicks and resizing.
    if (watched == ListView1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_A && key->modifiers() == Qt::ControlModifier) {
            ListView1->selectAll();
            return true;
        }
    } else if (watched == ListView1->viewport() && event->type() == QEvent::Resize) {
        layoutTaskColumns();
    } else if (watched == ListView1->viewport() && event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // After the view has handled the click (a check box has already changed).
        QMetaObject::invokeMethod(this, &TForm1::ListView1Click, Qt::QueuedConnection);
    } else if (watched == Panel3 && event->type() == QEvent::Resize) {
        Panel3Resize();
    } else if (watched == Splitter1) {
        // Every event reaches this filter; only a mouse event may be read as one.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return true;
            m_dragging = true;
            // Global coordinates are used because the splitter moves along with the drag; a
            // position relative to it would change under the pointer.
            m_dragStartY = qRound(mouse->globalPosition().y());
            m_dragStartHeight = Panel2->height();
            // Neither list may get lower than its minimum, and the window keeps its size.
            m_dragRoomUp = std::max(0, ListView1->height() - kMinListHeight);
            m_dragRoomDown = std::max(0, ListView2->height() - kMinListHeight);
            return true;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                const auto *mouse = static_cast<QMouseEvent *>(event);
                // Moving up makes the panel taller: started at height 138 and y 400, a pointer at
                // y 380 asks for 138 + 400 - 380 = 158. Working from the start values keeps
                // rounding from adding up over many moves.
                const int wanted =
                    m_dragStartHeight + m_dragStartY - qRound(mouse->globalPosition().y());
                // Both rooms are at least 0, so the lower bound cannot exceed the upper one, which
                // std::clamp requires.
                Panel2->setFixedHeight(std::clamp(wanted, m_dragStartHeight - m_dragRoomDown,
                                                  m_dragStartHeight + m_dragRoomUp));
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (m_dragging) {
                m_dragging = false;
                Splitter1Moved();
            }
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Splitter1Moved()
{
    // Changed heights take effect when the layout runs; activating it now makes the heights read
    // below current.
    if (QLayout *layout = centralWidget()->layout())
        layout->activate();
    // Any height a list lacks is taken from or given to Panel2. If ListView1 is 12 pixels high, it
    // is 8 short, and Panel2 becomes 8 lower.
    if (ListView1->height() < kMinListHeight)
        Panel2->setFixedHeight(Panel2->height() - (kMinListHeight - ListView1->height()));
    if (ListView2->height() < kMinListHeight)
        Panel2->setFixedHeight(Panel2->height() + (kMinListHeight - ListView2->height()));
}

void TForm1::Panel3Resize()
{
    const int w = Panel3->width();
    const int h = Panel3->height();
    // isVisibleTo asks whether the bar is shown relative to its parent, so the answer is right
    // even before the window itself appears. A hidden bar gives its space to the status bar.
    const int left = ProgressBar1->isVisibleTo(Panel3) ? ProgressBar1->width() : 0;
    ProgressBar1->setGeometry(0, 0, kProgressWidth, h);
    StatusBar1->setGeometry(left, 0, std::max(0, w - left), h);
    // At a width of 800 with the bar shown, the status bar gets 800 - 142 = 658 and its first
    // panel 558, leaving 100 for the elapsed time. At 242 or less the first panel keeps its
    // previous width.
    if (ProgressBar1->width() + 100 < w)
        StatusPanel0->setFixedWidth(std::max(0, StatusBar1->width() - 100));
}

void TForm1::layoutTaskColumns()
{
    // Three columns have fixed widths, 286 in all, and source and target share the rest. A
    // viewport of 798 gives each (798 - 286) / 2 = 256. Below 406 both stay at 60, and the columns
    // are wider than the view.
    const int fixed = 84 + 112 + 90;
    const int share = std::max(60, (ListView1->viewport()->width() - fixed) / 2);
    ListView1->setColumnWidth(kColumnName, 84);
    ListView1->setColumnWidth(kColumnSource, share);
    ListView1->setColumnWidth(kColumnTarget, share);
    ListView1->setColumnWidth(kColumnLastRun, 112);
    ListView1->setColumnWidth(kColumnOptions, 90);
}

QString TForm1::statusPanelText(int panel) const
{
    return panel == 0 ? StatusPanel0->text() : StatusPanel1->text();
}

void TForm1::showTaskNumber()
{
    // Replaces the activity text and pushes at once instead of through schedulePush, so a new
    // count is visible without waiting for the interval.
    m_activityText = "Task Number " + QString::number(ListView1->topLevelItemCount());
    m_activityPending = true;
    pushStatus();
}

void TForm1::information(const QString &title, const QString &text)
{
    m_ctx.dialogs.message(title, text, Dialogs::Icon::Information, Dialogs::Buttons::Ok);
}

void TForm1::warning(const QString &text)
{
    m_ctx.dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
}

bool TForm1::runInProgress() const
{
    // The null check covers the time in the constructor before the runner has been made.
    return m_runner && m_runner->inProgress();
}

// Tells the user and returns true when a run is going. The host methods address rows by index, so
// adding, moving or deleting rows during a run could make an index point at a different task.
// Callers must return on true.
bool TForm1::refuseRowChangeDuringRun()
{
    if (!runInProgress())
        return false;
    information("Information", kRowChangeRefusal);
    return true;
}

// ---------------------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------------------

QTreeWidgetItem *TForm1::item(int index) const
{
    return ListView1->topLevelItem(index);
}

// The cast is unchecked. It holds because rows enter ListView1 as TaskItem objects, in
// appendTaskRow and MoveTaskRow, and sortRows puts the same objects back.
static TaskItem *taskItem(QTreeWidgetItem *it)
{
    return static_cast<TaskItem *>(it);
}

// Gives the topmost selected row, or -1 when none is selected. Commands for one task, such as
// edit, duplicate and open, act on this row when several are selected.
int TForm1::firstSelectedIndex() const
{
    const int count = ListView1->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        if (item(i)->isSelected())
            return i;
    return -1;
}

bool TForm1::anySelected() const
{
    return ListView1->selectionModel()->hasSelection();
}

QTreeWidgetItem *TForm1::appendTaskRow(const TaskEntry &task)
{
    auto *row = new TaskItem(task);
    ListView1->addTopLevelItem(row);
    return row;
}

void TForm1::setTaskRow(int index, const TaskEntry &task)
{
    if (QTreeWidgetItem *it = item(index))
        taskItem(it)->setTask(task);
}

// Moves a row so that it ends in front of the row that is at index to before the call; a value of
// count or more means the end. Going down by one therefore needs from + 2. The row is rebuilt from
// its task, so item pointers to it become invalid and its selection is not carried over.
void TForm1::MoveTaskRow(int from, int to)
{
    const int count = ListView1->topLevelItemCount();
    if (from == to || from < 0 || from >= count || to < 0)
        return;
    ListView1->setUpdatesEnabled(false);
    auto *copy = new TaskItem(taskItem(item(from))->task());
    if (to < from) {
        // The copy goes in above the old row and pushes it down by one, so the row to remove is
        // now at from + 1. In the other two branches the copy lands below, and from still fits.
        ListView1->insertTopLevelItem(to, copy);
        ++from;
    } else if (to < count) {
        ListView1->insertTopLevelItem(to, copy);
    } else {
        ListView1->addTopLevelItem(copy);
    }
    m_ignoreSelection = true;
    // takeTopLevelItem hands ownership to the caller, so the old row must be deleted here.
    // Selection signals caused by the removal are ignored.
    delete ListView1->takeTopLevelItem(from);
    m_ignoreSelection = false;
    ListView1->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Enabling of the commands
// ---------------------------------------------------------------------------------------

void TForm1::setRunEnabled(bool enabled)
{
    // One command can have a button, a menu entry and a popup entry; these helpers switch them
    // together so that they do not contradict each other.
    SpeedButton1->setEnabled(enabled);
    Run1->setEnabled(enabled);
    Backup2->setEnabled(enabled);
}

void TForm1::setRunAllEnabled(bool enabled)
{
    SpeedButton8->setEnabled(enabled);
    BackupAll1->setEnabled(enabled);
}

void TForm1::setStopEnabled(bool enabled)
{
    SpeedButton6->setEnabled(enabled);
    Pause1->setEnabled(enabled);
}

void TForm1::setStopAllEnabled(bool enabled)
{
    SpeedButton7->setEnabled(enabled);
    StopAll1->setEnabled(enabled);
}

void TForm1::setEditEnabled(bool enabled)
{
    SpeedButton11->setEnabled(enabled);
    Property2->setEnabled(enabled);
}

void TForm1::setCompareEnabled(bool enabled)
{
    SpeedButton5->setEnabled(enabled);
    Compare1->setEnabled(enabled);
}

void TForm1::setDeleteEnabled(bool enabled)
{
    // The popup's Remove1 is not switched here because PopupMenu1Popup sets it from the selection
    // each time the menu opens. The same goes for Edit1 in setEditEnabled.
    SpeedButton4->setEnabled(enabled);
    Remove2->setEnabled(enabled);
}

// Switches a single control, where the helpers above switch all controls of a command. Callers
// that want the whole command have to name each of its controls.
void TForm1::setControlEnabled(Control control, bool enabled)
{
    switch (control) {
    case Control::SpeedButton1:
        SpeedButton1->setEnabled(enabled);
        break;
    case Control::Run1:
        Run1->setEnabled(enabled);
        break;
    case Control::Backup2:
        Backup2->setEnabled(enabled);
        break;
    case Control::SpeedButton8:
        SpeedButton8->setEnabled(enabled);
        break;
    case Control::BackupAll1:
        BackupAll1->setEnabled(enabled);
        break;
    case Control::SpeedButton6:
        SpeedButton6->setEnabled(enabled);
        break;
    case Control::Pause1:
        Pause1->setEnabled(enabled);
        break;
    case Control::SpeedButton7:
        SpeedButton7->setEnabled(enabled);
        break;
    case Control::StopAll1:
        StopAll1->setEnabled(enabled);
        break;
    case Control::SpeedButton4:
        SpeedButton4->setEnabled(enabled);
        break;
    }
}

// ---------------------------------------------------------------------------------------
// Task list events
// ---------------------------------------------------------------------------------------

void TForm1::ListView1ColumnClick(int column)
{
    // Sorting during a run would change the indexes the run uses, so the click is ignored, here
    // without a message.
    if (runInProgress())
        return;
    // A column other than the last one starts ascending. The direction is turned round after each
    // sort, so clicking the same header again gives descending order, then ascending.
    if (column != m_sortColumn) {
        m_sortDirection = 1;
        m_sortColumn = column;
    }
    sortRows(m_sortColumn, m_sortDirection);
    m_sortDirection = -m_sortDirection;
}

// Reorders the rows by the cell texts of column; selection and ticks stay with their rows.
void TForm1::sortRows(int column, int direction)
{
    const int count = ListView1->topLevelItemCount();
    // Taking the rows out of the view loses the current row and the selection, so both are noted
    // here and restored once the rows are back.
    QTreeWidgetItem *current = ListView1->currentItem();
    QList<QTreeWidgetItem *> rows;
    QList<QTreeWidgetItem *> selected;
    for (int i = 0; i < count; ++i) {
        rows.append(item(i));
        if (item(i)->isSelected())
            selected.append(item(i));
    }
    // Multiplying by -1 swaps the order without making equal texts count as less, which the sort
    // needs. Rows with equal texts keep their order in both directions, so sorting by one column
    // and then another groups as expected.
    std::stable_sort(rows.begin(), rows.end(),
                     [column, direction](QTreeWidgetItem *a, QTreeWidgetItem *b) {
                         return CompareTaskText(a->text(column), b->text(column)) * direction < 0;
                     });
    m_ignoreSelection = true;
    ListView1->setUpdatesEnabled(false);
    // Taking items out does not delete them, so the pointers in rows stay valid until
    // addTopLevelItems gives them back to the view. Removing from the end avoids shifting the
    // remaining rows.
    while (ListView1->topLevelItemCount() > 0)
        ListView1->takeTopLevelItem(ListView1->topLevelItemCount() - 1);
    ListView1->addTopLevelItems(rows);
    for (QTreeWidgetItem *it : selected)
        it->setSelected(true);
    if (current)
        ListView1->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    ListView1->setUpdatesEnabled(true);
    m_ignoreSelection = false;
}

void TForm1::ListView1Click()
{
    // Runs queued after a left click, when selection and ticks are already up to date. It covers
    // what ListView1SelectItem cannot: that method returns early when nothing is selected, and it
    // is not called for a mere tick.
    if (!anySelected()) {
        setDeleteEnabled(false);
        setCompareEnabled(false);
        setStopEnabled(false);
        setEditEnabled(false);
        CopyaTask1->setEnabled(false);
    }
    const int count = ListView1->topLevelItemCount();
    if (count == 0)
        return;
    setRunAllEnabled(true);
    bool anyTicked = false;
    for (int i = 0; i < count; ++i) {
        TaskItem *row = taskItem(item(i));
        // Run depends on ticks, not on the selection: one ticked row is enough to enable it, and
        // it is disabled after the loop when there is none.
        if (row->isChecked()) {
            anyTicked = true;
            setRunEnabled(true);
            setRunAllEnabled(true);
        }
        if (row->state() == TaskState::Running)
            setStopAllEnabled(true);
    }
    if (!anyTicked)
        setRunEnabled(false);
}

void TForm1::ListView1SelectItem(QTreeWidgetItem *changed, bool /*selected*/)
{
    // Called for rows that were unselected as well as selected, and the second argument is unused.
    // With nothing left selected it returns and leaves the details of the last row in place.
    if (!changed || !anySelected())
        return;
    setDeleteEnabled(true);
    setCompareEnabled(true);
    CopyaTask1->setEnabled(true);
    setEditEnabled(true);
    const TaskItem *row = taskItem(changed);
    if (row->state() != TaskState::Stopped && row->state() != TaskState::RanOver) {
        setStopEnabled(true);
        setStopAllEnabled(true);
    }
    // Looks at the topmost selected row, which need not be the changed one.
    const int first = firstSelectedIndex();
    if (first >= 0 && taskItem(item(first))->isChecked()) {
        setRunEnabled(true);
        BackupAll1->setEnabled(true);
    }
    // During a run the status page stays in front, so selecting a row does not hide the progress
    // messages.
    if (!runInProgress())
        PageControl1->setCurrentWidget(TabSheet1);

    const std::vector<TaskDetailsRow> rows = taskDetailsRows(row->task());
    // Going to zero rows first deletes the old cells, so no text of the previous task can remain.
    // The table takes ownership of the new items.
    ListView3->setRowCount(0);
    ListView3->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        ListView3->setItem(i, 0, new QTableWidgetItem(rows[i].label));
        ListView3->setItem(i, 1, new QTableWidgetItem(rows[i].value));
    }
}

void TForm1::PopupMenu1Popup()
{
    const int count = ListView1->topLevelItemCount();
    int selectedCount = 0;
    for (int i = 0; i < count; ++i)
        if (item(i)->isSelected())
            ++selectedCount;
    const QList<QAction *> moves = {MoveUp1, Movedown1, Movetotop1, Movetobottom1};
    const QList<QAction *> rowItems = {Remove1, Edit1, Duplicatetask1, OpenSource1, OpenTarget1};
    if (selectedCount == 0) {
        for (QAction *a : moves + rowItems)
            a->setEnabled(false);
    } else {
        // With several rows selected these stay enabled, though edit, duplicate and open act on
        // the topmost one only.
        for (QAction *a : rowItems)
            a->setEnabled(true);
        // A single row has nowhere to go, so the move commands are off.
        if (count < 2) {
            for (QAction *a : moves)
                a->setEnabled(false);
        } else if (selectedCount == 1) {
            // With one row selected, its place decides: in a list of five, row 0 can go down or to
            // the bottom, row 4 up or to the top, and the others both ways.
            const bool upward = !item(0)->isSelected();
            const bool downward = !item(count - 1)->isSelected();
            MoveUp1->setEnabled(upward);
            Movetotop1->setEnabled(upward);
            Movedown1->setEnabled(downward);
            Movetobottom1->setEnabled(downward);
        } else {
            for (QAction *a : moves)
                a->setEnabled(true);
        }
    }
    const bool hasRows = count > 0;
    Savetasklistas1->setEnabled(hasRows);
    SelectAll1->setEnabled(hasRows);
    InverseSelect1->setEnabled(hasRows);
}

// ---------------------------------------------------------------------------------------
// List commands
// ---------------------------------------------------------------------------------------

void TForm1::SelectAll1Click()
{
    // Despite its name this ticks the check boxes and leaves the highlighted selection alone;
    // InverseSelect1Click clears the ticks in the same way. Ticks are what enables Run.
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        taskItem(item(i))->setChecked(true);
    setRunEnabled(true);
}

void TForm1::InverseSelect1Click()
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        taskItem(item(i))->setChecked(false);
    setRunEnabled(false);
}

void TForm1::MoveUp1Click()
{
    if (refuseRowChangeDuringRun())
        return;
    // Goes from top to bottom so that neighbours keep their order: with rows 2 and 3 selected, 2
    // moves to 1 and then 3 to 2. Row 0 is left out because nothing lies above it.
    for (int i = 1; i < ListView1->topLevelItemCount(); ++i) {
        if (item(i)->isSelected()) {
            // The mark is removed before the move, and MoveTaskRow adds an unselected copy, so
            // moved rows are no longer selected afterwards. The other three move commands do the
            // same.
            item(i)->setSelected(false);
            MoveTaskRow(i, i - 1);
        }
    }
}

void TForm1::Movedown1Click()
{
    if (refuseRowChangeDuringRun())
        return;
    // Goes from bottom to top and starts at the last row but one, since the last cannot move
    // further down. The target is i + 2 because MoveTaskRow inserts before the old copy is
    // removed: row 1 goes in before row 3 and ends as row 2.
    for (int i = ListView1->topLevelItemCount() - 2; i >= 0; --i) {
        if (item(i)->isSelected()) {
            item(i)->setSelected(false);
            MoveTaskRow(i, i + 2);
        }
    }
}

void TForm1::Movetotop1Click()
{
    if (refuseRowChangeDuringRun())
        return;
    // Moving row i to the front shifts only the rows above it, so the rows still to be looked at
    // keep their indexes. Each further row goes in front of the earlier ones: with 2 and 4
    // selected, old row 4 ends first and old row 2 second.
    for (int i = 1; i < ListView1->topLevelItemCount(); ++i) {
        if (item(i)->isSelected()) {
            item(i)->setSelected(false);
            MoveTaskRow(i, 0);
        }
    }
}

void TForm1::Movetobottom1Click()
{
    // Going upwards keeps the indexes of the rows still to be visited, because a move to the end
    // shifts only the rows below i. The row count as target selects the append branch of
    // MoveTaskRow.
    if (refuseRowChangeDuringRun())
        return;
    for (int i = ListView1->topLevelItemCount() - 2; i >= 0; --i) {
        if (item(i)->isSelected()) {
            item(i)->setSelected(false);
            MoveTaskRow(i, ListView1->topLevelItemCount());
        }
    }
}

void TForm1::SpeedButton4Click()
{
    if (!anySelected())
        return;
    const auto answer =
        m_ctx.dialogs.message("Delete Confirmation", "Do you want to delete the selected task?",
                              Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    if (answer != Dialogs::Answer::Yes)
        return;
    // Counted after the question has been answered, since events are handled while the dialog is
    // open.
    const int count = ListView1->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        // A selected row that is itself running gets its own message; the general refusal below
        // covers a run on other rows.
        if (item(i)->isSelected() && taskItem(item(i))->state() == TaskState::Running) {
            information("Error", "The selected task is running, please stop it firstly.");
            return;
        }
    }
    if (refuseRowChangeDuringRun())
        return;

    m_ignoreSelection = true;
    // Deleting from the end leaves the indexes of the rows still to be checked unchanged.
    for (int i = count - 1; i >= 0; --i)
        if (item(i)->isSelected())
            delete ListView1->takeTopLevelItem(i);
    m_ignoreSelection = false;
    // Selection changes were ignored during the deletion, so the details of a deleted task have to
    // be cleared here, and the commands below are switched off by hand as well.
    ListView3->setRowCount(0);

    setDeleteEnabled(false);
    setStopEnabled(false);
    setEditEnabled(false);
    setRunEnabled(false);
    CopyaTask1->setEnabled(false);
    Compare1->setEnabled(false);
    const int remaining = ListView1->topLevelItemCount();
    if (remaining > 0) {
        // Run was switched off above and comes back if any remaining row is ticked.
        for (int i = 0; i < remaining; ++i) {
            if (taskItem(item(i))->isChecked()) {
                setRunEnabled(true);
                break;
            }
        }
    } else {
        SpeedButton8->setEnabled(false);
    }
    showTaskNumber();
}

// ---------------------------------------------------------------------------------------
// Task list file
// ---------------------------------------------------------------------------------------

void TForm1::LoadTaskList(const QString &path, bool keepExisting)
{
    // The file is read completely before any row changes, so a list that has no tasks or cannot be
    // read leaves the present rows and the current file name as they were.
    const TaskListReadResult result = readTaskListFile(m_ctx.platform, path.toStdString());
    switch (result.status) {
    case TaskListReadResult::Status::NoTasks:
        warning("There is no task in: " + path);
        return;
    case TaskListReadResult::Status::Unreadable:
        // Remembered so that closing with an empty list does not delete a file whose contents were
        // never seen.
        m_unreadableListFile = path;
        warning("Can not read task list: " + path);
        return;
    case TaskListReadResult::Status::Missing:
        // A missing file is not an error: the rows stay, and the path still becomes the current
        // list, so a later save creates it.
        break;
    case TaskListReadResult::Status::Ok:
        // Rows are cleared only here, after a successful read. The commands that depend on a
        // selection are switched off because the selection handler is being ignored.
        if (!keepExisting && ListView1->topLevelItemCount() > 0) {
            m_ignoreSelection = true;
            ListView1->clear();
            m_ignoreSelection = false;
            setDeleteEnabled(false);
            setRunEnabled(false);
            setStopEnabled(false);
            setEditEnabled(false);
            CopyaTask1->setEnabled(false);
            Compare1->setEnabled(false);
        }
        for (const TaskEntry &task : result.tasks) {
            appendTaskRow(task);
            if (task.state == TaskState::New) {
                setRunEnabled(true);
                setStopAllEnabled(true);
            }
            if (task.checked)
                setRunEnabled(true);
        }
        setRunAllEnabled(true);
        SaveListAs1->setEnabled(true);
        if (result.skippedRecords > 0)
            keepDamagedList(path, result.skippedRecords);
        break;
    }
    // The path has now been read or found missing, so the earlier mark against deleting it no
    // longer applies.
    if (path == m_unreadableListFile)
        m_unreadableListFile.clear();
    m_ctx.currentListFile = path.toStdString();
    showTaskNumber();
}

// A list with damaged records would lose them at the next save: keep the file as it was
// beside it ("<list>.bak") and tell the user.
void TForm1::keepDamagedList(const QString &path, int skippedRecords)
{
    const QString backup = path + ".bak";
    // The result is tested as a truth value below: the message names the copy on success and says
    // that it could not be made on failure.
    const OpResult kept =
        m_ctx.platform.transfer(path.toStdString(), backup.toStdString(), TransferOptions{});
    QString text =
        QString::number(skippedRecords) + " damaged task record(s) could not be read from: " + path;
    text += kept ? "\nThe file as it was is kept in: " + backup
                 : "\nIt could not be kept in: " + backup;
    warning(text);
}

bool TForm1::SaveTaskList(const QString &path)
{
    std::vector<TaskEntry> tasks;
    const int count = rowCount();
    tasks.reserve(count);
    for (int i = 0; i < count; ++i)
        tasks.push_back(row(i));
    // The current list file changes only after a successful write, so a failed save leaves later
    // saves pointed at the old file.
    if (!writeTaskListFile(m_ctx.platform, path.toStdString(), tasks))
        return false;
    m_ctx.currentListFile = path.toStdString();
    return true;
}

void TForm1::Importtasklist1Click()
{
    if (refuseRowChangeDuringRun())
        return;
    // The answer is only noted here. LoadTaskList does the clearing after a good read, so
    // cancelling the file dialog or choosing a bad file loses nothing.
    bool keepExisting = true;
    if (ListView1->topLevelItemCount() > 0) {
        const auto answer =
            m_ctx.dialogs.message("Confirmation", "Do you want to clear the existing list?",
                                  Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        keepExisting = answer != Dialogs::Answer::Yes;
    }
    const std::optional<QString> chosen = m_ctx.dialogs.openFile(OpenDialog1);
    if (!chosen)
        return;
    LoadTaskList(*chosen, keepExisting);
}

void TForm1::Loaddefaulttasklist1Click()
{
    if (refuseRowChangeDuringRun())
        return;
    QString path = m_ctx.form5 ? m_ctx.form5->defaultListField() : QString();
    if (path.isEmpty())
        path = q(m_ctx.dataFolder) + "Tasks.tsk";
    // Checked here because LoadTaskList accepts a missing file without a message, while a user who
    // asked for the default list should be told.
    if (m_ctx.platform.fileExists(path.toStdString()))
        LoadTaskList(path, false);
    else
        warning("Can not find the default task list file: " + path);
}

void TForm1::Savetasklistas1Click()
{
    // Allowed during a run, unlike loading, because it only reads the rows.
    const std::optional<QString> chosen = m_ctx.dialogs.saveFile(SaveDialog1);
    if (!chosen)
        return;
    if (!SaveTaskList(*chosen))
        warning("Failed to save task list: " + *chosen);
}

// ---------------------------------------------------------------------------------------
// Other commands
// ---------------------------------------------------------------------------------------

void TForm1::SpeedButton1Click()
{
    // Does not return until the run is over; clicks, repainting and timers in between depend on
    // pumpMessages. afterRun then shows the last values and carries out a close that was put off.
    m_runner->run();
    afterRun();
}

void TForm1::SpeedButton8Click()
{
    m_runner->runAll();
    afterRun();
}

void TForm1::SpeedButton6Click()
{
    m_runner->stop();
}

void TForm1::SpeedButton7Click()
{
    // Also called by FormCloseQuery. It asks for a stop, and the run may still be in progress when
    // it returns.
    m_runner->stopAll();
}

void TForm1::SpeedButton3Click()
{
    if (refuseRowChangeDuringRun() || !m_ctx.form3)
        return;
    // The index -1 means that no row is being edited, so each resulting task is appended.
    // Duplicating a task does the same.
    storeEditorTasks(m_ctx.form3->openForNew(), -1);
}

void TForm1::SpeedButton11Click()
{
    const int index = firstSelectedIndex();
    if (index < 0 || refuseRowChangeDuringRun() || !m_ctx.form3)
        return;
    storeEditorTasks(m_ctx.form3->openForEdit(row(index)), index);
}

void TForm1::Duplicatetask1Click()
{
    const int index = firstSelectedIndex();
    if (index < 0 || refuseRowChangeDuringRun() || !m_ctx.form3)
        return;
    storeEditorTasks(m_ctx.form3->openForDuplicate(row(index)), -1);
}

// Takes over what the task editor returns; an empty result changes nothing. One edit can yield
// several tasks: with row 3 edited and two tasks returned, the first may replace row 3, and the
// second is appended at the end.
void TForm1::storeEditorTasks(const std::optional<DoneResult> &result, int editedIndex)
{
    if (!result)
        return;
    for (size_t i = 0; i < result->tasks.size(); ++i) {
        if (i == 0 && result->firstReplacesEdited && editedIndex >= 0) {
            setTaskRow(editedIndex, result->tasks[i]);
            continue;
        }
        ListView1->scrollToItem(appendTaskRow(result->tasks[i]));
    }
    setRunEnabled(true);
    setRunAllEnabled(true);
    showTaskNumber();
}

void TForm1::SpeedButton5Click()
{
    if (!m_ctx.form6)
        return;
    // Shown without blocking, so it may already be open behind this window; raising and activating
    // it brings it to the front in that case.
    m_ctx.form6->show();
    m_ctx.form6->raise();
    m_ctx.form6->activateWindow();
}

void TForm1::SpeedButton30Click()
{
    if (m_ctx.form5)
        m_ctx.form5->exec();
}

void TForm1::SpeedButton10Click()
{
    if (!m_ctx.aboutBox)
        return;
    m_ctx.aboutBox->Button3->setText("Close");
    m_ctx.aboutBox->exec();
}

void TForm1::Help2Click()
{
    m_ctx.dialogs.openUrl(helpPageUrl());
}

void TForm1::Website1Click()
{
    m_ctx.dialogs.openUrl(productPageUrl());
}

void TForm1::SpeedButton2Click()
{
    close();
}

void TForm1::OpenSource1Click()
{
    openTaskPath(false);
}

void TForm1::OpenTarget1Click()
{
    openTaskPath(true);
}

void TForm1::openTaskPath(bool target)
{
    const int index = firstSelectedIndex();
    if (index < 0)
        return;
    const TaskEntry task = row(index);
    std::string plain;
    // The stored path carries a volume tag. The check fills plain with the path to open, so plain
    // is used only when it returned true.
    if (ExistsOnTaggedVolume(m_ctx.platform, target ? task.target : task.source, plain))
        m_ctx.dialogs.openPath(q(plain));
    else
        information("Information",
                    target ? "The target does not exist." : "The source does not exist.");
}

void TForm1::Timer1Timer()
{
    // Ticks during a run arrive only while events are being handled, so the elapsed time can lag
    // when pumpMessages is not called for a while.
    m_runner->elapsedTick();
}

// ---------------------------------------------------------------------------------------
// EngineHost
// ---------------------------------------------------------------------------------------

void TForm1::appendStatusLine(const std::string &text, RowImage image)
{
    // The line is added at once, but scrolling to it is put off, so many lines in quick succession
    // cost one scroll per push.
    ListView2->addItem(new QListWidgetItem(listImage(image), q(text)));
    m_scrollPending = true;
    schedulePush();
}

void TForm1::clearStatusList()
{
    ListView2->clear();
    // Nothing is left to scroll to, so a scroll still waiting is dropped.
    m_scrollPending = false;
}

void TForm1::setActivityText(const std::string &text)
{
    m_activityText = q(text);
    m_activityPending = true;
    schedulePush();
}

void TForm1::setElapsedText(const std::string &text)
{
    // Written directly and not through the pending flags, since its one-second timer already keeps
    // it slow.
    StatusPanel1->setText(q(text));
}

void TForm1::pumpMessages()
{
    // Pushes due values before handling events, so their repaint can happen in the same call.
    // Without anything pending the widgets are left alone.
    if ((m_activityPending || m_progressPending || m_scrollPending) &&
        m_ctx.clock.steadyMilliseconds() - m_lastPush >= kPushIntervalMs)
        pushStatus();
    QCoreApplication::processEvents();
}

void TForm1::showStatusTab()
{
    PageControl1->setCurrentWidget(TabSheet2);
}

SpaceAnswer TForm1::askNoSpace(const std::string &text)
{
    // Brings the status up to date first, because the run waits while the question is open and the
    // window behind it would show old values.
    pushStatus();
    switch (m_ctx.dialogs.message("No enough space", q(text), Dialogs::Icon::Error,
                                  Dialogs::Buttons::AbortRetryIgnore)) {
    case Dialogs::Answer::Abort:
        return SpaceAnswer::Abort;
    case Dialogs::Answer::Retry:
        return SpaceAnswer::Retry;
    // Anything but Abort or Retry counts as Ignore.
    default:
        return SpaceAnswer::Ignore;
    }
}

bool TForm1::confirm(const std::string &text)
{
    return m_ctx.dialogs.message("Confirmation", q(text), Dialogs::Icon::Question,
                                 Dialogs::Buttons::YesNo) == Dialogs::Answer::Yes;
}

void TForm1::showResults(const std::string &text)
{
    pushStatus();
    m_ctx.dialogs.message("Results", q(text), Dialogs::Icon::Information, Dialogs::Buttons::Ok);
}

LiveSettings TForm1::liveSettings() const
{
    return m_ctx.form5 ? m_ctx.form5->liveSettings() : LiveSettings{};
}

int TForm1::rowCount() const
{
    return ListView1->topLevelItemCount();
}

TaskEntry TForm1::row(int index) const
{
    if (QTreeWidgetItem *it = item(index))
        return taskItem(it)->task();
    // An index outside the list gives a default task instead of failing; the setters below ignore
    // such an index in the same way.
    return {};
}

bool TForm1::rowSelected(int index) const
{
    const QTreeWidgetItem *it = item(index);
    return it && it->isSelected();
}

void TForm1::setRowChecked(int index, bool checked)
{
    if (QTreeWidgetItem *it = item(index))
        taskItem(it)->setChecked(checked);
}

void TForm1::setRowState(int index, TaskState state)
{
    if (QTreeWidgetItem *it = item(index))
        taskItem(it)->setState(state);
}

void TForm1::setRowLastRun(int index, const std::string &text)
{
    if (QTreeWidgetItem *it = item(index))
        it->setText(kColumnLastRun, q(text));
}

void TForm1::setProgressMaximum(int maximum)
{
    // The maximum is applied at once, while the position waits for the next push. A lower maximum
    // pulls the stored position down with it: position 80 becomes 50 when the maximum drops to 50.
    // With a maximum of 0, Qt shows a busy indicator.
    ProgressBar1->setMaximum(std::max(0, maximum));
    m_progressPosition = std::min(m_progressPosition, ProgressBar1->maximum());
    m_progressPending = true;
    schedulePush();
}

void TForm1::setProgressPosition(int position)
{
    m_progressPosition = std::clamp(position, 0, ProgressBar1->maximum());
    m_progressPending = true;
    schedulePush();
}

void TForm1::stepProgress()
{
    // Counts from the stored position and not from the bar's value, which can be behind between
    // pushes; otherwise steps within one interval would be lost.
    m_progressPosition = std::min(m_progressPosition + 1, ProgressBar1->maximum());
    m_progressPending = true;
    schedulePush();
}

void TForm1::setProgressVisible(bool visible)
{
    // Pushed first, so the bar appears with its current value and not that of an earlier run. The
    // layout then follows, because the status bar starts where a visible bar ends.
    pushStatus();
    ProgressBar1->setVisible(visible);
    Panel3Resize();
}

void TForm1::startElapsedTimer()
{
    Timer1->start();
}

void TForm1::stopElapsedTimer()
{
    Timer1->stop();
    // Shows what is still pending, so the last values do not wait for the push timer.
    pushStatus();
}

// During a run the widgets take the latest values at most every kPushIntervalMs, so a run
// over thousands of small files does not spend its time repainting; outside a run every
// change shows at once.
void TForm1::schedulePush()
{
    if (!runInProgress()) {
        pushStatus();
        return;
    }
    const int64_t since = m_ctx.clock.steadyMilliseconds() - m_lastPush;
    // A negative difference means the clock reads less than at the last push; pushing then sets a
    // new starting point instead of waiting for an overlong delay.
    if (since >= kPushIntervalMs || since < 0) {
        pushStatus();
        return;
    }
    // Waits only for the rest of the interval: 20 ms after the last push the timer gets 30 ms. A
    // timer already running is left alone, since pushStatus will use the latest values anyway.
    if (!m_pushTimer->isActive())
        m_pushTimer->start(static_cast<int>(kPushIntervalMs - since));
}

void TForm1::pushStatus()
{
    // The single place where pending values reach the widgets. Stopping the timer avoids a second
    // push soon after, and the new time stamp starts the next interval even when nothing was
    // pending.
    m_pushTimer->stop();
    m_lastPush = m_ctx.clock.steadyMilliseconds();
    if (m_activityPending) {
        m_activityPending = false;
        StatusPanel0->setText(m_activityText);
    }
    if (m_progressPending) {
        m_progressPending = false;
        ProgressBar1->setValue(m_progressPosition);
    }
    if (m_scrollPending) {
        m_scrollPending = false;
        ListView2->scrollToBottom();
    }
}

} // namespace tarnwick
