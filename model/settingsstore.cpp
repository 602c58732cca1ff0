/*
 * Holds a settings file as text lines in memory, finds values by their tag and writes the lines
 * back as a whole. load() fills m_lines, ReadSetting and putSetting look for a tag line and work
 * on the line after it, and save() encodes what the store then holds. A change made with
 * putSetting reaches the disk only through a later save(), which WriteSetting calls itself.
 */
#include "settingsstore.h"

#include "platform.h"
#include "textfile.h"

namespace tarnwick {

namespace {

std::string tagOf(const std::string &key)
{
    // The brackets are part of the search text, so the key "Size" does not match a line
    // "[SizeMax]".
    return "[" + key + "]";
}

// Index of the first line holding tag anywhere in it, or lines.size() when none does.
size_t findTagLine(const TextLines &lines, const std::string &tag)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(tag) != std::string_view::npos)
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
    // Cleared before the early returns, so a failed reload does not leave the lines of an earlier
    // load behind.
    m_lines = {};
    if (!m_platform.fileExists(filePath()))
        return false;
    auto lines = readTextLines(m_platform, filePath());
    if (!lines)
        return false;
    m_lines = std::move(*lines);
    return !m_lines.empty();
}

std::string SettingsStore::ReadSetting(const std::string &key) const
{
    const size_t at = findTagLine(m_lines, tagOf(key));
    // Covers two cases at once: with 4 lines, a tag that is not found gives at = 4, and a tag on
    // the last line gives at = 3 with no value after it.
    if (at + 1 >= m_lines.size())
        return {};
    return std::string(m_lines[at + 1]);
}

void SettingsStore::setLines(const std::vector<std::string> &lines)
{
    m_lines = {};
    m_lines.replace(0, 0, lines);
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
        // With the lines "[A]", "[B]", "1", setting A replaces 0 lines at index 1, so the value
        // goes in before "[B]" and B keeps its own value.
        const bool valueLine = next < m_lines.size() && !m_lines[next].starts_with('[');
        m_lines.replace(next, valueLine ? 1 : 0, {value});
    } else {
        m_lines.append(tag);
        m_lines.append(value);
    }
}

SettingsWriteResult SettingsStore::save()
{
    SettingsWriteResult result;
    std::string utf8;
    appendTextLines(utf8, m_lines);
    result.writeFailed = !m_platform.writeFileAtomic(
        filePath(), encodeTextFile(m_platform, std::move(utf8)), WriteDurability::Lasting);
    result.missingAfter = !m_platform.fileExists(filePath());
    return result;
}

} // namespace tarnwick
