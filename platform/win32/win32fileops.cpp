// Copy, move and removal of items, with the data-safety steps around them: copies land
// under a temporary name and are renamed into place; links are never entered, and are
// removed or renamed only through a handle that is the link itself. The shell is asked only
// to put an item into the Recycle Bin.

#include "failures.h"
#include "win32platform.h"

#include "win32fs.h"
#include "win32recycle.h"

#include <vector>

namespace tarnwick {

using namespace win32;

namespace {

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool isLink(const DirEntry &entry)
{
    return (entry.attributes & attr::SymbolicLink) != 0;
}

// Removes a file this program made (a temporary copy), read-only or not.
void discardFile(const std::string &path)
{
    const std::wstring wide = systemPath(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

// Sets an item's last-write time (a folder's too); 0 or an error code.
DWORD setLastWriteTime(const std::string &path, FileTime time)
{
    Handle item = openItself(path, FILE_WRITE_ATTRIBUTES);
    if (!item.valid())
        return GetLastError();
    const FILETIME written = filetimeOf(time);
    return SetFileTime(item.get(), nullptr, nullptr, &written) ? 0 : GetLastError();
}

// The source's last-write time on a fresh copy, where the copy did not keep it already.
OpResult keepTime(const std::string &target, FileTime time)
{
    const LookUpResult placed = lookUpPath(target);
    if (placed.found() && placed.entry.lastWriteTime == time)
        return OpResult::success();
    if (const DWORD err = setLastWriteTime(target, time); err != 0)
        return OpResult::failure(failureText("Copied, but can not set the time of", target, err));
    return OpResult::success();
}

// The entries of a folder (without "." and ".."), read in full before anything in it
// changes. False with err set when the folder cannot be read.
bool childrenOf(const std::string &folder, std::vector<DirEntry> &children, DWORD &err)
{
    WIN32_FIND_DATAW data;
    FindHandle found(FindFirstFileW(systemPath(joinPath(folder, "*")).c_str(), &data));
    if (!found.valid()) {
        err = GetLastError();
        return err == ERROR_FILE_NOT_FOUND; // nothing in it at all
    }
    do {
        DirEntry entry = entryOf(data);
        if (entry.name != "." && entry.name != "..")
            children.push_back(std::move(entry));
    } while (FindNextFileW(found.get(), &data));
    err = GetLastError();
    return err == ERROR_NO_MORE_FILES;
}

// Creates every missing folder of path; 0 or an error code.
DWORD makeFolders(const std::string &path)
{
    DWORD err = 0;
    if (const auto attributes = attributesAt(path, err))
        return (*attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : ERROR_DIRECTORY;
    const std::string parent = parentOf(path);
    if (parent != path && parent != ".")
        if (const DWORD up = makeFolders(parent); up != 0)
            return up;
    if (!CreateDirectoryW(systemPath(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    return 0;
}

// Whether two paths name the same item (volume serial number and file index).
bool sameItem(const std::string &a, const std::string &b)
{
    auto identify = [](const std::string &path, BY_HANDLE_FILE_INFORMATION &info) {
        Handle item = openItself(path, 0);
        return item.valid() && GetFileInformationByHandle(item.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION left, right;
    return identify(a, left) && identify(b, right) &&
           left.dwVolumeSerialNumber == right.dwVolumeSerialNumber &&
           left.nFileIndexHigh == right.nFileIndexHigh && left.nFileIndexLow == right.nFileIndexLow;
}

// The volume that holds an existing path, upper case, for telling a rename from a copy.
std::wstring volumeOf(const std::string &path)
{
    std::wstring volume = volumePathOf(path);
    CharUpperBuffW(volume.data(), static_cast<DWORD>(volume.size()));
    return volume;
}

bool onOneVolume(const std::string &a, const std::string &b)
{
    const std::wstring left = volumeOf(a);
    return !left.empty() && left == volumeOf(b);
}

// Upper-case full path, for comparing paths the way the file system does.
std::wstring comparable(const std::string &path)
{
    std::wstring wide = widen(withBackslashes(withoutTrailingSeparators(fullPathOf(path))));
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return wide;
}

bool isInside(const std::string &path, const std::string &folder)
{
    const std::wstring inner = comparable(path);
    std::wstring outer = comparable(folder);
    if (outer.empty() || outer.back() != L'\\')
        outer += L'\\';
    return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

// The first free name for target in its folder by the rename-on-collision rule. Stops at
// the first look-up that fails: a name too long now stays too long for every number.
std::optional<std::string> freeName(const std::string &target, bool isFolder, std::string &why)
{
    const std::string folder = parentOf(target);
    const std::string name = baseNameOf(target);
    for (int number = 2; number < 1000000; ++number) {
        const std::string candidate = joinPath(folder, collisionName(name, number, isFolder));
        const LookUpResult there = lookUpPath(candidate);
        if (there.notFound())
            return candidate;
        if (!there.found()) {
            why = there.error;
            return std::nullopt;
        }
    }
    why = "No free name for " + target;
    return std::nullopt;
}

// Puts the finished copy temp under the name target. A read-only old version is replaced
// too; it keeps its flag when the rename fails.
OpResult placeFile(const std::string &temp, const std::string &target, bool replace, FileTime time)
{
    const std::wstring wideTarget = systemPath(target);
    DWORD err = 0;
    const auto old = attributesAt(target, err);
    const bool unlocked = replace && old && (*old & FILE_ATTRIBUTE_READONLY) &&
                          SetFileAttributesW(wideTarget.c_str(), *old & ~FILE_ATTRIBUTE_READONLY);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(systemPath(temp).c_str(), wideTarget.c_str(), flags)) {
        const DWORD why = GetLastError();
        if (unlocked)
            SetFileAttributesW(wideTarget.c_str(), *old);
        discardFile(temp);
        return OpResult::failure(failureText("Can not replace", target, why));
    }
    return keepTime(target, time);
}

// Copies the file source to a temporary name beside target; the copy is whole on success
// and gone on failure.
OpResult copyToTemporary(const std::string &source, const DirEntry &entry, const std::string &temp)
{
    if (!CopyFileExW(systemPath(source).c_str(), systemPath(temp).c_str(), nullptr, nullptr,
                     nullptr, COPY_FILE_FAIL_IF_EXISTS)) {
        const DWORD why = GetLastError();
        discardFile(temp);
        return OpResult::failure(failureText("Can not copy", source, why));
    }
    const LookUpResult made = lookUpPath(temp);
    if (!made.found() || made.entry.size != entry.size) {
        discardFile(temp);
        return OpResult::failure("Can not copy: " + source + ": the copy is incomplete");
    }
    return OpResult::success();
}

// Copies the file source to target through a temporary name beside it.
OpResult copyFile(const std::string &source, const DirEntry &entry, const std::string &target,
                  bool replace)
{
    const LookUpResult there = lookUpPath(target);
    if (there.found() && (there.entry.isFolder() || isLink(there.entry)))
        return OpResult::failure("Can not copy to " + target +
                                 ": a folder or link of that name is there");
    const std::string temp = joinPath(parentOf(target), temporaryName());
    if (OpResult copied = copyToTemporary(source, entry, temp); !copied)
        return copied;
    return placeFile(temp, target, replace, entry.lastWriteTime);
}

// Gives a folder made by a copy the source folder's attributes and time, once it is filled.
void finishFolder(const std::string &target, const DirEntry &entry)
{
    const DWORD wanted = entry.attributes & kSettableAttributes;
    SetFileAttributesW(systemPath(target).c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
    setLastWriteTime(target, entry.lastWriteTime);
}

// Copies one item; a folder with everything in it, merging into an existing folder and
// going on past items that fail. A link is never followed: its contents belong elsewhere.
void copyItem(const std::string &source, const DirEntry &entry, const std::string &target,
              bool replace, Failures &failures)
{
    if (isLink(entry)) {
        failures.add("Can not copy " + source + ": it is a link (junction or symbolic link)");
        return;
    }
    if (!entry.isFolder()) {
        if (OpResult r = copyFile(source, entry, target, replace); !r)
            failures.add(r.error);
        return;
    }
    const LookUpResult there = lookUpPath(target);
    bool created = false;
    if (there.found()) {
        if (!there.entry.isFolder()) {
            failures.add("Can not copy to " + target + ": an item that is no folder is there");
            return;
        }
    } else {
        if (!CreateDirectoryW(systemPath(target).c_str(), nullptr)) {
            failures.add(failureText("Can not create folder", target, GetLastError()));
            return;
        }
        created = true;
    }
    std::vector<DirEntry> children;
    DWORD err = 0;
    if (!childrenOf(source, children, err))
        failures.add(failureText("Can not read folder", source, err));
    for (const DirEntry &child : children)
        copyItem(joinPath(source, child.name), child, joinPath(target, child.name), true, failures);
    if (created)
        finishFolder(target, entry);
}

// Removes one item for good: a link as the link, a folder with its contents (read-only items
// included), going on past items that fail. What stays keeps its read-only flag.
void removeForGood(const std::string &path, Failures &failures)
{
    DWORD err = 0;
    const auto raw = attributesAt(path, err);
    if (!raw) {
        if (!isNotFound(err))
            failures.add(failureText("Can not remove", path, err));
        return;
    }
    if (isReparsePoint(*raw)) {
        if (const DWORD why = removeLinkItself(path); why != 0)
            failures.add(failureText("Can not remove the link", path, why));
        return;
    }
    const std::wstring wide = systemPath(path);
    const bool folder = (*raw & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder) {
        const int before = failures.count();
        std::vector<DirEntry> children;
        if (!childrenOf(path, children, err))
            failures.add(failureText("Can not read folder", path, err));
        for (const DirEntry &child : children)
            removeForGood(joinPath(path, child.name), failures);
        if (failures.count() != before)
            return;
    }
    const bool unlocked = (*raw & FILE_ATTRIBUTE_READONLY) &&
                          SetFileAttributesW(wide.c_str(), *raw & ~FILE_ATTRIBUTE_READONLY);
    if (folder ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str()))
        return;
    const DWORD why = GetLastError();
    if (unlocked)
        SetFileAttributesW(wide.c_str(), *raw & kSettableAttributes);
    failures.add(failureText("Can not remove", path, why));
}

OpResult removeForGood(const std::string &path)
{
    Failures failures;
    removeForGood(path, failures);
    return failures.result();
}

// Renames an item within its volume (no replacing): a link through the link itself.
DWORD renameItem(const std::string &from, const DirEntry &entry, const std::string &to)
{
    if (isLink(entry))
        return renameLinkItself(from, to);
    return MoveFileExW(systemPath(from).c_str(), systemPath(to).c_str(), MOVEFILE_WRITE_THROUGH)
               ? 0
               : GetLastError();
}

// Moves one item: a rename within a volume; across volumes a copy and the removal of the
// source once the copy is whole. A folder moved onto an existing folder merges into it.
void moveItem(const std::string &source, const DirEntry &entry, const std::string &target,
              bool replace, Failures &failures)
{
    const LookUpResult there = lookUpPath(target);
    if (!there.found() && !there.notFound()) {
        failures.add(there.error);
        return;
    }
    const bool exists = there.found();
    if (exists && (there.entry.isFolder() != entry.isFolder() || isLink(there.entry))) {
        failures.add("Can not move to " + target + ": an item of another kind is there");
        return;
    }
    const bool sameVolume = onOneVolume(source, parentOf(target));
    if (!exists && sameVolume) {
        if (const DWORD why = renameItem(source, entry, target); why != 0)
            failures.add(failureText("Can not move", source, why));
        return;
    }
    if (isLink(entry)) {
        failures.add("Can not move " + source +
                     ": it is a link (junction or symbolic link), and the target is elsewhere");
        return;
    }
    if (!entry.isFolder() && sameVolume) {
        // A file over its older version: one rename replaces it.
        const std::wstring wideTarget = systemPath(target);
        const auto old = there.entry.attributes;
        const bool unlocked = (old & FILE_ATTRIBUTE_READONLY) &&
                              SetFileAttributesW(wideTarget.c_str(), old & kSettableAttributes &
                                                                         ~FILE_ATTRIBUTE_READONLY);
        if (!MoveFileExW(systemPath(source).c_str(), wideTarget.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD why = GetLastError();
            if (unlocked)
                SetFileAttributesW(wideTarget.c_str(), old & kSettableAttributes);
            failures.add(failureText("Can not move", source, why));
        }
        return;
    }
    if (!exists || !entry.isFolder()) {
        // To another volume: a whole copy first, then the source goes.
        const int before = failures.count();
        copyItem(source, entry, target, replace || exists, failures);
        if (failures.count() == before)
            if (OpResult r = removeForGood(source); !r)
                failures.add("Copied, but " + r.error);
        return;
    }
    // A folder into an existing folder.
    const int before = failures.count();
    std::vector<DirEntry> children;
    DWORD err = 0;
    if (!childrenOf(source, children, err))
        failures.add(failureText("Can not read folder", source, err));
    for (const DirEntry &child : children)
        moveItem(joinPath(source, child.name), child, joinPath(target, child.name), true, failures);
    if (failures.count() == before) {
        const std::wstring wide = systemPath(source);
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!RemoveDirectoryW(wide.c_str()))
            failures.add(failureText("Can not remove folder", source, GetLastError()));
    }
}

// A path as the file services here work on it: full, "\" separators, no "\\?\" prefix
// (added again at each call), no trailing separator.
std::string workingPath(const std::string &path)
{
    return withoutTrailingSeparators(plainPath(fullPathOf(withBackslashes(path))));
}

} // namespace

OpResult Win32Platform::transfer(const std::string &source, const std::string &target,
                                 const TransferOptions &options)
{
    const std::string from = workingPath(source);
    std::string to = workingPath(target);
    const LookUpResult found = lookUpPath(from);
    if (!found.found())
        return OpResult::failure(found.notFound() ? "Can not find: " + source : found.error);
    const DirEntry &entry = found.entry;
    if (entry.isFolder() && (isInside(to, from) || comparable(to) == comparable(from)))
        return OpResult::failure("Can not copy " + source + " into itself");
    if (const DWORD err = makeFolders(parentOf(to)); err != 0)
        return OpResult::failure(failureText("Can not create folder", parentOf(to), err));

    const bool rename = options.collision == CollisionMode::Rename;
    const LookUpResult there = lookUpPath(to);
    if (!there.found() && !there.notFound())
        return OpResult::failure(there.error);
    if (there.found()) {
        if (rename) {
            std::string why;
            const auto free = freeName(to, entry.isFolder(), why);
            if (!free)
                return OpResult::failure(why);
            to = *free;
        } else if (sameItem(from, to)) {
            if (options.kind == TransferKind::Move)
                return OpResult::success(); // already where it is to go
            return OpResult::failure("Can not copy " + source + " onto itself");
        }
    }
    Failures failures;
    if (options.kind == TransferKind::Move)
        moveItem(from, entry, to, !rename, failures);
    else
        copyItem(from, entry, to, !rename, failures);
    return failures.result();
}

OpResult Win32Platform::removeItem(const std::string &path, bool toTrash)
{
    const std::string item = workingPath(path);
    const LookUpResult found = lookUpPath(item);
    if (found.notFound())
        return OpResult::failure("Can not remove: " + path + ": not found");
    if (!found.found())
        return OpResult::failure(found.error);
    if (toTrash)
        return recycle(item);
    const OpResult removed = removeForGood(item);
    if (removed && !lookUpPath(item).notFound())
        return OpResult::failure("Can not remove: " + path + ": it is still there");
    return removed;
}

ReplaceResult Win32Platform::replaceFile(const std::string &source, const std::string &target,
                                         bool oldToTrash)
{
    const std::string from = workingPath(source);
    const std::string to = workingPath(target);
    auto copyFailed = [](std::string why) {
        return ReplaceResult{ReplaceOutcome::CopyFailed, std::move(why)};
    };
    auto oldKept = [](std::string why) {
        return ReplaceResult{ReplaceOutcome::OldKept, std::move(why)};
    };
    const LookUpResult sourceItem = lookUpPath(from);
    if (!sourceItem.found())
        return copyFailed(sourceItem.notFound() ? "Can not find: " + source : sourceItem.error);
    if (sourceItem.entry.isFolder() || isLink(sourceItem.entry))
        return copyFailed("Can not copy " + source + ": it is a folder or a link");
    const LookUpResult targetItem = lookUpPath(to);
    if (targetItem.notFound()) {
        // Nothing to put away: an ordinary copy.
        if (const DWORD err = makeFolders(parentOf(to)); err != 0)
            return copyFailed(failureText("Can not create folder", parentOf(to), err));
        const OpResult copied = copyFile(from, sourceItem.entry, to, false);
        return copied ? ReplaceResult{ReplaceOutcome::Replaced, {}} : copyFailed(copied.error);
    }
    if (!targetItem.found())
        return copyFailed(targetItem.error);
    if (targetItem.entry.isFolder() || isLink(targetItem.entry))
        return copyFailed("Can not copy to " + target + ": a folder or link of that name is there");
    if (sameItem(from, to))
        return copyFailed("Can not copy " + source + " onto itself");

    const std::string folder = parentOf(to);
    // 1. The new version, whole, under a temporary name beside the old one.
    const std::string fresh = joinPath(folder, temporaryName());
    if (OpResult copied = copyToTemporary(from, sourceItem.entry, fresh); !copied)
        return copyFailed(copied.error);

    if (!oldToTrash) {
        // 2. One rename puts the new version in and the old one away.
        const OpResult placed = placeFile(fresh, to, true, sourceItem.entry.lastWriteTime);
        if (placed)
            return {ReplaceOutcome::Replaced, {}};
        // A failed rename left the old version; a time that could not be set did not.
        return placed.error.starts_with("Can not replace") ? oldKept(placed.error)
                                                           : copyFailed(placed.error);
    }
    // 2. The Recycle Bin takes the old version under its own name, so that it can be put
    // back from there; a second name keeps its data at hand until the new version has the
    // name.
    const std::string keep = joinPath(folder, temporaryName());
    const bool kept =
        CreateHardLinkW(systemPath(keep).c_str(), systemPath(to).c_str(), nullptr) ||
        static_cast<bool>(copyToTemporary(to, targetItem.entry, keep)); // no hard links here
    if (!kept) {
        discardFile(fresh);
        return oldKept("Can not keep the old version of " + target);
    }
    if (OpResult trashed = recycle(to); !trashed) {
        discardFile(fresh);
        discardFile(keep);
        return oldKept(trashed.error);
    }
    if (!MoveFileExW(systemPath(fresh).c_str(), systemPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = GetLastError();
        MoveFileExW(systemPath(keep).c_str(), systemPath(to).c_str(), 0); // the old version back
        discardFile(fresh);
        return copyFailed(failureText("Can not replace", target, why));
    }
    discardFile(keep);
    if (OpResult timed = keepTime(to, sourceItem.entry.lastWriteTime); !timed)
        return copyFailed(timed.error);
    return {ReplaceOutcome::Replaced, {}};
}

} // namespace tarnwick
