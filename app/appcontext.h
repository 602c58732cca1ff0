#pragma once

// Program-wide state of the desktop program and the one reference to each window.

#include "appsettings.h"
#include "settingsstore.h"

#include <QString>
#include <memory>

namespace tarnwick {

class Platform;
class Clock;
class Dialogs;
class MainWindow;
class AboutBox;
class TaskEditor;
class SourceOptionsDialog;
class SettingsDialog;
class CompareWindow;

// The maker's web site; the help and product pages live under it.
inline constexpr const char *kWebsiteHost = "https://brenmoor.example.org";
inline QString helpPageUrl()
{
    return QString::fromLatin1(kWebsiteHost) + "/tarnwick/help.html";
}
inline QString productPageUrl()
{
    return QString::fromLatin1(kWebsiteHost) + "/tarnwick/index.html";
}

struct AppContext
{
    Platform &platform;
    Clock &clock;
    Dialogs &dialogs;
    // Program folder override (tests); empty means the executable's folder.
    std::string programFolder;

    std::string dataFolder;                  // ends with the separator; set by MainWindow
    std::unique_ptr<SettingsStore> settings; // created by MainWindow with the data folder
    std::string currentListFile;             // CurrentListFile
    // The settings in force: filled from the store at start-up, replaced by the settings
    // dialog's OK; every window and the run read them here.
    AppSettings liveSettings{};

    MainWindow *mainWindow = nullptr;
    AboutBox *aboutBox = nullptr;
    TaskEditor *taskEditor = nullptr;
    SourceOptionsDialog *sourceOptionsDialog = nullptr;
    SettingsDialog *settingsDialog = nullptr;
    CompareWindow *compareWindow = nullptr;
};

} // namespace tarnwick
