/*
 * Reads, writes and defaults the settings by walking one constant table, whose rows reach the
 * fields of AppSettings through member pointers. Reading passes each stored text through take(),
 * and a text it refuses is handled by the row's onBad; writing turns the fields back into text
 * with textOf(). Row order matters beyond the layout of the file, since a StopReading row decides
 * which later rows are left unread.
 */
#include "appsettings.h"

#include "settingsstore.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace tarnwick {

namespace {

// Order is the file's: the order the settings dialog has always written the keys in.
constexpr std::array<SettingKey, 8> kKeys = {{
    {.name = "Defaultlist",
     .type = SettingType::ListPath,
     .onBad = BadValue::UseDefault,
     .text = &AppSettings::defaultList},
    {.name = "log", .type = SettingType::Flag, .defaultValue = 1, .flag = &AppSettings::log},
    {.name = "logdays",
     .type = SettingType::Number,
     .defaultValue = 30,
     .minimum = 0,
     .maximum = 100,
     .onBad = BadValue::StopReading,
     .number = &AppSettings::logDays},
    {.name = "logtype",
     .type = SettingType::Flag,
     .defaultValue = 1,
     .flag = &AppSettings::logSummary},
    {.name = "infopanel",
     .type = SettingType::Flag,
     .defaultValue = 1,
     .flag = &AppSettings::infoPanel},
    {.name = "deletetobin",
     .type = SettingType::Flag,
     .defaultValue = 1,
     .flag = &AppSettings::deleteToBin},
    {.name = "savelist",
     .type = SettingType::Flag,
     .defaultValue = 1,
     .flag = &AppSettings::saveListAtExit},
    {.name = "showresult",
     .type = SettingType::Flag,
     .defaultValue = 1,
     .flag = &AppSettings::showResult},
}};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void setDefault(const SettingKey &key, AppSettings &settings)
{
    switch (key.type) {
    case SettingType::Flag:
        settings.*key.flag = key.defaultValue != 0;
        break;
    case SettingType::Number:
        settings.*key.number = key.defaultValue;
        break;
    case SettingType::ListPath:
        (settings.*key.text).clear();
        break;
    }
}

// Takes value into settings; false when the value is not one the key takes.
bool take(const SettingKey &key, const std::string &value, AppSettings &settings)
{
    switch (key.type) {
    case SettingType::Flag:
        if (value != "1" && value != "0")
            return false;
        settings.*key.flag = value == "1";
        return true;
    case SettingType::Number: {
        const std::optional<int> number = parseWholeNumber(value);
        if (!number)
            return false;
        // A number out of range is not a bad value: for logdays "250" becomes 100 and "-5" becomes
        // 0, and reading goes on.
        settings.*key.number = std::clamp(*number, key.minimum, key.maximum);
        return true;
    }
    case SettingType::ListPath:
        settings.*key.text = value;
        return true;
    }
    return false;
}

std::string textOf(const SettingKey &key, const AppSettings &settings, const SettingsStore &store)
{
    switch (key.type) {
    case SettingType::Flag:
        return settings.*key.flag ? "1" : "0";
    case SettingType::Number:
        return std::to_string(settings.*key.number);
    case SettingType::ListPath: {
        const std::string &path = settings.*key.text;
        // The two parts are joined as they are, so the data folder's text must bring its own
        // trailing separator.
        return path.empty() ? store.dataFolder() + kDefaultListFileName : path;
    }
    }
    return {};
}

// Rows of another type hold null in field, so they cannot match a real member. The reference
// returned points into the constant table and stays valid.
template <typename Member> const SettingKey &findKey(Member member, Member SettingKey::*field)
{
    for (const SettingKey &key : kKeys) {
        if (key.*field == member)
            return key;
    }
    throw std::logic_error("a setting without a row in the settings table");
}

} // namespace

// The bool and int fields have no initialiser of their own; a new one needs a table row, or it
// starts with an indeterminate value.
AppSettings::AppSettings()
{
    for (const SettingKey &key : kKeys)
        setDefault(key, *this);
}

std::span<const SettingKey> settingKeys()
{
    return kKeys;
}

const SettingKey &settingKey(bool AppSettings::*member)
{
    return findKey(member, &SettingKey::flag);
}

const SettingKey &settingKey(int AppSettings::*member)
{
    return findKey(member, &SettingKey::number);
}

std::optional<int> parseWholeNumber(const std::string &text)
{
    auto first = text.begin();
    auto last = text.end();
    while (first != last && isBlank(*first))
        ++first;
    while (last != first && isBlank(*(last - 1)))
        --last;
    // std::from_chars takes a minus sign but no plus, so a plus is skipped here. The check after
    // it keeps "+-5" from being read as -5.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    if (first == last)
        return std::nullopt;
    int value = 0;
    // Dereferencing first is valid only because the empty range has been turned away above.
    const char *begin = &*first;
    const char *end = begin + (last - first);
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Both tests are needed: a number beyond int sets error, while "12x" parses as 12 and shows
    // only in stop falling short of end.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool readAppSettings(const SettingsStore &store, AppSettings &settings)
{
    for (const SettingKey &key : kKeys) {
        const std::string value = store.ReadSetting(key.name);
        // An empty value passes this test only for a UseDefault row, which then goes on to the
        // switch and is reset.
        if (value.empty() && key.onBad != BadValue::UseDefault)
            continue;
        // take() changes nothing when it refuses a value, so Keep has nothing to undo.
        if (!value.empty() && take(key, value, settings))
            continue;
        switch (key.onBad) {
        case BadValue::Keep:
            break;
        case BadValue::StopReading:
            // Rows already read stay changed: with logdays "abc", Defaultlist and log have been
            // handled, while logtype and the rows after it are not looked at.
            return false;
        case BadValue::UseDefault:
            setDefault(key, settings);
            break;
        }
    }
    return true;
}

SettingsWriteResult writeAppSettings(SettingsStore &store, const AppSettings &settings)
{
    for (const SettingKey &key : kKeys)
        store.putSetting(key.name, textOf(key, settings, store));
    return store.save();
}

} // namespace tarnwick
