#pragma once

// Program-wide state of the desktop program and the one reference to each window.

#include "settingsstore.h"

#include <QString>
#include <memory>

namespace tarnwick {

class Platform;
class Clock;
class Dialogs;
class TForm1;
class TAboutBox;
class TaskEditor;
class SourceOptionsDialog;
class TForm5;
class CompareWindow;

// The maker's web site; the help and product pages live under it.
inline constexpr const char *kWebsiteHost = "https://brenmoor.example.org";
inline QString helpPageUrl() { return QString::fromLatin1(kWebsiteHost) + "/tarnwick/help.html"; }
inline QString productPageUrl() { return QString::fromLatin1(kWebsiteHost) + "/tarnwick/index.html"; }

struct AppContext {
    Platform &platform;
    Clock &clock;
    Dialogs &dialogs;
    // Program folder override (tests); empty means the executable's folder.
    std::string programFolder;

    std::string dataFolder;                  // ends with the separator; set by TForm1
    std::unique_ptr<SettingsStore> settings; // created by TForm1 with the data folder
    std::string currentListFile;             // CurrentListFile

    TForm1 *form1 = nullptr;
    TAboutBox *aboutBox = nullptr;
    TaskEditor *form3 = nullptr;
    SourceOptionsDialog *form4 = nullptr;
    TForm5 *form5 = nullptr;
    CompareWindow *form6 = nullptr;
};

} // namespace tarnwick
