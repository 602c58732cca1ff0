// The task editor and the source folder options dialog in use, opened from the main
// window's New, Edit and Duplicate; folder browser, file dialog and message boxes are
// answered by the scripted dialogs service.

#include "application.h"
#include "fakeplatform.h"
#include "findcontrol.h"
#include "runner.h"
#include "scripteddialogs.h"
#include "sourceoptionsdialog.h"
#include "taskeditor.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"
#include "testhost.h"
#include "wholetext.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <memory>

using namespace tarnwick;
using tarnwick::test::ctl;
using tarnwick::test::ScriptedDialogs;
using Answer = Dialogs::Answer;

namespace {

// fromStdString() reads the bytes as UTF-8, so paths and task fields can be compared as QString,
// which QCOMPARE prints readably when a check fails.
QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Looks through all descendants of the window for a child with this object name and type. A null
// window counts as a missing control. qFatal() ends the whole run, so callers can use the result
// without a null check.
template <typename T> T *control(QWidget *window, const char *name)
{
    T *found = window ? window->findChild<T *>(name) : nullptr;
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The two lists differ only by object name: sources are in ListView2 and targets in ListView1. The
// main window has a ListView1 of its own, so the window passed in matters.
QTreeWidget *sourceList(QWidget *editor)
{
    return control<QTreeWidget>(editor, "ListView2");
}

QTreeWidget *targetList(QWidget *editor)
{
    return control<QTreeWidget>(editor, "ListView1");
}

QPushButton *button(QWidget *window, const char *name)
{
    return control<QPushButton>(window, name);
}

// Reads the top-level rows in the order shown, which lets a test check sorting as well as content.
// Column 0 holds the path; in the source list column 1 holds the row's options text.
QStringList rowTexts(QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

// The row must exist, because topLevelItem() gives null for an index out of range. Clearing first
// matters when an earlier step left another row selected.
void selectOnly(QTreeWidget *list, int row)
{
    list->clearSelection();
    list->topLevelItem(row)->setSelected(true);
}

// Runs steps on the modal window that the next exec() shows; a window the steps leave open
// is cancelled, so a failing test never hangs.
void onNextModal(const std::function<void(QWidget *)> &steps)
{
    // A zero timer fires once an event loop runs again, which is inside the exec() of the window
    // about to open. It must therefore be armed before the call that opens the window, since that
    // call blocks until the window closes. The steps are copied into the timer, but whatever they
    // capture by reference has to live until then.
    QTimer::singleShot(0, qApp, [steps] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window) {
            QTest::qFail("no modal window came up", __FILE__, __LINE__);
            return;
        }
        steps(window);
        // A failed QVERIFY or QCOMPARE inside the steps returns from the steps alone, so control
        // still arrives here and the window closes. A dialog the steps have already closed is no
        // longer visible and keeps its result. Some tests end their steps with the editor open and
        // count on this reject().
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    });
}

// Fills the options dialog's fields as the user would and presses OK.
struct OptionsInput
{
    // Each field has a default, so a test names just the ones it sets. Designated initialisers
    // must follow the declaration order, so moving a field here can stop the tests below from
    // compiling.
    QString nameInclude = {};
    bool nameIncludeWhole = false;
    QString nameExclude = {};
    QString typeInclude = {};
    QString typeExclude = {};
    QString folderExclude = {};
    bool folderExcludeWhole = false;
    bool system = false;
    bool hidden = false;
    bool readOnly = false;
};

// Writes all the fields, including those left at their defaults, so nothing the dialog was opened
// with survives by accident. The click on OK has to come last because it ends the dialog.
void enterOptions(QWidget *dialog, const OptionsInput &in)
{
    control<QLineEdit>(dialog, "Edit5")->setText(in.nameInclude);
    control<QCheckBox>(dialog, "CheckBox2")->setChecked(in.nameIncludeWhole);
    control<QLineEdit>(dialog, "Edit7")->setText(in.nameExclude);
    // OptionsInput has no field for this box, so it is cleared whatever the dialog was opened
    // with.
    control<QCheckBox>(dialog, "CheckBox6")->setChecked(false);
    control<QLineEdit>(dialog, "Edit1")->setText(in.typeInclude);
    control<QLineEdit>(dialog, "Edit2")->setText(in.typeExclude);
    control<QLineEdit>(dialog, "Edit6")->setText(in.folderExclude);
    control<QCheckBox>(dialog, "CheckBox7")->setChecked(in.folderExcludeWhole);
    control<QCheckBox>(dialog, "CheckBox1")->setChecked(in.system);
    control<QCheckBox>(dialog, "CheckBox3")->setChecked(in.hidden);
    control<QCheckBox>(dialog, "CheckBox4")->setChecked(in.readOnly);
    button(dialog, "Button1")->click();
}

// The task starts unchecked and in state RanOver on purpose: the editor's results are expected to
// be checked and New, so a row that was never rewritten shows up in the comparison.
TaskEntry makeTask(const std::string &name, const std::string &source, const std::string &target,
                   const std::string &options, const std::string &lastRun = {})
{
    TaskEntry task;
    task.name = name;
    task.source = source;
    task.target = target;
    task.options = options;
    task.lastRun = lastRun;
    task.checked = false;
    task.state = TaskState::RanOver;
    return task;
}

} // namespace

// One program per test, with a temporary folder tree for sources and targets.
struct Program
{
    // Two separate trees: this one is the program's own folder, where start() puts the task list,
    // and the next holds the sources and targets. The program's files thus never turn up among the
    // folders under test.
    TempTree folder;
    TempTree tree;
    FakePlatform platform;
    TestClock clock{"2024-01-02 10:00:00"};
    ScriptedDialogs dialogs;
    // Declared last and so destroyed first, while the platform, clock and dialogs given to its
    // constructor still exist.
    std::unique_ptr<Application> app;

    // Starts the program with tasks as its default list (read at start-up).
    void start(const std::vector<TaskEntry> &tasks = {})
    {
        // With no tasks no list file is written at all. The file name is joined to the folder path
        // without a separator, so the path has to end in one. Writing must come before the
        // Application is made and started, or the rows would not be there to read.
        if (!tasks.empty())
            QVERIFY(writeTaskListFile(platform, folder.path() + "Tasks.tsk", tasks));
        app = std::make_unique<Application>(platform, clock, dialogs, folder.path());
        app->showMainWindow();
        app->mainWindow().completeStartUp();
        // Proves the list was really read before the test goes on; otherwise a later wrong row
        // count would be blamed on the editor.
        QCOMPARE(app->mainWindow().rowCount(), static_cast<int>(tasks.size()));
    }
    MainWindow &form() { return app->mainWindow(); }
    // Gives a snapshot by value. Later changes in the main window do not show in it, so tests call
    // it after the editor has closed.
    std::vector<TaskEntry> rows()
    {
        std::vector<TaskEntry> result;
        result.reserve(static_cast<size_t>(form().rowCount()));
        for (int i = 0; i < form().rowCount(); ++i)
            result.push_back(form().row(i));
        return result;
    }
    std::string path(const std::string &rel) { return tree.path(rel); }
    QString qpath(const std::string &rel) { return q(tree.path(rel)); }
};

// Each test queues its scripted answers in the order the clicks will ask for them, arms the steps
// with onNextModal(), and then calls the main window method that opens the editor. In the editor,
// Button1 is Next on the first page and Done on the second, Button3 goes back and Button2 cancels.
// Button6 adds a source folder, Button4 source files and Button8 a target folder; Button7 removes
// the selected source and Button9 opens its options.
class TestTaskEditor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Program> p;

private slots:
    // Qt Test calls this before each test, so no program or folder is shared between tests.
    // Starting the program is left to the test, because some first need tasks to load or files on
    // disk.
    void init()
    {
        p = std::make_unique<Program>();
        p->tree.folder("src-b");
        p->tree.folder("src-a");
        p->tree.folder("t1");
        p->tree.folder("t2");
        p->tree.folder("t3");
    }
    void cleanup()
    {
        // An answer left over means that a chooser or message the test expected never came up, so
        // this catches a missing dialog even when the test itself checks nothing about it.
        QCOMPARE(p->dialogs.pendingAnswers(), 0);
        p.reset();
    }

    // Two sources and three targets must give 2 x 3 = 6 tasks, one for each pair. Options set on
    // one source row must reach the three tasks of that source and leave the other three alone.
    void newTaskFromTwoSourcesAndThreeTargets()
    {
        p->start();
        // Folders are given out of order, src-b before src-a and t3 before t1, so the row checks
        // below can tell a sorted list from one kept in the order of adding.
        for (const char *rel : {"src-b", "src-a"})
            p->dialogs.answerFolder(p->qpath(rel));
        for (const char *rel : {"t3", "t1", "t2", "t1"}) // the second t1 is skipped
            p->dialogs.answerFolder(p->qpath(rel));
        // These are filled in by the steps, which run while addNewTask() is blocked in the editor,
        // and are checked once it returns.
        QString title;
        bool options = false;
        onNextModal([&](QWidget *editor) {
            title = editor->windowTitle();
            QCOMPARE(editor->objectName(), QString("TForm3"));
            QVERIFY(control<QRadioButton>(editor, "RadioButton1")->isChecked());
            control<QRadioButton>(editor, "RadioButton2")->click(); // copy, rename on
            button(editor, "Button1")->click();
            QCOMPARE(button(editor, "Button1")->text(), QString("&Done"));
            // No row is selected yet, so there is nothing whose options could be opened.
            QVERIFY(!button(editor, "Button9")->isEnabled());
            button(editor, "Button6")->click();
            button(editor, "Button6")->click();
            // Four clicks use up the four target answers but leave three rows, as t1 was chosen
            // twice.
            for (int i = 0; i < 4; ++i)
                button(editor, "Button8")->click();
            QCOMPARE(rowTexts(sourceList(editor), 0),
                     (QStringList{p->qpath("src-a"), p->qpath("src-b")}));
            QCOMPARE(rowTexts(targetList(editor), 0),
                     (QStringList{p->qpath("t1"), p->qpath("t2"), p->qpath("t3")}));
            // The first folder named the task; automatic naming is back on for Done.
            QCOMPARE(control<QLineEdit>(editor, "Edit1")->text(), QString("src-b"));
            QVERIFY(!control<QCheckBox>(editor, "CheckBox3")->isChecked());
            // With this box on, Done names each task after its own source. That is why the rows
            // below read src-a three times and src-b three times, although the name box says
            // src-b.
            control<QCheckBox>(editor, "CheckBox3")->click();

            // Row 1 is src-b because the list is sorted; row 0, src-a, keeps the plain "[FD]".
            selectOnly(sourceList(editor), 1);
            QVERIFY(button(editor, "Button9")->isEnabled());
            // Armed from within the editor's steps, before the click that opens the options
            // dialog. The click does not return until that dialog closes, so the row's new text
            // can be checked right after it.
            onNextModal([&](QWidget *dialog) {
                options = true;
                QCOMPARE(control<QGroupBox>(dialog, "GroupBox1")->title(), p->qpath("src-b"));
                // The typed " .mp3, .wma " is cleaned before it is stored: blanks and leading dots
                // go and the comma becomes a semicolon, giving "mp3;wma".
                enterOptions(dialog, {.typeInclude = " .mp3, .wma ", .hidden = true});
            });
            button(editor, "Button9")->click();
            QCOMPARE(sourceList(editor)->topLevelItem(1)->text(1), QString("[FD][Ti]mp3;wma[Eh]"));
            button(editor, "Button1")->click();
        });
        p->form().addNewTask();

        // Guards against the inner steps never having run, in which case their checks would have
        // passed unseen.
        QVERIFY(options);
        QCOMPARE(title, QString("Add new task"));
        const auto rows = p->rows();
        QCOMPARE(rows.size(), size_t(6));
        QStringList seen;
        for (const TaskEntry &task : rows) {
            seen << q(task.name + " " + task.options);
            QCOMPARE(task.state, TaskState::New);
            QVERIFY(task.checked);
            QCOMPARE(q(task.lastRun), QString());
        }
        // A task's options are the copy type chosen on the first page followed by the source row's
        // own text: "[Cop][Ren]" plus "[FD][Ti]mp3;wma[Eh]" for src-b. Tasks run through the
        // targets within each source, so with three targets the row is source index x 3 + target
        // index, and row 5 = 1 x 3 + 2 is src-b to t3.
        QCOMPARE(seen, (QStringList{"src-a [Cop][Ren][FD]", "src-a [Cop][Ren][FD]",
                                    "src-a [Cop][Ren][FD]", "src-b [Cop][Ren][FD][Ti]mp3;wma[Eh]",
                                    "src-b [Cop][Ren][FD][Ti]mp3;wma[Eh]",
                                    "src-b [Cop][Ren][FD][Ti]mp3;wma[Eh]"}));
        QCOMPARE(q(rows[0].source), p->qpath("src-a"));
        QCOMPARE(q(rows[0].target), p->qpath("t1"));
        QCOMPARE(q(rows[2].target), p->qpath("t3"));
        QCOMPARE(q(rows[3].source), p->qpath("src-b"));
        QCOMPARE(q(rows[5].target), p->qpath("t3"));
        QCOMPARE(p->form().statusPanelText(0), QString("Task Number 6"));
        QVERIFY(ctl<QToolButton>(p->form(), "SpeedButton1")->isEnabled());
        QVERIFY(ctl<QToolButton>(p->form(), "SpeedButton8")->isEnabled());
    }

    // An edit that ends with more pairs than the one task it started from reuses that task's row
    // for the first pair and adds rows at the end for the rest.
    void editWithASecondTargetWritesOverTheFirstAndAppendsOne()
    {
        // "Other" stands in front so the edited task is not row 0; writing to the wrong row would
        // change it. The source of "Photos" carries the "[LBL]" prefix while its target does not.
        p->start({makeTask("Other", "/o/s", "/o/t", "[Syn][FD]"),
                  makeTask("Photos", "[LBL]" + p->path("src-a"), p->path("t1"),
                           "[Cop][Ren][FD][Ti]jpg", "2024-01-01 09:00:00")});
        // Registers a volume labelled LBL at the tree's path, which gives the "[LBL]" prefix
        // something to refer to. It has to be in place before the editor opens the task.
        p->platform.addVolume(p->tree.path(), "LBL", "EXT4");
        ctl<QTreeWidget>(p->form(), "ListView1")->topLevelItem(1)->setSelected(true);
        p->dialogs.answerFolder(p->qpath("t2"));
        QString title;
        onNextModal([&](QWidget *editor) {
            title = editor->windowTitle();
            QVERIFY(control<QRadioButton>(editor, "RadioButton2")->isChecked());
            // Bold type marks the chosen copy type, so both a bold and a plain button are checked.
            QVERIFY(control<QRadioButton>(editor, "RadioButton2")->font().bold());
            QVERIFY(!control<QRadioButton>(editor, "RadioButton1")->font().bold());
            QVERIFY(control<QCheckBox>(editor, "CheckBox2")->isChecked());
            QVERIFY(!control<QCheckBox>(editor, "CheckBox5")->isChecked());
            // On because the task has a volume prefix; the untagged task in
            // duplicateOfAnUntaggedTask() opens with it off. While it is on, the paths are stored
            // with the prefix, which is why t1 comes back as "[LBL]" plus its path.
            QVERIFY(control<QCheckBox>(editor, "CheckBox6")->isChecked());
            button(editor, "Button1")->click();
            // The copy type part, "[Cop][Ren]", belongs to the first page, so the source row shows
            // just the rest of the stored options.
            QCOMPARE(rowTexts(sourceList(editor), 1), QStringList{"[FD][Ti]jpg"});
            button(editor, "Button8")->click();
            button(editor, "Button1")->click();
        });
        p->form().editTask();

        QCOMPARE(title, QString("Edit task"));
        const auto rows = p->rows();
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(q(rows[0].name), QString("Other"));
        QCOMPARE(q(rows[1].name), QString("Photos"));
        QCOMPARE(q(rows[1].source), "[LBL]" + p->qpath("src-a"));
        QCOMPARE(q(rows[1].target), "[LBL]" + p->qpath("t1"));
        // The row written over keeps its last run, while the appended row 2 starts without one.
        // Both come from the same edit, so the last run belongs to the old row and not to the
        // options or the source.
        QCOMPARE(q(rows[1].lastRun), QString("2024-01-01 09:00:00"));
        // The task was loaded as RanOver and unchecked; editing makes it New and checked.
        QCOMPARE(rows[1].state, TaskState::New);
        QVERIFY(rows[1].checked);
        QCOMPARE(q(rows[2].target), "[LBL]" + p->qpath("t2"));
        QCOMPARE(q(rows[2].lastRun), QString());
        QCOMPARE(q(rows[2].options), QString("[Cop][Ren][FD][Ti]jpg"));
        QCOMPARE(p->form().statusPanelText(0), QString("Task Number 3"));
    }

    // The steps press Next and Done without touching anything, so whatever differs between the two
    // rows comes from duplicating alone.
    void duplicateOfAnUntaggedTask()
    {
        const TaskEntry original =
            makeTask("Docs", p->path("src-a"), p->path("t1"), "[Syn][Rem][FD][Er]", "yesterday");
        p->start({original});
        ctl<QTreeWidget>(p->form(), "ListView1")->topLevelItem(0)->setSelected(true);
        QString title;
        onNextModal([&](QWidget *editor) {
            title = editor->windowTitle();
            // The task's paths have no volume prefix, so tagging starts off and the copy is stored
            // without one too.
            QVERIFY(!control<QCheckBox>(editor, "CheckBox6")->isChecked());
            QVERIFY(control<QCheckBox>(editor, "CheckBox5")->isChecked());
            button(editor, "Button1")->click();
            button(editor, "Button1")->click();
        });
        p->form().duplicateTask();

        QCOMPARE(title, QString("Add a duplicated task"));
        const auto rows = p->rows();
        QCOMPARE(rows.size(), size_t(2));
        // The original must be untouched, including its RanOver state and its last run text.
        QVERIFY(rows[0] == original);
        // Building the expected row from the original means that state, checked and last run may
        // differ, and any other field the comparison covers must be carried over unchanged.
        TaskEntry expected = original;
        expected.state = TaskState::New;
        expected.checked = true;
        expected.lastRun.clear();
        QVERIFY(rows[1] == expected);
    }

    // Follows the name box while sources are added: a root has no name to offer, the first source
    // that has one fills the box and switches automatic naming off, and later sources leave it
    // alone.
    void namesFromFoldersFilesAndTheRoot()
    {
        p->tree.file("files/notes.txt", "n");
        p->tree.file("files/b.txt", "b");
        p->start();
        // The root of the drive the test's folders are on ("/" on POSIX).
        p->dialogs.answerFolder(QDir::toNativeSeparators(QDir::rootPath()));
        // One answer returns both files, so a single click on Button4 adds two rows.
        p->dialogs.answerFiles({p->qpath("files/notes.txt"), p->qpath("files/b.txt")});
        p->dialogs.answerFolder(p->qpath("src-a"));
        p->dialogs.answerFolder(p->qpath("t1"));
        p->dialogs.answerMessage(Answer::Ok); // "/" holds the target
        onNextModal([&](QWidget *editor) {
            button(editor, "Button1")->click();
            auto *name = control<QLineEdit>(editor, "Edit1");
            auto *automatic = control<QCheckBox>(editor, "CheckBox3");
            button(editor, "Button6")->click(); // "/" has no name to give the box
            QCOMPARE(name->text(), QString());
            QVERIFY(automatic->isChecked());
            button(editor, "Button4")->click(); // the first file names the box
            QCOMPARE(name->text(), QString("notes.txt"));
            QVERIFY(!automatic->isChecked());
            button(editor, "Button6")->click();
            // Rows sort by path and not by kind: the root, files/b.txt, files/notes.txt, then
            // src-a. This is why the two "[FL]" rows stand between folders, and why row 1 is b.txt
            // although notes.txt was picked first.
            QCOMPARE(rowTexts(sourceList(editor), 1),
                     (QStringList{"[FD]", "[FL]", "[FL]", "[FD]"}));
            // A file row has no options.
            selectOnly(sourceList(editor), 1);
            QVERIFY(!button(editor, "Button9")->isEnabled());
            QVERIFY(button(editor, "Button7")->isEnabled());
            button(editor, "Button8")->click();
            // Turned back on so that each task is named after its own source; the box still says
            // notes.txt.
            automatic->click();
            button(editor, "Button1")->click(); // refused: "/" holds every target
            QVERIFY(editor->isVisible());
            // Removing the root takes away the one source that contains the target. The selection
            // goes with the row, so Remove is disabled again, and the next Done is accepted.
            selectOnly(sourceList(editor), 0);
            button(editor, "Button7")->click();
            QVERIFY(!button(editor, "Button7")->isEnabled());
            button(editor, "Button1")->click();
        });
        p->form().addNewTask();

        QStringList names;
        for (const TaskEntry &task : p->rows())
            names << q(task.name);
        // Names follow the sorted source rows, one task for each remaining source with the single
        // target t1.
        QCOMPARE(names, (QStringList{"b.txt", "notes.txt", "src-a"}));
        QCOMPARE(p->dialogs.messageTexts().size(), 1);
        QVERIFY(p->dialogs.messageTexts().at(0).startsWith(
            "The source and the target folder are the same folder, or one lies inside the other"));
    }

    // Done checks the name, then the sources, then the targets, then whether source and target
    // overlap. It stops at the first problem, so each refused press gives one message. The steps
    // mend one problem at a time to bring up the next.
    void doneWarnsInOrderAndStaysOpen()
    {
        p->start();
        p->dialogs.answerMessage(Answer::Ok);
        p->dialogs.answerMessage(Answer::Ok);
        p->dialogs.answerFolder(p->qpath("src-a"));
        p->dialogs.answerMessage(Answer::Ok);
        p->dialogs.answerFolder(p->qpath("src-a/backup"));
        p->dialogs.answerFolder(""); // a cancelled browser adds nothing
        p->dialogs.answerMessage(Answer::Ok);
        onNextModal([&](QWidget *editor) {
            button(editor, "Button1")->click();
            control<QCheckBox>(editor, "CheckBox3")->click(); // off with an empty name
            button(editor, "Button1")->click();
            // With automatic naming on, an empty name box is no longer an error, so the next press
            // gets as far as the source check.
            control<QCheckBox>(editor, "CheckBox3")->click();
            button(editor, "Button1")->click();
            button(editor, "Button6")->click();
            button(editor, "Button1")->click();
            button(editor, "Button8")->click();
            button(editor, "Button8")->click();
            // The target src-a/backup lies inside the source src-a, which is the fourth refusal;
            // its message has to contain the target's path.
            button(editor, "Button1")->click();
            QVERIFY(editor->isVisible());
            QCOMPARE(button(editor, "Button1")->text(), QString("&Done"));
            // Of the two clicks on Button8 the second got an empty answer, so one target remains.
            QCOMPARE(targetList(editor)->topLevelItemCount(), 1);
            button(editor, "Button2")->click();
        });
        p->form().addNewTask();

        const auto messages = p->dialogs.messages();
        QCOMPARE(messages.size(), size_t(4));
        QCOMPARE(messages[0].text, QString("The task name is empty."));
        QCOMPARE(messages[1].text, QString("The source folder or file is empty."));
        QCOMPARE(messages[2].text, QString("The target folder is empty."));
        QVERIFY(messages[3].text.contains(p->qpath("src-a/backup")));
        for (const auto &message : messages) {
            QCOMPARE(message.title, QString("Warning"));
            QCOMPARE(message.icon, Dialogs::Icon::Warning);
        }
        QCOMPARE(p->form().rowCount(), 0);
    }

    // Goes forward, back and forward again to show that the options are built from the copy type
    // chosen last, while the source and target lists survive the trip.
    void previousAndNextRebuildTheCopyTypeAndMoveWithoutRename()
    {
        p->start();
        p->dialogs.answerFolder(p->qpath("src-a"));
        p->dialogs.answerFolder(p->qpath("t1"));
        onNextModal([&](QWidget *editor) {
            auto *copyRename = control<QCheckBox>(editor, "CheckBox2");
            auto *moveRename = control<QCheckBox>(editor, "CheckBox1");
            auto *remove = control<QCheckBox>(editor, "CheckBox5");
            // The boxes belong to the radio buttons: remove to RadioButton1, copyRename to
            // RadioButton2, moveRename to RadioButton4, and none to RadioButton3. isHidden()
            // reports the box's own state and does not depend on whether its parents are on
            // screen.
            QVERIFY(!remove->isHidden() && copyRename->isHidden() && moveRename->isHidden());
            control<QRadioButton>(editor, "RadioButton2")->click();
            QVERIFY(remove->isHidden() && !copyRename->isHidden() && moveRename->isHidden());
            QVERIFY(copyRename->isChecked());
            button(editor, "Button1")->click();
            button(editor, "Button6")->click();
            button(editor, "Button8")->click();
            button(editor, "Button3")->click(); // Previous
            QCOMPARE(button(editor, "Button1")->text(), QString("&Next"));
            QVERIFY(button(editor, "Button3")->isHidden());
            control<QRadioButton>(editor, "RadioButton3")->click();
            QVERIFY(remove->isHidden() && copyRename->isHidden() && moveRename->isHidden());
            control<QRadioButton>(editor, "RadioButton4")->click();
            QVERIFY(control<QRadioButton>(editor, "RadioButton4")->font().bold());
            QVERIFY(!control<QRadioButton>(editor, "RadioButton2")->font().bold());
            moveRename->click(); // off; the hidden copy box stays on
            QVERIFY(copyRename->isChecked());
            button(editor, "Button1")->click();
            QCOMPARE(sourceList(editor)->topLevelItemCount(), 1); // the lists stayed
            button(editor, "Button1")->click();
        });
        p->form().addNewTask();
        QCOMPARE(p->rows().size(), size_t(1));
        // No "[Ren]" appears although copyRename is still checked: only the box of the chosen type
        // counts, and moveRename was switched off.
        QCOMPARE(q(p->rows()[0].options), QString("[Mov][FD]"));
    }

    // The option box under the chosen radio button shows and hides in a room of its own: the
    // radio buttons stay where they are whichever is chosen.
    void radioButtonsKeepTheirPlacesWhicheverIsChosen()
    {
        p->start();
        onNextModal([&](QWidget *editor) {
            // Returns the four vertical positions as one string, so a single comparison covers all
            // the buttons and a failure prints them together.
            const auto places = [editor] {
                // Showing or hiding a box merely posts a layout request. Without delivering it
                // here, y() would still give the positions from before the click and the test
                // could not fail.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QStringList ys;
                for (const char *name :
                     {"RadioButton1", "RadioButton3", "RadioButton2", "RadioButton4"})
                    ys << QString::number(control<QRadioButton>(editor, name)->y());
                return ys.join(' ');
            };
            const QString first = places();
            // Ends with RadioButton1, the choice a new task starts with, so the way back to the
            // starting state is checked as well.
            for (const char *name :
                 {"RadioButton2", "RadioButton3", "RadioButton4", "RadioButton1"}) {
                control<QRadioButton>(editor, name)->click();
                QCOMPARE(places(), first);
            }
            button(editor, "Button2")->click(); // Cancel
        });
        p->form().addNewTask();
    }

    // Covers the three ways in: a source folder, source files and a target folder. Each refusal
    // shows one message and adds nothing for the bad path.
    void pathsWithLineBreaksAreRefused()
    {
        p->start();
        const QString folder = p->qpath("odd\nname");
        p->dialogs.answerFolder(folder);
        p->dialogs.answerMessage(Answer::Ok);
        // One good and one bad file in the same answer: the good one must still be added, and the
        // message must name just the bad one.
        p->dialogs.answerFiles({p->qpath("ok.txt"), p->qpath("bad\rfile.txt")});
        p->dialogs.answerMessage(Answer::Ok);
        p->dialogs.answerFolder(folder);
        p->dialogs.answerMessage(Answer::Ok);
        onNextModal([&](QWidget *editor) {
            button(editor, "Button1")->click();
            button(editor, "Button6")->click();
            button(editor, "Button4")->click();
            button(editor, "Button8")->click();
            QCOMPARE(rowTexts(sourceList(editor), 0), QStringList{p->qpath("ok.txt")});
            QCOMPARE(targetList(editor)->topLevelItemCount(), 0);
            button(editor, "Button2")->click();
        });
        p->form().addNewTask();
        const QStringList texts = p->dialogs.messageTexts();
        QCOMPARE(texts.size(), 3);
        for (const QString &text : texts)
            QVERIFY(
                text.startsWith("A path that holds a line break can not be kept in a task list"));
        // The message shows the break as the two characters backslash and n, so the path stays on
        // one line and the reader can see what is wrong with it.
        QVERIFY(texts[0].contains(p->qpath("odd\\nname")));
        QVERIFY(texts[1].contains(p->qpath("bad\\rfile.txt")));
        QVERIFY(!texts[1].contains("ok.txt"));
        QCOMPARE(p->form().rowCount(), 0);
    }

    // The options dialog's stored texts, and what a reopening shows.
    void optionsDialogStoresAndShowsAgain()
    {
        p->start();
        // The same dialog object serves all the cases, so anything left in its fields by one case
        // would show up in the next.
        SourceOptionsDialog &dialog = *p->app->context().sourceOptionsDialog;
        struct Case
        {
            const char *name;
            OptionsInput input;
            QString stored;
        };
        // Texts begin with "[FD]" and name just what is set. A whole-name box adds a "w" to its
        // tag, as in "[Liw]" against "[Li]". In "blank fields" the spaces and the lone dot clean
        // down to nothing, and the ticked whole-name box leaves no trace without a list. In
        // "cleaned", " .mp3, .wma ;txt " becomes "mp3;wma;txt".
        const Case cases[] = {
            {"empty", {}, "[FD]"},
            {"example",
             {.nameInclude = "a.txt;b.txt",
              .nameIncludeWhole = true,
              .typeExclude = "tmp",
              .system = true,
              .hidden = true},
             "[FD][Liw]a.txt;b.txt[Te]tmp[Es][Eh]"},
            {"read-only", {.readOnly = true}, "[FD][Er]"},
            {"folders whole",
             {.nameInclude = "x", .folderExclude = "temp;cache", .folderExcludeWhole = true},
             "[FD][Li]x[Dew]temp;cache"},
            {"blank fields",
             {.nameInclude = "   ", .nameIncludeWhole = true, .typeInclude = "."},
             "[FD]"},
            {"cleaned", {.typeInclude = " .mp3, .wma ;txt "}, "[FD][Ti]mp3;wma;txt"},
        };
        for (const Case &c : cases) {
            std::optional<std::string> stored;
            onNextModal([&](QWidget *window) { enterOptions(window, c.input); });
            // Opened with an excluded name and the read-only flag already set. None of the
            // expected texts holds "[Le]", and just one holds "[Er]", so old values that were not
            // overwritten are caught.
            stored = dialog.editAttributes("/some/folder", "[FD][Le]old[Er]");
            QVERIFY2(stored.has_value(), c.name);
            QCOMPARE(q(*stored), c.stored);

            // Reopening shows exactly what was stored; Cancel keeps it.
            onNextModal([&](QWidget *window) {
                // The fields are compared with the decoded text and not with the input, because
                // cleaning may have changed what was typed: " .mp3, .wma ;txt " must come back as
                // "mp3;wma;txt".
                const TaskOptions back = DecodeTaskOptions(*stored);
                QCOMPARE(control<QLineEdit>(window, "Edit5")->text(), q(back.nameInclude.list));
                QCOMPARE(control<QCheckBox>(window, "CheckBox2")->isChecked(),
                         back.nameInclude.wholeNameOnly);
                QCOMPARE(control<QLineEdit>(window, "Edit7")->text(), q(back.nameExclude.list));
                QCOMPARE(control<QLineEdit>(window, "Edit1")->text(), q(back.typeInclude));
                QCOMPARE(control<QLineEdit>(window, "Edit2")->text(), q(back.typeExclude));
                QCOMPARE(control<QLineEdit>(window, "Edit6")->text(), q(back.folderExclude.list));
                QCOMPARE(control<QCheckBox>(window, "CheckBox7")->isChecked(),
                         back.folderExclude.wholeNameOnly);
                QCOMPARE(control<QCheckBox>(window, "CheckBox1")->isChecked(), back.excludeSystem);
                QCOMPARE(control<QCheckBox>(window, "CheckBox3")->isChecked(), back.excludeHidden);
                QCOMPARE(control<QCheckBox>(window, "CheckBox4")->isChecked(),
                         back.excludeReadOnly);
                // Gives Cancel a change to throw away. The call then returns no value, which is
                // how the caller tells Cancel from an OK that stored "[FD]".
                control<QLineEdit>(window, "Edit5")->setText("changed");
                button(window, "Button2")->click();
            });
            QVERIFY2(!dialog.editAttributes("/some/folder", *stored).has_value(), c.name);
        }
    }

    // A task made in the editor runs, and its filters decide what is copied.
    // Options is for a folder source only, whatever changed the selection last (a click, a
    // row added above the selected one), and a file row stays "[FL]".
    void optionsAreOnlyForAFolderRow()
    {
        // The name starts with z so that the file sorts after src-a; adding the folder then pushes
        // the selected row from 0 to 1.
        const QString file = q(p->tree.file("z-file.txt", "z"));
        p->start();
        p->dialogs.answerFiles({file});
        p->dialogs.answerFolder(p->qpath("src-a"));
        bool optionsOpened = false;
        onNextModal([&](QWidget *editor) {
            button(editor, "Button1")->click();
            button(editor, "Button4")->click();
            QTreeWidget *sources = sourceList(editor);
            // A real click on the row, sent to the viewport because tree rows are not widgets and
            // visualItemRect() is in viewport coordinates. It goes through the user's path to a
            // selection, unlike selectOnly().
            QTest::mouseClick(sources->viewport(), Qt::LeftButton, {},
                              sources->visualItemRect(sources->topLevelItem(0)).center());
            QVERIFY(!button(editor, "Button9")->isEnabled());
            button(editor, "Button6")->click(); // the folder's row comes first
            QCOMPARE(rowTexts(sources, 0), (QStringList{p->qpath("src-a"), file}));
            // The selection stays with the file and not with the row number, so Options must stay
            // off even though a folder now stands at row 0.
            QVERIFY(sources->topLevelItem(1)->isSelected());
            QVERIFY(!button(editor, "Button9")->isEnabled());

            // Even pressed by other means, Options does nothing for the file row.
            button(editor, "Button9")->setEnabled(true);
            // onNextModal() does not fit here. No dialog is expected, so the active modal window
            // is the editor itself, and the helper would run its steps on it and then cancel it.
            // This timer acts only on a window other than the editor.
            QTimer::singleShot(0, qApp, [&optionsOpened, editor] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal && modal != editor) {
                    optionsOpened = true;
                    qobject_cast<QDialog *>(modal)->reject();
                }
            });
            button(editor, "Button9")->click();
            // The click returned without running an event loop, so the timer is still waiting. It
            // is let through here, while the editor is open and the flag can be set.
            QCoreApplication::processEvents();
            QCOMPARE(rowTexts(sources, 1), (QStringList{"[FD]", "[FL]"}));

            selectOnly(sources, 0);
            QVERIFY(button(editor, "Button9")->isEnabled());
        });
        p->form().addNewTask();
        QVERIFY(!optionsOpened);
    }

    // The choosers open at the selected row's folder (a file's own folder), else at home.
    void choosersOpenAtTheSelectedRowsFolder()
    {
        // docs/a.txt sorts before src-a, so once the file is added row 0 is no longer the folder.
        const QString file = q(p->tree.file("docs/a.txt", "a"));
        p->start();
        p->dialogs.answerFolder(p->qpath("src-a"));
        p->dialogs.answerFolder(p->qpath("t1"));
        p->dialogs.answerFiles({file});
        p->dialogs.answerFolder(QString());
        p->dialogs.cancelFiles();
        p->dialogs.answerFolder(QString());
        onNextModal([&](QWidget *editor) {
            button(editor, "Button1")->click();
            button(editor, "Button6")->click(); // nothing selected yet
            button(editor, "Button8")->click();
            selectOnly(sourceList(editor), 0);
            button(editor, "Button4")->click(); // at the folder row's folder
            // Row 0 is now the file, as the next check confirms; the steps from here on look at a
            // file row's folder.
            selectOnly(sourceList(editor), 0);
            QCOMPARE(sourceList(editor)->topLevelItem(0)->text(0), file);
            button(editor, "Button6")->click(); // at the file row's folder
            button(editor, "Button4")->click();
            selectOnly(targetList(editor), 0);
            button(editor, "Button8")->click();
        });
        p->form().addNewTask();
        QStringList folders;
        for (const ScriptedDialogs::Call &call : p->dialogs.calls())
            folders << call.fileOptions.initialFolder;
        // One entry for each chooser in click order. The first two opened with nothing selected
        // and got an empty folder. Then come src-a for the folder row, docs twice for the file
        // row, whose selection outlasts the cancelled browser, and t1 for the target row.
        QCOMPARE(folders, (QStringList{QString(), QString(), p->qpath("src-a"), p->qpath("docs"),
                                       p->qpath("docs"), p->qpath("t1")}));
    }

    // Takes the options text from the editor through to a real run, so the two sides are shown to
    // agree on what the tags mean.
    void aTaskMadeInTheEditorRunsWithItsFilters()
    {
        // Each file tests one rule: a.mp3 passes, b.txt has the wrong type, temp/c.mp3 has the
        // right type but lies in an excluded folder, and keep/d.mp3 shows that other subfolders
        // are still entered.
        p->tree.file("music/a.mp3", "a");
        p->tree.file("music/b.txt", "b");
        p->tree.file("music/temp/c.mp3", "c");
        p->tree.file("music/keep/d.mp3", "d");
        p->tree.folder("backup");
        p->start();
        p->dialogs.answerFolder(p->qpath("music"));
        p->dialogs.answerFolder(p->qpath("backup"));
        onNextModal([&](QWidget *editor) {
            button(editor, "Button1")->click();
            button(editor, "Button6")->click();
            button(editor, "Button8")->click();
            selectOnly(sourceList(editor), 0);
            onNextModal([&](QWidget *dialog) {
                enterOptions(dialog, {.typeInclude = "mp3", .folderExclude = "temp"});
            });
            button(editor, "Button9")->click();
            button(editor, "Button1")->click();
        });
        p->form().addNewTask();
        QCOMPARE(p->rows().size(), size_t(1));
        const TaskEntry made = p->rows()[0];
        // "[Syn]" is there because the copy type a new task starts with was left alone.
        QCOMPARE(q(made.options), QString("[Syn][FD][Ti]mp3[De]temp"));

        // The task runs against a test host and not the main window, so the outcome is read from
        // host.rows; the row in the main window plays no part.
        TestHost host;
        host.settings.log = false;
        host.settings.showResult = false;
        host.addRow(made);
        // The data folder lies beside music and backup, not inside them, so whatever the runner
        // writes there can not mix with the copied files.
        Runner runner(p->platform, p->clock, host, host, p->tree.folder("data"));
        runner.run();

        QCOMPARE(host.rows[0].state, TaskState::RanOver);
        QVERIFY(p->tree.exists("backup/a.mp3"));
        QVERIFY(p->tree.exists("backup/keep/d.mp3"));
        QVERIFY(!p->tree.exists("backup/b.txt"));
        QVERIFY(!p->tree.exists("backup/temp/c.mp3"));
        QCOMPARE(q(p->tree.read("backup/a.mp3")), QString("a"));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its .moc file has to be included here, after
// the class is complete.
TARNWICK_WINDOW_TEST_MAIN(TestTaskEditor)
#include "test_taskeditor.moc"
