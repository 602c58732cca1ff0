#include "engine/engine.h"

namespace tarnwick {

std::string Engine::stamp() const
{
    const LocalTime now = platform.toLocalTime(clock.now());
    return platform.formatShortDate(now) + " " + platform.formatLongTime(now);
}

void Engine::AddStatusLine(const std::string &message, int image)
{
    const std::string text = stamp() + " " + message;
    statusLines.push_back(text);
    if (image == kImageError)
        stats.errorLines.push_back(text);
    host.appendStatusLine(text, image);
}

void Engine::AddPlainStatusLine(const std::string &message, int image)
{
    statusLines.push_back(message);
    if (image == kImageError)
        stats.errorLines.push_back(message);
    host.appendStatusLine(message, image);
}

void Engine::clearStatusList()
{
    statusLines.clear();
    host.clearStatusList();
}

} // namespace tarnwick
