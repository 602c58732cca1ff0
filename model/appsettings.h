#pragma once

// The settings of the settings dialog, declared once: the table below names each key of
// Settings.sts with its type, default, range and what an unusable stored value does. The one
// reader and the one writer, the dialog, the window's and the command line's runs and the
// fuzz target all go through it, so they can never read the same file differently.

#include <optional>
#include <span>
#include <string>

namespace tarnwick {

class SettingsStore;
struct SettingsWriteResult;

// The task list of the data folder, used where no other default list is set.
inline constexpr const char *kDefaultListFileName = "Tasks.tsk";

// The live values of the settings. Built with every default of the table; the windows share
// one, which the start-up and the settings dialog's OK fill.
struct AppSettings
{
    AppSettings();

    std::string defaultList; // empty: the data folder's Tasks.tsk
    bool log;
    int logDays;
    bool logSummary; // "logtype" 1: the whole status list; 0: errors only
    bool infoPanel;
    bool deleteToBin;
    bool saveListAtExit;
    bool showResult;
};

enum class SettingType {
    Flag,     // "1" or "0"
    Number,   // whole decimal number, brought into minimum..maximum
    ListPath, // a task list's full path; written as the data folder's Tasks.tsk when empty
};

// What reading does with a stored value the program does not take (for a flag anything but
// "1" and "0", for a number a text that is no whole number). An empty or missing value is
// never an error: the setting keeps what it had.
enum class BadValue {
    Keep,        // the setting keeps what it had
    StopReading, // this setting and every one after it in the table keep what they had
    UseDefault,  // the setting takes its default (also for an empty or missing value)
};

// One key of Settings.sts. Exactly one of the member pointers is set, by type.
struct SettingKey
{
    const char *name; // the key between "[" and "]", matched case-sensitively
    SettingType type;
    int defaultValue = 0; // Flag: 1 or 0; Number: the value; ListPath: the empty path
    int minimum = 0;
    int maximum = 1;
    BadValue onBad = BadValue::Keep;
    bool AppSettings::*flag = nullptr;
    int AppSettings::*number = nullptr;
    std::string AppSettings::*text = nullptr;
};

// The keys in the order they are read and written.
std::span<const SettingKey> settingKeys();
// The key that holds member; throws std::logic_error for a member the table lacks.
const SettingKey &settingKey(bool AppSettings::*member);
const SettingKey &settingKey(int AppSettings::*member);

// Reads what the store holds into settings, key by key in the table's order; keys the store
// lacks, and bad values, are handled as their table row says. Returns false when a bad value
// stopped the reading.
bool readAppSettings(const SettingsStore &store, AppSettings &settings);

// Puts every key into the store in the table's order and saves the file once.
SettingsWriteResult writeAppSettings(SettingsStore &store, const AppSettings &settings);

// Whole decimal number with an optional sign, blanks around it allowed; nullopt for any
// other text and for a number beyond int.
std::optional<int> parseWholeNumber(const std::string &text);

} // namespace tarnwick
