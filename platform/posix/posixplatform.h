#pragma once

// The file and shell services on Linux and other POSIX systems. Public face of the
// implementation: the engine only sees Platform, tests may construct this directly.

#include "platform.h"

#include <memory>
#include <string>

namespace tarnwick {

class MountTable;
namespace posix {
class CopyMemory;
class LocaleFormats;
} // namespace posix

// Services backed by POSIX calls, the C library's locale data (date, time and number
// formats) and, when built with it, libblkid (labels of devices udev does not describe).
//
// Choices worth knowing:
// - Open folders are descriptors; every name is reached with *at calls relative to one,
//   never following a link at that name (O_NOFOLLOW, AT_SYMLINK_NOFOLLOW).
// - A file copy clones the data once per pair of devices until refused, else copies with
//   copy_file_range, else reads and writes; the times are stamped on the open copy, and
//   again after its rename on file systems that stamp a renamed file anew (FAT drivers).
// - The trash is the freedesktop trash, written by the program itself: the item is renamed
//   from the open folder into the trash of its volume (posixtrash.h), its information file
//   written and flushed first.
// - writeFileAtomic writes through a symbolic link to the file it names, keeps the old
//   file's permissions and refuses a file the caller may not write.
class PosixPlatform : public Platform
{
public:
    // localeName ("en_US", "de_DE"...) picks the date and time formats of that locale
    // instead of the user's; empty for the user's.
    explicit PosixPlatform(const std::string &localeName = {});
    ~PosixPlatform() override;

    Opened<Folder> openFolder(const std::string &path) override;
    uint64_t processId() override;
    bool processMayBeRunning(uint64_t id) override;
    int fileWorkerThreads() override;

    std::unique_ptr<DirListing> listFolder(const std::string &folder) override;
    std::optional<DirEntry> lookUp(const std::string &path) override;
    LookUpResult lookUpItem(const std::string &path) override;
    std::optional<std::string> realPath(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    std::optional<std::string> readFile(const std::string &path) override;
    std::optional<std::vector<std::string>> listNames(const std::string &folder) override;

    OpResult createFolder(const std::string &path) override;
    OpResult deleteFile(const std::string &path) override;
    OpResult writeFileAtomic(const std::string &path, const std::string &bytes,
                             WriteDurability durability) override;
    OpResult setAttributes(const std::string &path, uint32_t attributes) override;

    std::optional<uint64_t> freeSpace(const std::string &path) override;
    std::string volumeLabel(const std::string &path) override;
    std::string fileSystemName(const std::string &path) override;
    std::optional<VolumePlace> placeOnVolume(const std::string &path) override;
    std::vector<VolumePlace> placesMountedUnder(const std::string &path) override;

    LocalTime toLocalTime(FileTime time) override;
    std::string formatShortDate(const LocalTime &time) override;
    std::string formatLongTime(const LocalTime &time) override;
    std::optional<CalendarDate> parseShortDate(const std::string &text) override;
    std::string toLower(const std::string &text) override;
    std::string decimalSeparator() override;

    std::string executableFolder() override;
    std::string applicationDataFolder() override;

    // The mount point holding path (its nearest existing ancestor for a missing path),
    // ending with "/"; "/" when nothing better is known.
    std::string volumeRoot(const std::string &path);

private:
    std::unique_ptr<MountTable> m_mounts;
    std::unique_ptr<posix::LocaleFormats> m_formats;
    std::unique_ptr<posix::CopyMemory> m_copyMemory;
};

} // namespace tarnwick
