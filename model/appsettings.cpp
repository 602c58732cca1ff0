#include "appsettings.h"

#include "settingsstore.h"

#include <algorithm>
#include <charconv>

namespace tarnwick {

namespace {

std::optional<bool> flag(const SettingsStore &store, const char *key)
{
    const std::string value = store.ReadSetting(key);
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return std::nullopt;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

std::optional<int> parseWholeNumber(const std::string &text)
{
    auto first = text.begin();
    auto last = text.end();
    while (first != last && isBlank(*first))
        ++first;
    while (last != first && isBlank(*(last - 1)))
        --last;
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    if (first == last)
        return std::nullopt;
    int value = 0;
    const char *begin = &*first;
    const char *end = begin + (last - first);
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

AppSettings readAppSettings(const SettingsStore &store)
{
    AppSettings settings;
    if (std::string list = store.ReadSetting("Defaultlist"); !list.empty())
        settings.defaultList = std::move(list);
    settings.log = flag(store, "log");

    const std::string days = store.ReadSetting("logdays");
    if (!days.empty()) {
        const std::optional<int> number = parseWholeNumber(days);
        if (!number) {
            settings.stoppedAtBadLogDays = true;
            return settings;
        }
        settings.logDays = std::clamp(*number, 0, kMaxLogDays);
    }

    settings.logSummary = flag(store, "logtype");
    settings.infoPanel = flag(store, "infopanel");
    settings.deleteToBin = flag(store, "deletetobin");
    settings.saveListAtExit = flag(store, "savelist");
    settings.showResult = flag(store, "showresult");
    return settings;
}

} // namespace tarnwick
