#pragma once

// The user's date, time and number formats and lower-casing, from the C library's own locale
// data (no toolkit, so that the command line starts with libc alone).

#include "platform.h"

#include <clocale>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::posix {

// One piece of a date or time pattern: text as it stands, or a number or word of the clock.
enum class FieldKind {
    Literal,
    Day,              // 01..31
    DayUnpadded,      // 1..31
    Month,            // 01..12
    MonthUnpadded,    // 1..12
    Year,             // four digits
    Hour24,           // 00..23
    Hour24Unpadded,   // 0..23
    Hour12,           // 01..12
    Hour12Unpadded,   // 1..12
    Minute,           // 00..59
    Second,           // 00..59
    DayHalf,          // the locale's AM or PM word
    DayHalfLowerCase, // the same in lower case
};

struct FormatField
{
    FieldKind kind = FieldKind::Literal;
    std::string text; // the literal's text
    bool operator==(const FormatField &) const = default;
};

using FormatPattern = std::vector<FormatField>;

// The short date pattern for a C library date format (d_fmt): two-digit years widened to
// four, a blank-padded day written without the blank. nullopt when the format cannot be
// written and read back without blanks (a word, a blank, a missing field).
std::optional<FormatPattern> shortDatePattern(std::string_view dateFormat);
// The long time pattern for a C library time format (t_fmt; amPmFormat is t_fmt_ampm for
// "%r"), without its time-zone part; nullopt when it has no minutes or seconds or holds
// something that is no clock field.
std::optional<FormatPattern> longTimePattern(std::string_view timeFormat,
                                             std::string_view amPmFormat);
// The unambiguous forms used where the locale offers nothing usable.
FormatPattern isoDatePattern();
FormatPattern isoTimePattern();

// Writes time by pattern; am and pm are the locale's words for the two halves of the day.
std::string writePattern(const FormatPattern &pattern, const LocalTime &time, const std::string &am,
                         const std::string &pm);

// The formats of one locale, read once.
class LocaleFormats
{
public:
    // localeName ("en_US", "de_DE.UTF-8"...) picks that locale; empty for the user's (from
    // LC_ALL, LC_TIME or LC_NUMERIC, LANG). A locale the system lacks counts as "C".
    explicit LocaleFormats(const std::string &localeName);

    std::string formatShortDate(const LocalTime &time) const;
    std::string formatLongTime(const LocalTime &time) const;
    std::optional<CalendarDate> parseShortDate(const std::string &text) const;
    const std::string &decimalSeparator() const { return m_decimalSeparator; }

private:
    FormatPattern m_date;
    FormatPattern m_time;
    std::string m_am;
    std::string m_pm;
    std::string m_decimalSeparator;
};

// Unicode simple lower-casing of valid UTF-8 text; other bytes pass through with only the
// ASCII letters changed.
std::string lowerCaseUtf8(const std::string &text);

} // namespace tarnwick::posix
