// The compare window offscreen: the table and the View lists of a small tree, Stop, a new
// comparison asked for while one runs, the file list's pop-up menu and the window's geometry.
// Boxes and "open" requests go to the scripted dialogs service.

#include "comparewindow.h"
#include "fakeplatform.h"
#include "scripteddialogs.h"
#include "taskentry.h"
#include "temptree.h"
#include "wholetext.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

using namespace tarnwick;
using tarnwick::test::ScriptedDialogs;

namespace {

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

template <typename T> T *control(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

QStringList column(QTreeWidget *list, int index)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(index);
    return texts;
}

// The files of a folder in the order a walk meets them, newest found first.
QStringList filesNewestFirst(Platform &platform, const std::string &folder)
{
    QStringList found;
    const auto listing = platform.listFolder(folder);
    DirEntry entry;
    while (listing && listing->next(entry))
        if (!entry.isFolder())
            found.prepend(q(folder + entry.name));
    return found;
}

// One compare window on a temporary tree.
struct Env
{
    TempTree tree;
    FakePlatform platform;
    ScriptedDialogs dialogs;
    bool attributes = false;
    CompareWindow window{platform, dialogs, [this] { return attributes; }};
    QSignalSpy started{&window, &CompareWindow::comparisonStarted};
    QSignalSpy finished{&window, &CompareWindow::comparisonFinished};

    TaskEntry task(const std::string &name, const std::string &source, const std::string &target)
    {
        TaskEntry entry;
        entry.name = name;
        entry.source = tree.path(source);
        entry.target = tree.path(target);
        return entry;
    }
    // Waits for the next comparison to end; false when none ended.
    bool waitForComparison() { return finished.wait(10000); }
    QTreeWidget *table() { return control<QTreeWidget>(&window, "ListView1"); }
    QTreeWidget *files() { return control<QTreeWidget>(&window, "ListView2"); }
    QPushButton *viewSource() { return control<QPushButton>(&window, "Button1"); }
    QPushButton *viewTarget() { return control<QPushButton>(&window, "Button2"); }
    QToolButton *speedButton(const char *name) { return control<QToolButton>(&window, name); }
    QTimer *timer() { return control<QTimer>(&window, "Timer1"); }
    QStringList sourceTexts() { return column(table(), 1); }
    QStringList targetTexts() { return column(table(), 2); }
};

// src holds two files with an identical twin in dst (one in a sub-folder) and three that dst
// lacks; dst holds one file that src lacks.
void buildDifferingTrees(TempTree &tree)
{
    tree.file("src/same.txt", "same", "2020-01-01 10:00:00");
    tree.file("src/sub/inner.txt", "inner", "2020-01-01 10:00:00");
    tree.file("src/a.txt", std::string(1536, 'a'), "2012-03-05 07:05:09");
    tree.file("src/b.txt", "bb", "2020-01-01 10:00:00");
    tree.file("src/c.txt", std::string(1023, 'c'), "2020-01-01 10:00:00");
    tree.file("dst/same.txt", "same", "2020-01-01 10:00:00");
    tree.file("dst/sub/inner.txt", "inner", "2020-01-01 10:00:00");
    tree.file("dst/only.txt", "only", "2020-01-01 10:00:00");
}

} // namespace

class CompareWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void tableAndViewListsOfATask();
    void stopKeepsPartialCountsAndTheNextRunIsWhole();
    void aComparisonAskedForWhileOneRunsStopsItAndRunsAfter();
    void aComparisonDuringAViewListingEndsTheListing();
    void popupMenuOpensFilesAndFolders_data();
    void popupMenuOpensFilesAndFolders();
    void geometryFollowsTheTableAndThePanelWidth();
    void smallestWindowKeepsTheTableAndTheButtons();
};

void CompareWindowTest::tableAndViewListsOfATask()
{
    Env env;
    buildDifferingTrees(env.tree);
    env.window.compareTask(env.task("backup", "src", "dst"));
    QCOMPARE(control<QLabel>(&env.window, "Label4")->text(), "backup");
    QCOMPARE(control<QLabel>(&env.window, "Label5")->text(), q(env.tree.path("src")));
    QCOMPARE(control<QLabel>(&env.window, "Label6")->text(), q(env.tree.path("dst")));
    QVERIFY(env.window.isVisible());
    QVERIFY(env.waitForComparison());

    QCOMPARE(column(env.table(), 0),
             QStringList({"Type", "Total Size", "Total Subfolders", "Total Files",
                          "Identical Files", "Different Files"}));
    // 4 + 5 + 1536 + 2 + 1023 bytes; 4 + 5 + 4 bytes.
    QCOMPARE(env.sourceTexts(), QStringList({"Folder", "2.51KB", "1", "5", "2", "3"}));
    QCOMPARE(env.targetTexts(), QStringList({"Folder", "13Bytes", "1", "3", "2", "1"}));
    QVERIFY(env.viewSource()->isVisible());
    QVERIFY(env.viewTarget()->isVisible());

    env.viewSource()->click();
    QCOMPARE(column(env.files(), 0), filesNewestFirst(env.platform, env.tree.path("src/"))
                                         .filter(QRegularExpression("[/\\\\][abc]\\.txt$")));
    const auto aRow =
        static_cast<int>(column(env.files(), 0).indexOf(q(env.tree.path("src/a.txt"))));
    QCOMPARE(env.files()->topLevelItem(aRow)->text(1), "2012/3/5 7:05:09");
    QCOMPARE(env.files()->topLevelItem(aRow)->text(2), "1.5KB");
    QVERIFY(!env.files()->topLevelItem(aRow)->icon(0).isNull());

    env.viewTarget()->click();
    QCOMPARE(column(env.files(), 0), QStringList{q(env.tree.path("dst/only.txt"))});
    QCOMPARE(column(env.files(), 2), QStringList{"4Bytes"});

    // Another task whose sides hold the same files: the buttons go, the file list empties.
    env.tree.file("twin1/x.txt", "x", "2020-01-01 10:00:00");
    env.tree.file("twin2/x.txt", "x", "2020-01-01 10:00:00");
    env.window.compareTask(env.task("twins", "twin1", "twin2"));
    QVERIFY(env.waitForComparison());
    QCOMPARE(env.sourceTexts(), QStringList({"Folder", "1Bytes", "0", "1", "1", "0"}));
    QCOMPARE(env.targetTexts(), QStringList({"Folder", "1Bytes", "0", "1", "1", "0"}));
    QVERIFY(!env.viewSource()->isVisible());
    QVERIFY(!env.viewTarget()->isVisible());
    QCOMPARE(env.files()->topLevelItemCount(), 0);
}

void CompareWindowTest::stopKeepsPartialCountsAndTheNextRunIsWhole()
{
    Env env;
    for (int i = 0; i < 20; ++i)
        env.tree.file("src/f" + std::to_string(i) + ".txt", "data");
    env.tree.folder("dst");
    const QStringList whole = {"Folder", "80Bytes", "0", "20", "0", "20"};

    // Stop while nothing runs leaves no trace on the next comparison.
    env.speedButton("SpeedButton6")->click();
    env.window.compareTask(env.task("t", "src", "dst"));
    QVERIFY(env.waitForComparison());
    QCOMPARE(env.sourceTexts(), whole);
    QCOMPARE(env.finished.last().at(0).toBool(), false);

    // Stop pressed at the first entry of the source walk.
    connect(
        &env.window, &CompareWindow::comparisonStarted, &env.window,
        [&env] {
            QTimer::singleShot(0, &env.window,
                               [&env] { env.speedButton("SpeedButton6")->click(); });
        },
        Qt::SingleShotConnection);
    env.speedButton("SpeedButton2")->click();
    QVERIFY(env.waitForComparison());
    QCOMPARE(env.finished.last().at(0).toBool(), true);
    QVERIFY(env.sourceTexts().at(3).toInt() < 20);
    QCOMPARE(env.targetTexts(), QStringList({"Folder", "0Bytes", "0", "0", "0", "0"}));
    QCOMPARE(control<QProgressBar>(&env.window, "ProgressBar1")->value(), 0);

    env.speedButton("SpeedButton2")->click();
    QVERIFY(env.waitForComparison());
    QCOMPARE(env.sourceTexts(), whole);
}

void CompareWindowTest::aComparisonAskedForWhileOneRunsStopsItAndRunsAfter()
{
    Env env;
    for (int i = 0; i < 50; ++i)
        env.tree.file("first/f" + std::to_string(i) + ".txt", "data");
    env.tree.folder("firstTarget");
    env.tree.file("second/x.txt", "x");
    env.tree.folder("secondTarget");
    env.timer()->setInterval(0); // the new ask comes due while the first runs

    QStringList events;
    int depth = 0;
    int deepest = 0;
    connect(&env.window, &CompareWindow::comparisonStarted, &env.window, [&] {
        events << "start";
        deepest = std::max(deepest, ++depth);
        if (events.size() == 1)
            QTimer::singleShot(0, &env.window, [&env] {
                env.window.compareTask(env.task("second", "second", "secondTarget"));
            });
    });
    connect(&env.window, &CompareWindow::comparisonFinished, &env.window, [&](bool stopped) {
        events << (stopped ? "stopped" : "done");
        --depth;
    });

    env.window.compareTask(env.task("first", "first", "firstTarget"));
    QTRY_COMPARE_WITH_TIMEOUT(env.finished.count(), 2, 10000);
    QCOMPARE(events, QStringList({"start", "stopped", "start", "done"}));
    QCOMPARE(deepest, 1);
    QCOMPARE(control<QLabel>(&env.window, "Label4")->text(), "second");
    QCOMPARE(env.sourceTexts(), QStringList({"Folder", "1Bytes", "0", "1", "0", "1"}));
    QVERIFY(!env.window.isComparing());
}

void CompareWindowTest::aComparisonDuringAViewListingEndsTheListing()
{
    Env env;
    for (int i = 0; i < 30; ++i)
        env.tree.file("src/f" + std::to_string(i) + ".txt", "data");
    env.tree.folder("dst");
    env.window.compareTask(env.task("t", "src", "dst"));
    QVERIFY(env.waitForComparison());

    // Refresh comes due while View is still filling the list: the comparison empties the
    // lists under it, so the listing must end rather than read or mix them.
    env.timer()->setInterval(0);
    env.window.setListingSlice(0);
    QTimer::singleShot(0, &env.window, [&env] { env.speedButton("SpeedButton2")->click(); });
    env.viewSource()->click();
    QTRY_COMPARE_WITH_TIMEOUT(env.finished.count(), 2, 10000);
    QCOMPARE(env.files()->topLevelItemCount(), 0);
    QCOMPARE(env.sourceTexts().at(5), "30");
}

void CompareWindowTest::popupMenuOpensFilesAndFolders_data()
{
    QTest::addColumn<QString>("now");     // what the row's path is when the item is chosen
    QTest::addColumn<QString>("item");    // Openfile1 or OpenFolder1
    QTest::addColumn<bool>("shellWorks"); // what the desktop's "open" reports
    QTest::addColumn<bool>("opened");     // the path went to openPath
    QTest::addColumn<bool>("shown");      // the path went to showInFileManager
    QTest::addColumn<QString>("message"); // the information box, %1 the path; empty: none

    QTest::newRow("open a file") << "file"
                                 << "Openfile1" << true << true << false << "";
    QTest::newRow("open a path that is now a folder") << "folder"
                                                      << "Openfile1" << true << true << false << "";
    QTest::newRow("open a deleted file")
        << "missing"
        << "Openfile1" << true << false << false << "The file does not exist.";
    QTest::newRow("the desktop cannot open it")
        << "file"
        << "Openfile1" << false << true << false << "Can not open: %1";
    QTest::newRow("show a file in its folder") << "file"
                                               << "OpenFolder1" << true << false << true << "";
    QTest::newRow("show a deleted file")
        << "missing"
        << "OpenFolder1" << true << false << false << "The folder does not exist.";
    QTest::newRow("show a path that is now a folder")
        << "folder"
        << "OpenFolder1" << true << false << false << "The folder does not exist.";
    QTest::newRow("the file manager cannot show it")
        << "file"
        << "OpenFolder1" << false << false << true << "Can not open the folder of: %1";
}

void CompareWindowTest::popupMenuOpensFilesAndFolders()
{
    QFETCH(QString, now);
    QFETCH(QString, item);
    QFETCH(bool, shellWorks);
    QFETCH(bool, opened);
    QFETCH(bool, shown);
    QFETCH(QString, message);

    Env env;
    env.tree.file("src/a.txt", "a");
    env.tree.file("src/b.txt", "b");
    env.tree.folder("dst");
    env.window.compareTask(env.task("t", "src", "dst"));
    QVERIFY(env.waitForComparison());
    env.viewSource()->click();
    QCOMPARE(env.files()->topLevelItemCount(), 2);

    auto *popup = control<QMenu>(&env.window, "PopupMenu1");
    auto *action = control<QAction>(&env.window, item.toLatin1().constData());
    emit popup->aboutToShow();
    QVERIFY(!action->isEnabled());

    // Both rows selected: the first row of the list is the one taken.
    env.files()->selectAll();
    emit popup->aboutToShow();
    QVERIFY(action->isEnabled());
    const QString first = env.files()->topLevelItem(0)->text(0);
    if (now != "file")
        QVERIFY(removeTreeForTest(first.toStdString()));
    if (now == "folder")
        env.tree.folder(first.toStdString().substr(env.tree.path().size()));
    env.dialogs.setShellResult(shellWorks);
    if (!message.isEmpty())
        env.dialogs.answerMessage(Dialogs::Answer::Ok);

    action->trigger();
    QCOMPARE(env.dialogs.openedPaths(), opened ? QStringList{first} : QStringList());
    QCOMPARE(env.dialogs.shownInFileManager(), shown ? QStringList{first} : QStringList());
    const auto boxes = env.dialogs.messages();
    QCOMPARE(boxes.size(), message.isEmpty() ? size_t(0) : size_t(1));
    if (!message.isEmpty()) {
        QCOMPARE(boxes[0].title, "Information");
        QCOMPARE(boxes[0].text, message.contains("%1") ? message.arg(first) : message);
        QCOMPARE(boxes[0].icon, Dialogs::Icon::Information);
        QCOMPARE(boxes[0].buttons, Dialogs::Buttons::Ok);
    }
}

// The View buttons stand below the table's rows, each under its side's column, with no line
// or text of the table or the file list under them.
void checkViewButtonsClearOfTheLists(Env &env)
{
    QTreeWidget *table = env.table();
    const int columnsLeft = table->x() + table->frameWidth();
    const struct
    {
        QPushButton *button;
        int column;
    } views[] = {{env.viewSource(), 1}, {env.viewTarget(), 2}};
    for (const auto &view : views) {
        const QRect button = view.button->geometry();
        QVERIFY2(button.top() > table->geometry().bottom(), qPrintable(view.button->objectName()));
        QVERIFY(!button.intersects(env.files()->geometry()));
        const int columnLeft = columnsLeft + table->columnViewportPosition(view.column);
        QVERIFY(button.left() >= columnLeft);
        QVERIFY(button.right() < columnLeft + table->columnWidth(view.column));
    }
    // The table shows its six rows whole.
    const QRect sixthRow = table->visualItemRect(table->topLevelItem(5));
    QVERIFY(sixthRow.isValid());
    QVERIFY(sixthRow.bottom() < table->viewport()->height());
}

void CompareWindowTest::geometryFollowsTheTableAndThePanelWidth()
{
    Env env;
    env.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.window));
    checkViewButtonsClearOfTheLists(env);

    env.window.resize(800, 531);
    QTRY_COMPARE(control<QWidget>(&env.window, "Panel1")->width(), 800);
    QCOMPARE(env.speedButton("SpeedButton1")->x(), 590);
    QCOMPARE(env.speedButton("SpeedButton6")->x(), 375);
    QCOMPARE(env.speedButton("SpeedButton2")->x(), 130);
}

// Made as small as it goes, the window keeps the table's six rows, the View buttons, some of
// the file list and the command buttons apart from one another, each whole in the window.
void CompareWindowTest::smallestWindowKeepsTheTableAndTheButtons()
{
    Env env;
    env.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&env.window));
    env.window.resize(100, 100);
    QTRY_COMPARE(env.window.size(), env.window.minimumSize());
    QVERIFY(env.window.minimumWidth() > 100 && env.window.minimumHeight() > 100);
    checkViewButtonsClearOfTheLists(env);
    QVERIFY(env.files()->height() > env.files()->header()->height());

    QRect previous;
    for (const char *name : {"SpeedButton2", "SpeedButton6", "SpeedButton1"}) {
        QToolButton *button = env.speedButton(name);
        const QRect inWindow(button->mapTo(&env.window, QPoint(0, 0)), button->size());
        QVERIFY2(env.window.rect().contains(inWindow), name);
        QVERIFY2(!previous.isValid() || previous.right() < inWindow.left(), name);
        previous = inWindow;
    }
    QVERIFY(env.window.rect().contains(env.viewTarget()->geometry()));
}

TARNWICK_WINDOW_TEST_MAIN(CompareWindowTest)
#include "test_comparewindow.moc"
