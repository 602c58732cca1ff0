#pragma once

// File times written as text, for readable tests: "2024-01-02 10:00:11.500".

#include "platform.h"

#include <string>

namespace tarnwick {

// Reads "YYYY-MM-DD HH:MM:SS" with an optional fraction of up to seven digits
// (".5", ".500", ".1234567"), as UTC. Throws std::invalid_argument on other text.
FileTime fileTimeFromUtcText(const std::string &text);

// The same text read as local time of the process's time zone (TZ).
FileTime fileTimeFromLocalText(const std::string &text);

// "YYYY-MM-DD HH:MM:SS.fffffff" in UTC, for failure messages.
std::string utcTextOf(FileTime time);

// The calendar fields of a file time in UTC (no time zone, no system call).
LocalTime utcFieldsOf(FileTime time);
// Days since 1970-01-01 of a calendar day (proleptic Gregorian calendar).
int64_t daysFromCivil(int year, int month, int day);

} // namespace tarnwick
