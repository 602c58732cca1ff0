#pragma once

// The file and shell services that the model and the engine need from the operating system.
// Every call that changes the disk goes through this interface, so a fake can stand in for
// it in tests (labelled volumes, coarse file times, calls that fail) and a Win32 build can
// provide its own implementation. No Qt type appears here.

#include "paths.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Attribute word of an item, Windows-compatible in its low bits. On POSIX the permission
// bits (st_mode & 07777) travel in the upper half so that a permission change is seen as an
// attribute difference and can be carried over.
namespace attr {
inline constexpr uint32_t ReadOnly = 0x1;
inline constexpr uint32_t Hidden = 0x2;
inline constexpr uint32_t System = 0x4;
inline constexpr uint32_t Directory = 0x10;
inline constexpr uint32_t Normal = 0x80;
inline constexpr uint32_t SymbolicLink = 0x400;
inline constexpr int PermissionShift = 16;
inline constexpr uint32_t PermissionMask = 07777u << PermissionShift;
} // namespace attr

// Windows file time: 100-nanosecond units since 1601-01-01 00:00 UTC.
using FileTime = uint64_t;

// Seconds between 1601-01-01 and the Unix epoch.
inline constexpr int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

// One entry of a folder listing or of a single look-up.
struct DirEntry
{
    std::string name; // bare name, bytes as the file system gives them
    uint32_t attributes = 0;
    uint64_t size = 0; // 0 for folders
    FileTime lastWriteTime = 0;
    bool isFolder() const { return (attributes & attr::Directory) != 0; }
};

// An open folder listing (RAII: the handle closes with the object).
class DirListing
{
public:
    virtual ~DirListing() = default;
    // Fills the next entry in the file system's order; false at the end or on a read error.
    virtual bool next(DirEntry &entry) = 0;
    // True once the listing ended early or passed over an entry it could not read: what it
    // gave is then not the whole folder.
    virtual bool failed() const { return false; }
};

// The answer of a single look-up: only NotFound says that nothing is at the path; Failed
// means the path could not be examined (no permission on a folder above it, an I/O error).
enum class LookUpStatus { Found, NotFound, Failed };

struct LookUpResult
{
    LookUpStatus status = LookUpStatus::NotFound;
    DirEntry entry;    // filled when Found
    std::string error; // reason when Failed
    bool found() const { return status == LookUpStatus::Found; }
    bool notFound() const { return status == LookUpStatus::NotFound; }
};

// How replaceFile ended. Only Replaced changed the target; in the other two the old
// version is still under its name, whole.
enum class ReplaceOutcome {
    Replaced,   // the new version is under the name, the old one put away
    CopyFailed, // the new version could not be copied (source unreadable, vanished, disk full)
    OldKept,    // the old version could not be put away (trash or removal refused)
};

struct ReplaceResult
{
    ReplaceOutcome outcome = ReplaceOutcome::CopyFailed;
    std::string error;
};

// Calendar fields of a time in the local time zone.
struct LocalTime
{
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// A calendar day, as read back from a short date.
struct CalendarDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    bool operator==(const CalendarDate &) const = default;
};

// How a copy or move meets an existing item of the same name in the target.
enum class TransferKind { Copy, Move };
enum class CollisionMode { Replace, Rename };

struct TransferOptions
{
    TransferKind kind = TransferKind::Copy;
    CollisionMode collision = CollisionMode::Replace;
    // Set by a caller whose walk has just listed the source as a regular file and prepared
    // the target's folder: a copy then skips its own look-ups of the source, the target and
    // the folder, and falls back to them wherever the disk says otherwise.
    bool sourceListedAsFile = false;
};

// Result of a call that changes the disk; error is a short reason for logs and tests.
struct OpResult
{
    bool ok = false;
    std::string error;
    explicit operator bool() const { return ok; }
    static OpResult success() { return {true, {}}; }
    static OpResult failure(std::string why) { return {false, std::move(why)}; }
};

class Platform
{
public:
    virtual ~Platform() = default;

    // --- Reading the file system ---
    // Opens a listing of folder (with or without a trailing separator). The listing yields
    // "." and ".." too. Returns nullptr when the folder cannot be listed.
    virtual std::unique_ptr<DirListing> listFolder(const std::string &folder) = 0;
    // Looks up one item without following a final symbolic link; nullopt when absent or
    // when it cannot be examined (use lookUpItem where the difference matters).
    virtual std::optional<DirEntry> lookUp(const std::string &path) = 0;
    // The same, telling "nothing there" from "could not look".
    virtual LookUpResult lookUpItem(const std::string &path) = 0;
    // The absolute path with every link and "." or ".." resolved; a path that does not
    // exist yet is resolved through its nearest existing ancestor. nullopt when even that
    // fails.
    virtual std::optional<std::string> realPath(const std::string &path) = 0;
    // Whether a bare name is one of the temporary names this program copies through.
    virtual bool isTemporaryName(const std::string &name) = 0;
    // Whether the temporary file at path belongs to a process that is gone (a copy that
    // was cut off). False when its owner may still be running or this cannot be told.
    virtual bool isStaleTemporary(const std::string &path) = 0;
    virtual bool fileExists(const std::string &path) = 0;   // regular file (or link, FIFO...)
    virtual bool folderExists(const std::string &path) = 0; // a real folder, not a link to one
    // Reads a whole file; nullopt when it cannot be read.
    virtual std::optional<std::string> readFile(const std::string &path) = 0;
    // The names in folder without "." and "..", in the file system's order, when nothing
    // more than the names is needed (cheaper than a listing that looks up every entry);
    // nullopt when the folder cannot be read in full.
    virtual std::optional<std::vector<std::string>> listNames(const std::string &folder)
    {
        auto listing = listFolder(folder);
        if (!listing)
            return std::nullopt;
        std::vector<std::string> names;
        DirEntry entry;
        while (listing->next(entry)) {
            if (entry.name != "." && entry.name != "..")
                names.push_back(std::move(entry.name));
        }
        if (listing->failed())
            return std::nullopt;
        return names;
    }

    // --- Changing the file system ---
    // Creates one folder level; fails when the parent is missing.
    virtual OpResult createFolder(const std::string &path) = 0;
    virtual OpResult deleteFile(const std::string &path) = 0;
    // Replaces path with bytes atomically: temporary file in the same folder, then rename.
    virtual OpResult writeFileAtomic(const std::string &path, const std::string &bytes) = 0;
    // Copies or moves one item (a folder with everything in it, merging into an existing
    // folder) to target, the full path of the new item. Missing parent folders are created.
    virtual OpResult transfer(const std::string &source, const std::string &target,
                              const TransferOptions &options) = 0;
    // Removes one item (a folder with its contents, read-only items included), for good or
    // to the desktop trash. A trash failure never falls back to deleting for good.
    virtual OpResult removeItem(const std::string &path, bool toTrash) = 0;
    // Replaces the file target with a copy of the file source so that target always holds
    // the old or the new version: the copy goes to a temporary name beside target first;
    // only when it is complete is the old version put away (to the trash, or for good) and
    // the new one renamed into place. On any failure the temporary copy is removed and the
    // old version stays.
    virtual ReplaceResult replaceFile(const std::string &source, const std::string &target,
                                      bool oldToTrash) = 0;
    // Sets the attribute word (read-only and, on POSIX, the permission bits it carries).
    virtual OpResult setAttributes(const std::string &path, uint32_t attributes) = 0;

    // --- Volumes ---
    // Bytes available to this user on the volume holding path; nullopt when unknown.
    virtual std::optional<uint64_t> freeSpace(const std::string &path) = 0;
    // Label of the volume holding path (read afresh); empty when it has none or is unknown.
    virtual std::string volumeLabel(const std::string &path) = 0;
    // File-system name of the volume holding path, upper case ("NTFS", "FAT32", "EXFAT",
    // "EXT4"...); empty when unknown. Cheap enough to call once per file.
    virtual std::string fileSystemName(const std::string &path) = 0;

    // --- Time and locale ---
    virtual LocalTime toLocalTime(FileTime time) = 0;
    // The user's short date (four-digit year, no blank) and long time (with seconds).
    virtual std::string formatShortDate(const LocalTime &time) = 0;
    virtual std::string formatLongTime(const LocalTime &time) = 0;
    // Reads a text written by formatShortDate back; nullopt when it is not such a date.
    virtual std::optional<CalendarDate> parseShortDate(const std::string &text) = 0;
    // Lower-cases text by the user's locale rules (UTF-8 in, UTF-8 out).
    virtual std::string toLower(const std::string &text) = 0;
    // The user's decimal separator for numbers shown to them ("." or "," mostly; UTF-8).
    virtual std::string decimalSeparator() = 0;

    // --- Text files ---
    // The program's text files are kept in the system's ANSI code page. encodeAnsiText gives
    // the bytes of UTF-8 text in that code page, or nullopt when a character has no place in
    // it; decodeAnsiText reads such bytes back as UTF-8. Where the ANSI code page is UTF-8
    // itself (POSIX) the text passes unchanged, and decodeAnsiText gives nullopt: bytes that
    // are not UTF-8 then come from an older single-byte file (read as Windows-1252).
    virtual std::optional<std::string> encodeAnsiText(const std::string &utf8) { return utf8; }
    virtual std::optional<std::string> decodeAnsiText(const std::string &) { return std::nullopt; }

    // --- Places ---
    // Folder of the running executable, ending with the separator.
    virtual std::string executableFolder() = 0;
    // The user's application-data folder (XDG data home on POSIX); empty when unknown.
    virtual std::string applicationDataFolder() = 0;
};

// Milliseconds since the epoch <-> file time helpers shared by implementations.
inline FileTime fileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    return static_cast<FileTime>((seconds + kFileTimeEpochOffsetSeconds) * 10000000LL +
                                 nanoseconds / 100);
}

// Splits a file time into Unix seconds and the nanoseconds within that second (floor
// division, so times before 1970 keep a positive remainder).
struct UnixTime
{
    int64_t seconds = 0;
    int64_t nanoseconds = 0;
};
inline UnixTime unixTimeOf(FileTime time)
{
    const int64_t units = static_cast<int64_t>(time) - kFileTimeEpochOffsetSeconds * 10000000LL;
    int64_t seconds = units / 10000000LL;
    int64_t rest = units % 10000000LL;
    if (rest < 0) {
        rest += 10000000LL;
        --seconds;
    }
    return {seconds, rest * 100};
}

// Whether name is one of the hidden temporary names under which transfer and
// writeFileAtomic build a file before renaming it into place (".tarnwick-....tmp"): an
// unfinished file of this program, not an item of the user's.
inline bool isTransferTemporaryName(const std::string &name)
{
    constexpr std::string_view head = ".tarnwick-";
    constexpr std::string_view tail = ".tmp";
    return name.size() > head.size() + tail.size() && name.starts_with(head) &&
           name.ends_with(tail);
}

// The process-id digits of a temporary name made as ".tarnwick-<pid>-<seed>-<counter>.tmp"
// (three runs of digits joined by "-"); nullopt for any other name. Each platform turns the
// digits into its own kind of process id.
inline std::optional<std::string> transferTemporaryOwnerDigits(const std::string &name)
{
    if (!isTransferTemporaryName(name))
        return std::nullopt;
    constexpr size_t head = std::string_view(".tarnwick-").size();
    constexpr size_t tail = std::string_view(".tmp").size();
    const std::string middle = name.substr(head, name.size() - head - tail);
    int numbers = 0;
    bool inNumber = false;
    for (const char c : middle) {
        if (c >= '0' && c <= '9') {
            numbers += inNumber ? 0 : 1;
            inNumber = true;
        } else if (c == '-' && inNumber) {
            inNumber = false;
        } else {
            return std::nullopt;
        }
    }
    if (numbers != 3 || !inNumber)
        return std::nullopt;
    return middle.substr(0, middle.find('-'));
}

// The platform the program runs on (POSIX or Win32 build).
std::unique_ptr<Platform> createSystemPlatform();

} // namespace tarnwick
