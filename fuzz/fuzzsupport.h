#pragma once

// Shared by the fuzz targets: an in-memory platform and the checks on what a reader gives.
//
// A Platform for the fuzz targets: files live in memory, so a target reads and rewrites the
// program's own files (task lists, Settings.sts, logs.log) without touching the disk. Dates,
// times and the locale come from the real platform, so the readers meet the real date parser.
// Everything else (folders, copies, removals, volumes) fails or answers "unknown".

#include "platform.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick::fuzz {

class MemoryPlatform : public Platform
{
public:
    MemoryPlatform();

    // The in-memory files by full path; tests put the input here and read the result back.
    std::map<std::string, std::string> files;

    Opened<Folder> openFolder(const std::string &path) override;
    uint64_t processId() override { return m_system->processId(); }
    bool processMayBeRunning(uint64_t id) override { return m_system->processMayBeRunning(id); }
    std::unique_ptr<DirListing> listFolder(const std::string &folder) override;
    std::optional<DirEntry> lookUp(const std::string &path) override;
    LookUpResult lookUpItem(const std::string &path) override;
    std::optional<std::string> realPath(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    std::optional<std::string> readFile(const std::string &path) override;
    OpResult createFolder(const std::string &path) override;
    OpResult deleteFile(const std::string &path) override;
    OpResult writeFileAtomic(const std::string &path, const std::string &bytes,
                             WriteDurability durability) override;
    OpResult setAttributes(const std::string &path, uint32_t attributes) override;
    std::optional<uint64_t> freeSpace(const std::string &path) override;
    std::string volumeLabel(const std::string &path) override;
    std::string fileSystemName(const std::string &path) override;
    LocalTime toLocalTime(FileTime time) override;
    std::string formatShortDate(const LocalTime &time) override;
    std::string formatLongTime(const LocalTime &time) override;
    std::optional<CalendarDate> parseShortDate(const std::string &text) override;
    std::string toLower(const std::string &text) override;
    std::string decimalSeparator() override;
    std::string executableFolder() override;
    std::string applicationDataFolder() override;

private:
    std::unique_ptr<Platform> m_system; // time and locale only
};

// The folder the targets keep their files in (it exists only in memory).
inline const std::string kDataFolder = "/fuzz-data/";

// Ends the run with a message when an expectation about a reader's result fails, so the
// fuzzer keeps the input that shows it.
[[noreturn]] void fail(const char *what);
inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

// Whether a line read from a text file is what the rest of the program may rely on:
// well-formed UTF-8 without a line break or a NUL.
bool isCleanLine(const std::string &line);
void checkCleanLines(const std::vector<std::string> &lines, const char *what);
// Lines as they come back after being written: a first line that begins with U+FEFF loses
// it, since the reader takes it for a byte-order mark (harmless: the program's own files
// begin with a tag or an empty line).
std::vector<std::string> asReadBack(std::vector<std::string> lines);

} // namespace tarnwick::fuzz
