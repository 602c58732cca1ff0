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

std::string Engine::fileSystemNameOf(Side side, const std::string &path)
{
    // The folder part of the path, separator included; a bare name stands for itself.
    const auto cut = path.rfind(kPathSeparator);
    const std::string folder = cut == std::string::npos ? path : path.substr(0, cut + 1);
    RememberedFileSystem &remembered = m_fileSystems[side == Side::Source ? 0 : 1];
    if (!remembered.known || remembered.folder != folder) {
        remembered.name = platform.fileSystemName(folder);
        remembered.folder = folder;
        remembered.known = true;
    }
    return remembered.name;
}

void Engine::forgetFileSystemNames()
{
    for (auto &remembered : m_fileSystems)
        remembered = RememberedFileSystem{};
}

} // namespace tarnwick
