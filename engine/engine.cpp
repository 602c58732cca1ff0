#include "engine.h"

namespace tarnwick {

std::string VisibleText(const std::string &text)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        } else if (c == 0xc2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            const auto code = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string Engine::stamp() const
{
    const LocalTime now = platform.toLocalTime(clock.now());
    return platform.formatShortDate(now) + " " + platform.formatLongTime(now);
}

void Engine::AddStatusLine(const std::string &message, RowImage image)
{
    const std::string text = stamp() + " " + VisibleText(message);
    statusLines.push_back(text);
    if (image == RowImage::Error)
        stats.errorLines.push_back(text);
    status.appendStatusLine(text, image);
}

void Engine::AddPlainStatusLine(const std::string &message, RowImage image)
{
    const std::string text = VisibleText(message);
    statusLines.push_back(text);
    if (image == RowImage::Error)
        stats.errorLines.push_back(text);
    status.appendStatusLine(text, image);
}

void Engine::clearStatusList()
{
    statusLines.clear();
    status.clearStatusList();
}

} // namespace tarnwick
