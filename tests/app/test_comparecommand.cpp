// The main window's Compare command: the compare window compares the selected task, with file
// attributes taking part exactly while the settings' result-window box is unchecked.

#include "application.h"
#include "comparewindow.h"
#include "fakeplatform.h"
#include "scripteddialogs.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"
#include "wholetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <sys/stat.h>

using namespace tarnwick;
using tarnwick::test::ScriptedDialogs;

namespace {

// Finds hidden windows too, which the test needs since it looks up the compare window before it is
// shown. A window with the right name but another type is passed over; when none fits, qFatal ends
// the program, so callers never get null.
template <typename T> T *topLevel(const char *objectName)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == objectName)
            if (auto *found = qobject_cast<T *>(widget))
                return found;
    qFatal("no window %s", objectName);
}

// Searches all descendants, not just direct children, and works for any QObject type: the test
// fetches timers with it as well as widgets.
template <typename T> T *control(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(name);
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace

class TestCompareCommand : public QObject
{
    Q_OBJECT
private slots:
    void compareShowsTheSelectedTaskWithTheSettingsAttributeSwitch();
};

void TestCompareCommand::compareShowsTheSelectedTaskWithTheSettingsAttributeSwitch()
{
    TempTree folder;
    FakePlatform platform;
    TestClock clock{"2024-01-02 10:00:00"};
    ScriptedDialogs dialogs;

    // The twins differ only in their permission bits, which travel in the attribute word.
    folder.file("src/a.txt", "alpha", "2020-01-01 10:00:00");
    folder.file("dst/a.txt", "alpha", "2020-01-01 10:00:00");
    // Set explicitly after the files are made, so the umask has no say. 0644 and 0600 differ in
    // the read bits of group and others; content and time are the same.
    QCOMPARE(::chmod(folder.path("src/a.txt").c_str(), 0644), 0);
    QCOMPARE(::chmod(folder.path("dst/a.txt").c_str(), 0600), 0);
    const auto task = [](const std::string &name, const std::string &source,
                         const std::string &target) {
        TaskEntry entry;
        entry.name = name;
        entry.source = source;
        entry.target = target;
        entry.options = "[Syn][FD]";
        return entry;
    };
    // Comes first in the list, so a command that took the first row instead of the selected one
    // would show "other" and fail.
    const TaskEntry other = task("other", "/nowhere/src", "/nowhere/dst");
    const TaskEntry wanted = task("wanted", folder.path("src"), folder.path("dst"));
    // Has to be on disk before the Application is built on the same folder; the count of 2 rows
    // below confirms that both tasks arrived.
    QVERIFY(writeTaskListFile(platform, folder.path("Tasks.tsk"), {other, wanted}));

    Application app(platform, clock, dialogs, folder.path());
    app.showMainWindow();
    QWidget *main = topLevel<QWidget>("Form1");
    // The start-up's timers fire as soon as the loop runs; a busy machine may take a while.
    QTRY_VERIFY_WITH_TIMEOUT(!control<QTimer>(main, "Timer2")->isActive() &&
                                 !control<QTimer>(main, "Timer3")->isActive(),
                             60000);
    auto *tasks = control<QTreeWidget>(main, "ListView1");
    QCOMPARE(tasks->topLevelItemCount(), 2);
    auto *window = topLevel<CompareWindow>("TForm6");
    QVERIFY(!window->isVisible());
    // The window exists before its first use, so the spy can be attached ahead of the click.
    QSignalSpy finished(window, &CompareWindow::comparisonFinished);
    QWidget *settings = topLevel<QWidget>("Form5");
    auto *resultWindowBox = control<QCheckBox>(settings, "CheckBox5");
    auto *table = control<QTreeWidget>(window, "ListView1");

    tasks->topLevelItem(1)->setSelected(true);
    // One file on each side gives counts of 1 and 0. Ticked, the attributes stay out and the pair
    // is identical; unticked, 0644 against 0600 makes it different.
    const struct
    {
        bool resultWindowTicked;
        QString identical;
        QString different;
    } cases[] = {{true, "1", "0"}, {false, "0", "1"}};
    for (const auto &c : cases) {
        // The setting is in force once the settings dialog's OK took it.
        resultWindowBox->setChecked(c.resultWindowTicked);
        control<QPushButton>(settings, "Button1")->click();
        control<QToolButton>(main, "SpeedButton5")->click();
        // wait() runs the event loop and counts only signals sent after it began, so this expects
        // the comparison to end after click() has returned.
        QVERIFY(finished.wait(10000));
        QVERIFY(window->isVisible());
        QCOMPARE(control<QLabel>(window, "Label4")->text(), "wanted");
        QCOMPARE(control<QLabel>(window, "Label5")->text(), QString::fromStdString(wanted.source));
        // Rows 4 and 5 hold the numbers of identical and different files as text in column 1. The
        // second pass reuses the open window, so they must be counted anew, not added up.
        QCOMPARE(table->topLevelItem(4)->text(1), c.identical);
        QCOMPARE(table->topLevelItem(5)->text(1), c.different);
    }
}

TARNWICK_WINDOW_TEST_MAIN(TestCompareCommand)
#include "test_comparecommand.moc"
