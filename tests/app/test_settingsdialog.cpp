// Window tests of the settings dialog and of copying the stored settings into it.

#include "appcontext.h"
#include "fakeplatform.h"
#include "findcontrol.h"
#include "platform.h"
#include "scripteddialogs.h"
#include "settingsapply.h"
#include "settingsdialog.h"
#include "settingsstore.h"
#include "temptree.h"
#include "testclock.h"
#include "wholetext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tarnwick;
using tarnwick::test::ctl;
using tarnwick::test::ScriptedDialogs;

namespace {

// Reads the bytes as UTF-8, as fromStdString does.
QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

// One settings dialog on a temporary data folder, messages answered from a script.
struct Env
{
    // The order of the members matters. ctx is built from platform, clock and dialogs, so they
    // come before it. Destruction runs in reverse, so form goes first, while the context and the
    // temporary folder it was built on still exist.
    TempTree tree;
    FakePlatform platform;
    TestClock clock;
    ScriptedDialogs dialogs;
    AppContext ctx{platform, clock, dialogs, {}, {}, {}, {}};
    std::unique_ptr<SettingsDialog> form;

    // Each step uses the one before: the store is given the data folder, and the dialog is given a
    // context that already has its store. The pointer is set last, because ApplySettingsToDialog
    // receives just the context and finds the dialog through it. form keeps the ownership.
    Env()
    {
        ctx.dataFolder = tree.path();
        ctx.settings = std::make_unique<SettingsStore>(platform, ctx.dataFolder);
        form = std::make_unique<SettingsDialog>(ctx);
        ctx.settingsDialog = form.get();
    }

    // Joins without adding a separator, so dataFolder has to end in one.
    QString dataPath(const QString &name) const { return fromStd(ctx.dataFolder) + name; }
    std::string dataPathStd(const std::string &name) const { return ctx.dataFolder + name; }

    void writeDataFile(const std::string &name, const std::string &bytes)
    {
        tree.file(name, bytes);
    }
    bool dataFileExists(const std::string &name) const { return tree.exists(name); }
    // Gives the raw bytes, so tests can compare line ends too. An absent file and an empty one
    // both give an empty array, which is how tests tell that nothing was saved.
    QByteArray settingsFile() const
    {
        return tree.exists("Settings.sts") ? QByteArray::fromStdString(tree.read("Settings.sts"))
                                           : QByteArray();
    }

    // Fills the store from lines, as if Settings.sts had held them at start-up.
    void storeLines(const QStringList &lines)
    {
        // Lines alternate between a tag in brackets and its value, such as "[log]" and "1". This
        // fills the store alone; a test that wants the controls to follow calls
        // ApplySettingsToDialog afterwards.
        std::vector<std::string> stored;
        for (const QString &line : lines)
            stored.push_back(line.toStdString());
        ctx.settings->setLines(stored);
    }
};

// The dialog's settings in one comparable line.
QString stateOf(const SettingsDialog &form)
{
    // Boxes and radio buttons print as 1 or 0. The two radio buttons are printed separately, so a
    // state with both or neither checked would show. The list path is filled in last, so a percent
    // sign in it cannot be taken for a place marker by a later arg().
    return QString("log=%1 days=%2 summary=%3 errors=%4 info=%5 bin=%6 save=%7 result=%8 list=%9")
        .arg(int(ctl<QCheckBox>(form, "CheckBox1")->isChecked()))
        .arg(ctl<QLineEdit>(form, "Edit8")->text())
        .arg(int(ctl<QRadioButton>(form, "RadioButton1")->isChecked()))
        .arg(int(ctl<QRadioButton>(form, "RadioButton3")->isChecked()))
        .arg(int(ctl<QCheckBox>(form, "CheckBox4")->isChecked()))
        .arg(int(ctl<QCheckBox>(form, "CheckBox2")->isChecked()))
        .arg(int(ctl<QCheckBox>(form, "CheckBox3")->isChecked()))
        .arg(int(ctl<QCheckBox>(form, "CheckBox5")->isChecked()))
        .arg(ctl<QLineEdit>(form, "Edit1")->text());
}

// The state of a new dialog before stored values are applied, and also the state it returns to
// when left with an empty store. The list is empty as long as the data folder has no Tasks.tsk.
const QString kDesigned = "log=1 days=30 summary=1 errors=0 info=1 bin=1 save=1 result=1 list=";

// Replaces the days field's whole text the way a paste does.
// Pastes text over the days field and leaves it (when the field's text is checked).
void pasteIntoDays(SettingsDialog &form, const QString &text)
{
    QLineEdit *days = ctl<QLineEdit>(form, "Edit8");
    // With the whole text selected, insert() replaces it; inserting an empty string simply deletes
    // it, which the "empty" row relies on.
    days->selectAll();
    days->insert(text);
    // insert() does not send this signal, and the field's text is checked when it arrives, so it
    // is sent by hand.
    emit days->editingFinished();
}

} // namespace

// Tests here build their own Env, so no stored setting, file or scripted answer carries over from
// one test or data row to the next.
class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void designedStatesBeforeTheStoreIsApplied();
    void textIsInTheApplicationFontAndFits();
    void okWritesTheEightKeysInOrder();
    void okWithEmptyDefaultListStoresTheDataFolderList();
    void okKeepsTheEditsAndTheCurrentListFile();
    void okEndsAModalRun();
    void leavingWithoutOkRestoresStoredStates_data();
    void leavingWithoutOkRestoresStoredStates();
    void leavingWithoutOkOnEmptyStoreDropsTheEdits();
    void daysFieldKeepsAWholeNumberUpToHundred_data();
    void daysFieldKeepsAWholeNumberUpToHundred();
    void deletingEveryDigitBringsThePreviousTextBack();
    void upDownStepsWithinItsRange();
    void failedSaveWarnsOnce_data();
    void failedSaveWarnsOnce();
    void openLog_data();
    void openLog();
    void deleteLog_data();
    void deleteLog();
    void fileButtonPutsTheChosenListIntoTheField();
    void okMakesTheControlsTheSettingsInForce();
    void applyCopiesStoredKeys_data();
    void applyCopiesStoredKeys();
};

void TestSettingsDialog::designedStatesBeforeTheStoreIsApplied()
{
    Env env;
    QCOMPARE(stateOf(*env.form), kDesigned);
    // The up-down control keeps a position of its own, which has to agree with the text "30" in
    // the days field.
    QCOMPARE(ctl<UpDown>(*env.form, "UpDown3")->position(), 30);
    QCOMPARE(env.form->windowTitle(), QString("Settings"));
    // The designed client area, grown in proportion where the font needs more room.
    const QSize size = env.form->size();
    QVERIFY(size.width() >= 338 && size.height() >= 317);
    // Checks that both sides grew by the same factor, with a little slack for rounding. A dialog
    // of 507 by 475 gives 507 * 317 / 475 = 338.4, which is within 3 of 338.
    QVERIFY(qAbs(size.width() * 317.0 / size.height() - 338.0) < 3.0);
}

void TestSettingsDialog::okWritesTheEightKeysInOrder()
{
    Env env;
    env.form->show();
    ctl<QCheckBox>(*env.form, "CheckBox2")->setChecked(false);
    ctl<QCheckBox>(*env.form, "CheckBox5")->setChecked(false);
    // Checking this button unchecks RadioButton1, which is why [logtype] is expected as 0 below.
    ctl<QRadioButton>(*env.form, "RadioButton3")->setChecked(true);
    pasteIntoDays(*env.form, "45");
    // Blanks and a tab surround the path to show that OK trims both ends.
    ctl<QLineEdit>(*env.form, "Edit1")->setText(" \t/home/u/lists/work.tsk  ");

    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button1"), Qt::LeftButton);

    // The whole file is compared byte for byte: the order of the keys, a tag line followed by its
    // value line, and CR LF after each line, the last included. The boxes left alone, CheckBox1,
    // CheckBox3 and CheckBox4, appear as 1.
    QCOMPARE(env.settingsFile(), QByteArray("[Defaultlist]\r\n/home/u/lists/work.tsk\r\n"
                                            "[log]\r\n1\r\n"
                                            "[logdays]\r\n45\r\n"
                                            "[logtype]\r\n0\r\n"
                                            "[infopanel]\r\n1\r\n"
                                            "[deletetobin]\r\n0\r\n"
                                            "[savelist]\r\n1\r\n"
                                            "[showresult]\r\n0\r\n"));
    // The trimmed path is also put back into the field, so the dialog shows what was stored.
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit1")->text(), QString("/home/u/lists/work.tsk"));
    QVERIFY(env.form->accepted());
    QVERIFY(!env.form->isVisible());
    // A successful save shows no message.
    QVERIFY(env.dialogs.calls().empty());
}

void TestSettingsDialog::okWithEmptyDefaultListStoresTheDataFolderList()
{
    Env env;
    env.form->show();
    // Blanks alone count as empty once trimmed.
    ctl<QLineEdit>(*env.form, "Edit1")->setText("   ");
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button1"), Qt::LeftButton);

    // An empty field is stored as the full path of Tasks.tsk in the data folder, while the field
    // itself stays empty, as the last check shows.
    QCOMPARE(fromStd(env.ctx.settings->ReadSetting("Defaultlist")), env.dataPath("Tasks.tsk"));
    QVERIFY(env.settingsFile().startsWith(
        ("[Defaultlist]\r\n" + env.dataPath("Tasks.tsk") + "\r\n").toUtf8()));
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit1")->text(), QString());
}

void TestSettingsDialog::okKeepsTheEditsAndTheCurrentListFile()
{
    Env env;
    // The stored values are the opposite of the edits below, so a dialog that fell back to them
    // after OK would be noticed.
    env.storeLines({"[log]", "1", "[infopanel]", "1"});
    // This path differs from the one typed below: choosing a new default list must not change
    // which list is currently loaded.
    env.ctx.currentListFile = "/home/u/other.tsk";
    env.form->show();
    ctl<QCheckBox>(*env.form, "CheckBox1")->setChecked(false);
    ctl<QCheckBox>(*env.form, "CheckBox4")->setChecked(false);
    ctl<QLineEdit>(*env.form, "Edit1")->setText("/home/u/new.tsk");
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button1"), Qt::LeftButton);

    QVERIFY(!ctl<QCheckBox>(*env.form, "CheckBox1")->isChecked());
    QVERIFY(!ctl<QCheckBox>(*env.form, "CheckBox4")->isChecked());
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit1")->text(), QString("/home/u/new.tsk"));
    QCOMPARE(env.ctx.currentListFile, std::string("/home/u/other.tsk"));

    // Shown again, the dialog is no longer accepted until OK is pressed again.
    env.form->show();
    QVERIFY(!env.form->accepted());
}

void TestSettingsDialog::okEndsAModalRun()
{
    Env env;
    env.storeLines({"[log]", "1"});
    ctl<QCheckBox>(*env.form, "CheckBox1")->setChecked(false);
    // Queued before exec(), which blocks until the dialog closes; the click then happens inside
    // its event loop.
    QTimer::singleShot(0, ctl<QPushButton>(*env.form, "Button1"),
                       [&env] { ctl<QPushButton>(*env.form, "Button1")->click(); });

    const int result = env.form->exec();

    // exec() returns Rejected even though OK was pressed, so a caller has to ask accepted() to
    // learn how the dialog ended.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(env.form->accepted());
    QVERIFY(!ctl<QCheckBox>(*env.form, "CheckBox1")->isChecked());
    QCOMPARE(env.ctx.settings->ReadSetting("log"), std::string("0"));
}

void TestSettingsDialog::leavingWithoutOkRestoresStoredStates_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("close box") << "close";
    QTest::newRow("Escape") << "escape";
}

void TestSettingsDialog::leavingWithoutOkRestoresStoredStates()
{
    QFETCH(QString, how);
    Env env;
    env.storeLines({"[Defaultlist]", "/home/u/stored.tsk", "[log]", "0", "[logdays]", "12",
                    "[logtype]", "0", "[infopanel]", "1", "[deletetobin]", "0", "[savelist]", "1",
                    "[showresult]", "0"});
    // Filling the store does not move the controls, so this call brings them in line before the
    // snapshot is taken.
    ApplySettingsToDialog(env.ctx);
    const QString stored = stateOf(*env.form);
    // Pins the starting point. It differs from the designed state in several places, so a dialog
    // that went back to its defaults instead of the stored values would fail.
    QCOMPARE(stored, QString("log=0 days=12 summary=0 errors=1 info=1 bin=0 save=1 result=0 "
                             "list=/home/u/stored.tsk"));

    env.form->show();
    ctl<QCheckBox>(*env.form, "CheckBox1")->setChecked(true);
    ctl<QCheckBox>(*env.form, "CheckBox4")->setChecked(false);
    ctl<QCheckBox>(*env.form, "CheckBox2")->setChecked(true);
    ctl<QRadioButton>(*env.form, "RadioButton1")->setChecked(true);
    pasteIntoDays(*env.form, "77");
    ctl<QLineEdit>(*env.form, "Edit1")->setText("/home/u/typed.tsk");
    // Set after ApplySettingsToDialog, which itself sets the current list from the stored default.
    // Restoring the controls on leaving must not set it again, or the list loaded in between would
    // be forgotten.
    env.ctx.currentListFile = "/home/u/loaded-later.tsk";

    // Three ways out must have the same effect: the button, the window's close and the Escape key.
    if (how == "cancel")
        QTest::mouseClick(ctl<QPushButton>(*env.form, "Button2"), Qt::LeftButton);
    else if (how == "close")
        env.form->close();
    else
        QTest::keyClick(env.form.get(), Qt::Key_Escape);

    QVERIFY(!env.form->isVisible());
    // Compared with the snapshot taken before the edits, so the typed days and path must be gone
    // as well.
    QCOMPARE(stateOf(*env.form), stored);
    // The list loaded meanwhile stays the one saved at exit.
    QCOMPARE(env.ctx.currentListFile, std::string("/home/u/loaded-later.tsk"));
    QVERIFY(env.settingsFile().isEmpty()); // nothing was written
}

// Settings the store does not hold are dropped too: they are the defaults in force.
void TestSettingsDialog::leavingWithoutOkOnEmptyStoreDropsTheEdits()
{
    Env env;
    env.ctx.currentListFile = "/home/u/loaded.tsk";
    env.form->show();
    ctl<QCheckBox>(*env.form, "CheckBox3")->setChecked(false);
    ctl<QRadioButton>(*env.form, "RadioButton3")->setChecked(true);
    pasteIntoDays(*env.form, "5");
    ctl<QLineEdit>(*env.form, "Edit1")->setText("/home/u/typed.tsk");
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button2"), Qt::LeftButton);

    // With nothing stored, going back means returning to the designed values, not keeping the
    // edits.
    QCOMPARE(stateOf(*env.form), kDesigned);
    QCOMPARE(env.ctx.currentListFile, std::string("/home/u/loaded.tsk"));
    // CheckBox3 was unchecked above, yet the setting in force is still on, because edits reach it
    // through OK alone.
    QVERIFY(env.ctx.liveSettings.saveListAtExit);

    // With the default list present, the field shows it.
    env.writeDataFile("Tasks.tsk", "");
    env.form->show();
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button2"), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit1")->text(), env.dataPath("Tasks.tsk"));
}

// An empty message column means that no box may appear. In the rows that are refused, the shown
// text is 30, the value the field held before the paste.
void TestSettingsDialog::daysFieldKeepsAWholeNumberUpToHundred_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("in range") << "7"
                              << "7"
                              << "";
    QTest::newRow("the maximum") << "100"
                                 << "100"
                                 << "";
    // A number that is too high is cut to 100 and reported.
    QTest::newRow("above the maximum") << "150"
                                       << "100"
                                       << "The maximum is 100!";
    // A number below the range becomes 0 without a message, unlike one above it.
    QTest::newRow("negative") << "-5"
                              << "0"
                              << "";
    QTest::newRow("empty") << ""
                           << "30"
                           << "Please input a number!";
    QTest::newRow("lone minus") << "-"
                                << "30"
                                << "Please input a number!";
    // The second character is the letter o, so a number followed by a letter is refused as a whole
    // and not read as 3.
    QTest::newRow("letters") << "3o"
                             << "30"
                             << "Please input a number!";
    // The value exceeds 2147483647 and does not fit a 32-bit int, so it is treated as no number at
    // all rather than as one above the maximum.
    QTest::newRow("too long for a number") << "99999999999"
                                           << "30"
                                           << "Please input a number!";
}

void TestSettingsDialog::daysFieldKeepsAWholeNumberUpToHundred()
{
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    Env env;
    // The answer has to be queued before the paste, because the message appears while the paste is
    // being handled.
    if (!message.isEmpty())
        env.dialogs.answerMessage(Dialogs::Answer::Ok);

    pasteIntoDays(*env.form, pasted);

    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), shown);
    // Field and up-down control must agree after a correction too: for "150" both end at 100.
    QCOMPARE(ctl<UpDown>(*env.form, "UpDown3")->position(), shown.toInt());
    QCOMPARE(env.dialogs.messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) {
        const auto box = env.dialogs.messages().front();
        QCOMPARE(box.title, QString("Error"));
        QCOMPARE(box.icon, Dialogs::Icon::Warning);
        QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
    }
    // No answer may be left over, which confirms that the expected message really came up and used
    // it.
    QCOMPARE(env.dialogs.pendingAnswers(), 0);
}

void TestSettingsDialog::deletingEveryDigitBringsThePreviousTextBack()
{
    Env env;
    env.form->show();
    ctl<QLineEdit>(*env.form, "Edit8")->setFocus();
    // Puts the cursor behind "30" without selecting, so that Backspace removes one digit at a
    // time.
    ctl<QLineEdit>(*env.form, "Edit8")->end(false);
    env.dialogs.answerMessage(Dialogs::Answer::Ok);

    QTest::keyClick(ctl<QLineEdit>(*env.form, "Edit8"), Qt::Key_Backspace); // "3"
    QTest::keyClick(ctl<QLineEdit>(*env.form, "Edit8"), Qt::Key_Backspace); // "" while typing
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), QString());
    // An empty field is allowed while the user is still typing; the refusal waits for
    // editingFinished.
    QCOMPARE(env.dialogs.messageTexts(), QStringList());
    emit ctl<QLineEdit>(*env.form, "Edit8")->editingFinished(); // left empty: refused

    // The text that comes back is the last one that was not empty, "3", and not the "30" from
    // before the first key press.
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), QString("3"));
    QCOMPARE(env.dialogs.messageTexts(), QStringList{"Please input a number!"});
    // The undo history is cleared, so undo cannot bring the refused empty text back.
    QVERIFY(!ctl<QLineEdit>(*env.form, "Edit8")->isUndoAvailable());

    // Typing on from there works as usual.
    QTest::keyClicks(ctl<QLineEdit>(*env.form, "Edit8"), "5");
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), QString("35"));
    QCOMPARE(ctl<UpDown>(*env.form, "UpDown3")->position(), 35);
}

void TestSettingsDialog::upDownStepsWithinItsRange()
{
    Env env;
    // Starts one step below the top: the first click gives 100 and the second changes nothing.
    ctl<UpDown>(*env.form, "UpDown3")->setPosition(99);
    QTest::mouseClick(ctl<UpDown>(*env.form, "UpDown3")->upButton(), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), QString("100"));
    QTest::mouseClick(ctl<UpDown>(*env.form, "UpDown3")->upButton(), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), QString("100"));

    // The same at the bottom: from 1 the first click gives 0, and the second neither goes negative
    // nor wraps round.
    ctl<UpDown>(*env.form, "UpDown3")->setPosition(1);
    QTest::mouseClick(ctl<UpDown>(*env.form, "UpDown3")->downButton(), Qt::LeftButton);
    QTest::mouseClick(ctl<UpDown>(*env.form, "UpDown3")->downButton(), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit8")->text(), QString("0"));

    // The arrow key pressed in the text field moves the control as well, here from 0 to 1.
    QTest::keyClick(ctl<QLineEdit>(*env.form, "Edit8"), Qt::Key_Up);
    QCOMPARE(ctl<UpDown>(*env.form, "UpDown3")->position(), 1);
    // Reaching a limit by stepping is silent, whereas pasting 150 brings up a message.
    QVERIFY(env.dialogs.calls().empty());
}

// A failed write gives one warning. If there is still no settings file afterwards, a second
// warning with the same text follows, so the first row expects two boxes and the second row one.
void TestSettingsDialog::failedSaveWarnsOnce_data()
{
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<int>("warnings");
    QTest::newRow("first-ever save: failed and no file afterwards") << false << 2;
    QTest::newRow("older file stays: failed only") << true << 1;
}

void TestSettingsDialog::failedSaveWarnsOnce()
{
    QFETCH(bool, fileBefore);
    QFETCH(int, warnings);
    Env env;
    // The older file goes straight into the temporary folder and not through platform, so the
    // failure planted below does not affect it.
    if (fileBefore)
        env.writeDataFile("Settings.sts", "[log]\r\n1\r\n");
    env.platform.failOn(FakePlatform::Op::WriteFile, env.ctx.dataFolder);
    // Queues one answer for each expected box.
    for (int i = 0; i < warnings; ++i)
        env.dialogs.answerMessage(Dialogs::Answer::Ok);
    env.form->show();
    pasteIntoDays(*env.form, "9");

    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button1"), Qt::LeftButton);

    const QString warning = "Can not save settings to: " + fromStd(env.ctx.dataFolder);
    // The list holds the same text as many times as there are warnings, so an extra box fails the
    // test just as an absent one does.
    QCOMPARE(env.dialogs.messageTexts(), QStringList(warnings, warning));
    // Even when two warnings appear, the write is tried once and not repeated.
    QCOMPARE(env.platform.calls(FakePlatform::Op::WriteFile), 1);
    for (const auto &box : env.dialogs.messages()) {
        QCOMPARE(box.title, QString("Warning"));
        QCOMPARE(box.icon, Dialogs::Icon::Warning);
        QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
    }
    // The store keeps what OK wrote, the file is left as it was, and OK still ends the dialog.
    QCOMPARE(env.ctx.settings->ReadSetting("logdays"), std::string("9"));
    // showresult was never edited and is the last key written, so its presence shows that the
    // store was filled completely although the file could not be saved.
    QCOMPARE(env.ctx.settings->ReadSetting("showresult"), std::string("1"));
    QCOMPARE(env.settingsFile(), fileBefore ? QByteArray("[log]\r\n1\r\n") : QByteArray());
    QVERIFY(env.form->accepted());
    QVERIFY(!env.form->isVisible());
}

void TestSettingsDialog::openLog_data()
{
    QTest::addColumn<bool>("logExists");
    QTest::addColumn<bool>("handlerFound"); // the desktop opens the log
    QTest::newRow("log present") << true << true;
    QTest::newRow("no log") << false << true;
    QTest::newRow("log present, nothing opens it") << true << false;
}

void TestSettingsDialog::openLog()
{
    QFETCH(bool, logExists);
    QFETCH(bool, handlerFound);
    Env env;
    // Sets what the scripted desktop reports when asked to open a path; false stands for a log
    // that nothing can open.
    env.dialogs.setShellResult(handlerFound);
    if (logExists)
        env.writeDataFile("logs.log", "block\r\n");
    // A message is expected unless the log exists and something opens it.
    if (!logExists || !handlerFound)
        env.dialogs.answerMessage(Dialogs::Answer::Ok);

    QTest::mouseClick(ctl<QToolButton>(*env.form, "SpeedButton5"), Qt::LeftButton);

    // Checked first because this row also has a log. The path must have been handed to the desktop
    // before the failure is reported.
    if (!handlerFound) {
        QCOMPARE(env.dialogs.openedPaths(), QStringList{env.dataPath("logs.log")});
        QCOMPARE(env.dialogs.messageTexts(),
                 QStringList{"Can not open: " + env.dataPath("logs.log")});
        QCOMPARE(env.dialogs.messages().front().title, QString("Information"));
    } else if (logExists) {
        QCOMPARE(env.dialogs.openedPaths(), QStringList{env.dataPath("logs.log")});
        QVERIFY(env.dialogs.messages().empty());
    } else {
        // Without a log the desktop is not asked at all, and a message says so instead.
        QVERIFY(env.dialogs.openedPaths().isEmpty());
        QCOMPARE(env.dialogs.messageTexts(), QStringList{"No log file found."});
        QCOMPARE(env.dialogs.messages().front().title, QString("Information"));
        QCOMPARE(env.dialogs.messages().front().icon, Dialogs::Icon::Information);
    }
}

// An empty report means that no second box follows. That covers the answer No and also a deletion
// that fails, which the user is not told about.
void TestSettingsDialog::deleteLog_data()
{
    QTest::addColumn<bool>("logExists");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("deleteFails");
    QTest::addColumn<QString>("report");
    QTest::newRow("yes, log present") << true << true << false << "Log file was deleted.";
    QTest::newRow("yes, no log") << false << true << false << "No log file found.";
    QTest::newRow("yes, deletion fails quietly") << true << true << true << "";
    QTest::newRow("no, log present") << true << false << false << "";
}

void TestSettingsDialog::deleteLog()
{
    QFETCH(bool, logExists);
    QFETCH(bool, answerYes);
    QFETCH(bool, deleteFails);
    QFETCH(QString, report);
    Env env;
    if (logExists)
        env.writeDataFile("logs.log", "block\r\n");
    // The failure is planted for the full path of the log, the name under which the dialog is
    // expected to delete it.
    if (deleteFails)
        env.platform.failOn(FakePlatform::Op::DeleteFile, env.dataPathStd("logs.log"));
    // Answers are given out in the order queued, so the reply to the question comes before the one
    // that closes the report.
    env.dialogs.answerMessage(answerYes ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    if (!report.isEmpty())
        env.dialogs.answerMessage(Dialogs::Answer::Ok);

    QTest::mouseClick(ctl<QToolButton>(*env.form, "SpeedButton4"), Qt::LeftButton);

    const auto boxes = env.dialogs.messages();
    QVERIFY(!boxes.empty());
    QCOMPARE(boxes.front().title, QString("Delete Confirmation"));
    QCOMPARE(boxes.front().text, QString("Do you want to delete the log?"));
    QCOMPARE(boxes.front().icon, Dialogs::Icon::Question);
    QCOMPARE(boxes.front().buttons, Dialogs::Buttons::YesNo);
    // The question comes first in each row, even without a log, because the file is looked for
    // after the answer Yes.
    QStringList expected{"Do you want to delete the log?"};
    if (!report.isEmpty())
        expected << report;
    QCOMPARE(env.dialogs.messageTexts(), expected);
    if (!report.isEmpty())
        QCOMPARE(boxes.back().title, QString("Information"));
    // The log survives if it was there and was either kept or could not be deleted. For the
    // failing row this reads true && (false || true), so the file remains; for the first row it
    // reads true && (false || false), so it is gone.
    QCOMPARE(env.dataFileExists("logs.log"), logExists && (!answerYes || deleteFails));
}

void TestSettingsDialog::fileButtonPutsTheChosenListIntoTheField()
{
    Env env;
    ctl<QLineEdit>(*env.form, "Edit1")->setText("/home/u/before.tsk");
    // A cancelled chooser must leave the typed path as it was.
    env.dialogs.cancelFile();
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button3"), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit1")->text(), QString("/home/u/before.tsk"));

    // The chosen name contains a space, which has to reach the field unchanged.
    env.dialogs.answerFile("/home/u/chosen list.tsk");
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button3"), Qt::LeftButton);
    QCOMPARE(ctl<QLineEdit>(*env.form, "Edit1")->text(), QString("/home/u/chosen list.tsk"));

    const auto &open = env.dialogs.calls().back();
    QCOMPARE(open.kind, ScriptedDialogs::Kind::OpenFile);
    QCOMPARE(open.fileOptions.filter, QString("Task List(*.tsk)|*.tsk|All Files(*.*)|*.*"));
    // When the button was pressed the field held a path in /home/u, a folder taken not to exist on
    // the test machine, so the chooser starts in the data folder.
    QCOMPARE(open.fileOptions.initialFolder, fromStd(env.ctx.dataFolder));
    QVERIFY(env.settingsFile().isEmpty()); // nothing is stored before OK

    // A list in a folder that exists: the dialog opens there.
    const QString lists = fromStd(env.ctx.dataFolder) + "lists";
    // Just the folder is created. The list mine.tsk need not exist for the chooser to start in its
    // folder.
    QVERIFY(QDir().mkpath(lists));
    ctl<QLineEdit>(*env.form, "Edit1")->setText(lists + "/mine.tsk");
    env.dialogs.cancelFile();
    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button3"), Qt::LeftButton);
    QCOMPARE(env.dialogs.calls().back().fileOptions.initialFolder, lists);
}

// The settings in force change at OK only, and the rest of the program reads them there.
void TestSettingsDialog::okMakesTheControlsTheSettingsInForce()
{
    Env env;
    env.form->show();
    // The edits move each setting away from its starting value, so a setting that OK failed to
    // copy would show up below.
    ctl<QCheckBox>(*env.form, "CheckBox2")->setChecked(false);
    ctl<QCheckBox>(*env.form, "CheckBox1")->setChecked(false);
    ctl<QRadioButton>(*env.form, "RadioButton3")->setChecked(true);
    ctl<QCheckBox>(*env.form, "CheckBox5")->setChecked(false);
    ctl<QCheckBox>(*env.form, "CheckBox3")->setChecked(false);
    ctl<QCheckBox>(*env.form, "CheckBox4")->setChecked(false);
    pasteIntoDays(*env.form, "64");
    ctl<QLineEdit>(*env.form, "Edit1")->setText(" /home/u/a.tsk");
    // Read before OK is pressed: the edited days, 64, and the cleared box have not reached the
    // settings in force.
    QCOMPARE(env.ctx.liveSettings.logDays, 30);
    QVERIFY(env.ctx.liveSettings.deleteToBin);

    QTest::mouseClick(ctl<QPushButton>(*env.form, "Button1"), Qt::LeftButton);

    const AppSettings &live = env.ctx.liveSettings;
    QCOMPARE(live.deleteToBin, false);
    QCOMPARE(live.log, false);
    QCOMPARE(live.logDays, 64);
    // False because RadioButton3 took the check mark from RadioButton1.
    QCOMPARE(live.logSummary, false);
    QCOMPARE(live.showResult, false);
    QCOMPARE(live.saveListAtExit, false);
    QCOMPARE(live.infoPanel, false);
    // The leading blank typed above is gone, so the settings in force hold the trimmed path, like
    // the store.
    QCOMPARE(live.defaultList, std::string("/home/u/a.tsk"));
}

// The stored keys are applied to a new dialog, so a control that a row does not change keeps its
// designed value. Without a usable [Defaultlist] the current list becomes Tasks.tsk in the data
// folder, while the field stays empty.
void TestSettingsDialog::applyCopiesStoredKeys_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("currentList"); // "<data>" stands for the data folder

    QTest::newRow("every key cleared")
        << QStringList{"[Defaultlist]", "/l/a.tsk", "[log]",        "0", "[logdays]",     "12",
                       "[logtype]",     "0",        "[infopanel]",  "0", "[deletetobin]", "0",
                       "[savelist]",    "0",        "[showresult]", "0"}
        << "log=0 days=12 summary=0 errors=1 info=0 bin=0 save=0 result=0 list=/l/a.tsk"
        << "/l/a.tsk";
    // Values other than 0 and 1, an empty one among them, are ignored; they are not read as on or
    // off.
    QTest::newRow("other values leave the controls alone")
        << QStringList{"[log]", "yes", "[logtype]", "2", "[infopanel]", "", "[savelist]", "true"}
        << "log=1 days=30 summary=1 errors=0 info=1 bin=1 save=1 result=1 list="
        << "<data>Tasks.tsk";
    // Keys are applied in a fixed order. [log] comes before the days and takes effect, but "ten"
    // ends the work there, so the zeros stored for [logtype], [infopanel] and [showresult] have no
    // effect.
    QTest::newRow("days that are not a number stop the rest")
        << QStringList{"[log]", "0",           "[logdays]", "ten",          "[logtype]",
                       "0",     "[infopanel]", "0",         "[showresult]", "0"}
        << "log=0 days=30 summary=1 errors=0 info=1 bin=1 save=1 result=1 list="
        << "<data>Tasks.tsk";
    // Unlike "ten", an empty value does not stop the work: the days stay at 30 and [showresult]
    // still takes effect.
    QTest::newRow("empty days are skipped")
        << QStringList{"[logdays]", "", "[showresult]", "0"}
        << "log=1 days=30 summary=1 errors=0 info=1 bin=1 save=1 result=0 list="
        << "<data>Tasks.tsk";
    // 250 is cut to 100, without the message that a paste of such a number brings up.
    QTest::newRow("days beyond the range are kept in it")
        << QStringList{"[logdays]", "250"}
        << "log=1 days=100 summary=1 errors=0 info=1 bin=1 save=1 result=1 list="
        << "<data>Tasks.tsk";
    // The tag has no line after it, so its value reads as empty and the list falls back to the
    // data folder's.
    QTest::newRow("tag on the last line reads empty") << QStringList{"[log]", "0", "[Defaultlist]"}
                                                      << "log=0 days=30 summary=1 errors=0 info=1 "
                                                         "bin=1 save=1 result=1 list="
                                                      << "<data>Tasks.tsk";
}

void TestSettingsDialog::applyCopiesStoredKeys()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, state);
    QFETCH(QString, currentList);
    Env env;
    env.storeLines(lines);

    ApplySettingsToDialog(env.ctx);

    QCOMPARE(stateOf(*env.form), state);
    // The temporary folder differs from run to run, so its place in the expected path is filled in
    // here.
    QCOMPARE(fromStd(env.ctx.currentListFile),
             QString(currentList).replace("<data>", fromStd(env.ctx.dataFolder)));
    // Applying stored values shows no message, not even for days that are not a number.
    QVERIFY(env.dialogs.calls().empty());
}

// The dialog's text is in the application's font, and no caption runs off the dialog.
void TestSettingsDialog::textIsInTheApplicationFontAndFits()
{
    Env env;
    QCOMPARE(env.form->font(), QApplication::font());
    const QRect inside = env.form->rect();
    for (auto *button : env.form->findChildren<QAbstractButton *>()) {
        // Buttons without text, such as those with just a picture, have no caption to measure.
        if (button->text().isEmpty())
            continue;
        QCOMPARE(button->font().pointSizeF(), QApplication::font().pointSizeF());
        // A button's own position is relative to its parent, so it is converted to the dialog's
        // coordinates before being compared with the dialog's area.
        const QRect place(button->mapTo(env.form.get(), QPoint(0, 0)), button->size());
        QVERIFY2(inside.contains(place), qPrintable(button->text()));
        // For a check box or radio button the size hint covers the mark and the caption together,
        // so a narrower one would cut its text.
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
}

TARNWICK_WINDOW_TEST_MAIN(TestSettingsDialog)
#include "test_settingsdialog.moc"
