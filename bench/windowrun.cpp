// tarnwick-benchwindow: the main window's run of a task list, for bench/run. The program's
// windows are made as the program makes them (offscreen when QT_QPA_PLATFORM says so), the
// list is loaded, and Run is clicked as a user would; every box is answered with its first
// button. The program ends when the run is over; the exit code is 1 when the run had an
// error line. With --run-seconds FILE the run's own time, from the click on Run to its end,
// is written to FILE: the start and end of the program left out.

#include "application.h"
#include "clock.h"
#include "dialogs.h"
#include "mainwindow.h"
#include "paths.h"
#include "platform.h"
#include "runner.h"

#include <QApplication>
#include <QToolButton>
#include <chrono>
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
    const bool timed = argc == 6 && std::string(argv[4]) == "--run-seconds";
    if ((argc != 4 && !timed) || std::string(argv[1]) != "--data-dir") {
        std::fprintf(stderr,
                     "Usage: tarnwick-benchwindow --data-dir DIR LIST.tsk [--run-seconds FILE]\n");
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
    const auto start = std::chrono::steady_clock::now();
    runButton->click();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (timed) {
        std::FILE *file = std::fopen(argv[5], "w");
        if (!file || std::fprintf(file, "%.6f\n", seconds.count()) < 0 || std::fclose(file) != 0) {
            std::fprintf(stderr, "tarnwick-benchwindow: cannot write %s\n", argv[5]);
            return 2;
        }
    }
    return window.runner().statistics().errorLines.empty() ? 0 : 1;
}
