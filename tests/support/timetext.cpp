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
    parsed.fields.tm_isdst = -1;
    return parsed;
}

} // namespace

FileTime fileTimeFromUtcText(const std::string &text)
{
    Parsed parsed = parse(text);
    const time_t seconds = timegm(&parsed.fields);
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
    const UnixTime unix = unixTimeOf(time);
    const int64_t rest = unix.nanoseconds / 100;
    const time_t t = static_cast<time_t>(unix.seconds);
    struct tm fields = {};
    gmtime_r(&t, &fields);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%07lld",
                  fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                  fields.tm_min, fields.tm_sec, static_cast<long long>(rest));
    return buffer;
}

} // namespace tarnwick
