#include "settingsstore.h"

#include "platform.h"
#include "textfile.h"

namespace tarnwick {

namespace {

std::string tagOf(const std::string &key)
{
    return "[" + key + "]";
}

// Index of the first line holding tag anywhere in it, or lines.size() when none does.
size_t findTagLine(const std::vector<std::string> &lines, const std::string &tag)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(tag) != std::string::npos)
            return i;
    }
    return lines.size();
}

} // namespace

SettingsStore::SettingsStore(Platform &platform, std::string dataFolder)
    : m_platform(platform), m_dataFolder(std::move(dataFolder))
{
}

bool SettingsStore::load()
{
    m_lines.clear();
    if (!m_platform.fileExists(filePath()))
        return false;
    auto lines = readTextFile(m_platform, filePath());
    if (!lines)
        return false;
    m_lines = std::move(*lines);
    return !m_lines.empty();
}

std::string SettingsStore::ReadSetting(const std::string &key) const
{
    const size_t at = findTagLine(m_lines, tagOf(key));
    if (at + 1 >= m_lines.size())
        return {};
    return m_lines[at + 1];
}

SettingsWriteResult SettingsStore::WriteSetting(const std::string &key, const std::string &value)
{
    putSetting(key, value);
    return save();
}

void SettingsStore::putSetting(const std::string &key, const std::string &value)
{
    const std::string tag = tagOf(key);
    const size_t at = findTagLine(m_lines, tag);
    if (at < m_lines.size()) {
        // A following line that begins with "[" is taken for the next tag, not for the value.
        const size_t next = at + 1;
        if (next < m_lines.size() && m_lines[next].rfind('[', 0) != 0)
            m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(next));
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(next), value);
    } else {
        m_lines.push_back(tag);
        m_lines.push_back(value);
    }
}

SettingsWriteResult SettingsStore::save()
{
    SettingsWriteResult result;
    result.writeFailed = !writeTextFile(m_platform, filePath(), m_lines);
    result.missingAfter = !m_platform.fileExists(filePath());
    return result;
}

} // namespace tarnwick
