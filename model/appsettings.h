#pragma once

// The program's settings as Settings.sts holds them, read in one place so that the window
// and the command line can never read the same file differently.

#include <optional>
#include <string>

namespace tarnwick {

class SettingsStore;

// Days of log kept: the settings dialog's range and its value when nothing is stored.
inline constexpr int kMaxLogDays = 100;
inline constexpr int kDefaultLogDays = 30;

// What the store says. A field is empty where its key is missing or its value is not one
// the program takes ("1" / "0" for a flag), so the reader keeps its own value there.
struct AppSettings
{
    std::optional<std::string> defaultList; // "Defaultlist", when not empty
    std::optional<bool> log;                // "log"
    std::optional<int> logDays;             // "logdays", kept within 0..kMaxLogDays
    std::optional<bool> logSummary;         // "logtype": 1 the whole status list, 0 errors
    std::optional<bool> infoPanel;          // "infopanel"
    std::optional<bool> deleteToBin;        // "deletetobin"
    std::optional<bool> saveListAtExit;     // "savelist"
    std::optional<bool> showResult;         // "showresult"
    // "logdays" held something that is not a number: reading stopped there, and the keys
    // after it ("logtype" to "showresult") are left empty.
    bool stoppedAtBadLogDays = false;
};

// Reads the keys in the order the settings dialog applies them.
AppSettings readAppSettings(const SettingsStore &store);

// Whole decimal number with an optional sign, blanks around it allowed; nullopt for any
// other text and for a number beyond int.
std::optional<int> parseWholeNumber(const std::string &text);

} // namespace tarnwick
