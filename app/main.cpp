// The program entry: no command-line arguments are read; the exit code is 0 in every case.

#include "application.h"
#include "clock.h"
#include "images.h"
#include "platform.h"
#include "qtdialogs.h"
#include "systemfont.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tarnwick::useSystemUiFont();
    // The installed desktop entry is tarnwick.desktop: task bars group the window under it.
    QGuiApplication::setDesktopFileName(QStringLiteral("tarnwick"));
    app.setWindowIcon(tarnwick::applicationIcon());
    try {
        tarnwick::raiseOpenFileLimit();
        std::unique_ptr<tarnwick::Platform> platform = tarnwick::createSystemPlatform();
        tarnwick::SystemClock clock;
        tarnwick::QtDialogs dialogs;
        tarnwick::Application application(*platform, clock, dialogs);
        application.showMainWindow();
        app.exec();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, "Tarnwick", QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, "Tarnwick", "An unexpected error ended the program.");
    }
    return 0;
}
