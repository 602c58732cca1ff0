/*
 * Backs a Platform with one map from full path to bytes, so what writeFileAtomic stores is what
 * the next readFile, lookUp or fileExists sees; paths match as exact strings. Dates, times,
 * lower-casing and the decimal separator go to a real platform made in the constructor. The rest
 * states expectations: isCleanLine tests one line byte by byte, checkCleanLines applies it to a
 * list and ends the process through fail at the first bad line, and asReadBack predicts how a
 * write and a read change the lines.
 */
#include "fuzzsupport.h"

#include <cstdio>
#include <cstdlib>

namespace tarnwick::fuzz {

MemoryPlatform::MemoryPlatform() : m_system(createSystemPlatform()) {}

std::unique_ptr<DirListing> MemoryPlatform::listFolder(const std::string &)
{
    return nullptr;
}

std::optional<DirEntry> MemoryPlatform::lookUp(const std::string &path)
{
    const auto found = files.find(path);
    if (found == files.end())
        return std::nullopt;
    DirEntry entry;
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
    // becomes the name.
    entry.name = path.substr(path.find_last_of(kPathSeparator) + 1);
    entry.attributes = attr::Normal;
    entry.size = found->second.size();
    return entry;
}

LookUpResult MemoryPlatform::lookUpItem(const std::string &path)
{
    LookUpResult result;
    // A missing path leaves the result as default-constructed; status and entry are set together
    // on a hit.
    if (auto entry = lookUp(path)) {
        result.status = LookUpStatus::Found;
        result.entry = *entry;
    }
    return result;
}

std::optional<std::string> MemoryPlatform::realPath(const std::string &path)
{
    return path;
}

Opened<Folder> MemoryPlatform::openFolder(const std::string &path)
{
    // Only the program's own files live here; no folder can be opened.
    return {nullptr,
            OpResult::failure(FailKind::NotFound,
                              "Can not open folder: " + path + ": not in memory", "not in memory")};
}

bool MemoryPlatform::fileExists(const std::string &path)
{
    return files.count(path) != 0;
}

bool MemoryPlatform::folderExists(const std::string &path)
{
    // The separator is added before comparing, so the folder is also found when asked for without
    // its final one.
    return withTrailingSeparator(path) == kDataFolder;
}

std::optional<std::string> MemoryPlatform::readFile(const std::string &path)
{
    const auto found = files.find(path);
    if (found == files.end())
        return std::nullopt;
    return found->second;
}

OpResult MemoryPlatform::createFolder(const std::string &)
{
    return OpResult::failure("not in memory");
}

OpResult MemoryPlatform::deleteFile(const std::string &path)
{
    // erase by key returns how many entries went, 0 or 1, so deleting an absent file is a failure.
    return files.erase(path) ? OpResult::success() : OpResult::failure("no such file");
}

OpResult MemoryPlatform::writeFileAtomic(const std::string &path, const std::string &bytes,
                                         WriteDurability)
{
    // Creates the entry or replaces its whole content. One assignment in memory has nothing to
    // flush, so the durability is ignored.
    files[path] = bytes;
    return OpResult::success();
}

OpResult MemoryPlatform::setAttributes(const std::string &, uint32_t)
{
    return OpResult::failure("not in memory");
}

std::optional<uint64_t> MemoryPlatform::freeSpace(const std::string &)
{
    return std::nullopt;
}

std::string MemoryPlatform::volumeLabel(const std::string &)
{
    return {};
}

std::string MemoryPlatform::fileSystemName(const std::string &)
{
    return {};
}

LocalTime MemoryPlatform::toLocalTime(FileTime time)
{
    return m_system->toLocalTime(time);
}

std::string MemoryPlatform::formatShortDate(const LocalTime &time)
{
    return m_system->formatShortDate(time);
}

std::string MemoryPlatform::formatLongTime(const LocalTime &time)
{
    return m_system->formatLongTime(time);
}

std::optional<CalendarDate> MemoryPlatform::parseShortDate(const std::string &text)
{
    return m_system->parseShortDate(text);
}

std::string MemoryPlatform::decimalSeparator()
{
    return m_system->decimalSeparator();
}

std::string MemoryPlatform::toLower(const std::string &text)
{
    return m_system->toLower(text);
}

std::string MemoryPlatform::executableFolder()
{
    return kDataFolder;
}

std::string MemoryPlatform::applicationDataFolder()
{
    return {};
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz expectation failed: %s\n", what);
    std::abort();
}

} // namespace tarnwick::fuzz

namespace tarnwick::fuzz {

bool isCleanLine(const std::string &line)
{
    // The step is at the bottom of the loop, because i moves by the length of a whole sequence and
    // must always stand on a lead byte.
    for (size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        if (lead == '\0' || lead == '\r' || lead == '\n')
            return false;
        size_t length = 1;
        char32_t code = lead;
        if (lead >= 0x80) {
            // The mask keeps the payload bits of the lead. 0x80 to 0xBF can only continue a
            // sequence, 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would
            // pass U+10FFFF, so these are refused.
            if (lead >= 0xC2 && lead <= 0xDF)
                length = 2, code = lead & 0x1F;
            else if (lead >= 0xE0 && lead <= 0xEF)
                length = 3, code = lead & 0x0F;
            else if (lead >= 0xF0 && lead <= 0xF4)
                length = 4, code = lead & 0x07;
            else
                return false;
            // Must come before the loop below, which reads line[i + k] without a bound of its own.
            if (i + length > line.size())
                return false;
            for (size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(line[i + k]);
                if ((next & 0xC0) != 0x80)
                    return false;
                // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
                code = code << 6 | (next & 0x3F);
            }
            // Indexed by length, which is 2 to 4 here. E0 80 80 decodes to 0, below 0x800, and is
            // refused as overlong; ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives
            // 0x110000, past the last code point.
            const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
            if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return false;
        }
        i += length;
    }
    return true;
}

void checkCleanLines(const std::vector<std::string> &lines, const char *what)
{
    for (const std::string &line : lines)
        check(isCleanLine(line), what);
}

std::vector<std::string> asReadBack(std::vector<std::string> lines)
{
    static const std::string byteOrderMark = "\xEF\xBB\xBF";
    // rfind with position 0 tests the prefix alone. One mark is removed, so a line that starts
    // with two keeps the second.
    if (!lines.empty() && lines.front().rfind(byteOrderMark, 0) == 0)
        lines.front().erase(0, byteOrderMark.size());
    return lines;
}

} // namespace tarnwick::fuzz
