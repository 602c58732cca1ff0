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
// - A file is copied by the shell's file operation to a temporary name in the target folder
//   and renamed over the target (MoveFileExW) only when whole, so a failed copy never
//   leaves a truncated file and an old target stays until the new one is complete. A
//   read-only target is replaced all the same (its read-only flag comes back if the
//   rename fails).
// - Rename on collision gives "name (2).ext", "name (3).ext"..., the first free name, as
//   the shell names a file that meets its namesake.
// - A folder is copied item by item, merging into an existing folder; the copy goes on past
//   an item that fails and reports the first failure. A move on one volume is the shell's
//   move (a rename); across volumes each file is copied as above and then removed.
// - Removal sets the item's attributes to normal and hands it to the shell's delete, with
//   undo for the Recycle Bin. Only a fixed drive has a Recycle Bin; elsewhere the shell
//   would delete for good, so a removal to the bin there fails and nothing is deleted.
// - The volume services are asked about a path's first three characters (its drive root).
// - Text files are written in the ANSI code page; text that has no place in it is written
//   in UTF-8 with a byte-order mark instead of losing characters.
class Win32Platform : public Platform
{
public:
    // localeName ("en-US", "de-DE"...) picks the date, time and number formats of that locale
    // instead of the user's; empty for the user's.
    explicit Win32Platform(const std::string &localeName = {});
    ~Win32Platform() override;

    std::unique_ptr<DirListing> listFolder(const std::string &folder) override;
    std::optional<DirEntry> lookUp(const std::string &path) override;
    LookUpResult lookUpItem(const std::string &path) override;
    std::optional<std::string> realPath(const std::string &path) override;
    bool isTemporaryName(const std::string &name) override;
    bool isStaleTemporary(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    std::optional<std::string> readFile(const std::string &path) override;

    OpResult createFolder(const std::string &path) override;
    OpResult deleteFile(const std::string &path) override;
    OpResult writeFileAtomic(const std::string &path, const std::string &bytes) override;
    OpResult transfer(const std::string &source, const std::string &target,
                      const TransferOptions &options) override;
    ReplaceResult replaceFile(const std::string &source, const std::string &target,
                              bool oldToTrash) override;
    OpResult removeItem(const std::string &path, bool toTrash) override;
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
