/*
 * Turns byte counts into short texts such as totals and progress figures. Both FormatSizeText
 * overloads end in sizeText, which picks the unit, rounds the figure to whole steps of the last
 * decimal place, and joins it with the separator, gap and unit name of the given style. The two
 * style functions hand out references to constants built at their first call.
 */
#include "sizetext.h"

#include "platform.h"

#include <cmath>

namespace tarnwick {

const SizeTextStyle &compareSizeStyle()
{
    static const SizeTextStyle style{{"Bytes", "KB", "MB", "GB"}, 2, false, ""};
    return style;
}

const SizeTextStyle &progressSizeStyle()
{
    static const SizeTextStyle style{{"B", "KiB", "MiB", "GiB", "TiB"}, 1, true, " "};
    return style;
}

std::string sizeText(double bytes, const SizeTextStyle &style, const std::string &decimalSeparator)
{
    if (bytes < 1024.0)
        return std::to_string(static_cast<uint64_t>(bytes)) + style.gap + style.units.front();
    size_t unit = 0;
    while (bytes >= 1024.0 && unit + 1 < style.units.size()) {
        bytes /= 1024.0;
        ++unit;
    }
    uint64_t scale = 1;
    for (int i = 0; i < style.decimals; ++i)
        scale *= 10;
    // Halves go to the even neighbour (the default rounding mode of nearbyint).
    const auto scaled = static_cast<uint64_t>(std::nearbyint(bytes * static_cast<double>(scale)));
    // With two places, 1152 bytes are 1.125 KB, scaled to 112.5 and rounded to 112, which splits
    // into 1 and 12.
    std::string text = std::to_string(scaled / scale);
    if (style.decimals > 0) {
        std::string places = std::to_string(scaled % scale);
        // The remainder has lost its leading zeros: 105 leaves "5", which must become "05" for
        // 1.05.
        places.insert(0, static_cast<size_t>(style.decimals) - places.size(), '0');
        if (!style.keepTrailingZeros)
            places.erase(places.find_last_not_of('0') + 1);
        if (!places.empty())
            text += decimalSeparator + places;
    }
    return text + style.gap + style.units[unit];
}

std::string FormatSizeText(uint64_t bytes, const std::string &decimalSeparator)
{
    return sizeText(static_cast<double>(bytes), compareSizeStyle(), decimalSeparator);
}

std::string FormatSizeText(Platform &platform, uint64_t bytes)
{
    if (bytes < 1024)
        return FormatSizeText(bytes, {});
    return FormatSizeText(bytes, platform.decimalSeparator());
}

} // namespace tarnwick
