// Renders every window and box of the program on the display it is started on (make
// screenshots runs it on Xvfb with a window manager) and saves each as a PNG in the folder
// given as its argument: the main window with tasks, during a run, the run's confirmation and
// its results, the task editor's pages, the source options dialog, the compare window with
// differences, the settings dialog and the about box.

#include "aboutbox.h"
#include "application.h"
#include "clock.h"
#include "comparewindow.h"
#include "images.h"
#include "mainwindow.h"
#include "platform.h"
#include "qtdialogs.h"
#include "settingsdialog.h"
#include "taskeditor.h"
#include "tasklistfile.h"
#include "temptree.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

using namespace tarnwick;

namespace {

QString g_folder;
int g_failures = 0;

// Lets the window manager and the window finish drawing.
void settle(int ms = 400)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Saves what the screen shows of window, its title bar and frame included, as name.png.
void shoot(QWidget *window, const QString &name)
{
    window->raise();
    window->activateWindow();
    settle();
    // The window with the frame the window manager put around it.
    const QString file = QDir(g_folder).filePath(name + ".png");
    const int result =
        QProcess::execute("import", {"-window", QString::number(window->winId()), "-frame", file});
    std::printf("%s %s\n", result == 0 ? "saved" : "FAILED", qPrintable(file));
    if (result != 0)
        ++g_failures;
}

// Runs steps on the modal window that the next exec() shows, then closes it.
void onNextModal(const std::function<void(QDialog *)> &steps)
{
    QTimer::singleShot(0, qApp, [steps] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            std::printf("FAILED: no modal window came up\n");
            ++g_failures;
            return;
        }
        steps(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}

// The desktop's boxes, each photographed before it is answered (Yes, or OK).
class ShootingDialogs : public QtDialogs
{
public:
    std::function<void(const QString &title)> afterBox;

    Answer message(const QString &title, const QString &text, Icon icon, Buttons buttons) override
    {
        const auto box = makeMessageBox(title, text, icon, buttons);
        box->setWindowModality(Qt::NonModal);
        box->show();
        shoot(box.get(), title == "Results" ? "results" : "confirmation");
        box->hide();
        if (afterBox)
            afterBox(title);
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
};

TaskEntry task(const std::string &name, const std::string &source, const std::string &target,
               const std::string &options, const std::string &lastRun)
{
    TaskEntry entry;
    entry.name = name;
    entry.source = source;
    entry.target = target;
    entry.options = options;
    entry.lastRun = lastRun;
    entry.checked = true;
    return entry;
}

// The editor's pages, new and edited, the source options, settings and about boxes.
void shootDialogs(MainWindow &form)
{
    onNextModal([](QDialog *editor) {
        shoot(editor, "taskeditor-new-copytype");
        editor->findChild<QPushButton *>("Button1")->click();
        shoot(editor, "taskeditor-new-paths");
    });
    form.addNewTask();
    onNextModal([](QDialog *editor) {
        editor->findChild<QRadioButton *>("RadioButton2")->click();
        shoot(editor, "taskeditor-copytype");
        editor->findChild<QPushButton *>("Button1")->click();
        auto *sources = editor->findChild<QTreeWidget *>("ListView2");
        sources->topLevelItem(0)->setSelected(true);
        shoot(editor, "taskeditor");
        onNextModal([](QDialog *options) { shoot(options, "sourceoptions"); });
        editor->findChild<QPushButton *>("Button9")->click();
    });
    form.editTask();

    onNextModal([](QDialog *settings) { shoot(settings, "settings"); });
    form.showSettings();
    onNextModal([](QDialog *about) { shoot(about, "about"); });
    form.showAbout();
}

// The compare window once its comparison has ended, at its size and as small as it goes.
void shootCompareWindow(Application &application, MainWindow &form)
{
    CompareWindow *compare = application.context().compareWindow;
    {
        QEventLoop loop;
        QObject::connect(compare, &CompareWindow::comparisonFinished, &loop, &QEventLoop::quit);
        form.showCompareWindow();
        loop.exec();
    }
    // The differences of the target listed, as its View button shows them.
    compare->findChild<QPushButton *>("Button2")->click();
    settle();
    shoot(compare, "comparewindow");
    // As small as it goes.
    compare->resize(1, 1);
    shoot(compare, "comparewindow-smallest");
    compare->hide();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication qtApp(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarnwick-screenshots FOLDER\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    qtApp.setWindowIcon(applicationIcon());

    // A small world to show: photos with a change since the last run, documents, a single
    // notes file.
    TempTree tree;
    for (int i = 0; i < 1500; ++i)
        tree.file("Pictures/Holiday/img_" + std::to_string(1000 + i) + ".jpg",
                  std::string(2048, char('a' + i % 26)));
    tree.file("Documents/Letters/to-the-bank.odt", "letter");
    tree.file("Documents/Reports/quarterly-report.pdf", "report");
    tree.file("Backup/Holiday/img_1000.jpg", "old", "2023-05-01 09:30:00");
    tree.file("Backup/Holiday/img_1001.jpg", "old", "2023-05-01 09:30:00");
    tree.file("Backup/Holiday/removed-later.jpg", "gone", "2023-04-11 16:05:00");
    tree.file("Notes/shopping-list.txt", "milk");
    tree.folder("Backup/Documents");
    tree.folder("USB stick");
    const std::string program = tree.folder("Program");

    std::unique_ptr<Platform> platform = createSystemPlatform();
    const std::vector<TaskEntry> tasks = {
        task("Holiday pictures", tree.path("Pictures/Holiday"), tree.path("Backup/Holiday"),
             "[Syn][Rem][FD]", "2024-05-02 18:30:12"),
        task("Documents", tree.path("Documents"), tree.path("Backup/Documents"),
             "[Cop][Ren][FD][Ti]odt;pdf[Eh]", "2024-05-01 08:00:03"),
        task("Shopping list", tree.path("Notes/shopping-list.txt"), tree.path("USB stick"),
             "[Cop][FL]", ""),
    };
    if (!writeTaskListFile(*platform, program + "Tasks.tsk", tasks)) {
        std::fprintf(stderr, "could not write the task list\n");
        return 1;
    }

    SystemClock clock;
    ShootingDialogs dialogs;
    Application application(*platform, clock, dialogs, program);
    application.showMainWindow();
    MainWindow &form = application.mainWindow();
    form.completeStartUp();
    auto *list = form.findChild<QTreeWidget *>("ListView1");
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    shoot(&form, "mainwindow");

    shootDialogs(form);
    shootCompareWindow(application, form);

    // A run: its question, the window while it copies (at the run's first pass of the event
    // loop: a run may end sooner than any fixed delay, and the results box must not be
    // covered), its results.
    dialogs.afterBox = [&form](const QString &title) {
        if (title == "Confirmation")
            QTimer::singleShot(0, &form, [&form] { shoot(&form, "running"); });
    };
    form.runAll();
    settle(100);
    // After the run, its last run times in the list; then the window as small as it goes.
    shoot(&form, "mainwindow-afterrun");
    form.resize(1, 1);
    shoot(&form, "mainwindow-smallest");
    return g_failures == 0 ? 0 : 1;
}
