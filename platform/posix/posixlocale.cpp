/*
 * Turns the C library's date and time formats for a locale into lists of fields, and writes and
 * reads dates with them. The LocaleFormats constructor opens one locale for time and one for
 * numbers; shortDatePattern() and longTimePattern() split the formats with appendFields(), trim
 * them with tidy() and reject what they cannot use, in which case the ISO forms stand in. The
 * format methods check their values and then walk a pattern through writePattern(), while
 * parseShortDate() walks the same date pattern over a given text.
 */
#include "posixlocale.h"

#include "textcodec.h"

#include <algorithm>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <wctype.h>

namespace tarnwick::posix {

namespace {

// A locale of the C library, freed at the end of its scope.
class LocaleHandle
{
public:
    LocaleHandle() = default;
    explicit LocaleHandle(locale_t handle) : m_handle(handle) {}
    // Not copied, since two handles on one locale would free it twice.
    LocaleHandle(const LocaleHandle &) = delete;
    LocaleHandle &operator=(const LocaleHandle &) = delete;
    ~LocaleHandle()
    {
        if (m_handle != locale_t(0))
            freelocale(m_handle);
    }
    locale_t get() const { return m_handle; }
    bool valid() const { return m_handle != locale_t(0); }

private:
    locale_t m_handle = locale_t(0);
};

// The C library's conversions that stand for one field, with the field a "-" flag asks for.
struct Conversion
{
    char letter;
    FieldKind kind;
    FieldKind unpadded;
};

// A blank-padded day or hour is written unpadded: a blank inside a date would make the
// date's form depend on the day.
constexpr Conversion kConversions[] = {
    {'d', FieldKind::Day, FieldKind::DayUnpadded},
    {'e', FieldKind::DayUnpadded, FieldKind::DayUnpadded},
    {'m', FieldKind::Month, FieldKind::MonthUnpadded},
    {'y', FieldKind::Year, FieldKind::Year},
    {'Y', FieldKind::Year, FieldKind::Year},
    {'H', FieldKind::Hour24, FieldKind::Hour24Unpadded},
    {'k', FieldKind::Hour24Unpadded, FieldKind::Hour24Unpadded},
    {'I', FieldKind::Hour12, FieldKind::Hour12Unpadded},
    {'l', FieldKind::Hour12Unpadded, FieldKind::Hour12Unpadded},
    {'M', FieldKind::Minute, FieldKind::Minute},
    {'S', FieldKind::Second, FieldKind::Second},
    {'p', FieldKind::DayHalf, FieldKind::DayHalf},
    {'P', FieldKind::DayHalfLowerCase, FieldKind::DayHalfLowerCase},
};

// Conversions that are short for a longer format.
struct Shorthand
{
    char letter;
    const char *format;
};
constexpr Shorthand kShorthands[] = {
    {'D', "%m/%d/%y"}, {'F', "%Y-%m-%d"}, {'T', "%H:%M:%S"}, {'R', "%H:%M"}};

// Kept as strings because some blanks take several bytes, which have to be matched and removed as
// a whole.
const char *const kBlanks[] = {" ", "\t", "\xc2\xa0", "\xe2\x80\xaf"};

// The size check comes first, as the subtraction would wrap around for a text shorter than the
// blank. The blank found is passed back so that the caller knows how many bytes to cut.
bool endsWithBlank(const std::string &text, const char **blank = nullptr)
{
    for (const char *b : kBlanks) {
        const std::string_view piece(b);
        if (text.size() >= piece.size() && text.compare(text.size() - piece.size(), piece.size(),
                                                        piece.data(), piece.size()) == 0) {
            if (blank)
                *blank = b;
            return true;
        }
    }
    return false;
}

bool hasBlank(const std::string &text)
{
    for (const char *b : kBlanks)
        if (text.find(b) != std::string::npos)
            return true;
    return false;
}

void appendLiteral(FormatPattern &pattern, std::string_view text)
{
    // Joined to a literal just before it, because appendFields() passes text one byte at a time:
    // characters of several bytes come together again, and tidy() can find brackets that stood
    // around a dropped zone.
    if (!pattern.empty() && pattern.back().kind == FieldKind::Literal)
        pattern.back().text += text;
    else
        pattern.push_back({FieldKind::Literal, std::string(text)});
}

void dropTrailingBlanks(FormatPattern &pattern)
{
    while (!pattern.empty() && pattern.back().kind == FieldKind::Literal) {
        const char *blank = nullptr;
        std::string &text = pattern.back().text;
        while (endsWithBlank(text, &blank))
            text.resize(text.size() - std::string_view(blank).size());
        if (!text.empty())
            return;
        pattern.pop_back();
    }
}

// Splits a C library format into fields; false on a conversion no field stands for.
bool appendFields(std::string_view format, std::string_view amPmFormat, FormatPattern &pattern,
                  int depth = 0)
{
    if (depth > 2)
        return false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            appendLiteral(pattern, format.substr(i, 1));
            continue;
        }
        bool unpadded = false;
        // Steps over the percent sign and then over flags, of which only - has an effect: %-d
        // gives DayUnpadded, %Ey the same Year as %y. A width such as in %10d is no flag, so its
        // first digit is taken as the letter and the format is refused.
        while (++i < format.size() &&
               std::string_view("-_0^#EO").find(format[i]) != std::string_view::npos)
            unpadded = unpadded || format[i] == '-';
        if (i >= format.size())
            return false;
        const char letter = format[i];
        if (letter == '%') {
            appendLiteral(pattern, "%");
            continue;
        }
        if (letter == 'Z' || letter == 'z') {
            // The time zone is left out, together with the blanks before it.
            dropTrailingBlanks(pattern);
            continue;
        }
        if (letter == 'r') {
            // The nested call gets no am/pm format, so a %r inside amPmFormat takes the fixed form
            // instead of expanding amPmFormat again.
            const std::string_view twelve = amPmFormat.empty() ? "%I:%M:%S %p" : amPmFormat;
            if (!appendFields(twelve, {}, pattern, depth + 1))
                return false;
            continue;
        }
        bool known = false;
        for (const Shorthand &s : kShorthands) {
            if (s.letter == letter) {
                if (!appendFields(s.format, amPmFormat, pattern, depth + 1))
                    return false;
                known = true;
            }
        }
        for (const Conversion &c : kConversions) {
            if (c.letter == letter) {
                // Both %y and %Y become the same Year field, so %m/%d/%y writes 7 March 2024 as
                // 03/07/2024.
                pattern.push_back({unpadded ? c.unpadded : c.kind, {}});
                known = true;
            }
        }
        // Names of days and months, such as %a or %b, end up here, and the locale's format is
        // given up as a whole.
        if (!known)
            return false;
    }
    return true;
}

// Drops the blanks at both ends and the brackets a dropped time zone leaves empty.
void tidy(FormatPattern &pattern)
{
    // For %T (%Z) the literal after the seconds is by now a blank and an empty pair of brackets:
    // the brackets go first, which leaves the blank for dropTrailingBlanks() to remove. The search
    // starts over after each removal, so nested pairs go too.
    for (FormatField &field : pattern) {
        if (field.kind != FieldKind::Literal)
            continue;
        for (size_t at; (at = field.text.find("()")) != std::string::npos;)
            field.text.erase(at, 2);
    }
    dropTrailingBlanks(pattern);
    while (!pattern.empty() && pattern.front().kind == FieldKind::Literal) {
        std::string &text = pattern.front().text;
        bool dropped = true;
        // A pass that removes nothing ends the loop, since any kind of blank can follow any other.
        while (dropped) {
            dropped = false;
            for (const char *b : kBlanks) {
                if (text.rfind(b, 0) == 0) {
                    text.erase(0, std::string_view(b).size());
                    dropped = true;
                }
            }
        }
        if (!text.empty())
            break;
        pattern.erase(pattern.begin());
    }
}

int count(const FormatPattern &pattern, std::initializer_list<FieldKind> kinds)
{
    int n = 0;
    for (const FormatField &field : pattern)
        for (FieldKind kind : kinds)
            n += field.kind == kind ? 1 : 0;
    return n;
}

bool isDateField(FieldKind kind)
{
    return kind == FieldKind::Day || kind == FieldKind::DayUnpadded || kind == FieldKind::Month ||
           kind == FieldKind::MonthUnpadded || kind == FieldKind::Year;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool isValidDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return false;
    // February 1900 ends on the 28th, as 1900 divides by 100 but not by 400, and February 2000 on
    // the 29th. The month was checked above, before it is used as an index.
    return day <= kDays[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

void appendNumber(std::string &out, int value, int width)
{
    // Pads but never cuts: 7 at width 2 gives 07, and 12 at width 1 stays 12.
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width)
        out.append(static_cast<size_t>(width) - digits.size(), '0');
    out += digits;
}

bool isCLocaleName(const std::string &name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 ||
           name.rfind("C@", 0) == 0;
}

// The locale the user chose for a category, as the C library's setlocale(.., "") reads it.
std::string userLocaleName(const char *category)
{
    // A variable that is set but empty counts as not set, and the next one is tried.
    for (const char *variable : {"LC_ALL", category, "LANG"})
        if (const char *value = std::getenv(variable); value != nullptr && value[0] != '\0')
            return value;
    return "C";
}

// Opens a locale for one category, preferring its UTF-8 variant so that its words come as
// UTF-8. Invalid for the C locale and for a locale the system lacks.
LocaleHandle openLocale(int mask, const std::string &name)
{
    if (isCLocaleName(name) || name.find('/') != std::string::npos)
        return {};
    // The name de_DE.ISO-8859-15@euro is split into de_DE and @euro and tried as de_DE.UTF-8@euro
    // first, then as it stands. Where the dot or the modifier is missing, find() gives npos, so
    // min() cuts at whichever exists and substr() takes the whole name if neither does.
    const size_t modifier = name.find('@');
    const std::string base = name.substr(0, std::min(name.find('.'), modifier));
    const std::string utf8 =
        base + ".UTF-8" + (modifier == std::string::npos ? "" : name.substr(modifier));
    for (const std::string &candidate : {utf8, name})
        if (locale_t handle = newlocale(mask, candidate.c_str(), locale_t(0)))
            return LocaleHandle(handle);
    return {};
}

std::string localeText(const LocaleHandle &locale, nl_item item)
{
    const char *text = nl_langinfo_l(item, locale.get());
    // Copied, because the text belongs to the locale and goes when its handle does.
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

std::optional<FormatPattern> shortDatePattern(std::string_view dateFormat)
{
    FormatPattern pattern;
    if (!appendFields(dateFormat, {}, pattern))
        return std::nullopt;
    tidy(pattern);
    // A blank within the date refuses it, as does any field of the time: %d. %m. %Y fails,
    // %d.%m.%Y passes.
    for (const FormatField &field : pattern)
        if (field.kind == FieldKind::Literal ? hasBlank(field.text) : !isDateField(field.kind))
            return std::nullopt;
    // Exactly one of each, so that parseShortDate() can fill a whole date and no field overwrites
    // another.
    if (count(pattern, {FieldKind::Day, FieldKind::DayUnpadded}) != 1 ||
        count(pattern, {FieldKind::Month, FieldKind::MonthUnpadded}) != 1 ||
        count(pattern, {FieldKind::Year}) != 1)
        return std::nullopt;
    return pattern;
}

std::optional<FormatPattern> longTimePattern(std::string_view timeFormat,
                                             std::string_view amPmFormat)
{
    FormatPattern pattern;
    if (!appendFields(timeFormat, amPmFormat, pattern))
        return std::nullopt;
    tidy(pattern);
    // Blanks are allowed here, unlike in a date, so that %I:%M:%S %p is accepted.
    for (const FormatField &field : pattern)
        if (isDateField(field.kind))
            return std::nullopt;
    if (count(pattern, {FieldKind::Minute}) == 0 || count(pattern, {FieldKind::Second}) == 0)
        return std::nullopt;
    return pattern;
}

FormatPattern isoDatePattern()
{
    return {{FieldKind::Year, {}},
            {FieldKind::Literal, "-"},
            {FieldKind::Month, {}},
            {FieldKind::Literal, "-"},
            {FieldKind::Day, {}}};
}

FormatPattern isoTimePattern()
{
    return {{FieldKind::Hour24, {}},
            {FieldKind::Literal, ":"},
            {FieldKind::Minute, {}},
            {FieldKind::Literal, ":"},
            {FieldKind::Second, {}}};
}

LocaleFormats::LocaleFormats(const std::string &localeName)
{
    // The two categories are looked up apart, as the environment can name a different locale for
    // each.
    const LocaleHandle time =
        openLocale(LC_TIME_MASK, localeName.empty() ? userLocaleName("LC_TIME") : localeName);
    const LocaleHandle numeric =
        openLocale(LC_NUMERIC_MASK, localeName.empty() ? userLocaleName("LC_NUMERIC") : localeName);
    // The C locale stands for no preference: the unambiguous forms.
    m_date = isoDatePattern();
    m_time = isoTimePattern();
    m_decimalSeparator = ".";
    if (time.valid()) {
        // Each format falls back on its own, so an unusable date format leaves the locale's time
        // format in place.
        m_date = shortDatePattern(localeText(time, D_FMT)).value_or(isoDatePattern());
        m_time = longTimePattern(localeText(time, T_FMT), localeText(time, T_FMT_AMPM))
                     .value_or(isoTimePattern());
        m_am = localeText(time, AM_STR);
        m_pm = localeText(time, PM_STR);
    }
    if (numeric.valid()) {
        const std::string point = localeText(numeric, RADIXCHAR);
        if (!point.empty())
            m_decimalSeparator = point;
    }
}

// Values are written as they come; the format methods check the ranges before calling.
std::string writePattern(const FormatPattern &pattern, const LocalTime &time, const std::string &am,
                         const std::string &pm)
{
    // Hours 0 and 12 both give 12, and 13 gives 1.
    const int twelve = time.hour % 12 == 0 ? 12 : time.hour % 12;
    std::string out;
    for (const FormatField &field : pattern) {
        switch (field.kind) {
        case FieldKind::Literal:
            out += field.text;
            break;
        case FieldKind::Day:
        case FieldKind::DayUnpadded:
            appendNumber(out, time.day, field.kind == FieldKind::Day ? 2 : 1);
            break;
        case FieldKind::Month:
        case FieldKind::MonthUnpadded:
            appendNumber(out, time.month, field.kind == FieldKind::Month ? 2 : 1);
            break;
        case FieldKind::Year:
            // Zeros fill the year up to four digits, so 33 gives 0033; four is also the only
            // length parseShortDate() accepts.
            appendNumber(out, time.year, 4);
            break;
        case FieldKind::Hour24:
        case FieldKind::Hour24Unpadded:
            appendNumber(out, time.hour, field.kind == FieldKind::Hour24 ? 2 : 1);
            break;
        case FieldKind::Hour12:
        case FieldKind::Hour12Unpadded:
            appendNumber(out, twelve, field.kind == FieldKind::Hour12 ? 2 : 1);
            break;
        case FieldKind::Minute:
            appendNumber(out, time.minute, 2);
            break;
        case FieldKind::Second:
            appendNumber(out, time.second, 2);
            break;
        case FieldKind::DayHalf:
            out += time.hour < 12 ? am : pm;
            break;
        case FieldKind::DayHalfLowerCase:
            out += lowerCaseUtf8(time.hour < 12 ? am : pm);
            break;
        }
    }
    return out;
}

std::string LocaleFormats::formatShortDate(const LocalTime &time) const
{
    if (!isValidDate(time.year, time.month, time.day))
        return {};
    return writePattern(m_date, time, m_am, m_pm);
}

std::string LocaleFormats::formatLongTime(const LocalTime &time) const
{
    // A value out of range gives an empty text; this includes a leap second, 60.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.millisecond < 0 || time.millisecond > 999)
        return {};
    return writePattern(m_time, time, m_am, m_pm);
}

std::optional<CalendarDate> LocaleFormats::parseShortDate(const std::string &text) const
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isSpace(text[first]))
        ++first;
    while (last > first && isSpace(text[last - 1]))
        --last;
    const std::string_view trimmed(text.data() + first, last - first);

    const auto read = [&](const FormatPattern &pattern) -> std::optional<CalendarDate> {
        CalendarDate date;
        size_t at = 0;
        for (const FormatField &field : pattern) {
            if (field.kind == FieldKind::Literal) {
                // The position never passes the end of trimmed, which substr() would answer with
                // an exception, because it moves on only over text that matched.
                if (trimmed.substr(at, field.text.size()) != field.text)
                    return std::nullopt;
                at += field.text.size();
                continue;
            }
            // With the pattern of %d.%m.%Y, the text 7.3.2024 reads as day 7, month 3, year 2024,
            // since a padded field takes one digit as well as two. The text 07.03.24 does not fit,
            // because the year needs four.
            const size_t most = field.kind == FieldKind::Year ? 4 : 2;
            const size_t least = field.kind == FieldKind::Year ? 4 : 1;
            int value = 0;
            size_t digits = 0;
            while (digits < most && at < trimmed.size() && trimmed[at] >= '0' &&
                   trimmed[at] <= '9') {
                value = value * 10 + (trimmed[at] - '0');
                ++at;
                ++digits;
            }
            if (digits < least)
                return std::nullopt;
            if (field.kind == FieldKind::Year)
                date.year = value;
            else if (field.kind == FieldKind::Month || field.kind == FieldKind::MonthUnpadded)
                date.month = value;
            else
                date.day = value;
        }
        // Text left over is refused, and so is a date such as 31.02.2024 that fits the pattern but
        // not the calendar.
        if (at != trimmed.size() || !isValidDate(date.year, date.month, date.day))
            return std::nullopt;
        return date;
    };
    // Dates written under an earlier locale in the unambiguous form still read.
    if (auto date = read(m_date))
        return date;
    return read(isoDatePattern());
}

std::string lowerCaseUtf8(const std::string &text)
{
    std::string lower = text;
    bool ascii = true;
    // Bytes of longer UTF-8 characters are 0x80 or above, so changing A to Z byte by byte cannot
    // damage them. This result is also what is returned when the text is not valid UTF-8 or the
    // locale below is missing.
    for (char &c : lower) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (ascii || !isValidUtf8(text))
        return lower;
    // The C.UTF-8 locale carries Unicode's case table and no language's special rules.
    static const LocaleHandle unicode(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0)));
    if (!unicode.valid())
        return lower;
    std::string out;
    out.reserve(text.size());
    // Works from text again, one whole character at a time. The lower-case form may take a
    // different number of bytes, hence a new string instead of a change in place.
    for (size_t i = 0; i < text.size();) {
        const Utf8Char c = decodeUtf8At(text, i);
        appendUtf8(out,
                   static_cast<char32_t>(towlower_l(static_cast<wint_t>(c.code), unicode.get())));
        i += c.length;
    }
    return out;
}

} // namespace tarnwick::posix
