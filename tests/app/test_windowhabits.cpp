// The windows as a keyboard and mouse user meets them: Tab leaves every list and goes the
// way the eye reads, columns wide enough for their captions and contents, the smallest main
// window still useful, the settings dialog's default button and days field, mnemonics, and
// Enter, double-click and Delete in the task list.

#include "aboutbox.h"
#include "application.h"
#include "comparewindow.h"
#include "fakeplatform.h"
#include "findcontrol.h"
#include "focuswalk.h"
#include "mainwindow.h"
#include "scripteddialogs.h"
#include "settingsdialog.h"
#include "sourceoptionsdialog.h"
#include "taskeditor.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"
#include "wholetext.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <map>
#include <memory>

using namespace tarnwick;
using tarnwick::test::ctl;
using tarnwick::test::ScriptedDialogs;

namespace {

TaskEntry makeTask(const std::string &name, const std::string &lastRun = {})
{
    TaskEntry task;
    task.name = name;
    task.source = "/nowhere/src";
    task.target = "/nowhere/dst";
    task.options = "[Syn][FD]";
    task.lastRun = lastRun;
    return task;
}

// Runs steps on the modal window that the next exec() shows, then closes it if still open.
void onNextModal(const std::function<void(QDialog *)> &steps)
{
    QTimer::singleShot(0, qApp, [steps] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTest::qFail("no modal window came up", __FILE__, __LINE__);
            return;
        }
        // Keys and focus go to the active window, as on a desktop.
        dialog->activateWindow();
        if (!QTest::qWaitForWindowActive(dialog))
            QTest::qFail("the modal window did not become active", __FILE__, __LINE__);
        else
            steps(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The letter a caption's "&" marks, lower case; none for a caption without one.
QChar mnemonic(const QString &caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] != '&')
            return caption[i + 1].toLower();
        ++i;
    }
    return {};
}

// Captions without a mnemonic, or whose mnemonic another caption of the group has too.
QStringList mnemonicFaults(const QStringList &captions)
{
    QStringList faults;
    QMap<QChar, QString> taken;
    for (const QString &caption : captions) {
        const QChar letter = mnemonic(caption);
        if (letter.isNull())
            faults << caption + ": no mnemonic";
        else if (taken.contains(letter))
            faults << caption + ": same mnemonic as " + taken[letter];
        else
            taken[letter] = caption;
    }
    return faults;
}

// Every way a user closes the settings dialog, by name.
const std::map<QString, std::function<void(QDialog *)>> &waysToCloseSettings()
{
    const auto pressOn = [](QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        widget->setFocus(Qt::TabFocusReason);
        QTest::keyClick(widget, key, modifiers);
    };
    static const std::map<QString, std::function<void(QDialog *)>> ways{
        {"Ok by mouse",
         [](QDialog *settings) {
             QTest::mouseClick(ctl<QPushButton>(*settings, "Button1"), Qt::LeftButton);
         }},
        {"Ok by its key",
         [](QDialog *settings) {
             // Through the window, as the system delivers it: shortcuts are matched there.
             QTest::keyClick(settings->windowHandle(), Qt::Key_O, Qt::AltModifier);
         }},
        {"Ok by Enter",
         [](QDialog *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"Ok by Space",
         [pressOn](QDialog *settings) {
             pressOn(ctl<QPushButton>(*settings, "Button1"), Qt::Key_Space);
         }},
        {"Cancel by mouse",
         [](QDialog *settings) {
             QTest::mouseClick(ctl<QPushButton>(*settings, "Button2"), Qt::LeftButton);
         }},
        {"Cancel by Space",
         [pressOn](QDialog *settings) {
             pressOn(ctl<QPushButton>(*settings, "Button2"), Qt::Key_Space);
         }},
        {"Escape",
         [pressOn](QDialog *settings) {
             pressOn(ctl<QPushButton>(*settings, "Button2"), Qt::Key_Escape);
         }},
        {"title bar's close",
         [](QDialog *settings) {
             ctl<QPushButton>(*settings, "Button1")->setFocus(Qt::TabFocusReason);
             settings->close();
         }},
    };
    return ways;
}

} // namespace

struct Program
{
    TempTree folder;
    FakePlatform platform;
    TestClock clock{"2024-01-02 10:00:00"};
    ScriptedDialogs dialogs;
    std::unique_ptr<Application> app;

    void start(const std::vector<TaskEntry> &tasks)
    {
        QVERIFY(writeTaskListFile(platform, folder.path() + "Tasks.tsk", tasks));
        app = std::make_unique<Application>(platform, clock, dialogs, folder.path());
        app->showMainWindow();
        app->mainWindow().completeStartUp();
        QCoreApplication::processEvents(); // the columns fit the rows just loaded
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
    }
    MainWindow &form() { return app->mainWindow(); }
    AppContext &ctx() { return app->context(); }
    QTreeWidget *list() { return ctl<QTreeWidget>(form(), "ListView1"); }
    void selectOnly(int row)
    {
        list()->clearSelection();
        list()->setCurrentItem(list()->topLevelItem(row));
        list()->topLevelItem(row)->setSelected(true);
    }
};

class TestWindowHabits : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Program> p;

    // Tab from first around the window: back to first, every stop once, in visual order.
    static void checkTabWalk(QWidget *first)
    {
        const QList<QWidget *> walk = test::tabWalk(first);
        const QString seen = test::describeWalk(first, walk);
        QVERIFY2(test::walkCameBack(walk, first), qPrintable("trapped: " + seen));
        QVERIFY2(walk.size() >= 2, qPrintable(seen));
        const QStringList against = test::stepsAgainstVisualOrder(first, walk);
        QVERIFY2(against.isEmpty(), qPrintable(against.join(", ") + " in " + seen));
    }

private slots:
    void init() { p = std::make_unique<Program>(); }
    void cleanup()
    {
        if (p && !QTest::currentTestFailed())
            QCOMPARE(p->dialogs.pendingAnswers(), 0);
        p.reset();
    }

    // The details table once trapped Tab between its cells.
    void tabLeavesEveryListOfTheMainWindowInVisualOrder()
    {
        p->start({makeTask("one"), makeTask("two")});
        p->selectOnly(0);
        QCOMPARE(ctl<QTabWidget>(p->form(), "PageControl1")->currentWidget(),
                 ctl<QWidget>(p->form(), "TabSheet1"));
        QCOMPARE(QApplication::focusWidget(), p->list());
        checkTabWalk(ctl<QToolButton>(p->form(), "SpeedButton3"));
        const QList<QWidget *> walk = test::tabWalk(ctl<QToolButton>(p->form(), "SpeedButton3"));
        QVERIFY(walk.contains(p->list()));
        QVERIFY(walk.contains(ctl<QTableWidget>(p->form(), "ListView3")));
    }

    void tabGoesAroundEveryDialogInVisualOrder()
    {
        p->start({makeTask("one")});
        // The editor's two pages, the source options dialog, the settings dialog.
        bool editorSeen = false;
        onNextModal([&](QDialog *editor) {
            checkTabWalk(ctl<QRadioButton>(*editor, "RadioButton1"));
            ctl<QPushButton>(*editor, "Button1")->click();
            checkTabWalk(ctl<QLineEdit>(*editor, "Edit1"));
            editorSeen = true;
        });
        p->form().addNewTask();
        QVERIFY(editorSeen);

        bool settingsSeen = false;
        onNextModal([&](QDialog *settings) {
            checkTabWalk(ctl<QTabWidget>(*settings, "PageControl1")->findChild<QTabBar *>());
            settingsSeen = true;
        });
        p->form().showSettings();
        QVERIFY(settingsSeen);

        CompareWindow *compare = p->ctx().compareWindow;
        compare->show();
        compare->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(compare));
        checkTabWalk(ctl<QTreeWidget>(*compare, "ListView1"));
        compare->hide();
    }

    // Captions whole, the name and time columns as wide as their contents up to a third of
    // the list, the last column up to the right edge.
    void columnsFitCaptionsAndContents()
    {
        const std::string longName(200, 'n');
        p->start({makeTask("Weekly backup of the photo archive", "2024-01-02 10:00:00"),
                  makeTask(longName)});
        QTreeWidget *list = p->list();
        QHeaderView *header = list->header();
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        int total = 0;
        for (int column = 0; column < list->columnCount(); ++column) {
            const int caption =
                header->fontMetrics().horizontalAdvance(list->headerItem()->text(column));
            QVERIFY2(header->sectionSize(column) >= caption + 2 * margin,
                     qPrintable(list->headerItem()->text(column)));
            total += header->sectionSize(column);
        }
        QCOMPARE(total, list->viewport()->width());
        const int third = list->viewport()->width() / 3;
        QCOMPARE(header->sectionSize(0), third); // the long name is cut at a third
        QVERIFY(header->sectionSize(3) >=
                list->fontMetrics().horizontalAdvance("2024-01-02 10:00:00"));
        QVERIFY(header->sectionSize(3) < third);
    }

    // At its smallest the main window still shows three rows and the details tabs.
    void smallestMainWindowShowsThreeRowsAndTheTabs()
    {
        // A name as long as a third of the list and a last run time: the columns need more
        // than the list's width, and its scroll bar must not take the third row's place.
        p->start({makeTask(std::string(80, 'n'), "2024-01-02 10:00:00"), makeTask("two"),
                  makeTask("three"), makeTask("four")});
        p->form().resize(1, 1);
        QTRY_COMPARE(p->form().size(),
                     p->form().minimumSize().expandedTo(p->form().minimumSizeHint()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTreeWidget *list = p->list();
        const QRect third = list->visualItemRect(list->topLevelItem(2));
        QVERIFY2(third.bottom() < list->viewport()->height(),
                 qPrintable(QString("row 3 ends at %1, the list shows %2 px")
                                .arg(third.bottom())
                                .arg(list->viewport()->height())));
        auto *tabs = ctl<QTabWidget>(p->form(), "PageControl1");
        QVERIFY(tabs->isVisible());
        QVERIFY(tabs->tabBar()->height() > 0);
        QVERIFY(tabs->currentWidget()->height() > 0);
    }

    // Enter and double-click open the selected task's properties, Delete asks to delete it.
    void enterDoubleClickAndDeleteActOnTheSelectedTask()
    {
        p->start({makeTask("one"), makeTask("two")});
        p->selectOnly(1);
        QStringList titles;
        onNextModal([&](QDialog *editor) { titles << editor->windowTitle(); });
        QTest::keyClick(p->list(), Qt::Key_Return);
        QCOMPARE(titles, QStringList{"Edit task"});

        onNextModal([&](QDialog *editor) { titles << editor->windowTitle(); });
        const QRect row = p->list()->visualItemRect(p->list()->topLevelItem(0));
        QTest::mouseClick(p->list()->viewport(), Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(p->list()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(titles, (QStringList{"Edit task", "Edit task"}));

        p->selectOnly(1);
        p->dialogs.answerMessage(Dialogs::Answer::Yes);
        QTest::keyClick(p->list(), Qt::Key_Delete);
        QCOMPARE(p->dialogs.messageTexts(),
                 QStringList{"Do you want to delete the selected task?"});
        QCOMPARE(p->form().rowCount(), 1);
        QCOMPARE(QString::fromStdString(p->form().row(0).name), QString("one"));

        p->list()->clearSelection();
        QTest::keyClick(p->list(), Qt::Key_Delete); // nothing selected: no question
        QCOMPARE(p->dialogs.messageTexts().size(), 1);
    }

    // Every menu item, button, check box, radio button and labelled field of a dialog has a
    // key of its own.
    void menuItemsAndDialogButtonsHaveMnemonics()
    {
        p->start({makeTask("one")});
        QList<QMenu *> menus{ctl<QMenu>(p->form(), "PopupMenu1"),
                             ctl<QMenu>(*p->ctx().compareWindow, "PopupMenu1")};
        QStringList titles;
        for (QAction *action : ctl<QMenuBar>(p->form(), "MainMenu1")->actions()) {
            titles << action->text();
            menus << action->menu();
        }
        QStringList faults = mnemonicFaults(titles);
        for (QMenu *menu : menus) {
            QStringList captions;
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    captions << action->text();
            faults << mnemonicFaults(captions);
        }
        const auto buttonCaptions = [](QWidget *window) {
            QStringList captions;
            // Push buttons, check boxes and radio buttons; the tool buttons show pictures.
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
                if (!qobject_cast<QToolButton *>(button))
                    captions << button->text();
            for (QLabel *label : window->findChildren<QLabel *>())
                if (label->buddy())
                    captions << label->text();
            return captions;
        };
        faults << mnemonicFaults(buttonCaptions(p->ctx().settingsDialog));
        faults << mnemonicFaults(buttonCaptions(p->ctx().taskEditor));
        faults << mnemonicFaults(buttonCaptions(p->ctx().aboutBox));
        faults << mnemonicFaults(buttonCaptions(p->ctx().sourceOptionsDialog));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    // Whatever closed the settings dialog last time, it opens with Ok as its default button and
    // the focus on its first control: Enter then means Ok.
    void settingsDialogOpensWithOkTheDefaultWhateverClosedIt_data()
    {
        QTest::addColumn<QString>("how");
        for (const auto &[how, close] : waysToCloseSettings())
            QTest::newRow(qPrintable(how)) << how;
    }
    void settingsDialogOpensWithOkTheDefaultWhateverClosedIt()
    {
        QFETCH(QString, how);
        const std::function<void(QDialog *)> close = waysToCloseSettings().at(how);
        p->start({makeTask("one")});
        onNextModal([&](QDialog *settings) {
            close(settings);
            QTRY_VERIFY(!settings->isVisible()); // a mnemonic clicks after a short delay
        });
        p->form().showSettings();
        QCOMPARE(p->ctx().liveSettings.infoPanel, true);

        onNextModal([](QDialog *settings) {
            QVERIFY(ctl<QPushButton>(*settings, "Button1")->isDefault());
            QVERIFY(!ctl<QPushButton>(*settings, "Button2")->isDefault());
            QCOMPARE(QApplication::focusWidget(),
                     ctl<QTabWidget>(*settings, "PageControl1")->tabBar());
            ctl<QCheckBox>(*settings, "CheckBox4")->setChecked(false);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(!settings->isVisible());
        });
        p->form().showSettings();
        QCOMPARE(p->ctx().liveSettings.infoPanel, false);
        QVERIFY(QString::fromStdString(p->folder.read("Settings.sts"))
                    .contains("[Infopanel]\r\n0\r\n", Qt::CaseInsensitive));
        QVERIFY(!ctl<QWidget>(p->form(), "Panel2")->isVisible());
    }

    // A dialog opens where it opened the first time (centred as designed), also where the
    // window manager's frame is known only after the first showing.
    void dialogsOpenAtTheSamePlaceEachTime()
    {
        p->start({makeTask("one")});
        const struct
        {
            const char *name;
            std::function<void()> open;
        } dialogs[] = {
            {"settings", [this] { p->form().showSettings(); }},
            {"about", [this] { p->form().showAbout(); }},
            {"editor", [this] { p->form().editTask(); }},
        };
        p->selectOnly(0);
        for (const auto &dialog : dialogs) {
            QList<QRect> places;
            for (int opening = 0; opening < 3; ++opening) {
                onNextModal([&places](QDialog *shown) {
                    places << shown->geometry();
                    shown->reject();
                });
                dialog.open();
            }
            QCOMPARE(places.size(), 3);
            QVERIFY2(places[1] == places[0] && places[2] == places[0], dialog.name);
        }
    }

    // The days are checked when the field is left or at Ok, never while typing.
    void daysFieldIsCheckedWhenLeftOrAtOk()
    {
        p->start({makeTask("one")});
        onNextModal([this](QDialog *settings) {
            auto *days = ctl<QLineEdit>(*settings, "Edit8");
            days->setFocus();
            days->selectAll();
            QTest::keyClick(days, Qt::Key_Backspace);
            QTest::keyClicks(days, "150");
            QCOMPARE(p->dialogs.messageTexts(), QStringList());
            p->dialogs.answerMessage(Dialogs::Answer::Ok);
            QTest::keyClick(days, Qt::Key_Tab);
            QCOMPARE(p->dialogs.messageTexts(), QStringList{"The maximum is 100!"});
            QCOMPARE(days->text(), QString("100"));

            days->setFocus();
            days->selectAll();
            QTest::keyClick(days, Qt::Key_Backspace);
            QTest::keyClicks(days, "4");
            days->selectAll();
            QTest::keyClick(days, Qt::Key_Backspace); // empty while typing: no message yet
            QCOMPARE(p->dialogs.messageTexts().size(), 1);
            p->dialogs.answerMessage(Dialogs::Answer::Ok);
            QTest::mouseClick(ctl<QPushButton>(*settings, "Button1"), Qt::LeftButton);
            QCOMPARE(p->dialogs.messageTexts().last(), QString("Please input a number!"));
            QVERIFY(settings->isVisible()); // Ok stopped: the field shows the last good days
            QCOMPARE(days->text(), QString("4"));
            QCOMPARE(QApplication::focusWidget(), days);
            QTest::mouseClick(ctl<QPushButton>(*settings, "Button1"), Qt::LeftButton);
            QVERIFY(!settings->isVisible());
        });
        p->form().showSettings();
        QCOMPARE(p->ctx().liveSettings.logDays, 4);
    }
};

TARNWICK_WINDOW_TEST_MAIN(TestWindowHabits)
#include "test_windowhabits.moc"
