#pragma once

// The file and shell services on Windows. Public face of the implementation: the engine only
// sees Platform, tests may construct this directly.

#include "platform.h"

#include <memory>
#include <string>

namespace tarnwick {

class Win32Formats;

// Services backed by the Win32 file functions and the shell. Paths are UTF-8 inside the
// program and UTF-16 at every call into the system.
//
// Choices worth knowing:
// - Every change goes through an open folder (see Win32Folder): names are opened relative to
//   the folder's handle, never through a link. Copy, replace and removal are written once
//   above these primitives.
// - A reparse point (junction, symbolic link) is a link: shown as one, never entered.
// - Paths reach the system in the "\\?\" form, so paths over MAX_PATH work; the shell is
//   asked only to put an item into the Recycle Bin, with the path's length checked first.
// - "To the Recycle Bin" never deletes for good (see win32recycle.h).
// - The volume services are asked about the volume that holds a path (GetVolumePathNameW):
//   a drive, a share, or a volume mounted in a folder.
// - Text files are written in the ANSI code page; text that has no place in it is written
//   in UTF-8 with a byte-order mark instead of losing characters.
class Win32Platform : public Platform
{
public:
    // localeName ("en-US", "de-DE"...) picks the date, time and number formats of that locale
    // instead of the user's; empty for the user's.
    explicit Win32Platform(const std::string &localeName = {});
    ~Win32Platform() override;

    Opened<Folder> openFolder(const std::string &path) override;
    uint64_t processId() override;
    bool processMayBeRunning(uint64_t id) override;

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

    std::optional<std::string> encodeAnsiText(const std::string &utf8) override;
    std::optional<std::string> decodeAnsiText(const std::string &bytes) override;

    std::string executableFolder() override;
    std::string applicationDataFolder() override;

    // The date and time pictures in use (after the adjustments that make a date read back).
    std::string shortDatePicture() const;
    std::string longTimePicture() const;

private:
    std::unique_ptr<Win32Formats> m_formats;
};

} // namespace tarnwick
