/*
 * Turns text such as "2024-01-02 10:00:11.500" into file times, and file times back into text or
 * calendar fields. Both readers share one parser and differ in the step to seconds: the UTC one
 * uses the day arithmetic here, the local one asks mktime, so only the latter depends on the
 * process's time zone.
 */
#include "timetext.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace tarnwick {

namespace {

struct Parsed
{
    struct tm fields = {};
    int64_t units = 0; // 100-nanosecond units below the second
};

Parsed parse(const std::string &text)
{
    Parsed parsed;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &used) != 6)
        throw std::invalid_argument("not a time: " + text);
    size_t pos = static_cast<size_t>(used);
    if (pos < text.size() && text[pos] == '.') {
        // The first digit is worth a tenth of a second, 1000000 units, and each next one a tenth
        // of that: .5 and .500 both give 5000000. After the seventh digit scale is 0, so an eighth
        // throws.
        int64_t scale = 1000000;
        for (++pos; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
            if (scale == 0)
                throw std::invalid_argument("more than seven fraction digits: " + text);
            parsed.units += (text[pos] - '0') * scale;
            scale /= 10;
        }
    }
    if (pos != text.size())
        throw std::invalid_argument("not a time: " + text);
    parsed.fields.tm_year = year - 1900;
    parsed.fields.tm_mon = month - 1;
    parsed.fields.tm_mday = day;
    parsed.fields.tm_hour = hour;
    parsed.fields.tm_min = minute;
    parsed.fields.tm_sec = second;
    // A negative value lets mktime work out whether daylight saving time applies on that date.
    parsed.fields.tm_isdst = -1;
    return parsed;
}

// Rounds down rather than toward zero, so times before 1970 fall on the right day: second -1 gives
// day -1, where plain division gives 0.
int64_t floorDivide(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

int64_t daysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day at the end. For 2024-01-02, y is 2023,
    // era 5, yearOfEra 23 and dayOfYear 307, so dayOfEra is 8707 and the result 730485 + 8707 -
    // 719468 = 19724.
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = floorDivide(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

LocalTime utcFieldsOf(FileTime time)
{
    const UnixTime unix = unixTimeOf(time);
    const int64_t days = floorDivide(unix.seconds, 86400);
    const int64_t secondOfDay = unix.seconds - days * 86400;
    // Calendar day from a day number (Howard Hinnant's civil_from_days).
    const int64_t z = days + 719468;
    const int64_t era = floorDivide(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    // Takes the leap days out before dividing by 365: the last day of an era, 146096, gives 145999
    // / 365 = 399 and not 400.
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    return LocalTime{year,
                     month,
                     day,
                     static_cast<int>(secondOfDay / 3600),
                     static_cast<int>(secondOfDay / 60 % 60),
                     static_cast<int>(secondOfDay % 60),
                     static_cast<int>(unix.nanoseconds / 1000000)};
}

FileTime fileTimeFromUtcText(const std::string &text)
{
    const Parsed parsed = parse(text);
    const struct tm &f = parsed.fields;
    const int64_t seconds = daysFromCivil(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday) * 86400 +
                            int64_t(f.tm_hour) * 3600 + int64_t(f.tm_min) * 60 + f.tm_sec;
    return fileTimeFromUnix(seconds, 0) + static_cast<FileTime>(parsed.units);
}

FileTime fileTimeFromLocalText(const std::string &text)
{
    Parsed parsed = parse(text);
    const time_t seconds = mktime(&parsed.fields);
    return fileTimeFromUnix(seconds, 0) + static_cast<FileTime>(parsed.units);
}

std::string utcTextOf(FileTime time)
{
    // utcFieldsOf goes no finer than milliseconds, so the seven fraction digits are taken from the
    // nanoseconds here.
    const int64_t rest = unixTimeOf(time).nanoseconds / 100;
    const LocalTime f = utcFieldsOf(time);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%07lld", f.year, f.month,
                  f.day, f.hour, f.minute, f.second, static_cast<long long>(rest));
    return buffer;
}

} // namespace tarnwick
