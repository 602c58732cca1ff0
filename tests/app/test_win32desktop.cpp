// The desktop program on Windows itself (run under Wine): the real Win32 platform beneath the
// windows, the data folder under the account's %APPDATA% when the program's folder cannot
// hold it, a task run from the main window and its results shown.

#include "application.h"
#include "findcontrol.h"
#include "mainwindow.h"
#include "platform.h"
#include "qtdialogs.h"
#include "runner.h"
#include "scripteddialogs.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <memory>

using namespace tarnwick;
using tarnwick::test::ctl;
using tarnwick::test::ScriptedDialogs;

namespace {

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Once a file dialog is open, picks path in it (written with "/", as Qt's dialogs give
// paths back) and accepts it.
void pickInNextFileDialog(const QString &path)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, path] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->deleteLater();
        poll->stop();
        dialog->selectFile(QDir::fromNativeSeparators(path));
        static_cast<QDialog *>(dialog)->accept(); // QFileDialog::accept checks the choice
    });
    poll->start(10);
}

} // namespace

class TestWin32Desktop : public QObject
{
    Q_OBJECT

private:
    // The program's folder under %APPDATA%, as the shell names it for this account.
    QString m_dataFolder;
    bool m_madeDataFolder = false;

private slots:
    void initTestCase()
    {
        const QString appData = qEnvironmentVariable("APPDATA");
        QVERIFY2(!appData.isEmpty(), "no %APPDATA%");
        m_dataFolder = QDir::toNativeSeparators(appData + "/Brenmoor/Tarnwick/");
        // The test writes and removes the whole folder: never on an account that uses it.
        if (QDir(m_dataFolder).exists())
            QSKIP("This account has a Tarnwick data folder; the test would change it");
        m_madeDataFolder = true;
    }
    void cleanupTestCase()
    {
        if (m_madeDataFolder)
            QDir(m_dataFolder).removeRecursively();
    }

    void mainWindowLoadsItsListFromAppDataAndRunsATask()
    {
        TempTree tree;
        tree.file("src/a.txt", "alpha");
        tree.file("src/sub/b.txt", "beta");
        const std::string source = tree.path("src");
        const std::string target = tree.path("dst");
        QVERIFY2(source.find('\\') != std::string::npos, source.c_str());

        std::unique_ptr<Platform> platform = createSystemPlatform();
        TaskEntry task;
        task.name = "backup";
        task.source = source;
        task.target = target;
        task.options = "[Syn][FD]";
        task.checked = true;
        QVERIFY(QDir().mkpath(m_dataFolder));
        QVERIFY(writeTaskListFile(*platform, m_dataFolder.toStdString() + "Tasks.tsk", {task}));

        // A program folder nothing can be written to (it is not there): the data folder is
        // the one under %APPDATA%.
        TestClock clock{"2024-01-02 10:00:00"};
        ScriptedDialogs dialogs;
        Application app(*platform, clock, dialogs, tree.path("no-program-folder") + "\\");
        app.showMainWindow();
        MainWindow &form = app.mainWindow();
        form.completeStartUp();
        QCOMPARE(q(app.context().dataFolder), m_dataFolder);
        QCOMPARE(form.rowCount(), 1);
        QCOMPARE(q(form.row(0).name), QString("backup"));

        dialogs.answerMessage(Dialogs::Answer::Ok); // the results box
        ctl<QToolButton>(form, "SpeedButton1")->click();

        QCOMPARE(contentOf(q(target + "\\a.txt")), QByteArray("alpha"));
        QCOMPARE(contentOf(q(target + "\\sub\\b.txt")), QByteArray("beta"));
        QCOMPARE(form.row(0).state, TaskState::RanOver);
        QCOMPARE(dialogs.messages().back().title, QString("Results"));
        QStringList shown;
        auto *lines = ctl<QListWidget>(form, "ListView2");
        for (int i = 0; i < lines->count(); ++i)
            shown << lines->item(i)->text();
        // Each line begins with the time in the system's own date format.
        const auto hasLineEndingWith = [&shown](const QString &end) {
            return std::any_of(shown.begin(), shown.end(),
                               [&end](const QString &line) { return line.endsWith(end); });
        };
        QVERIFY2(hasLineEndingWith(q(" Begin Synchronize " + source + " To " + target)),
                 qPrintable(shown.join('\n')));
        QVERIFY2(hasLineEndingWith(" Copied successfully."), qPrintable(shown.join('\n')));
        QCOMPARE(form.statusPanelText(0), QString("Run over."));
        QCOMPARE(dialogs.pendingAnswers(), 0);
    }

    // What the dialogs give is stored and shown as the user writes paths here.
    void fileDialogsGivePathsWithBackslashes()
    {
        TempTree tree;
        const QString list = q(tree.file("lists/daily.tsk", "x"));
        const QString folder = q(tree.path("lists"));
        QtDialogs dialogs;

        pickInNextFileDialog(list);
        QCOMPARE(dialogs.openFile({kTaskListFilter, folder, {}, "tsk", false}), list);
        pickInNextFileDialog(list);
        QCOMPARE(dialogs.openFiles({kTaskListFilter, folder, {}, "tsk", false}), QStringList{list});
        pickInNextFileDialog(folder);
        QCOMPARE(dialogs.browseFolder("Select a folder", folder), folder);
    }
};

QTEST_MAIN(TestWin32Desktop)
#include "test_win32desktop.moc"
