// Local time, the user's date, time and number formats, and lower case on Windows.

#include "win32formats.h"

#include "textcodec.h"
#include "win32fs.h"
#include "win32platform.h"

#include <vector>

namespace tarnwick {

using namespace win32;

namespace {

// A value that can't be read and one that is empty look the same to the caller: both come back as
// an empty string, so the constructor needs a fallback for each picture and for the decimal
// separator.
std::string localeInfo(const wchar_t *locale, LCTYPE type)
{
    wchar_t buffer[128] = {};
    const int n = GetLocaleInfoEx(locale, type, buffer, 128);
    // The count includes the terminating null: 0 is a failure, 1 an empty value, and n - 1 the
    // length of the text.
    if (n <= 1)
        return {};
    return narrow(buffer, static_cast<size_t>(n - 1));
}

// One piece of a date picture: a field ('d', 'M', 'y' with its width) or a literal text.
struct DatePiece
{
    char field = 0; // 0 for a literal
    size_t width = 0;
    std::string literal;
};

// Splits a date picture; nullopt when it holds anything but numeric day, month and
// four-digit year fields and literal characters that are neither letters nor blanks.
std::optional<std::vector<DatePiece>> datePieces(const std::string &picture)
{
    std::vector<DatePiece> pieces;
    // The loop accepts repeated fields; the counts refuse them afterwards. "dd/dd/yyyy" splits
    // without trouble but ends with two days and no month.
    int days = 0, months = 0, years = 0;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter) {
            // A run of one letter is one field, so "M/d/yyyy" gives M of width 1, "/", d of width
            // 1, "/" and y of width 4, while "MMM" is a month name and is refused.
            size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            if ((c == 'd' && run <= 2) || (c == 'M' && run <= 2) || (c == 'y' && run == 4)) {
                pieces.push_back({c, run, {}});
                days += c == 'd';
                months += c == 'M';
                years += c == 'y';
                i += run;
                continue;
            }
            return std::nullopt; // day or month names, eras, short years
        }
        // Quotes would need unquoting before the text could be compared, and blanks and control
        // characters are not wanted in a date that is read back.
        if (c == ' ' || c == '\'' || static_cast<unsigned char>(c) < 0x20)
            return std::nullopt;
        // Neighbouring literal characters share a piece; a new one starts only at the beginning or
        // after a field.
        if (pieces.empty() || pieces.back().field != 0)
            pieces.push_back({});
        pieces.back().literal += c;
        ++i;
    }
    if (days != 1 || months != 1 || years != 1)
        return std::nullopt;
    return pieces;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The years are those a SYSTEMTIME can hold. The month is checked before it is used as an index.
// February gets a day more in leap years, so 2024-02-29 passes and 2023-02-29 does not.
bool isValidDate(int year, int month, int day)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1)
        return false;
    return day <= lengths[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
}

// The casts check nothing, so callers test the fields they show first. The day of the week stays
// 0, since the formatting calls don't rely on it.
SYSTEMTIME systemTimeOf(const LocalTime &time)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(time.year);
    st.wMonth = static_cast<WORD>(time.month);
    st.wDay = static_cast<WORD>(time.day);
    st.wHour = static_cast<WORD>(time.hour);
    st.wMinute = static_cast<WORD>(time.minute);
    st.wSecond = static_cast<WORD>(time.second);
    st.wMilliseconds = static_cast<WORD>(time.millisecond);
    return st;
}

} // namespace

// m_locale has to be set before the body runs, because locale() reads it for each value fetched
// here. The pictures are stored only in adjusted form, so formatting and parsing work from the
// same one.
Win32Formats::Win32Formats(const std::string &localeName) : m_locale(widen(localeName))
{
    m_shortDate = adjustedShortDate(localeInfo(locale(), LOCALE_SSHORTDATE));
    m_longTime = adjustedLongTime(localeInfo(locale(), LOCALE_STIMEFORMAT));
    m_decimal = localeInfo(locale(), LOCALE_SDECIMAL);
    if (m_decimal.empty())
        m_decimal = ".";
}

std::string Win32Formats::adjustedShortDate(std::string picture)
{
    // A two-digit year is widened in place: "dd.MM.yy" becomes "dd.MM.yyyy".
    if (picture.find("yyyy") == std::string::npos) {
        const auto at = picture.find("yy");
        if (at != std::string::npos)
            picture.replace(at, 2, "yyyy");
    }
    // What parseDate could not split is replaced as a whole: "d. M. yyyy" fails on its blanks, and
    // an empty picture fails for want of fields.
    if (!datePieces(picture))
        return "yyyy-MM-dd";
    return picture;
}

std::string Win32Formats::adjustedLongTime(const std::string &picture)
{
    // Only fields outside quotes count.
    bool quoted = false, minutes = false, seconds = false, hours = false;
    for (const char c : picture) {
        // A doubled quote flips the state twice and so leaves it as it was.
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted) {
            minutes = minutes || c == 'm';
            seconds = seconds || c == 's';
            hours = hours || c == 'h' || c == 'H';
        }
    }
    // One missing field replaces the whole picture, so "HH:mm" becomes "HH:mm:ss", and so does an
    // empty picture.
    if (!hours || !minutes || !seconds)
        return "HH:mm:ss";
    return picture;
}

// Walks the picture's pieces and the text side by side, with at as the position in the text. With
// "M/d/yyyy", "3/14/2024" gives month 3, day 14 and year 2024.
std::optional<CalendarDate> Win32Formats::parseDate(const std::string &picture,
                                                    const std::string &text)
{
    const auto pieces = datePieces(picture);
    if (!pieces)
        return std::nullopt;
    CalendarDate date;
    size_t at = 0;
    for (const DatePiece &piece : *pieces) {
        if (piece.field == 0) {
            // at never passes the end of the text, where compare would throw; a text that ends too
            // early just compares unequal.
            if (text.compare(at, piece.literal.size(), piece.literal) != 0)
                return std::nullopt;
            at += piece.literal.size();
            continue;
        }
        // The field's width in the picture is not asked for: "dd" also reads "5", and "M" also
        // reads "03". Only the year needs exactly four digits.
        const size_t most = piece.field == 'y' ? 4 : 2;
        const size_t least = piece.field == 'y' ? 4 : 1;
        size_t digits = 0;
        int value = 0;
        while (digits < most && at + digits < text.size() && text[at + digits] >= '0' &&
               text[at + digits] <= '9')
            value = value * 10 + (text[at + digits++] - '0');
        if (digits < least)
            return std::nullopt;
        at += digits;
        (piece.field == 'd' ? date.day : piece.field == 'M' ? date.month : date.year) = value;
    }
    // Text left over after the last piece is refused, as is a date that fits the picture but not
    // the calendar, such as 2/30/2024.
    if (at != text.size() || !isValidDate(date.year, date.month, date.day))
        return std::nullopt;
    return date;
}

LocalTime Win32Platform::toLocalTime(FileTime time)
{
    const FILETIME utc = filetimeOf(time);
    FILETIME local;
    SYSTEMTIME st;
    LocalTime result;
    // The fields are filled only when both conversions succeed; otherwise the caller gets a
    // default LocalTime.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st))
        return result;
    result.year = st.wYear;
    result.month = st.wMonth;
    result.day = st.wDay;
    result.hour = st.wHour;
    result.minute = st.wMinute;
    result.second = st.wSecond;
    result.millisecond = st.wMilliseconds;
    return result;
}

std::string Win32Platform::formatShortDate(const LocalTime &time)
{
    if (!isValidDate(time.year, time.month, time.day))
        return {};
    const SYSTEMTIME st = systemTimeOf(time);
    wchar_t buffer[128] = {};
    // The adjusted picture is passed itself, so parseShortDate can read back what is written here.
    const int n = GetDateFormatEx(m_formats->locale(), 0, &st,
                                  widen(m_formats->shortDate()).c_str(), buffer, 128, nullptr);
    return n > 1 ? narrow(buffer, static_cast<size_t>(n - 1)) : std::string();
}

std::string Win32Platform::formatLongTime(const LocalTime &time)
{
    // A time out of range, a leap second of 60 included, gives an empty string.
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59)
        return {};
    SYSTEMTIME st = systemTimeOf(time);
    st.wYear = 2000; // any valid day: only the time is shown
    st.wMonth = 1;
    st.wDay = 1;
    wchar_t buffer[128] = {};
    const int n = GetTimeFormatEx(m_formats->locale(), 0, &st, widen(m_formats->longTime()).c_str(),
                                  buffer, 128);
    return n > 1 ? narrow(buffer, static_cast<size_t>(n - 1)) : std::string();
}

std::optional<CalendarDate> Win32Platform::parseShortDate(const std::string &text)
{
    std::string trimmed = text;
    // Only blanks are trimmed, at both ends; a tab makes the parse fail.
    while (!trimmed.empty() && trimmed.back() == ' ')
        trimmed.pop_back();
    while (!trimmed.empty() && trimmed.front() == ' ')
        trimmed.erase(trimmed.begin());
    if (auto date = Win32Formats::parseDate(m_formats->shortDate(), trimmed))
        return date;
    // Dates written under an earlier locale in the unambiguous form still read.
    return Win32Formats::parseDate("yyyy-MM-dd", trimmed);
}

std::string Win32Platform::toLower(const std::string &text)
{
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    // Lone surrogates count as valid here, so names that hold them still get the full lower casing
    // below.
    if (ascii || !isValidUtf8(text, LoneSurrogates::Kept)) {
        // Bytes that are not UTF-8 pass through; only ASCII letters change.
        std::string lower = text;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return lower;
    }
    const std::wstring wide = widen(text);
    // The first call only asks for the length. As the source length is given, the count has no
    // terminator and fits the string exactly. The text can't be empty here, since empty text
    // counts as ASCII and has returned above.
    const int n = LCMapStringEx(m_formats->locale(), LCMAP_LOWERCASE, wide.data(),
                                static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (n <= 0)
        return text;
    std::wstring lower(static_cast<size_t>(n), L'\0');
    LCMapStringEx(m_formats->locale(), LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                  lower.data(), n, nullptr, nullptr, 0);
    return narrow(lower);
}

std::string Win32Platform::decimalSeparator()
{
    return m_formats->decimalSeparator();
}

// This is the adjusted picture, not the locale's own, so it describes what formatShortDate writes.
std::string Win32Platform::shortDatePicture() const
{
    return m_formats->shortDate();
}

std::string Win32Platform::longTimePicture() const
{
    return m_formats->longTime();
}

} // namespace tarnwick
