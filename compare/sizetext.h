#pragma once

// Byte counts as text, in one place: the comparison's lists and totals, and the command
// line's progress line, each in its own style.

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwick {

class Platform;

// How a size is written: below 1024 a whole number of bytes; above, the figure in the
// largest unit that keeps a whole part (the last unit takes any larger size), rounded half to
// even to the given places.
struct SizeTextStyle
{
    std::vector<std::string> units; // bytes first, then each 1024 times the one before
    int decimals = 2;               // places after the decimal separator
    bool keepTrailingZeros = false; // "1.50" rather than "1.5"
    std::string gap;                // between the figure and its unit
};

// "1023Bytes", "1.12KB", "10240GB": the comparison's size texts.
const SizeTextStyle &compareSizeStyle();
// "1023 B", "3.4 MiB", "1.0 TiB": the progress line's.
const SizeTextStyle &progressSizeStyle();

// bytes in style, with decimalSeparator before the places. A fraction of a byte (a rate)
// is cut off.
std::string sizeText(double bytes, const SizeTextStyle &style, const std::string &decimalSeparator);

// Size text of a byte count: "1023Bytes", "1KB", "1.12KB", "6GB", "10240GB" (two decimals
// at most, rounded half to even, trailing zeros dropped, with decimalSeparator).
std::string FormatSizeText(uint64_t bytes, const std::string &decimalSeparator);
// The same with the user's decimal separator.
std::string FormatSizeText(Platform &platform, uint64_t bytes);

} // namespace tarnwick
