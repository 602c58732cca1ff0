// The program entry: no command-line arguments are read; the exit code is 0 in every case.

#include "application.h"
#include "clock.h"
#include "platform.h"
#include "qtdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <exception>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    try {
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
