#pragma once

// The file and shell services on Linux and other POSIX systems. Public face of the
// implementation: the engine only sees Platform, tests may construct this directly.

#include "platform.h"

#include <memory>
#include <string>

namespace tarnwick {

class MountTable;
class LocaleFormats;
namespace posix {
class CopyMemory;
}

// Services backed by POSIX calls, QtCore (locale formats), GIO (desktop trash) and, when
// built with it, libblkid (labels of devices udev does not describe).
//
// Choices worth knowing:
// - transfer copies a regular file to a hidden temporary name in the target folder and
//   renames it into place, with the source's last-write time stamped on the open copy
//   where the file system keeps it across the rename (ext4, XFS, Btrfs, tmpfs, F2FS) and
//   after the rename elsewhere; an existing target stays whole until the copy is complete.
//   A file a walk has listed is copied on such file systems into a file without a name
//   (O_TMPFILE) that gets its name when whole, so a cut-off copy leaves nothing behind.
//   A clone of the data is tried once per pair of devices until it is refused. A copy whose time
//   cannot be set is reported as failed (the same-file rule would copy it again on every run);
//   permission bits that the target disk cannot keep are not.
// - A move is a rename where it can be; across file systems each item is copied and then
//   removed, so a failure part-way leaves every item either at the source or the target.
// - Rename on collision applies to the item named by target; inside a folder that merges
//   into an existing one, items replace their namesakes.
// - transfer of a folder goes on past an item it cannot copy (a FIFO, socket or device
//   is never opened; a file that fails) and reports the first failure once the rest of
//   the folder is done.
// - Symbolic links are copied and moved as links, never followed and never entered.
// - replaceFile copies to a temporary name, then renames it over the old file (deleting
//   for good) or, for the trash, keeps a hard link (or a copy) of the old data beside it
//   until the new version has its name. Temporary names carry the writing process's id,
//   so a later run can tell a cut-off copy (its process gone) from one in progress.
// - removeItem with toTrash uses the freedesktop trash and never deletes for good.
// - writeFileAtomic writes through a symbolic link to the file it names, keeps the old
//   file's permissions and refuses a file the caller may not write.
class PosixPlatform : public Platform
{
public:
    // localeName ("en_US", "de_DE"...) picks the date and time formats of that locale
    // instead of the user's; empty for the user's.
    explicit PosixPlatform(const std::string &localeName = {});
    ~PosixPlatform() override;

    std::unique_ptr<DirListing> listFolder(const std::string &folder) override;
    std::optional<DirEntry> lookUp(const std::string &path) override;
    LookUpResult lookUpItem(const std::string &path) override;
    std::optional<std::string> realPath(const std::string &path) override;
    bool isTemporaryName(const std::string &name) override;
    bool isStaleTemporary(const std::string &path) override;
    bool fileExists(const std::string &path) override;
    bool folderExists(const std::string &path) override;
    std::optional<std::string> readFile(const std::string &path) override;
    std::optional<std::vector<std::string>> listNames(const std::string &folder) override;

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

    std::string executableFolder() override;
    std::string applicationDataFolder() override;

    // The mount point holding path (its nearest existing ancestor for a missing path),
    // ending with "/"; "/" when nothing better is known.
    std::string volumeRoot(const std::string &path);

private:
    std::unique_ptr<MountTable> m_mounts;
    std::unique_ptr<LocaleFormats> m_formats;
    std::unique_ptr<posix::CopyMemory> m_copyMemory;
};

} // namespace tarnwick
