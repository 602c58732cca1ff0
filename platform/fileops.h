#pragma once

// Transfer, replace, removal, the trash choice, the free-name search and the nesting check,
// written once above the open-folder primitives, so that every platform and the test fake
// share one behaviour. No Qt, no system call: only the Platform interface.
//
// Every operation works on a name in an open folder and on what the caller's walk saw of it
// (a DirEntry with its identity): an item that is no longer what was seen is reported with
// FailKind::Changed and left alone, never followed.

#include "platform.h"
#include "volumeprofile.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// What every operation of one run shares.
struct FileOpsRules
{
    // Asked between blocks of a large copy; true ends the copy with FailKind::Stopped (the
    // partial copy removed, the old version kept).
    std::function<bool()> stopRequested;
    // Folders never entered, removed or written into as part of another item: the task's own
    // source and target, so that a bind mount or a link can never make a walk eat itself.
    std::vector<ItemId> protectedFolders;
    // How much of a file one step copies before a stop request is looked for.
    uint64_t copyStep = 64ull << 20;
    // Whether a copy refused by a read-only target folder lends the folder its owner's write
    // bit and tries again. Off where several threads copy into one folder: one thread's
    // giving the bit back would refuse another's copy; the refusal is returned instead
    // (nothing was made) for the caller to try again alone.
    bool lendWriteAccess = true;
    // What the run learned of each target volume (shared by its threads); a FileOps without
    // keeps its own.
    VolumeProfiles *volumes = nullptr;
};

// How a copy meets an item under its name in the target folder.
enum class Collision {
    // The caller saw the name free: the copy takes it only while it is; what took it since
    // is left alone and the copy fails with FailKind::Appeared.
    ExpectFree,
    // The old version, as the copy finds it, is replaced (put away by the trash setting
    // first) only while it is still that version; else as above.
    Replace,
    // The item takes the first free name "name (2)", "name (3)"...
    Rename,
};

// The shared file operations of one run over one platform.
class FileOps
{
public:
    FileOps(Platform &platform, FileOpsRules rules = {});

    // Copies or moves the item entry (as a listing of from showed it: a file, a link as a
    // link, or a folder with everything in it, merging into an existing folder) to newName
    // in to. A folder goes on past the items it cannot copy and reports the first failure.
    // oldToTrash: where an old version is put away, it goes to the trash.
    OpResult transfer(Folder &from, const DirEntry &entry, Folder &to, const std::string &newName,
                      TransferKind kind, Collision collision, bool oldToTrash);

    // Replaces the file newName in to (old, as the caller saw it) with a copy of the file
    // entry of from, so that the name always holds the old or the new version. Only old
    // itself is replaced: another item or a version written since stays (Appeared); a source
    // written while it is copied gives no copy (Torn).
    ReplaceResult replace(Folder &from, const DirEntry &entry, Folder &to,
                          const std::string &newName, const DirEntry &old, bool oldToTrash);

    // Removes the item entry of folder (a folder with its contents, read-only parts
    // included), to the trash or for good. A trash failure never deletes anything.
    OpResult remove(Folder &folder, const DirEntry &entry, bool toTrash);

    // The first free name for name in folder ("name (2)"...); a "File name too long" ends the
    // search with that reason.
    std::optional<std::string> freeName(Folder &folder, const std::string &name, bool isFolder,
                                        OpResult &why);

    // Whether one of the folders a and b is the other or inside it, by identity: the
    // ancestors of each (as ".." leads) are compared with the other.
    static bool nested(Folder &a, Folder &b);

    // A folder that createFolder made (made.item set) whose permission bits its volume
    // refused: the refusal is noted for the volume and the folder kept, as any disk without
    // permissions is. False, with made.result the reason, when no folder may be used.
    bool acceptMadeFolder(Opened<Folder> &made);
    VolumeProfiles &volumes() { return *m_rules.volumes; }

    // Whether a folder with identity id may be entered or written into as part of an item.
    bool isProtected(const ItemId &id) const;
    void setProtectedFolders(std::vector<ItemId> folders)
    {
        m_rules.protectedFolders = std::move(folders);
    }

private:
    OpResult copyFile(Folder &from, const DirEntry &entry, Folder &to, const std::string &newName,
                      Collision collision, bool oldToTrash);
    OpResult copyFolder(Folder &from, const DirEntry &entry, Folder &to, const std::string &newName,
                        bool oldToTrash);
    OpResult moveItem(Folder &from, const DirEntry &entry, Folder &to, const std::string &newName,
                      Collision collision, bool oldToTrash);
    // Writes the file or link entry of from under a new temporary name in to, with its
    // attributes, owner and times; the name it has on success. finalName, when given, is a
    // name the caller saw free: where the folder can make a file without a name, the copy
    // is made so and takes finalName once whole (that name is then returned).
    std::optional<std::string> writeTemporary(Folder &from, const DirEntry &entry, Folder &to,
                                              OpResult &why, bool &timesLater,
                                              const std::string *finalName = nullptr);
    // Puts the new version (at temporary name fresh in to) under name, the old version (as
    // old) put away first by the trash setting.
    ReplaceResult putInPlace(Folder &to, const std::string &fresh, const std::string &name,
                             const DirEntry &old, bool oldToTrash);
    void removeTree(Folder &folder, const DirEntry &entry, std::vector<OpResult> &failures);

    // Gives the new file out in to its source's owner, attributes and times (what the volume
    // is known to refuse left out); timesLater: they are to be set again once it is named.
    OpResult stampCopy(Folder &to, OutFile &out, const DirEntry &source, bool &timesLater);
    // Sets the times of the new file (named name in to, or open as out), unless its volume
    // is known to refuse them; a refusal is noted for the volume and is no failure.
    OpResult setNewTimes(Folder &to, OutFile *out, const std::string &name, const ItemTimes &times);

    Platform &m_platform;
    FileOpsRules m_rules;
    std::unique_ptr<VolumeProfiles> m_ownVolumes;
};

// Lends an open folder its owner's write (and search) permission while items are added to it
// or taken out of it, and takes it back after: a read-only folder on Windows does not stop
// that, and a folder copied from a read-only source must still take later updates.
class WriteAccess
{
public:
    explicit WriteAccess(Folder &folder);
    WriteAccess(const WriteAccess &) = delete;
    WriteAccess &operator=(const WriteAccess &) = delete;
    ~WriteAccess();
    // Whether the folder lacked the permission and has it for the while.
    bool lent() const { return m_folder != nullptr; }

private:
    Folder *m_folder = nullptr;
    uint32_t m_attributes = 0;
};

// The first failure of a walk that goes on past failures, with how many more there were.
OpResult firstFailure(const std::vector<OpResult> &failures);

// A folder copy's attributes: its owner can always list and enter it (its write bit stays as
// the source has it; WriteAccess lends it while a walk writes into the folder).
uint32_t enterableFolderAttributes(uint32_t attributes);

// Whether the open folder inner is the folder outer or lies inside it, as ".." leads up.
bool folderInside(Folder &inner, const ItemId &outer);

// The nearest folder at or above path that opens (where a path still to be made would lie).
Opened<Folder> openNearestFolder(Platform &platform, std::string path);

// The open folder holding path and what path names in it (no folder when it cannot be
// opened), for the calls that start from a path.
struct Located
{
    Opened<Folder> folder;
    LookUpResult entry;
};
Located locate(Platform &platform, const std::string &path);

} // namespace tarnwick
