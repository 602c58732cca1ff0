#pragma once

// The user's date, time and number formats on Windows, read once from the locale and
// adjusted so that a written date reads back.

#include "platform.h"

#include <optional>
#include <string>

namespace tarnwick {

// Pictures in the locale's own notation ("M/d/yyyy", "h:mm:ss tt").
class Win32Formats
{
public:
    // localeName: a locale name such as "de-DE"; empty for the user's locale.
    explicit Win32Formats(const std::string &localeName);

    const std::wstring &localeName() const { return m_locale; }
    // nullptr for the user's locale, as the locale functions take it.
    const wchar_t *locale() const { return m_locale.empty() ? nullptr : m_locale.c_str(); }
    const std::string &shortDate() const { return m_shortDate; }
    const std::string &longTime() const { return m_longTime; }
    const std::string &decimalSeparator() const { return m_decimal; }

    // A short date picture that reads back unambiguously: four-digit year, day and month as
    // numbers, no blank; "yyyy-MM-dd" where the locale's picture is none of that.
    static std::string adjustedShortDate(std::string picture);
    // A long time picture with minutes and seconds; "HH:mm:ss" otherwise.
    static std::string adjustedLongTime(const std::string &picture);
    // Reads text written with an adjusted short date picture.
    static std::optional<CalendarDate> parseDate(const std::string &picture,
                                                 const std::string &text);

private:
    std::wstring m_locale;
    std::string m_shortDate;
    std::string m_longTime;
    std::string m_decimal;
};

} // namespace tarnwick
