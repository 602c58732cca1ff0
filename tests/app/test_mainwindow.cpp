// The main window in use: start-up and shutdown, the list commands, sorting and moving,
// enabling, the details panel, and runs started from its buttons.

#include "aboutbox.h"
#include "application.h"
#include "fakeplatform.h"
#include "findcontrol.h"
#include "mainwindow.h"
#include "runner.h"
#include "scripteddialogs.h"
#include "settingsdialog.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"
#include "textfile.h"
#include "wholetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QWheelEvent>
#include <memory>

#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tarnwick;
using tarnwick::test::ctl;
using tarnwick::test::ScriptedDialogs;
using Answer = Dialogs::Answer;

// QTest::addColumn and QFETCH carry values through QVariant, so the type has to be known to the
// meta-type system. The move tests use it for their "selected" and "stillSelected" columns.
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// The defaults give a ticked task in the state New, so a list made from them enables the run
// buttons. Tests that need those buttons off pass false for checked, mostly together with
// TaskState::RanOver. The default paths under /nowhere suit tests that load, sort or select rows
// without running them; tests that run a task pass folders of a TempTree instead.
TaskEntry makeTask(const std::string &name, const std::string &source = "/nowhere/src",
                   const std::string &target = "/nowhere/dst",
                   const std::string &options = "[Syn][FD]", bool checked = true,
                   TaskState state = TaskState::New)
{
    TaskEntry task;
    task.name = name;
    task.source = source;
    task.target = target;
    task.options = options;
    task.checked = checked;
    task.state = state;
    return task;
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Lines of a text file as the program writes them (CR LF after each).
QStringList fileLines(const std::string &path)
{
    // A file that cannot be opened gives an empty list, so the caller's comparison fails with a
    // readable difference. An empty file gives a list with one empty string, because split()
    // returns the whole text when it finds no separator.
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    // The last line end is cut before splitting, since split() would otherwise add an empty entry
    // for it: "a\r\nb\r\n" would give "a", "b" and "", and after the chop it gives "a" and "b".
    // The exact comparisons of Settings.sts rely on this.
    if (text.endsWith("\r\n"))
        text.chop(2);
    return text.split("\r\n");
}

} // namespace

// One program per test: a temporary program folder (which becomes the data folder), the
// scripted dialogs, a fixed clock and the six windows.
struct Program
{
    TempTree folder;
    FakePlatform platform;
    TestClock clock{"2024-01-02 10:00:00"};
    ScriptedDialogs dialogs;
    // Declared last so that it is destroyed first. The application is built on the platform, the
    // clock and the dialogs above, and tests still change these after the start, so they have to
    // outlive the windows.
    std::unique_ptr<Application> app;

    // The name is appended without a separator, so the folder's path has to end in one. Several
    // tests build paths by hand with folder.path() in the same way.
    std::string data(const std::string &name) const { return folder.path() + name; }
    // Settings are given as alternating lines, a bracketed key and then its value, such as
    // "[Maximize]", "0". Tests call this before start(), because the values under test are those
    // the program picks up while starting.
    void writeSettings(const QStringList &lines)
    {
        std::vector<std::string> raw;
        for (const QString &line : lines)
            raw.push_back(line.toStdString());
        folder.file("Settings.sts", encodeTextLines(raw));
    }
    void writeList(const std::string &path, const std::vector<TaskEntry> &tasks)
    {
        // A failing QVERIFY leaves only this helper. The test is then marked as failed, but the
        // calling function goes on with its next statement.
        QVERIFY(writeTaskListFile(platform, path, tasks));
    }
    // Creates the windows and runs both start-up stages; with realTimers they run when the
    // window's own start-up timers fire.
    void start(bool realTimers = false)
    {
        // For a restart within one test, app has to be reset first. The assignment builds the new
        // Application before it would destroy the old one, so without the reset two programs would
        // be alive at once on the same folder.
        app = std::make_unique<Application>(platform, clock, dialogs, folder.path());
        app->showMainWindow();
        // The timer path waits in the event loop until the window reports that start-up is
        // complete. The other path runs the stages inside this call, so a test can check the
        // window on its next line. In both cases boxes shown during start-up need their answers
        // queued before start() is called.
        if (realTimers)
            QTRY_VERIFY_WITH_TIMEOUT(app->mainWindow().startUpComplete(), 60000);
        else
            app->mainWindow().completeStartUp();
    }
    // Valid only between start() and app.reset(), since it dereferences app. The reference belongs
    // to the current Application, so a test that restarts the program has to fetch it again.
    MainWindow &form() { return app->mainWindow(); }
    AppContext &ctx() { return app->context(); }
};

// QTest runs the private slots as tests, with init() and cleanup() around each one and around each
// data row. Message boxes, modal dialogs and runs block the call that starts them. Tests therefore
// queue the scripted answers first, in the order they will be asked for, and post steps that must
// happen inside a dialog or a run with a zero timer before making the blocking call.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() for each test and each data row, so files, queued answers, injected
    // failures and the clock do not carry over from one to the next.
    std::unique_ptr<Program> p;

    // Reads the names through the window's row() in list order, so comparing the result checks
    // both which tasks are present and how they are ordered.
    QStringList names()
    {
        QStringList result;
        for (int i = 0; i < p->form().rowCount(); ++i)
            result << q(p->form().row(i).name);
        return result;
    }
    // Clears the old selection and then adds the rows one at a time, so the window sees the
    // selection grow in the given order. The row numbers have to exist: topLevelItem() returns
    // null for an unknown index, and the result is used directly.
    void selectRows(const std::vector<int> &rows)
    {
        ctl<QTreeWidget>(p->form(), "ListView1")->clearSelection();
        for (int row : rows)
            ctl<QTreeWidget>(p->form(), "ListView1")->topLevelItem(row)->setSelected(true);
    }
    // A list of named tasks, loaded at start-up.
    void startWith(const std::vector<TaskEntry> &tasks, bool realTimers = false)
    {
        // The list is written under the default name before start(), because start-up loads it
        // from there. The row count is then checked, so a list that failed to load shows up here
        // and not as a confusing failure later in the test.
        p->writeList(p->data("Tasks.tsk"), tasks);
        p->start(realTimers);
        QCOMPARE(p->form().rowCount(), static_cast<int>(tasks.size()));
    }
    // The label has to match exactly, including its trailing blanks, as in "Task Name  " with two.
    // An unknown label gives "<missing>", which makes the caller's comparison fail with a text
    // that says why.
    QString detailsValue(const QString &label)
    {
        QTableWidget *details = ctl<QTableWidget>(p->form(), "ListView3");
        for (int i = 0; i < details->rowCount(); ++i)
            if (details->item(i, 0)->text() == label)
                return details->item(i, 1)->text();
        return "<missing>";
    }

private slots:
    void init() { p = std::make_unique<Program>(); }
    void cleanup()
    {
        // An answer left in the queue means that a box the test expected did not appear, so
        // queueing an answer also asserts that its box is shown. After a failure the check is
        // skipped: a test that stopped early leaves answers behind, and a second message would
        // hide the real cause.
        if (p && !QTest::currentTestFailed())
            QCOMPARE(p->dialogs.pendingAnswers(), 0);
        p.reset();
    }

    // --- Start-up and shutdown ---------------------------------------------------------

    void firstStartIsCentredWithPanelAndEmptyList()
    {
        // Neither Settings.sts nor Tasks.tsk exists in the new folder, so what follows is the
        // designed state of the window and not something read from disk.
        p->start();
        MainWindow &form = p->form();
        QCOMPARE(form.windowTitle(), QString("Tarnwick"));
        QVERIFY(!form.isMaximized());
        // The designed size belongs to the central widget. The menu bar and the window frame come
        // on top of it and differ between desktops, so the size of the whole window would be no
        // steady measure.
        QCOMPARE(form.centralWidget()->size(), QSize(800, 555));
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        // The distance is the horizontal and vertical offsets added together. Centres are whole
        // pixels, so an odd and an even size can differ by one in each direction, which makes 1 +
        // 1 = 2.
        QVERIFY((form.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
        QVERIFY(ctl<QWidget>(form, "Panel2")->isVisible() &&
                ctl<QFrame>(form, "Splitter1")->isVisible());
        QCOMPARE(ctl<QTabWidget>(form, "PageControl1")->currentWidget(),
                 ctl<QWidget>(form, "TabSheet2"));
        QCOMPARE(form.statusPanelText(0), QString("Task Number 0"));
        QCOMPARE(q(p->ctx().currentListFile), q(p->data("Tasks.tsk")));
        QVERIFY(ctl<QProgressBar>(form, "ProgressBar1")->isHidden());
        // Designed enabling of a window without tasks.
        for (QToolButton *off :
             {ctl<QToolButton>(form, "SpeedButton1"), ctl<QToolButton>(form, "SpeedButton8"),
              ctl<QToolButton>(form, "SpeedButton6"), ctl<QToolButton>(form, "SpeedButton7"),
              ctl<QToolButton>(form, "SpeedButton5"), ctl<QToolButton>(form, "SpeedButton11"),
              ctl<QToolButton>(form, "SpeedButton4")})
            QVERIFY2(!off->isEnabled(), qPrintable(off->objectName()));
        // These five stay usable in an empty list. With the seven checked above they make up the
        // twelve buttons that the toolbar test counts. The object name is passed as the message,
        // so a failure inside the loop says which button it was.
        for (QToolButton *on :
             {ctl<QToolButton>(form, "SpeedButton3"), ctl<QToolButton>(form, "SpeedButton30"),
              ctl<QToolButton>(form, "SpeedButton10"), ctl<QToolButton>(form, "SpeedButton9"),
              ctl<QToolButton>(form, "SpeedButton2")})
            QVERIFY2(on->isEnabled(), qPrintable(on->objectName()));
        QVERIFY(!ctl<QAction>(form, "Backup2")->isEnabled() &&
                !ctl<QAction>(form, "SaveListAs1")->isEnabled());
        QCOMPARE(ctl<QAction>(form, "Backup2")->text(), QString("&Run"));
        QCOMPARE(ctl<QToolButton>(form, "SpeedButton8")->toolTip(),
                 QString("Run all unfinished tasks"));
    }

    // At any width, down to the window's minimum, every toolbar caption shows whole under its
    // picture: the window grows no narrower than the toolbar with its captions.
    void toolbarCaptionsShowWholeAtEveryWidth()
    {
        p->start();
        MainWindow &form = p->form();
        auto *toolbar = ctl<QWidget>(form, "Panel1");
        const QList<QToolButton *> buttons = toolbar->findChildren<QToolButton *>();
        // The exact count also keeps the loops below from passing without checking anything,
        // should the search find no buttons.
        QCOMPARE(buttons.size(), 12);
        const int designed = form.width();
        // A width of 1 lies below the window's minimum, so the resize ends at that minimum, the
        // narrowest case there is. This is why the failure text reports form.width() and not the
        // width asked for.
        for (int width : {1, 560, 640, 720, designed}) {
            form.resize(width, form.height());
            // A resize reaches the layouts through posted events. They are delivered here, the
            // layout requests in a second call, because the buttons could otherwise still have the
            // geometry of the previous width.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (QToolButton *button : buttons) {
                const QString at = QString("%1 at width %2").arg(button->text()).arg(form.width());
                QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(at));
                // right() is the last pixel inside the button, x + width - 1. A button at x = 0
                // with width 50 has right() = 49 and just fits a toolbar of width 50, hence the
                // strict comparison.
                QVERIFY2(button->geometry().right() < toolbar->width(), qPrintable(at));
            }
        }
    }

    void storedPlacementIsRestored_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("geometry"); // null: designed and centred

        // The stored order is top, left, height, width, while QRect takes x, y, width, height. Top
        // 40, left 30, height 480 and width 640 therefore become QRect(30, 40, 640, 480). Four
        // different numbers make a swapped pair visible.
        QTest::newRow("position and size")
            << QStringList{"[Maximize]", "0",        "[Top]", "40",      "[Left]",
                           "30",         "[Height]", "480",   "[Width]", "640"}
            << false << QRect(30, 40, 640, 480);
        // The rectangle is not looked at for this row, since the test returns once it has found
        // the window maximized.
        QTest::newRow("maximized ignores the stored place")
            << QStringList{"[Maximize]", "1",        "[Top]", "40",      "[Left]",
                           "30",         "[Height]", "480",   "[Width]", "640"}
            << true << QRect();
        // Only the top value is bad, yet the whole designed placement is expected, not just a
        // designed top. The placement is taken as a unit or not at all.
        QTest::newRow("a value that is no number keeps the designed placement")
            << QStringList{"[Maximize]", "0",        "[Top]", "4x",      "[Left]",
                           "30",         "[Height]", "480",   "[Width]", "640"}
            << false << QRect();
        QTest::newRow("missing keys keep the designed placement")
            << QStringList{"[log]", "1"} << false << QRect();
    }

    void storedPlacementIsRestored()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, maximized);
        QFETCH(QRect, geometry);
        p->writeSettings(settings);
        p->start();
        MainWindow &form = p->form();
        QCOMPARE(form.isMaximized(), maximized);
        if (maximized)
            return;
        // A default QRect has zero width and height, so isNull() is true for it, and the rows use
        // it to ask for the designed size.
        if (geometry.isNull()) {
            QCOMPARE(form.centralWidget()->size(), QSize(800, 555));
        } else {
            // pos() includes the window frame and size() does not. The stored top and left
            // therefore place the frame, while height and width give the window without it, the
            // same pairing that the close tests expect in the file.
            QCOMPARE(form.pos(), geometry.topLeft());
            QCOMPARE(form.size(), geometry.size());
        }
    }

    void storedSettingHidesInformationPanel()
    {
        p->writeSettings({"[infopanel]", "0"});
        p->start();
        QVERIFY(ctl<QWidget>(p->form(), "Panel2")->isHidden());
        QVERIFY(ctl<QFrame>(p->form(), "Splitter1")->isHidden());
        // Hiding at start-up must leave the panel and its splitter able to come back in the
        // running window. The two go together, since a splitter without its panel would have
        // nothing to resize.
        p->form().placeInformationPanel(true);
        QVERIFY(ctl<QWidget>(p->form(), "Panel2")->isVisible() &&
                ctl<QFrame>(p->form(), "Splitter1")->isVisible());
    }

    void splitterDragKeepsBothListsVisible()
    {
        p->start();
        MainWindow &form = p->form();
        const QSize windowSize = form.size();
        // Presses the bar one pixel below its top edge, moves by dy and releases there, so a
        // negative dy drags upwards and makes the lower panel taller.
        const auto drag = [&form](int dy) {
            QWidget *bar = ctl<QFrame>(form, "Splitter1");
            QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(10, 1));
            // Events of other kinds pass the bar's filter mid-drag without being read as
            // mouse events (a sanitized build traps on that) and leave the drag alone.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(bar, &leave);
            QWheelEvent wheel(QPointF(10, 1), bar->mapToGlobal(QPointF(10, 1)), {}, {0, 120},
                              Qt::NoButton, {}, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(bar, &wheel);
            QTest::mouseMove(bar, QPoint(10, 1 + dy));
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 1 + dy));
        };
        drag(-100);
        // The new height is waited for, because the layout may apply it only when the event loop
        // runs. If the panel grows pixel for pixel, 238 after a drag of 100 means it began at 138.
        QTRY_COMPARE(ctl<QWidget>(form, "Panel2")->height(), 238);
        // Both extreme drags go far beyond the window, so they test the limits: upwards the task
        // list keeps its minimum height, downwards the lower list keeps 20 pixels. The window's
        // own size is compared at the end, because a panel pushed past its room could otherwise be
        // accommodated by growing the window.
        drag(-5000);
        QTRY_COMPARE(ctl<QTreeWidget>(form, "ListView1")->height(),
                     ctl<QTreeWidget>(form, "ListView1")->minimumHeight());
        drag(5000);
        QTRY_COMPARE(ctl<QListWidget>(form, "ListView2")->height(), 20);
        QCOMPARE(form.size(), windowSize);
    }

    void closeWritesPlacementThatTheNextStartRestores()
    {
        p->start();
        // Four different numbers again, so that a mix-up of top with left or of height with width
        // cannot cancel out between writing and reading.
        p->form().move(25, 35);
        p->form().resize(700, 500);
        QVERIFY(p->form().close());
        // The comparison covers the whole file: close writes these five pairs in this order and
        // adds no other setting.
        QCOMPARE(fileLines(p->data("Settings.sts")),
                 (QStringList{"[Maximize]", "0", "[Top]", "35", "[Left]", "25", "[Height]", "500",
                              "[Width]", "700"}));
        // The first program has to be gone before the second one starts, so that the second can
        // take the placement only from Settings.sts.
        p->app.reset();
        p->start();
        QCOMPARE(p->form().pos(), QPoint(25, 35));
        QCOMPARE(p->form().size(), QSize(700, 500));
    }

    void closeWhileMaximizedWritesOnlyMaximize()
    {
        p->start();
        p->form().showMaximized();
        QVERIFY(p->form().close());
        // No position or size is written for a maximized window, so the numbers of the full screen
        // do not end up as its normal placement.
        QCOMPARE(fileLines(p->data("Settings.sts")), (QStringList{"[Maximize]", "1"}));
        p->app.reset();
        p->start();
        QVERIFY(p->form().isMaximized());
    }

    void settingsThatCannotBeSavedAreReportedAtClose()
    {
        p->start();
        // The failure is set after start(), so it meets only the writes made at close. Closing
        // must still succeed although no setting could be saved, and cleanup() checks that all ten
        // queued answers were used.
        p->platform.failOn(FakePlatform::Op::WriteFile, p->data("Settings.sts"));
        // Each of the five writes fails and leaves no file: two warnings apiece.
        for (int i = 0; i < 10; ++i)
            p->dialogs.answerMessage(Answer::Ok);
        QVERIFY(p->form().close());
        const auto messages = p->dialogs.messages();
        QVERIFY(!messages.empty());
        QCOMPARE(messages.front().title, QString("Warning"));
        QCOMPARE(messages.front().text, "Can not save settings to: " + q(p->folder.path()));
    }

    // --- Task list file ----------------------------------------------------------------

    void startUpLoadsTheDefaultList()
    {
        // Runs with the real start-up timers, unlike most tests here. The second task differs from
        // the first in tick and state, so those values must come from the file and not from
        // defaults.
        startWith(
            {makeTask("one"), makeTask("two", "/a", "/b", "[Cop]", false, TaskState::RanOver)},
            true);
        MainWindow &form = p->form();
        QCOMPARE(names(), (QStringList{"one", "two"}));
        QCOMPARE(form.row(1).state, TaskState::RanOver);
        QVERIFY(!form.row(1).checked);
        QCOMPARE(form.statusPanelText(0), QString("Task Number 2"));
        QVERIFY(ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                ctl<QToolButton>(form, "SpeedButton8")->isEnabled());
        QVERIFY(ctl<QToolButton>(form, "SpeedButton7")->isEnabled()); // a new task is in the list
        // Emitting the signal makes the menu refresh its items without opening it on screen. The
        // state of SaveListAs1 is meant to be read only after that refresh.
        emit ctl<QMenuBar>(form, "MainMenu1")->actions().first()->menu()->aboutToShow();
        QVERIFY(ctl<QAction>(form, "SaveListAs1")->isEnabled());
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton4")->isEnabled());
    }

    void loadTaskListReplacesOrAppends()
    {
        startWith({makeTask("old")});
        const std::string other = p->folder.path() + "other.tsk";
        p->writeList(other, {makeTask("new1"), makeTask("new2")});

        // The question about the existing rows comes before the file dialog, and the answers are
        // queued in that order. No appends the loaded tasks, which gives "old", "new1", "new2",
        // and Yes replaces the rows.
        p->dialogs.answerMessage(Answer::No); // keep the existing rows
        p->dialogs.answerFile(q(other));
        p->form().importTaskList();
        QCOMPARE(names(), (QStringList{"old", "new1", "new2"}));
        QCOMPARE(p->form().statusPanelText(0), QString("Task Number 3"));
        QCOMPARE(q(p->ctx().currentListFile), q(other));
        // Call 0 is the question and call 1 the file dialog, so the options checked here belong to
        // the first import.
        const auto open = p->dialogs.calls().at(1);
        QCOMPARE(open.kind, ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(open.fileOptions.filter, QString("Task List(*.tsk)|*.tsk|All Files(*.*)|*.*"));

        p->dialogs.answerMessage(Answer::Yes); // clear them
        p->dialogs.answerFile(q(other));
        ctl<QAction>(p->form(), "LoadList1")->trigger();
        QCOMPARE(names(), (QStringList{"new1", "new2"}));
        const auto question = p->dialogs.messages().back();
        QCOMPARE(question.title, QString("Confirmation"));
        QCOMPARE(question.text, QString("Do you want to clear the existing list?"));

        // Clearing was agreed to, but no file was chosen. The rows must survive, so they may be
        // removed only once there is a list to put in their place.
        p->dialogs.answerMessage(Answer::Yes);
        p->dialogs.cancelFile();
        p->form().importTaskList();
        QCOMPARE(names(), (QStringList{"new1", "new2"}));
    }

    void listFilesWithoutTasksOrUnreadableChangeNothing()
    {
        startWith({makeTask("kept")});
        // This record stops after the name line and so yields no task. The file exists and can be
        // read, which sets the case apart from the unreadable one below.
        const std::string shortFile = p->folder.file("short.tsk", "\r\n4 1\r\nx\r\n");
        const std::string unreadable = p->folder.file("locked.tsk", "");
        p->writeList(unreadable, {makeTask("hidden")});
        // Set after the list was written, and for reading only. The file holds a sound task, so an
        // unchanged window shows that the read failed and not that the list was empty.
        p->platform.failOn(FakePlatform::Op::ReadFile, unreadable);
        const QString current = q(p->ctx().currentListFile);

        p->dialogs.answerMessage(Answer::Ok);
        // With false as the second argument a good list replaces the rows, as the test with the
        // damaged record shows. The row "kept" therefore proves that the old rows are dropped only
        // after a successful read.
        p->form().LoadTaskList(q(shortFile), false);
        p->dialogs.answerMessage(Answer::Ok);
        p->form().LoadTaskList(q(unreadable), false);

        QCOMPARE(p->dialogs.messageTexts(),
                 (QStringList{"There is no task in: " + q(shortFile),
                              "Can not read task list: " + q(unreadable)}));
        QCOMPARE(p->dialogs.messages().at(1).title, QString("Warning"));
        QCOMPARE(names(), QStringList{"kept"});
        QCOMPARE(q(p->ctx().currentListFile), current);

        // A missing file changes no row but becomes the current list file.
        const std::string missing = p->folder.path() + "missing.tsk";
        p->form().LoadTaskList(q(missing), false);
        QCOMPARE(names(), QStringList{"kept"});
        QCOMPARE(q(p->ctx().currentListFile), q(missing));
    }

    void aListWithDamagedRecordsIsKeptBesideItAndTheSoundOnesLoad()
    {
        startWith({makeTask("kept")});
        // One sound record, then one whose state line is not a digit.
        const std::string bytes = "\r\n4 1\r\ngood\r\n/s\r\n/t\r\n\r\n[Cop][FD]\r\n"
                                  "\r\nx 1\r\nbad\r\n/s\r\n/t\r\n\r\n[Cop][FD]\r\n";
        const std::string damaged = p->folder.file("damaged.tsk", bytes);

        p->dialogs.answerMessage(Answer::Ok);
        p->form().LoadTaskList(q(damaged), false);

        QCOMPARE(names(), QStringList{"good"});
        QCOMPARE(p->dialogs.messages().back().title, QString("Warning"));
        QCOMPARE(p->dialogs.messageTexts().back(),
                 "1 damaged task record(s) could not be read from: " + q(damaged) +
                     "\nThe file as it was is kept in: " + q(damaged) + ".bak");
        // The copy has to match byte for byte, including the record that could not be read. The
        // damaged file stays the current list file, and the exit saves into that file, so the copy
        // is what preserves the lost record.
        QCOMPARE(p->folder.read("damaged.tsk.bak"), bytes);
        QCOMPARE(q(p->ctx().currentListFile), q(damaged));
    }

    void restoreDefaultListLoadsOrWarns()
    {
        // No list file exists and no other default is set, so the default resolves to Tasks.tsk in
        // the data folder. Start-up itself raised no box for the missing file: the only message is
        // the one from the explicit restore.
        p->start();
        p->dialogs.answerMessage(Answer::Ok);
        p->form().loadDefaultTaskList();
        QCOMPARE(
            p->dialogs.messageTexts(),
            QStringList{"Can not find the default task list file: " + q(p->data("Tasks.tsk"))});

        const std::string elsewhere = p->folder.path() + "mine.tsk";
        p->writeList(elsewhere, {makeTask("a"), makeTask("b")});
        // Changed in the live settings only. The next restore has to follow it without a restart,
        // and it also makes that file the current one.
        p->ctx().liveSettings.defaultList = elsewhere;
        p->form().loadDefaultTaskList();
        QCOMPARE(names(), (QStringList{"a", "b"}));
        QCOMPARE(q(p->ctx().currentListFile), q(elsewhere));
    }

    void saveListAsWritesTheChosenFile()
    {
        startWith({makeTask("a"), makeTask("b", "/s", "/t", "[Cop]", false, TaskState::RanOver)});
        const std::string chosen = p->folder.path() + "copy.tsk";
        p->dialogs.answerFile(q(chosen));
        p->form().saveTaskListAs();
        const auto saved = readTaskListFile(p->platform, chosen);
        QCOMPARE(saved.tasks.size(), size_t(2));
        // Compares the whole entry after a round trip through the file. The second task is used
        // because its paths, options, tick and state all differ from makeTask()'s defaults.
        QVERIFY(saved.tasks[1] == p->form().row(1));
        QCOMPARE(q(p->ctx().currentListFile), q(chosen));
        const auto dialog = p->dialogs.calls().back();
        QCOMPARE(dialog.kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(dialog.fileOptions.initialFileName, QString("tasklist"));
        QCOMPARE(dialog.fileOptions.defaultExtension, QString("tsk"));

        // The folder does not exist, so the write fails. The current list file must stay at the
        // last good choice, or the exit would try to save into a place already known to fail.
        const QString broken = q(p->folder.path() + "no/such/folder/list.tsk");
        p->dialogs.answerFile(broken);
        p->dialogs.answerMessage(Answer::Ok);
        p->form().saveTaskListAs();
        QCOMPARE(p->dialogs.messageTexts().back(), "Failed to save task list: " + broken);
        QCOMPARE(q(p->ctx().currentListFile), q(chosen));
    }

    void exitSavesTheListOrDeletesItWhenEmpty()
    {
        startWith({makeTask("a"), makeTask("b")});
        // Changes something the file does not hold yet. The loaded list was ticked, so finding the
        // first task unticked afterwards proves that the exit wrote the file.
        ctl<QTreeWidget>(p->form(), "ListView1")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(p->form().close());
        const auto saved = readTaskListFile(p->platform, p->data("Tasks.tsk"));
        QCOMPARE(saved.tasks.size(), size_t(2));
        QVERIFY(!saved.tasks[0].checked);

        p->app.reset();
        p->start();
        selectRows({0, 1});
        p->dialogs.answerMessage(Answer::Yes);
        p->form().deleteSelected();
        QCOMPARE(p->form().rowCount(), 0);
        QVERIFY(p->form().close());
        // An emptied list removes its file instead of leaving the old tasks in it, since they
        // would return at the next start. The third start below confirms that the missing file is
        // taken as an empty list.
        QVERIFY(!p->folder.exists("Tasks.tsk"));

        p->app.reset();
        p->start();
        QCOMPARE(p->form().statusPanelText(0), QString("Task Number 0"));
    }

    void exitWithoutAutomaticSaveLeavesTheFile()
    {
        startWith({makeTask("a")});
        // With automatic saving off, the exit must neither write nor delete. The list is emptied
        // first because that is the case in which the exit would otherwise remove the file, and
        // one task is still found in it.
        p->ctx().liveSettings.saveListAtExit = false;
        selectRows({0});
        p->dialogs.answerMessage(Answer::Yes);
        p->form().deleteSelected();
        QVERIFY(p->form().close());
        QCOMPARE(readTaskListFile(p->platform, p->data("Tasks.tsk")).tasks.size(), size_t(1));
    }

    void exitOffersAnotherPlaceWhenTheSaveFails()
    {
        startWith({makeTask("a")});
        const QString unwritable = q(p->folder.path() + "gone/list.tsk");
        // The folder "gone" does not exist either, so the save at exit is bound to fail while the
        // row "a" is still in the window to be rescued.
        p->form().LoadTaskList(unwritable, true); // missing: only the current list file changes
        const std::string other = p->folder.path() + "rescue.tsk";
        p->dialogs.answerMessage(Answer::Yes);
        p->dialogs.answerFile(q(other));
        QVERIFY(p->form().close());
        // As the first message of the test, this question also shows that loading the missing file
        // brought up no box of its own.
        const auto question = p->dialogs.messages().front();
        QCOMPARE(question.title, QString("Save Error"));
        QCOMPARE(question.text,
                 "Can not save task list to:" + unwritable + "\n Save to other location?");
        QCOMPARE(question.buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(readTaskListFile(p->platform, other).tasks.size(), size_t(1));
    }

    // Leaving the settings dialog without OK restores its controls only: the list loaded
    // from another file is still the one the exit saves into, and the default list keeps
    // its own tasks.
    void settingsLeftWithoutOkKeepsTheLoadedListForTheExitSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close";
    }
    void settingsLeftWithoutOkKeepsTheLoadedListForTheExitSave()
    {
        QFETCH(QString, how);
        p->writeSettings({"[log]", "1"});
        startWith({makeTask("default-a"), makeTask("default-b")});
        // Taken before the other list is loaded, so the comparison at the end notices any rewrite
        // of the default list, even one that would hold the same tasks in other bytes.
        const QByteArray defaultBytes = QByteArray::fromStdString(p->folder.read("Tasks.tsk"));
        const std::string other = p->folder.path() + "other.tsk";
        p->writeList(other, {makeTask("other")});
        p->dialogs.answerMessage(Answer::Yes); // replace the rows
        p->dialogs.answerFile(q(other));
        p->form().importTaskList();
        QCOMPARE(names(), QStringList{"other"});

        SettingsDialog *settings = p->ctx().settingsDialog;
        // showSettings() does not return until the dialog is closed, so the edit and the way out
        // are posted beforehand and run inside the dialog's own event loop.
        QTimer::singleShot(0, settings, [settings, how] {
            ctl<QCheckBox>(*settings, "CheckBox1")
                ->setChecked(false); // an edit that is thrown away
            if (how == "cancel")
                ctl<QPushButton>(*settings, "Button2")->click();
            else
                settings->close();
        });
        p->form().showSettings();
        QVERIFY(!settings->isVisible());
        // The stored "[log]" value of 1 is back in the control, so the discarded edit does not
        // show up the next time the dialog opens.
        QVERIFY(ctl<QCheckBox>(*settings, "CheckBox1")->isChecked());
        QCOMPARE(q(p->ctx().currentListFile), q(other));

        // Without this change the file would look the same whether or not the exit saved it,
        // because writeList() had already written the task ticked.
        ctl<QTreeWidget>(p->form(), "ListView1")->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        QVERIFY(p->form().close());
        QCOMPARE(QByteArray::fromStdString(p->folder.read("Tasks.tsk")), defaultBytes);
        const auto saved = readTaskListFile(p->platform, other);
        QCOMPARE(saved.tasks.size(), size_t(1));
        QVERIFY(!saved.tasks[0].checked);
    }

    void exitKeepsAListFileThatCouldNotBeRead()
    {
        p->writeList(p->data("Tasks.tsk"), {makeTask("precious")});
        p->platform.failOn(FakePlatform::Op::ReadFile, p->data("Tasks.tsk"));
        // The box appears during start-up, so both the failure and the answer have to be in place
        // before start().
        p->dialogs.answerMessage(Answer::Ok);
        p->start();
        QCOMPARE(p->dialogs.messageTexts(),
                 QStringList{"Can not read task list: " + q(p->data("Tasks.tsk"))});
        // The window has no rows now, and an empty list normally makes the exit delete its file. A
        // list that could not be read must be exempt from that, or a passing read error would cost
        // the user all the tasks.
        QVERIFY(p->form().close());
        // The test reads the file through the same platform object, so the injected failure has to
        // be lifted first.
        p->platform.clearFailures();
        QCOMPARE(readTaskListFile(p->platform, p->data("Tasks.tsk")).tasks.size(), size_t(1));
    }

    // --- Sorting, moving, ticking, deleting -------------------------------------------

    void columnClicksSortAscendingThenDescending()
    {
        // The names are chosen to tell the possible orders apart. Plain character codes would give
        // "1", "A", "_c", "b", and comparing in lower case would put "_c" before "A". The expected
        // "1", "A", "b", "_c" fits a comparison in upper case, where the underscore follows the
        // letters.
        startWith({makeTask("b", "/s", "/t2"), makeTask("_c", "/s", "/t1"),
                   makeTask("A", "/s", "/t3"), makeTask("1", "/s", "/t0")});
        MainWindow &form = p->form();
        ctl<QTreeWidget>(form, "ListView1")->topLevelItem(2)->setSelected(true); // "A"
        form.sortByColumn(0);
        QCOMPARE(names(), (QStringList{"1", "A", "b", "_c"}));
        // The selected "A" moves from row 2 to row 1, and the selection has to move with it
        // instead of staying on the row number.
        QVERIFY(ctl<QTreeWidget>(form, "ListView1")->topLevelItem(1)->isSelected());
        form.sortByColumn(0);
        QCOMPARE(names(), (QStringList{"_c", "b", "A", "1"}));
        form.sortByColumn(0);
        QCOMPARE(names(), (QStringList{"1", "A", "b", "_c"}));
        // A newly chosen column begins in ascending order, whatever direction the last one had.
        // The targets /t0 to /t3 belong to "1", "_c", "b" and "A" in that order.
        form.sortByColumn(2);
        QCOMPARE(names(), (QStringList{"1", "_c", "b", "A"}));
    }

    void moveCommandsFollowTheRowOrder_data()
    {
        QTest::addColumn<std::vector<int>>("selected");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<std::vector<int>>("stillSelected");

        // The rows are taken from the top down: B passes A to give B, A, C, then C passes A to
        // give B, C, A. In the other order C would first pass B and the result would differ.
        QTest::newRow("up") << std::vector<int>{1, 2} << "MoveUp1" << QStringList{"B", "C", "A"}
                            << std::vector<int>{};
        // Rows are sent to the top one after the other, B first and then C, so the group ends up
        // reversed as C, B, A.
        QTest::newRow("to top") << std::vector<int>{1, 2} << "Movetotop1"
                                << QStringList{"C", "B", "A"} << std::vector<int>{};
        // Taken from the bottom up: B passes C to give A, C, B, then A passes C to give C, A, B.
        // The group keeps its own order.
        QTest::newRow("down") << std::vector<int>{0, 1} << "Movedown1" << QStringList{"C", "A", "B"}
                              << std::vector<int>{};
        // B goes to the end first, giving A, C, B, and A follows it, giving C, B, A. As with the
        // move to the top, the group is reversed.
        QTest::newRow("to bottom") << std::vector<int>{0, 1} << "Movetobottom1"
                                   << QStringList{"C", "B", "A"} << std::vector<int>{};
        // A row that is already at its edge does not move and keeps its selection. In the rows
        // above, where tasks did move, no selection is left.
        QTest::newRow("first row stays up") << std::vector<int>{0} << "MoveUp1"
                                            << QStringList{"A", "B", "C"} << std::vector<int>{0};
        QTest::newRow("last row stays down") << std::vector<int>{2} << "Movetobottom1"
                                             << QStringList{"A", "B", "C"} << std::vector<int>{2};
    }

    void moveCommandsFollowTheRowOrder()
    {
        QFETCH(std::vector<int>, selected);
        QFETCH(QString, command);
        QFETCH(QStringList, order);
        QFETCH(std::vector<int>, stillSelected);
        // Each task carries a mark to follow: B is the only one without a tick, C the only one
        // that ran over, and the source is the name in lower case. A move that swapped only part
        // of a row would break one of the checks below.
        startWith({makeTask("A", "/a"), makeTask("B", "/b", "/t", "[Cop]", false),
                   makeTask("C", "/c", "/t", "[Mov]", true, TaskState::RanOver)});
        selectRows(selected);
        p->form().findChild<QAction *>(command)->trigger();
        QCOMPARE(names(), order);
        std::vector<int> nowSelected;
        for (int i = 0; i < 3; ++i) {
            const TaskEntry row = p->form().row(i);
            // Every row keeps its tick, state and texts wherever it went.
            QCOMPARE(row.checked, row.name != "B");
            QCOMPARE(row.source, "/" + QString(row.name.c_str()).toLower().toStdString());
            if (p->form().runHost().rowSelected(i))
                nowSelected.push_back(i);
        }
        QCOMPARE(nowSelected, stillSelected);
        QCOMPARE(p->form().row(order.indexOf("C")).state, TaskState::RanOver);
    }

    void ctrlASelectsAllWithoutTicking()
    {
        // One row is ticked and the other is not, so a key press that changed the ticks in either
        // direction would be noticed.
        startWith({makeTask("a"), makeTask("b", "/s", "/t", "", false)});
        ctl<QTreeWidget>(p->form(), "ListView1")->setFocus();
        QTest::keyClick(ctl<QTreeWidget>(p->form(), "ListView1"), Qt::Key_A, Qt::ControlModifier);
        QVERIFY(p->form().runHost().rowSelected(0) && p->form().runHost().rowSelected(1));
        QVERIFY(p->form().row(0).checked && !p->form().row(1).checked);
    }

    void tickAllAndNoneSetTheBoxesAndRun()
    {
        startWith({makeTask("a", "/s", "/t", "", false),
                   makeTask("b", "/s", "/t", "", false, TaskState::RanOver)});
        MainWindow &form = p->form();
        form.tickAll();
        QVERIFY(form.row(0).checked && form.row(1).checked);
        QVERIFY(ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                ctl<QAction>(form, "Run1")->isEnabled());
        form.tickNone();
        QVERIFY(!form.row(0).checked && !form.row(1).checked);
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                !ctl<QAction>(form, "Backup2")->isEnabled());
    }

    void deleteAsksAndRefusesARunningRow()
    {
        startWith({makeTask("a"), makeTask("b"), makeTask("c")});
        MainWindow &form = p->form();
        // The state is set directly, without a run, so the refusal tested here depends on the
        // state of a selected row. The refusal during a real run is a different message and has
        // its own test.
        form.runHost().setRowState(1, TaskState::Running);
        selectRows({0, 1});

        // The first delete is answered No and ends there. The second is answered Yes and then
        // meets the refusal, so message 0 and message 1 are the question and message 2 is the
        // error.
        p->dialogs.answerMessage(Answer::No);
        form.deleteSelected();
        p->dialogs.answerMessage(Answer::Yes);
        p->dialogs.answerMessage(Answer::Ok);
        form.deleteSelected();
        // Row 0 was selected and idle, yet it stays too. One running row in the selection refuses
        // the whole delete instead of removing the others.
        QCOMPARE(names(), (QStringList{"a", "b", "c"}));
        const auto messages = p->dialogs.messages();
        QCOMPARE(messages.at(0).title, QString("Delete Confirmation"));
        QCOMPARE(messages.at(0).text, QString("Do you want to delete the selected task?"));
        QCOMPARE(messages.at(2).title, QString("Error"));
        QCOMPARE(messages.at(2).icon, Dialogs::Icon::Information);
        QCOMPARE(messages.at(2).text,
                 QString("The selected task is running, please stop it firstly."));

        form.runHost().setRowState(1, TaskState::New);
        selectRows({0, 1});
        // Makes sure the details are filled before the delete, so that finding them empty
        // afterwards means something.
        QVERIFY(ctl<QTableWidget>(form, "ListView3")->rowCount() > 0);
        p->dialogs.answerMessage(Answer::Yes);
        form.deleteSelected();
        QCOMPARE(names(), QStringList{"c"});
        QCOMPARE(ctl<QTableWidget>(form, "ListView3")->rowCount(), 0);
        QCOMPARE(form.statusPanelText(0), QString("Task Number 1"));
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton4")->isEnabled() &&
                !ctl<QToolButton>(form, "SpeedButton11")->isEnabled());
        QVERIFY(ctl<QToolButton>(form, "SpeedButton1")->isEnabled());

        // Removing the last task goes through the menu action this time. With no rows left, the
        // two run buttons have to go off as well, which had stayed on or been unaffected while "c"
        // was in the list.
        selectRows({0});
        p->dialogs.answerMessage(Answer::Yes);
        ctl<QAction>(form, "Remove2")->trigger();
        QCOMPARE(form.statusPanelText(0), QString("Task Number 0"));
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton8")->isEnabled());
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton1")->isEnabled());
    }

    // --- Enabling and the details panel ------------------------------------------------

    void selectingARowEnablesItsCommandsAndDescribesIt()
    {
        startWith(
            {makeTask("first", "[USB]/media/src", "/dst", "[Cop][Ren]"),
             makeTask("second", "/file.txt", "/dst", "[Syn][FL]", false, TaskState::RanOver)});
        MainWindow &form = p->form();
        selectRows({1});
        QVERIFY(ctl<QToolButton>(form, "SpeedButton4")->isEnabled() &&
                ctl<QAction>(form, "Remove2")->isEnabled());
        QVERIFY(ctl<QToolButton>(form, "SpeedButton5")->isEnabled() &&
                ctl<QAction>(form, "CopyaTask1")->isEnabled());
        QVERIFY(ctl<QToolButton>(form, "SpeedButton11")->isEnabled() &&
                ctl<QAction>(form, "Property2")->isEnabled());
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton6")->isEnabled()); // ran over: nothing to stop
        QCOMPARE(ctl<QTabWidget>(form, "PageControl1")->currentWidget(),
                 ctl<QWidget>(form, "TabSheet1"));
        QCOMPARE(detailsValue("Task Name  "), QString("second (ran over)"));
        QCOMPARE(detailsValue("Source File "), QString("/file.txt"));
        QCOMPARE(detailsValue("Options"), QString("no special option"));

        // Ctrl-selecting the first row as well describes that row.
        ctl<QTreeWidget>(form, "ListView1")->topLevelItem(0)->setSelected(true);
        QVERIFY(ctl<QToolButton>(form, "SpeedButton6")->isEnabled() &&
                ctl<QAction>(form, "Pause1")->isEnabled());
        QCOMPARE(detailsValue("Task Name  "), QString("first (new)"));
        QCOMPARE(detailsValue("Source Folder "), QString("[USB]/media/src"));
        QCOMPARE(detailsValue("Copy Type"),
                 QString(" Copy source file or folder to target  folder"));
        QVERIFY(ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                ctl<QAction>(form, "BackupAll1")->isEnabled());

        // Unselecting it again while the other stays selected still describes it.
        ctl<QTreeWidget>(form, "ListView1")->topLevelItem(0)->setSelected(false);
        QCOMPARE(detailsValue("Task Name  "), QString("first (new)"));

        // The selection is cleared from code, so there is no mouse click to react to, and
        // listClicked() is called by hand to stand for one. The commands that act on a selected
        // task go off, while the two run buttons depend on the list and its ticks and stay on.
        ctl<QTreeWidget>(form, "ListView1")->clearSelection();
        form.listClicked();
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton4")->isEnabled() &&
                !ctl<QToolButton>(form, "SpeedButton5")->isEnabled());
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton6")->isEnabled() &&
                !ctl<QToolButton>(form, "SpeedButton11")->isEnabled());
        QVERIFY(!ctl<QAction>(form, "CopyaTask1")->isEnabled());
        QVERIFY(ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                ctl<QToolButton>(form, "SpeedButton8")->isEnabled());
        form.tickNone();
        form.listClicked();
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton1")->isEnabled());
    }

    // Space ticks the current row whichever cell is current, and Run follows at once.
    void spaceTicksTheCurrentRowFromEachColumn_data()
    {
        QTest::addColumn<int>("column");
        for (int column = 0; column < 5; ++column)
            QTest::addRow("column %d", column) << column;
    }
    void spaceTicksTheCurrentRowFromEachColumn()
    {
        QFETCH(int, column);
        // Finished rows without ticks: nothing enables Run at the start.
        startWith({makeTask("a", "/s", "/t", "[Syn][FD]", false, TaskState::RanOver),
                   makeTask("b", "/s", "/t", "[Syn][FD]", false, TaskState::RanOver)});
        MainWindow &form = p->form();
        auto *list = ctl<QTreeWidget>(form, "ListView1");
        // Only the current cell is varied, and the row is the second one. The tick must land on
        // that row's box even when the current cell is in a column without a box.
        list->setCurrentItem(list->topLevelItem(1), column);
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton1")->isEnabled());

        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(form.row(1).checked);
        QVERIFY(!form.row(0).checked);
        QVERIFY(ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                ctl<QAction>(form, "Backup2")->isEnabled() &&
                ctl<QAction>(form, "Run1")->isEnabled());

        // The second press takes the tick away again and the run commands follow, so the key
        // toggles and does not merely set.
        QTest::keyClick(list, Qt::Key_Space);
        QVERIFY(!form.row(1).checked);
        QVERIFY(!ctl<QToolButton>(form, "SpeedButton1")->isEnabled() &&
                !ctl<QAction>(form, "Backup2")->isEnabled());
    }

    // A plain click on a row that is already part of a multi-selection leaves that row
    // selected alone, and the details describe it (not a row that lost the selection).
    void clickInsideAMultiSelectionDescribesTheClickedRow_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::newRow("first of three") << 0;
        QTest::newRow("middle of three") << 1;
        QTest::newRow("last of three") << 2;
    }
    void clickInsideAMultiSelectionDescribesTheClickedRow()
    {
        QFETCH(int, clicked);
        startWith({makeTask("a"), makeTask("b"), makeTask("c")});
        MainWindow &form = p->form();
        auto *list = ctl<QTreeWidget>(form, "ListView1");
        selectRows({0, 1, 2});
        // The rectangle is in viewport coordinates, which is why the click is sent to the viewport
        // and not to the list itself.
        const QRect cell = list->visualItemRect(list->topLevelItem(clicked));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        const QString name = q(form.row(clicked).name);
        // Waits for the details, since they need not be settled when the click returns. The other
        // two rows lose their selection through the same click, and the panel must not end up
        // describing one of them.
        QTRY_COMPARE(detailsValue("Task Name  "), name + " (new)");
        QCOMPARE(list->selectedItems().size(), 1);
        QVERIFY(list->topLevelItem(clicked)->isSelected());
    }

    // A cell cut short by its column shows its whole text as a tooltip, in the task list
    // and in the details; a cell that fits shows none.
    void cellsCutShortShowTheirWholeTextAsATooltip()
    {
        const QString longTarget = "/media/backup/" + QString(40, 'n') + "/archive/" +
                                   QString(40, 'm') + "/the-end-of-the-name";
        startWith({makeTask("a", "/s", longTarget.toStdString())});
        MainWindow &form = p->form();
        selectRows({0});
        auto *list = ctl<QTreeWidget>(form, "ListView1");
        auto *details = ctl<QTableWidget>(form, "ListView3");
        // The row of the target is looked up by its text, so the test does not depend on the order
        // of the lines in the details. Staying at -1 means the panel does not hold the full text
        // at all, and the test stops there.
        int targetRow = -1;
        for (int i = 0; i < details->rowCount(); ++i)
            if (details->item(i, 1)->text() == longTarget)
                targetRow = i;
        QVERIFY(targetRow >= 0);

        // The view's own help event, handed to the cell's delegate as the view does.
        const auto tipAt = [](QAbstractItemView *view, const QModelIndex &index) {
            // Waits until an earlier tooltip is really gone. Otherwise the visible text read below
            // could belong to the cell asked before, and a cell without a tooltip would seem to
            // have one.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QString("(an earlier tooltip stays)");
            // The delegate gets the cell's rectangle and the view's font and style through this
            // option, which is what it needs to judge whether the text fits.
            QStyleOptionViewItem option;
            option.initFrom(view);
            option.widget = view;
            option.rect = view->visualRect(index);
            const QPoint at = option.rect.center();
            QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
            // The null string stands for "no tooltip offered", which the two short cells must
            // return. A tooltip that was accepted but is not on screen gives a text of its own, so
            // the two cases stay apart in a failure.
            if (!view->itemDelegateForIndex(index)->helpEvent(&help, view, option, index))
                return QString();
            return QToolTip::isVisible() ? QToolTip::text() : QString("(not shown)");
        };
        QCOMPARE(tipAt(list, list->model()->index(0, 2)), longTarget);
        QCOMPARE(tipAt(details, details->model()->index(targetRow, 1)), longTarget);
        QCOMPARE(tipAt(list, list->model()->index(0, 1)), QString());
        QCOMPARE(tipAt(details, details->model()->index(0, 0)), QString());
    }

    void popupEnablesByTheSelection()
    {
        p->start();
        MainWindow &form = p->form();
        // Called in place of opening the pop-up menu, whose items are refreshed at that moment. It
        // has to be repeated after each change of the list or the selection below.
        form.popupOpening();
        QVERIFY(!ctl<QAction>(form, "SelectAll1")->isEnabled() &&
                !ctl<QAction>(form, "Savetasklistas1")->isEnabled());
        QVERIFY(!ctl<QAction>(form, "Remove1")->isEnabled() &&
                !ctl<QAction>(form, "OpenSource1")->isEnabled());

        p->writeList(p->data("three.tsk"), {makeTask("a"), makeTask("b"), makeTask("c")});
        form.LoadTaskList(q(p->data("three.tsk")), true);
        form.popupOpening();
        QVERIFY(ctl<QAction>(form, "SelectAll1")->isEnabled() &&
                ctl<QAction>(form, "InverseSelect1")->isEnabled());
        QVERIFY(!ctl<QAction>(form, "MoveUp1")->isEnabled() &&
                !ctl<QAction>(form, "Movetobottom1")->isEnabled());

        selectRows({0});
        form.popupOpening();
        QVERIFY(ctl<QAction>(form, "Remove1")->isEnabled() &&
                ctl<QAction>(form, "Edit1")->isEnabled());
        QVERIFY(ctl<QAction>(form, "Duplicatetask1")->isEnabled() &&
                ctl<QAction>(form, "OpenTarget1")->isEnabled());
        // The first row has nothing above it, so both upward moves are off while the downward ones
        // are on. The last row, further down, shows the reverse.
        QVERIFY(!ctl<QAction>(form, "MoveUp1")->isEnabled() &&
                !ctl<QAction>(form, "Movetotop1")->isEnabled());
        QVERIFY(ctl<QAction>(form, "Movedown1")->isEnabled() &&
                ctl<QAction>(form, "Movetobottom1")->isEnabled());

        selectRows({2});
        form.popupOpening();
        QVERIFY(ctl<QAction>(form, "MoveUp1")->isEnabled() &&
                !ctl<QAction>(form, "Movedown1")->isEnabled());

        // With the first and the last row selected both directions are on, because one selected
        // row can move is enough: the last one up, the first one down.
        selectRows({0, 2});
        form.popupOpening();
        QVERIFY(ctl<QAction>(form, "MoveUp1")->isEnabled() &&
                ctl<QAction>(form, "Movedown1")->isEnabled());
    }

    void openSourceAndTargetOpenExistingPathsOnly()
    {
        const std::string source = p->folder.folder("src");
        // The second source begins with a label that matches no drive, though the path behind it
        // exists. It must count as missing instead of falling back to the bare path.
        startWith({makeTask("a", source, p->folder.path() + "absent"),
                   makeTask("b", "[NO-SUCH-LABEL]" + source, source)});
        MainWindow &form = p->form();
        selectRows({0});
        // The argument chooses the side: false opens the source, true the target. The target here
        // was not created, so the second call ends in a box.
        form.openTaskPath(false);
        QCOMPARE(p->dialogs.openedPaths(), QStringList{q(source)});
        p->dialogs.answerMessage(Answer::Ok);
        form.openTaskPath(true);
        selectRows({1});
        p->dialogs.answerMessage(Answer::Ok);
        form.openTaskPath(false);
        QCOMPARE(p->dialogs.messageTexts(),
                 (QStringList{"The target does not exist.", "The source does not exist."}));
        QCOMPARE(p->dialogs.messages().front().title, QString("Information"));
        // Still the one path from the first call, so neither refusal passed anything on to be
        // opened.
        QCOMPARE(p->dialogs.openedPaths().size(), 1);
    }

    void helpWebsiteAndAbout()
    {
        p->start();
        MainWindow &form = p->form();
        ctl<QToolButton>(form, "SpeedButton9")->click();
        ctl<QAction>(form, "Website1")->trigger();
        QCOMPARE(p->dialogs.openedUrls(), (QStringList{helpPageUrl(), productPageUrl()}));

        AboutBox *about = p->ctx().aboutBox;
        // Changes the caption beforehand, so that "&Close" at the end can only come from
        // showAbout() setting it again.
        ctl<QPushButton>(*about, "Button3")->setText("OK");
        QWidget *modal = nullptr;
        // showAbout() blocks until the box is closed, so this runs inside it. It notes which
        // widget is modal and then ends the box. Capturing by reference works because the function
        // does not go on until that has happened.
        QTimer::singleShot(0, about, [&] {
            modal = QApplication::activeModalWidget();
            about->reject();
        });
        form.showAbout();
        QCOMPARE(modal, static_cast<QWidget *>(about));
        QCOMPARE(ctl<QPushButton>(*about, "Button3")->text(), QString("&Close"));
    }

    // Without a desktop handler every open says so in a box naming what it tried to open.
    void anOpenWithoutAHandlerIsToldInABox()
    {
        const std::string source = p->folder.folder("src");
        const std::string target = p->folder.folder("dst");
        startWith({makeTask("a", source, target)});
        MainWindow &form = p->form();
        // From here on each attempt to open something reports failure. Five are made below, the
        // two paths exist, and so the boxes come from the failed opening and not from a missing
        // source or target.
        p->dialogs.setShellResult(false);
        for (int i = 0; i < 5; ++i)
            p->dialogs.answerMessage(Answer::Ok);

        ctl<QToolButton>(form, "SpeedButton9")->click();
        ctl<QAction>(form, "Website1")->trigger();
        QTest::mouseClick(ctl<QLabel>(*p->ctx().aboutBox, "Label5"), Qt::LeftButton);
        selectRows({0});
        ctl<QAction>(form, "OpenSource1")->trigger();
        ctl<QAction>(form, "OpenTarget1")->trigger();

        QCOMPARE(p->dialogs.messageTexts(),
                 (QStringList{"Can not open: " + helpPageUrl(), "Can not open: " + productPageUrl(),
                              "Can not open: " + productPageUrl(), "Can not open: " + q(source),
                              "Can not open: " + q(target)}));
        for (const auto &box : p->dialogs.messages()) {
            QCOMPARE(box.title, QString("Information"));
            QCOMPARE(box.icon, Dialogs::Icon::Information);
        }
    }

    void settingsOkHidesAndShowsTheInformationPanel()
    {
        p->start();
        MainWindow &form = p->form();
        SettingsDialog *settings = p->ctx().settingsDialog;
        // Sets the check box and presses OK from inside the dialog, which showSettings() keeps
        // open until then. The panel has to follow when the call returns, with no restart.
        const auto okWith = [&](bool panel) {
            QTimer::singleShot(0, settings, [settings, panel] {
                ctl<QCheckBox>(*settings, "CheckBox4")->setChecked(panel);
                ctl<QPushButton>(*settings, "Button1")->click();
            });
            form.showSettings();
        };

        okWith(false);
        QVERIFY(ctl<QWidget>(form, "Panel2")->isHidden() &&
                ctl<QFrame>(form, "Splitter1")->isHidden());
        QCOMPARE(q(p->ctx().settings->ReadSetting("infopanel")), QString("0"));

        okWith(true);
        QVERIFY(ctl<QWidget>(form, "Panel2")->isVisible() &&
                ctl<QFrame>(form, "Splitter1")->isVisible());
        // Directly above the status panel, the splitter directly above the panel.
        QCOMPARE(ctl<QWidget>(form, "Panel2")->geometry().bottom() + 1,
                 ctl<QWidget>(form, "Panel3")->geometry().top());
        QCOMPARE(ctl<QFrame>(form, "Splitter1")->geometry().bottom() + 1,
                 ctl<QWidget>(form, "Panel2")->geometry().top());
    }

    // The settings dialog opens centred on the main window each time, wherever it was
    // dragged to before.
    void settingsOpenAtTheSamePlaceEveryTime()
    {
        p->start();
        MainWindow &form = p->form();
        SettingsDialog *settings = p->ctx().settingsDialog;
        // Records where the dialog's centre was on opening, then drags it away and cancels. The
        // posted step may capture shownAt and dragTo by reference, because showSettings() returns
        // only after the dialog has closed.
        const auto openAt = [&](QPoint dragTo) {
            QPoint shownAt;
            QTimer::singleShot(0, settings, [&] {
                shownAt = settings->frameGeometry().center();
                settings->move(dragTo);
                ctl<QPushButton>(*settings, "Button2")->click();
            });
            form.showSettings();
            return shownAt;
        };

        // With a window manager the first opening is placed before its title bar is known:
        // a title bar apart at most.
        const QPoint centre = form.frameGeometry().center();
        const QPoint first = openAt(QPoint(3, 5));
        // The frame's height less the window's own height is the title bar plus borders. One more
        // pixel allows for rounding of the centres, so without any frame the tolerance is 1.
        const int slack = 1 + form.frameGeometry().height() - form.height();
        QVERIFY((first - centre).manhattanLength() <= slack);
        QVERIFY((openAt(QPoint(40, 60)) - centre).manhattanLength() <= slack);
        // After moving the main window the dialog has to open around its new centre, which rules
        // out a place that was merely remembered from the first opening.
        form.move(form.pos() + QPoint(30, 20));
        QVERIFY((openAt(QPoint(3, 5)) - form.frameGeometry().center()).manhattanLength() <= slack);
    }

    // --- Runs --------------------------------------------------------------------------

    // The command line reads the same Settings.sts the same way: after a bad number of log
    // days the "deletetobin" that follows is not taken, so removals still go to the trash.
    void removalsGoToTheTrashWhenTheDaysBeforeTheBinFlagAreBad()
    {
        TempTree tree;
        tree.file("src/a.txt", "alpha");
        // Exists only in the target, so the "[Rem]" option makes the run remove it. Where it goes
        // shows which setting was in force: had the "0" after "[deletetobin]" been taken, the
        // trash would be empty.
        tree.file("dst/extra.txt", "old");
        p->writeSettings({"[logdays]", "ten", "[deletetobin]", "0"});
        startWith({makeTask("sync", tree.path("src"), tree.path("dst"), "[Syn][Rem][FD]")});
        p->dialogs.answerMessage(Answer::Ok); // the results box

        // The run takes place inside this click, which returns once the results box has been
        // answered. The answer is therefore queued before it, and the checks can follow directly.
        ctl<QToolButton>(p->form(), "SpeedButton1")->click();

        QVERIFY(!tree.exists("dst/extra.txt"));
        QCOMPARE(p->platform.trashed().size(), size_t(1));
        QCOMPARE(p->platform.trashed()[0].originalPath, tree.path("dst/extra.txt"));
    }

    // Run again with its row selected, a task can be stopped while it runs, as the first time.
    void stopIsEnabledWhileTheSelectedTaskRunsEachTime()
    {
        TempTree tree;
        startWith({makeTask("backup", tree.path("src"), tree.path("dst"), "[Cop][FD]")});
        MainWindow &form = p->form();
        auto *list = ctl<QTreeWidget>(form, "ListView1");
        selectRows({0});
        for (const char *run : {"first", "second"}) {
            // New files for each run, since the state of the button is sampled when a file is
            // transferred and files copied by the first run would give the second nothing to do.
            for (int i = 0; i < 20; ++i)
                tree.file("src/" + std::string(run) + std::to_string(i) + ".txt", run);
            // Ticked again before each run, so the task takes part in the second one whatever the
            // first did to its tick. The selection is deliberately not renewed, because the test
            // is about a row that stayed selected.
            list->topLevelItem(0)->setCheckState(0, Qt::Checked);
            // Stop's state as each file is copied while the task runs (the walk copies on the
            // window's thread here), whenever the event loop happens to come in.
            QStringList seen;
            p->platform.onTransfer([&](const std::string &) {
                if (form.row(0).state == TaskState::Running)
                    seen << (ctl<QToolButton>(form, "SpeedButton6")->isEnabled() &&
                                     ctl<QAction>(form, "Pause1")->isEnabled()
                                 ? "enabled"
                                 : "greyed");
            });
            p->dialogs.answerMessage(Answer::Ok); // the results box
            ctl<QToolButton>(form, "SpeedButton1")->click();
            // The callback refers to seen, which ends with this pass of the loop, so it is taken
            // out before that.
            p->platform.onTransfer({});
            QVERIFY(tree.exists("dst/" + std::string(run) + "19.txt"));
            // An empty list would mean the state was not sampled at all while the task was
            // running, and that must not count as success.
            QVERIFY2(!seen.isEmpty() && !seen.contains("greyed"),
                     qPrintable(QString(run) + " run: " + seen.join(", ")));
            QVERIFY(list->topLevelItem(0)->isSelected());
        }
    }

    // "Save Task List As" in the Task menu and "Save list as..." in the pop-up follow one
    // rule: on while the list has a task, however the tasks came into it.
    void bothSaveListAsItemsFollowOneRule()
    {
        p->start();
        MainWindow &form = p->form();
        QMenu *taskMenu = ctl<QMenuBar>(form, "MainMenu1")->actions().first()->menu();
        // Refreshes both menus through their own paths and then reports the two states in one
        // string, so a failure shows at once which of them disagrees.
        const auto both = [&] {
            emit taskMenu->aboutToShow();
            const bool menu = ctl<QAction>(form, "SaveListAs1")->isEnabled();
            form.popupOpening();
            const bool popup = ctl<QAction>(form, "Savetasklistas1")->isEnabled();
            return QString("menu %1, pop-up %2").arg(menu).arg(popup);
        };
        QCOMPARE(both(), QString("menu 0, pop-up 0"));
        // Two folder answers for the two Add clicks made inside the editor below. Both folders are
        // created here, so the task is made from paths that exist.
        p->dialogs.answerFolder(q(p->folder.folder("made-src")));
        p->dialogs.answerFolder(q(p->folder.folder("made-dst")));
        // addNewTask() blocks while the editor is open, so the clicks are posted first. The editor
        // is reached as the active modal widget and its buttons are pressed in the order a user
        // would go through its pages.
        QTimer::singleShot(0, &form, [] {
            auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(editor);
            ctl<QPushButton>(*editor, "Button1")->click(); // Next
            ctl<QPushButton>(*editor, "Button6")->click(); // Add folder
            ctl<QPushButton>(*editor, "Button8")->click(); // Add a folder
            ctl<QPushButton>(*editor, "Button1")->click(); // Done
        });
        form.addNewTask();
        QCOMPARE(form.rowCount(), 1);
        QCOMPARE(both(), QString("menu 1, pop-up 1")); // made in the editor, never loaded
        selectRows({0});
        p->dialogs.answerMessage(Answer::Yes);
        form.deleteSelected();
        QCOMPARE(both(), QString("menu 0, pop-up 0"));
    }

    // A run's new last run time fits its column (up to a third of the list), as a loaded
    // list's does: the list's text is large enough that the designed width cuts it.
    void lastRunColumnFitsTheTimeARunWrote()
    {
        TempTree tree;
        tree.file("src/a.txt", "alpha");
        startWith({makeTask("backup", tree.path("src"), tree.path("dst"), "[Syn][FD]")});
        MainWindow &form = p->form();
        auto *list = ctl<QTreeWidget>(form, "ListView1");
        QFont large = list->font();
        // The text is made large so that the date needs more than the designed 112 pixels, which
        // is checked below. With a small font the column would already be wide enough and the test
        // would prove nothing.
        large.setPixelSize(20);
        list->setFont(large);
        p->dialogs.answerMessage(Answer::Ok); // the results box

        ctl<QToolButton>(form, "SpeedButton1")->click();

        QCOMPARE(q(form.row(0).lastRun), QString("2024-01-02 10:00:00"));
        const int needed = list->fontMetrics().horizontalAdvance("2024-01-02 10:00:00");
        QVERIFY(needed > 112);
        QTRY_VERIFY2(list->columnWidth(3) >= needed,
                     qPrintable(QString("%1 px for %2").arg(list->columnWidth(3)).arg(needed)));
        // A third of the visible width is the upper limit for the column, with one pixel allowed
        // for the rounding of the division.
        QVERIFY(list->columnWidth(3) <= list->viewport()->width() / 3 + 1);
        const QStringList cut = test::cutTexts(form).filter("ListView1");
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    void runCopiesTheTreeAndReportsEveryLine()
    {
        TempTree tree;
        tree.file("src/a.txt", "alpha");
        tree.file("src/sub/b.txt", "beta");
        const std::string source = tree.path("src");
        const std::string target = tree.path("dst");
        startWith({makeTask("backup", source, target, "[Syn][FD]")});
        MainWindow &form = p->form();
        p->dialogs.answerMessage(Answer::Ok); // the results box

        ctl<QToolButton>(form, "SpeedButton1")->click();

        QCOMPARE(tree.read("dst/a.txt"), std::string("alpha"));
        QCOMPARE(tree.read("dst/sub/b.txt"), std::string("beta"));
        QCOMPARE(form.row(0).state, TaskState::RanOver);
        // The clock is fixed and nothing advances it here, so the run's start, its end and the
        // stored time all carry the same text.
        QCOMPARE(q(form.row(0).lastRun), QString("2024-01-02 10:00:00"));
        QCOMPARE(p->dialogs.messages().back().title, QString("Results"));

        QStringList shown;
        for (int i = 0; i < ctl<QListWidget>(form, "ListView2")->count(); ++i)
            shown << ctl<QListWidget>(form, "ListView2")->item(i)->text();
        QStringList kept;
        // The list on screen must hold the same lines in the same order as the engine kept, so no
        // line is lost, doubled or reworded on the way to the window.
        for (const std::string &line : form.runner().engine().statusLines)
            kept << q(line);
        QCOMPARE(shown, kept);
        QVERIFY(
            shown.contains(q("2024-01-02 10:00:00 Begin Synchronize " + source + " To " + target)));
        QVERIFY(shown.contains("2024-01-02 10:00:00 Copied successfully."));
        QCOMPARE(form.statusPanelText(0), QString("Run over."));
        QVERIFY(ctl<QProgressBar>(form, "ProgressBar1")->isHidden());
        // The timer that serves the running display has to be stopped, and the progress bar
        // hidden, once the run is over.
        QVERIFY(!ctl<QTimer>(form, "Timer1")->isActive());
        QCOMPARE(ctl<QTabWidget>(form, "PageControl1")->currentWidget(),
                 ctl<QWidget>(form, "TabSheet2"));
    }

#ifndef _WIN32
    // A failure line keeps the words of the list; its reason is the line's tooltip.
    void aFailureLineCarriesItsReasonAsTooltip()
    {
        TempTree tree;
        tree.file("src/a.txt", "alpha");
        // A named pipe is neither a file nor a folder, so the run has to report it and carry on.
        // Opening it for reading could block, as no process writes to it.
        QCOMPARE(::mkfifo(tree.path("src/pipe").c_str(), 0644), 0); // never opened, never copied
        startWith({makeTask("backup", tree.path("src"), tree.path("dst"), "[Syn][FD]")});
        MainWindow &form = p->form();
        p->dialogs.answerMessage(Answer::Ok); // the results box

        ctl<QToolButton>(form, "SpeedButton1")->click();

        const auto *list = ctl<QListWidget>(form, "ListView2");
        int failures = 0;
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem *item = list->item(i);
            const bool failed = item->text().contains(q(tree.path("src/pipe")));
            // Checks both directions for each line: the one that names the pipe has a tooltip, and
            // the rest have none.
            QCOMPARE(!item->toolTip().isEmpty(), failed);
            failures += failed ? 1 : 0;
        }
        QCOMPARE(failures, 1);
        // The ordinary file beside the pipe is still copied, so one failure does not end the run.
        QCOMPARE(tree.read("dst/a.txt"), std::string("alpha"));
    }
#endif

    void activityTextReachesTheStatusBarAtScreenSpeed()
    {
        TempTree tree;
        tree.file("src/a.txt", "a");
        startWith({makeTask("job", tree.path("src"), tree.path("out"))});
        MainWindow &form = p->form();
        TestClock &clock = p->clock;
        p->dialogs.answerMessage(Answer::Ok); // results
        QStringList seen;
        // Fires when the run first lets the event loop in, so the texts are set while the run is
        // in progress.
        QTimer::singleShot(0, &form, [&] {
            // Moves the clock well past any earlier update, so that "first" is shown at once and
            // the following texts are measured from it.
            clock.advance(1000);
            form.statusSink().setActivityText("first");
            seen << form.statusPanelText(0);
            form.statusSink().setActivityText("second"); // too soon: held back
            form.statusSink().setActivityText("third");
            seen << form.statusPanelText(0);
            clock.advance(60);
            // "third" has replaced "second" as the waiting text, so once enough time has passed
            // only "third" appears and "second" is skipped. The pump is needed because the clock
            // moves only by hand and does not itself trigger an update.
            form.statusSink().pumpMessages(); // the latest one shows
            seen << form.statusPanelText(0);
        });
        form.runChecked();
        QCOMPARE(seen, (QStringList{"first", "first", "third"}));
        QCOMPARE(form.statusPanelText(0), QString("Run over."));
    }

    void stopAllDuringARunStopsTheRest()
    {
        TempTree tree;
        tree.file("one/a.txt", "a");
        tree.file("two/b.txt", "b");
        startWith({makeTask("first", tree.path("one"), tree.path("out1")),
                   makeTask("second", tree.path("two"), tree.path("out2"))});
        MainWindow &form = p->form();
        p->dialogs.answerMessage(Answer::Yes); // Stop All?
        p->dialogs.answerMessage(Answer::Ok);  // results
        // The button is pressed from inside the run, at the first chance the event loop gets. That
        // is early enough for the first task to end as Stopped too, and not only the one still
        // waiting.
        QTimer::singleShot(0, &form, [&form] {
            QVERIFY(form.runInProgress());
            ctl<QToolButton>(form, "SpeedButton7")->click();
        });
        form.runChecked();

        QCOMPARE(p->dialogs.messages().front().text,
                 QString("Do you want to Stop All running tasks?"));
        QCOMPARE(form.row(0).state, TaskState::Stopped);
        QCOMPARE(form.row(1).state, TaskState::Stopped);
        QVERIFY(!tree.exists("out2/b.txt"));
        bool reported = false;
        // Only the end of the line is compared, since it begins with the time. The second task
        // gets its own line although none of its files was copied.
        for (int i = 0; i < ctl<QListWidget>(form, "ListView2")->count(); ++i)
            reported |= ctl<QListWidget>(form, "ListView2")
                            ->item(i)
                            ->text()
                            .endsWith(q("Stopped by user when copy " + tree.path("two")));
        QVERIFY(reported);
    }

    void rowsCannotChangeDuringARun()
    {
        TempTree tree;
        tree.file("src/a.txt", "a");
        startWith({makeTask("B", tree.path("src"), tree.path("out")), makeTask("A", "/x", "/y")});
        MainWindow &form = p->form();
        const QString refusal = "Tasks can not be changed while they are running.";
        p->dialogs.answerMessage(Answer::Ok);  // move up
        p->dialogs.answerMessage(Answer::Yes); // delete?
        // Six refusals follow the delete question. The question is still asked during a run, but
        // answering it with Yes removes nothing.
        for (int i = 0; i < 6; ++i)
            p->dialogs.answerMessage(Answer::Ok); // refusals
        p->dialogs.answerMessage(Answer::Ok);     // results
        QWidget *tabDuringRun = nullptr;
        QTimer::singleShot(0, &form, [&form, &tabDuringRun] {
            // While idle, selecting a row brings the details tab to the front. During a run the
            // status tab has to stay, which is why the current tab is noted right after this.
            ctl<QTreeWidget>(form, "ListView1")->topLevelItem(1)->setSelected(true);
            tabDuringRun = ctl<QTabWidget>(form, "PageControl1")->currentWidget();
            form.moveSelected(RowMove::Up);
            form.deleteSelected();
            form.sortByColumn(0);
            // Refused before any question or file dialog appears: no answers for those are queued,
            // and the expected messages hold only refusals after the delete question.
            form.importTaskList();
            form.loadDefaultTaskList();
            form.addNewTask();
            form.editTask();
            form.duplicateTask();
        });
        form.runChecked();

        QCOMPARE(tabDuringRun, ctl<QWidget>(form, "TabSheet2"));
        QCOMPARE(names(), (QStringList{"B", "A"}));
        QStringList expected{refusal, "Do you want to delete the selected task?"};
        for (int i = 0; i < 6; ++i)
            expected << refusal;
        // Only the first eight messages are compared, because the results box of the run comes
        // after them.
        QCOMPARE(p->dialogs.messageTexts().mid(0, 8), expected);
        QCOMPARE(p->dialogs.messages().at(0).title, QString("Information"));
        QCOMPARE(p->dialogs.messages().at(0).icon, Dialogs::Icon::Information);
        // After the run the same commands work again.
        form.sortByColumn(0);
        QCOMPARE(names(), (QStringList{"A", "B"}));
    }

    void runAllAsksAndTheSpaceBoxOffersAbort()
    {
        TempTree tree;
        tree.file("src/a.txt", "a");
        tree.folder("full");
        startWith({makeTask("job", tree.path("src"), tree.path("full"), "[Cop][FD]", false)});
        MainWindow &form = p->form();
        p->dialogs.answerMessage(Answer::No);
        form.runAll();
        // Answering No leaves the tick as it was. After Yes the row is ticked, as the end of the
        // test shows, so the task takes part although it was not chosen before.
        QVERIFY(!form.row(0).checked);

        p->platform.setFreeSpace(tree.path("full"), 0);
        p->dialogs.answerMessage(Answer::Yes);   // run all?
        p->dialogs.answerMessage(Answer::Abort); // no space
        p->dialogs.answerMessage(Answer::Ok);    // results
        // trigger() does nothing on a disabled action, so it is enabled by hand here instead of
        // refreshing the menu that holds it.
        ctl<QAction>(form, "BackupAll1")->setEnabled(true);
        ctl<QAction>(form, "BackupAll1")->trigger();
        // Message 0 is the question answered No, 1 the one answered Yes, 2 the space box and 3 the
        // results. The results box still comes after an abort, but the file was not copied.
        const auto messages = p->dialogs.messages();
        QCOMPARE(messages.at(0).title, QString("Confirmation"));
        QCOMPARE(messages.at(0).icon, Dialogs::Icon::Question);
        QCOMPARE(messages.at(0).buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(messages.at(2).title, QString("No enough space"));
        QCOMPARE(messages.at(2).icon, Dialogs::Icon::Error);
        QCOMPARE(messages.at(2).buttons, Dialogs::Buttons::AbortRetryIgnore);
        QCOMPARE(messages.at(3).title, QString("Results"));
        QVERIFY(form.row(0).checked);
        QVERIFY(!tree.exists("full/a.txt"));
    }

    void closeDuringARunWaitsForTheRunAndSavesItsResults()
    {
        TempTree tree;
        tree.file("src/a.txt", "a");
        startWith({makeTask("job", tree.path("src"), tree.path("out"))});
        MainWindow &form = p->form();
        p->dialogs.answerMessage(Answer::No);  // exit now? no
        p->dialogs.answerMessage(Answer::Yes); // exit now? yes
        p->dialogs.answerMessage(Answer::No);  // stop all? no: the run goes on
        p->dialogs.answerMessage(Answer::Ok);  // results
        QTimer::singleShot(0, &form, [&form] {
            // The first attempt is answered No and changes nothing. The second is answered Yes,
            // but stopping the tasks is declined, so close() is refused again and the wish to exit
            // is kept until the run has ended.
            QVERIFY(!form.close());
            QVERIFY(form.isVisible());
            QVERIFY(!form.close());
            QVERIFY(form.runInProgress());
        });
        form.runChecked();

        QCOMPARE(p->dialogs.messageTexts().mid(0, 3),
                 (QStringList{"There are tasks are running, exit now ?",
                              "There are tasks are running, exit now ?",
                              "Do you want to Stop All running tasks?"}));
        QVERIFY(!form.isVisible());
        QCOMPARE(tree.read("out/a.txt"), std::string("a"));
        // The saved task already has its final state and time, so the list was written after the
        // run and not at the moment the user asked to close.
        const auto saved = readTaskListFile(p->platform, p->data("Tasks.tsk"));
        QCOMPARE(saved.tasks.size(), size_t(1));
        QCOMPARE(saved.tasks[0].state, TaskState::RanOver);
        QCOMPARE(saved.tasks[0].lastRun, std::string("2024-01-02 10:00:00"));
    }
};

// The moc output is included after this line because the class with Q_OBJECT is defined in a
// source file and not in a header.
TARNWICK_WINDOW_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
