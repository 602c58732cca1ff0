#pragma once

// The file and shell services that the model and the engine need from the operating system.
// Every call that changes the disk goes through this interface, so a fake can stand in for
// it in tests (labelled volumes, coarse file times, calls that fail) and a Win32 build can
// provide its own implementation. No Qt type appears here.
//
// Each platform implements only primitives: the open-folder and open-file classes below
// and the path-based services of the program's own files, volumes, time and locale.
// Transfer, replace, removal, the trash choice, temporary names, the free-name search and
// the nesting check are written once above them (fileops.h).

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

// What an item is, as the file system itself says (never what a link points to).
enum class ItemKind {
    File,    // a regular file
    Folder,  // a real folder (on Windows: a directory that is no reparse point)
    Link,    // a symbolic link; on Windows also a junction or any other reparse point
    Special, // a FIFO, socket or device: never opened, never copied
};

// Identity of an item: POSIX st_dev + st_ino; Win32 volume serial number + file id. Two
// names with the same known identity are the same item (bind mounts, hard links, links,
// other spellings or letter case). An unknown identity (both zero) equals nothing.
struct ItemId
{
    uint64_t volume = 0;
    uint64_t object = 0;
    bool known() const { return volume != 0 || object != 0; }
    bool same(const ItemId &other) const
    {
        return known() && volume == other.volume && object == other.object;
    }
    bool operator==(const ItemId &) const = default;
};

// One entry of a folder listing or of a single look-up, taken without following a link.
struct DirEntry
{
    std::string name; // bare name, bytes as the file system gives them
    uint32_t attributes = 0;
    uint64_t size = 0; // 0 for folders
    FileTime lastWriteTime = 0;
    // Filled by the handle-based primitives (Folder::list, Folder::lookUp, InFile::info);
    // the path-based calls may leave them at their defaults.
    ItemKind kind = ItemKind::File;
    ItemId id;
    FileTime accessTime = 0;
    // The nanoseconds below the file time's 100 ns step (0..99), where the system keeps
    // them (POSIX), so that a copy keeps its source's times exactly.
    uint32_t accessTimeRest = 0;
    uint32_t lastWriteTimeRest = 0;
    // POSIX owner and group ids; hasOwner is false where the system has none to copy.
    bool hasOwner = false;
    uint32_t owner = 0;
    uint32_t group = 0;
    // How many names (hard links) the item has; 1 where the system does not tell.
    uint32_t links = 1;
    bool isFolder() const { return (attributes & attr::Directory) != 0; }
};

// The access and last-write times an item is given, exact to the nanosecond where the
// system keeps that (the rests are the nanoseconds below the file time's 100 ns step).
struct ItemTimes
{
    FileTime access = 0;
    FileTime lastWrite = 0;
    uint32_t accessRest = 0;
    uint32_t lastWriteRest = 0;
};

// The times of an entry as a copy of it is given them.
inline ItemTimes timesOf(const DirEntry &entry)
{
    return {entry.accessTime, entry.lastWriteTime, entry.accessTimeRest, entry.lastWriteTimeRest};
}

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
    // Describes the coming entries of this listing and of other (another folder's listing,
    // neither read from yet) together: where the system can, the status calls of both
    // folders run side by side. What each listing then gives is unchanged; the default
    // describes each entry as next() reaches it.
    virtual void describeTogether(DirListing &other) { (void)other; }
};

// A listing of entries read before: a snapshot, or another listing put in order.
class EntriesListing : public DirListing
{
public:
    EntriesListing(std::vector<DirEntry> entries, bool failed)
        : m_entries(std::move(entries)), m_failed(failed)
    {
    }
    bool next(DirEntry &entry) override
    {
        if (m_next >= m_entries.size())
            return false;
        entry = m_entries[m_next++];
        return true;
    }
    bool failed() const override { return m_failed; }

private:
    std::vector<DirEntry> m_entries;
    size_t m_next = 0;
    bool m_failed;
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

// Why a call failed, in a form the logic above the primitives can decide on. Every
// primitive maps its system's error codes onto these; what has no place here is Other.
enum class FailKind {
    None,
    NotFound,     // no item of that name (POSIX ENOENT; Win32 FILE_NOT_FOUND, PATH_NOT_FOUND)
    Exists,       // the name is taken (EEXIST, ENOTEMPTY on a rename; ALREADY_EXISTS, FILE_EXISTS)
    NotAFolder,   // a folder was expected and something else is there (ENOTDIR)
    IsAFolder,    // a file was expected and a folder is there (EISDIR)
    IsALink,      // the name is a link (or reparse point) where a link is never followed (ELOOP)
    NotEmpty,     // a folder still holds items (ENOTEMPTY, DIR_NOT_EMPTY)
    Denied,       // permission or access refused (EACCES, EPERM, EROFS; ACCESS_DENIED)
    NoSpace,      // the volume is full (ENOSPC, EDQUOT; DISK_FULL, HANDLE_DISK_FULL)
    NameTooLong,  // ENAMETOOLONG; FILENAME_EXCED_RANGE
    CrossVolume,  // a rename or link between volumes (EXDEV; NOT_SAME_DEVICE)
    Unsupported,  // the volume or system cannot do this (EOPNOTSUPP, EPERM for links...)
    Changed,      // the item is no longer what was looked at (other identity, other kind)
    Stopped,      // the run was asked to stop
    TrashRefused, // the trash cannot take the item (nothing was changed)
    Appeared,     // another item took a name since the walk saw it free or saw its file
                  // there: that item is left as it is and the new copy discarded
    Torn,         // the source was written while it was copied: the copy was discarded
    Other,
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
    std::string reason; // the cause alone, as in OpResult
    FailKind kind = FailKind::None;
};

// Where a folder lies inside its file system: the device and its path from that file
// system's own root, the same whichever mount (a bind mount) it is reached through.
struct VolumePlace
{
    uint64_t device = 0;
    std::string path;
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
};

// Result of a call that changes the disk. error is the full text for logs and tests
// ("Can not read: /a/b: Permission denied"); reason is the cause alone, as the system words
// it ("Permission denied"), for a person reading a failure line.
struct OpResult
{
    bool ok = false;
    std::string error;
    FailKind kind = FailKind::None;
    std::string reason;
    explicit operator bool() const { return ok; }
    static OpResult success() { return {true, {}, FailKind::None, {}}; }
    static OpResult failure(std::string why)
    {
        std::string cause = why;
        return {false, std::move(why), FailKind::Other, std::move(cause)};
    }
    static OpResult failure(FailKind kind, std::string why, std::string cause)
    {
        return {false, std::move(why), kind, std::move(cause)};
    }
};

// ===== Open folders and files: the primitives every platform implements =====
//
// A path resolved at one moment can name something else a moment later, so everything that
// changes the disk goes through an open folder and works on one bare name in it. The rules
// every implementation keeps (the contract suite in tests/platform checks them):
//
// - Never through a link. A name handed to a primitive is one entry of this folder, never a
//   path (no separator; "." and ".." are refused except by openParent). A primitive never
//   follows a link that sits at that name: opening a folder or a file fails with IsALink,
//   setting attributes fails with IsALink, times and owner apply to the link itself, rename,
//   hard link and remove act on the link itself. On POSIX: *at calls relative to the folder's
//   descriptor with O_NOFOLLOW / AT_SYMLINK_NOFOLLOW; on Win32: handles opened with
//   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, a reparse point refused
//   where a folder or file is opened. Only Platform::openFolder, which opens a folder the
//   user named, follows links in its path.
// - An open folder stays the same folder when its path changes meanwhile (renamed, swapped
//   for a link): every later call works in the folder that was opened.
// - A new item is created exclusively: a name taken by anything (a dangling link included)
//   fails with Exists and leaves that item alone.
// - Every failure carries a FailKind and the system's reason; nothing is changed on a
//   failure unless the contract of the call says otherwise.
// - Identity: DirEntry::id of an entry, Folder::identity() and InFile::info().id are the
//   system's identity of the item (POSIX st_dev/st_ino; Win32 volume serial/file id).
// - Threads: a Folder may be used from several threads at once (the file workers create,
//   copy, rename and remove in the folders the walk has open while the walk looks up and
//   opens in them); each call acts on its own names. A DirListing, InFile or OutFile is
//   used by one thread at a time, and a Folder is closed by the thread that owns it once no
//   other one uses it (docs/threads.md).

class Folder;

// A regular file open for reading (RAII: closed with the object).
class InFile
{
public:
    virtual ~InFile() = default;
    // The file as its open handle describes it (kind File, size, times, identity, owner).
    virtual const DirEntry &info() const = 0;
    // Whether the file was written since it was opened (its size or last-write time is no
    // longer what info() says): what was read from it meanwhile may be no version at all.
    // False where the system cannot tell.
    virtual bool changedSinceOpened() const { return false; }
};

// Outcome of one step of a data copy.
struct CopyStep
{
    uint64_t bytes = 0; // copied by this step; 0 with ok at the end of the source
    OpResult result;    // ok, or why the copy failed (the target then holds a part)
};

// A new file open for writing, created by Folder::createFile (RAII: closing without
// finish() leaves what was written under the file's name; the caller removes it).
class OutFile
{
public:
    virtual ~OutFile() = default;
    // Copies up to maxBytes more of in, from where the last step ended, to the end of this
    // file. The first step may share all of in's blocks at once (a clone) where the
    // volumes allow and then reports in's whole size. Steps let the caller look for a stop
    // request between blocks of a large file.
    virtual CopyStep copyFrom(InFile &in, uint64_t maxBytes) = 0;
    // Appends bytes (for files the program writes itself).
    virtual OpResult write(const std::string &bytes) = 0;
    // Attribute word, permission bits included where the system has them. A volume that
    // cannot keep them may refuse (the copy is whole all the same).
    virtual OpResult setAttributes(uint32_t attributes) = 0;
    // Access and last-write times, as kept by the open file.
    virtual OpResult setTimes(const ItemTimes &times) = 0;
    // Owner and group (POSIX; only a privileged process may give a file away). Unsupported
    // where the system has no such ids.
    virtual OpResult setOwner(uint32_t owner, uint32_t group) = 0;
    // False where the volume stamps a file anew when it is renamed (FAT drivers do): the
    // times are then set again on the name once the file has it.
    virtual bool timesSurviveRename() const { return true; }
    // A file made by Folder::createUnnamedFile gets the name in that folder (before finish(),
    // once it is whole): Exists when the name is taken, which is then left alone.
    virtual OpResult linkAs(const std::string &name)
    {
        (void)name;
        return OpResult::failure(FailKind::Unsupported, "No unnamed file", "not supported");
    }
    // Flushes and closes; a write error reported only now (some file systems do) fails.
    virtual OpResult finish() = 0;
};

// The answer of a call that opens something: the object, or why it could not be opened.
template <typename T> struct Opened
{
    std::unique_ptr<T> item;
    OpResult result;
    explicit operator bool() const { return item != nullptr; }
};

// How long writeFileAtomic waits for the disk. Either way the new file's bytes reach the
// disk before it takes the name, so after a crash the name holds the old or the new whole
// file, never a short one.
enum class WriteDurability {
    // The folder is flushed after the rename too: once the call returns, the new version
    // outlives a crash. For what the user saves (task lists, settings).
    Lasting,
    // The rename is left to the system to write out: a crash soon after may bring the
    // previous whole version back. For the records a run keeps (states and last-run times
    // in the task list, the run log), where that costs little and the flush costs much.
    MayRevert,
};

// How rename meets an item under the new name.
enum class RenameMode {
    Replace,   // an existing file or link under the new name is replaced atomically; a
               // folder there is never replaced (fails with IsAFolder or Exists)
    NoReplace, // fails with Exists when the name is taken; atomic where the system can
               // (RENAME_NOREPLACE, MoveFileEx without REPLACE_EXISTING)
};

// An open folder (RAII: the handle closes with the object). See the rules above.
class Folder
{
public:
    virtual ~Folder() = default;

    // --- The folder itself ---
    // The path it was opened by, for messages only (it may name something else by now).
    virtual const std::string &path() const = 0;
    // Ends with the separator; path() + name names an entry in messages.
    std::string pathOf(const std::string &name) const
    {
        return withTrailingSeparator(path()) + name;
    }
    virtual ItemId identity() const = 0;
    // Attributes, times and owner of the folder itself, from its handle.
    virtual LookUpResult describe() = 0;
    virtual OpResult setOwnAttributes(uint32_t attributes) = 0;
    virtual OpResult setOwnTimes(const ItemTimes &times) = 0;
    virtual OpResult setOwnOwner(uint32_t owner, uint32_t group) = 0;
    // The folder that holds this one (as ".." says: on a bind mount, the mount's own
    // parent); NotFound at a volume's root that has none above it.
    virtual Opened<Folder> openParent() = 0;
    // Bytes available to this user on the folder's volume; nullopt when unknown.
    virtual std::optional<uint64_t> freeSpace() = 0;
    // Takes the folder for one run (an advisory lock of the system, released when this open
    // folder closes, whichever process holds it): Exists while another run has it, without
    // waiting; Unsupported where the system has no such lock.
    virtual OpResult holdForRun()
    {
        return OpResult::failure(FailKind::Unsupported, "No lock: " + path(), "not supported");
    }

    // --- Its entries ---
    // The entries, without "." and "..", each described without following a link. The
    // listing is a snapshot in the file system's order; an entry that vanishes while it is
    // read is left out; failed() tells when the listing is incomplete.
    virtual std::unique_ptr<DirListing> list() = 0;
    // on: the caller only reads this tree and goes through it in its listings' order; where
    // the system can, each sub-folder is opened and listed in the background before the
    // caller comes to it (what openFolder and list then give is unchanged), and so is each
    // sub-folder's own. Called before list(). off: no more of that below this folder.
    virtual void readAheadSubFolders(bool on) { (void)on; }
    // Why the last list() or listNames() of this folder gave nothing (its kind and the
    // system's reason); an empty reason where the implementation cannot tell.
    virtual OpResult listFailure() const { return OpResult::failure(FailKind::Other, {}, {}); }
    // The names of the entries alone (without "." and ".."), when nothing more is needed:
    // cheaper where a listing describes every entry. nullopt when it cannot be read in full.
    virtual std::optional<std::vector<std::string>> listNames()
    {
        auto listing = list();
        if (!listing)
            return std::nullopt;
        std::vector<std::string> names;
        DirEntry entry;
        while (listing->next(entry))
            names.push_back(std::move(entry.name));
        if (listing->failed())
            return std::nullopt;
        return names;
    }
    // One entry, without following a link.
    virtual LookUpResult lookUp(const std::string &name) = 0;
    // Opens the folder name. IsALink when name is a link (never followed), NotAFolder when it
    // is anything else that is no folder, NotFound when absent.
    virtual Opened<Folder> openFolder(const std::string &name) = 0;
    // Creates the folder name with exactly the permission bits mode (no umask; Win32 ignores
    // them) and opens it: the handle is the folder just created. Exists when name is taken.
    // Where the folder was made but its bits could not be set, the handle comes with that
    // failure as its result (FileOps::acceptMadeFolder weighs it).
    virtual Opened<Folder> createFolder(const std::string &name, uint32_t mode) = 0;
    // Opens the regular file name for reading. IsALink for a link, IsAFolder for a folder,
    // Changed for a FIFO, socket or device (never opened in a way that could block).
    virtual Opened<InFile> openRead(const std::string &name) = 0;
    // Creates the new file name (exclusively) for writing with permission bits mode.
    virtual Opened<OutFile> createFile(const std::string &name, uint32_t mode) = 0;
    // Creates a file without a name in this folder (it vanishes unless OutFile::linkAs names
    // it), so that a copy takes its name in one step once it is whole. Unsupported where the
    // system or volume cannot.
    virtual Opened<OutFile> createUnnamedFile(uint32_t mode)
    {
        (void)mode;
        return {nullptr, OpResult::failure(FailKind::Unsupported, "No unnamed file: " + path(),
                                           "not supported")};
    }
    // The text of the link name; IsALink's opposite: Changed when name is no link.
    virtual std::optional<std::string> readLink(const std::string &name, OpResult &result) = 0;
    // Creates a link name holding text (exclusively); on Win32 a file or folder symbolic
    // link as folderLink says. Unsupported or Denied where the system refuses links.
    virtual OpResult createLink(const std::string &name, const std::string &text,
                                bool folderLink) = 0;
    // Renames name (the item itself, a link as a link) to newName in the open folder to
    // (this one or another on the same volume; CrossVolume otherwise).
    virtual OpResult rename(const std::string &name, Folder &to, const std::string &newName,
                            RenameMode mode) = 0;
    // A second name newName in folder to for the file name (never a link's target).
    // Exists when newName is taken; Unsupported where the volume has no hard links.
    virtual OpResult hardLink(const std::string &name, Folder &to, const std::string &newName) = 0;
    // Removes name: a file, link or special item when kind is not Folder, an empty folder
    // when it is. NotAFolder / IsAFolder when the item there is of the other kind, NotEmpty
    // for a folder that holds items. Never removes contents.
    virtual OpResult remove(const std::string &name, ItemKind kind) = 0;
    // Attribute word of name (permission bits included on POSIX). IsALink on a link.
    virtual OpResult setAttributes(const std::string &name, uint32_t attributes) = 0;
    // Times of name itself (a link's own times, never its target's).
    virtual OpResult setTimes(const std::string &name, const ItemTimes &times) = 0;
    // Owner and group of name itself (a link's own). Unsupported without such ids.
    virtual OpResult setOwner(const std::string &name, uint32_t owner, uint32_t group) = 0;
    // Puts the item name, whatever its kind (a folder with its contents, a link as a link),
    // into the user's desktop trash, from where the user can restore it to this folder.
    // Guarantees: the item moved is the one named in this open folder at the moment of the
    // call (an item whose identity is not expected, when expected is known, is left alone
    // with Changed); it is never deleted for good, not even in part; when the trash cannot
    // take it (none on that volume, too large, refused) the call fails with TrashRefused
    // (or the system's kind) and the item stays where it was, whole.
    virtual OpResult trash(const std::string &name, const ItemId &expected) = 0;
};

class Platform
{
public:
    virtual ~Platform() = default;

    // --- Open folders (see above) ---
    // Opens the folder at path, an absolute path the user gave (a task's source or target,
    // links in it followed: the user chose it). NotFound, NotAFolder, Denied... otherwise.
    virtual Opened<Folder> openFolder(const std::string &path) = 0;
    // This process's id, and whether the process with id may still be running (true when
    // that cannot be told); the stale check of temporary names rests on these.
    virtual uint64_t processId() = 0;
    virtual bool processMayBeRunning(uint64_t id) = 0;
    // How many threads a walk may have copy files through this platform's open folders at
    // once, besides its own; 0: the walk does all of its disk work itself.
    virtual int fileWorkerThreads() { return 0; }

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
    // Whether a bare name is one of the temporary names this program copies through
    // (makeTransferTemporaryName's, or the older form; written once, not by each platform).
    bool isTemporaryName(const std::string &name);
    // Whether the temporary file name belongs to a process that is gone (a copy that was
    // cut off). False when its owner may still be running or this cannot be told.
    bool isStaleTemporaryName(const std::string &name);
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
    virtual OpResult writeFileAtomic(const std::string &path, const std::string &bytes,
                                     WriteDurability durability) = 0;
    // The three below are written once above the primitives (platform/fileops.cpp), for
    // callers that hold paths; the walkers use the handle-based forms there directly.
    // Copies or moves one item (a folder with everything in it, merging into an existing
    // folder) to target, the full path of the new item. Missing parent folders are created.
    OpResult transfer(const std::string &source, const std::string &target,
                      const TransferOptions &options);
    // Removes one item (a folder with its contents, read-only items included), for good or
    // to the desktop trash. A trash failure never falls back to deleting for good.
    OpResult removeItem(const std::string &path, bool toTrash);
    // Replaces the file target with a copy of the file source so that target always holds
    // the old or the new version: the copy goes to a temporary name beside target first;
    // only when it is complete is the old version put away (to the trash, or for good) and
    // the new one renamed into place. On any failure the temporary copy is removed and the
    // old version stays.
    ReplaceResult replaceFile(const std::string &source, const std::string &target,
                              bool oldToTrash);
    // Sets the attribute word (read-only and, on POSIX, the permission bits it carries).
    virtual OpResult setAttributes(const std::string &path, uint32_t attributes) = 0;

    // --- Volumes ---
    // Bytes available to this user on the volume holding path; nullopt when unknown.
    virtual std::optional<uint64_t> freeSpace(const std::string &path) = 0;
    // Label of the volume holding path (read afresh); empty when it has none or is unknown.
    virtual std::string volumeLabel(const std::string &path) = 0;
    // Where the resolved absolute path lies in its file system; nullopt where the system
    // cannot tell (or has no mounts of one folder in another).
    virtual std::optional<VolumePlace> placeOnVolume(const std::string &path)
    {
        (void)path;
        return std::nullopt;
    }
    // What is mounted strictly inside the resolved absolute path, each as the place in its
    // file system that it shows.
    virtual std::vector<VolumePlace> placesMountedUnder(const std::string &path)
    {
        (void)path;
        return {};
    }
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

// A new temporary name: ".tarnwick-<process id>-<16 random hex digits>.tmp". The random
// part (fresh for every name) keeps a user's own file from being taken for one by chance.
std::string makeTransferTemporaryName(uint64_t processId);

// The process id inside a name made by makeTransferTemporaryName; nullopt for any other
// name (the older ".tarnwick-<pid>-<seed>-<counter>.tmp" form included: such a file is
// skipped by the walks but never taken away as stale).
std::optional<uint64_t> transferTemporaryOwner(const std::string &name);

// The platform the program runs on (POSIX or Win32 build).
std::unique_ptr<Platform> createSystemPlatform();

// Lets this process hold as many open files as the system allows it (the soft limit raised
// to the hard one, where the system has such limits): a walk holds an open folder per level
// of a tree. Each program calls it once at its start.
void raiseOpenFileLimit();

} // namespace tarnwick
