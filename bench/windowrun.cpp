// tarnwick-benchwindow: the main window's run of a task list, for bench/run. The program's
// windows are made as the program makes them (offscreen when QT_QPA_PLATFORM says so), the
// list is loaded, and Run is clicked as a user would; every box is answered with its first
// button. The program ends when the run is over; the exit code is 1 when the run had an
// error line.

#include "application.h"
#include "clock.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "paths.h"
#include "platform.h"
#include "runner.h"

#include <QApplication>
#include <QToolButton>
#include <cstdio>
#include <string>

namespace {

// Answers every box with its first button and opens nothing.
class FirstButtonDialogs : public tarnwick::Dialogs
{
public:
    Answer message(const QString &, const QString &, Icon, Buttons buttons) override
    {
        switch (buttons) {
        case Buttons::YesNo:
            return Answer::Yes;
        case Buttons::AbortRetryIgnore:
            return Answer::Abort;
        case Buttons::Ok:
            break;
        }
        return Answer::Ok;
    }
    std::optional<QString> openFile(const FileDialogOptions &) override { return std::nullopt; }
    std::optional<QStringList> openFiles(const FileDialogOptions &) override
    {
        return std::nullopt;
    }
    std::optional<QString> saveFile(const FileDialogOptions &) override { return std::nullopt; }
    QString browseFolder(const QString &, const QString &) override { return {}; }
    bool openPath(const QString &) override { return false; }
    bool openUrl(const QString &) override { return false; }
    bool showInFileManager(const QString &) override { return false; }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4 || std::string(argv[1]) != "--data-dir") {
        std::fprintf(stderr, "Usage: tarnwick-benchwindow --data-dir DIR LIST.tsk\n");
        return 2;
    }
    auto platform = tarnwick::createSystemPlatform();
    tarnwick::SystemClock clock;
    FirstButtonDialogs dialogs;
    // The data folder is the program folder given (it is writable).
    tarnwick::Application application(*platform, clock, dialogs,
                                      tarnwick::withTrailingSeparator(argv[2]));
    application.showMainWindow();
    tarnwick::MainWindow &window = application.mainWindow();
    window.LoadTaskList(QString::fromLocal8Bit(argv[3]), false);
    auto *runButton = window.findChild<QToolButton *>("SpeedButton1");
    if (!runButton) {
        std::fprintf(stderr, "tarnwick-benchwindow: the main window has no Run button\n");
        return 2;
    }
    runButton->click();
    return window.runner().statistics().errorLines.empty() ? 0 : 1;
}
