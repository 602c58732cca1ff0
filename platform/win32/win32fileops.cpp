// Copy, move and removal of items through the shell's file operation, with the data-safety
// steps around it: copies land under a temporary name and are renamed into place.

#include "failures.h"
#include "win32platform.h"

#include "win32fs.h"

#include <shellapi.h>

#include <cstdio>
#include <vector>

namespace tarnwick {

using namespace win32;

namespace {

// Flags of every copy and move: no questions, no progress, no error boxes (the engine
// reports failures itself and may run where nobody can answer a box).
constexpr FILEOP_FLAGS kTransferFlags =
    FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION | FOF_SILENT | FOF_NOERRORUI;
constexpr FILEOP_FLAGS kDeleteFlags = FOF_NOERRORUI | FOF_NOCONFIRMATION | FOF_SILENT;
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The text for a result of SHFileOperationW: its own codes lie above the system's.
std::string shellErrorText(int code)
{
    if (code > 0 && code < 0x71)
        return errorText(static_cast<DWORD>(code));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "the shell's file operation failed (code 0x%X)", code);
    return buffer;
}

// One call of the shell's file operation on one item (and one target); 0 is done.
OpResult shellOperation(UINT function, const std::string &from, const std::string &to,
                        FILEOP_FLAGS flags, const char *what)
{
    // Each path ends with two NULs: the string's own and the one added here.
    std::wstring source = widen(withBackslashes(fullPathOf(from)));
    source.push_back(L'\0');
    std::wstring target = to.empty() ? std::wstring() : widen(withBackslashes(fullPathOf(to)));
    target.push_back(L'\0');
    SHFILEOPSTRUCTW operation = {};
    operation.wFunc = function;
    operation.pFrom = source.c_str();
    operation.pTo = to.empty() ? nullptr : target.c_str();
    operation.fFlags = flags;
    const int code = SHFileOperationW(&operation);
    if (code != 0)
        return OpResult::failure(std::string(what) + ": " + from + ": " + shellErrorText(code));
    if (operation.fAnyOperationsAborted)
        return OpResult::failure(std::string(what) + ": " + from + ": the operation was stopped");
    return OpResult::success();
}

// Removes a file this program made (a temporary copy), read-only or not.
void discardFile(const std::string &path)
{
    const std::wstring wide = widen(path);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(wide.c_str());
}

// Sets an item's last-write time (a folder's too); 0 or an error code.
DWORD setLastWriteTime(const std::string &path, FileTime time)
{
    Handle item(CreateFileW(widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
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
    FindHandle found(FindFirstFileW(widen(joinPath(folder, "*.*")).c_str(), &data));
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
    if (!CreateDirectoryW(widen(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return GetLastError();
    return 0;
}

// Whether two paths name the same item (volume serial number and file index).
bool sameItem(const std::string &a, const std::string &b)
{
    auto identify = [](const std::string &path, BY_HANDLE_FILE_INFORMATION &info) {
        Handle item(CreateFileW(
            widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        return item.valid() && GetFileInformationByHandle(item.get(), &info);
    };
    BY_HANDLE_FILE_INFORMATION left, right;
    return identify(a, left) && identify(b, right) &&
           left.dwVolumeSerialNumber == right.dwVolumeSerialNumber &&
           left.nFileIndexHigh == right.nFileIndexHigh && left.nFileIndexLow == right.nFileIndexLow;
}

// The volume that holds an existing path, for telling a rename from a copy.
std::wstring volumeOf(const std::string &path)
{
    wchar_t buffer[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(widen(fullPathOf(path)).c_str(), buffer, MAX_PATH + 1))
        return {};
    CharUpperBuffW(buffer, static_cast<DWORD>(wcsnlen(buffer, MAX_PATH + 1)));
    return buffer;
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

// The first free name for target in its folder by the rename-on-collision rule.
std::optional<std::string> freeName(const std::string &target, bool isFolder)
{
    const std::string folder = parentOf(target);
    const std::string name = baseNameOf(target);
    for (int number = 2; number < 1000000; ++number) {
        const std::string candidate = joinPath(folder, collisionName(name, number, isFolder));
        const LookUpResult there = lookUpPath(candidate);
        if (there.notFound())
            return candidate;
        if (!there.found())
            return std::nullopt;
    }
    return std::nullopt;
}

// Puts the finished copy temp under the name target. A read-only old version is replaced
// too; it keeps its flag when the rename fails.
OpResult placeFile(const std::string &temp, const std::string &target, bool replace, FileTime time)
{
    const std::wstring wideTarget = widen(target);
    DWORD err = 0;
    const auto old = attributesAt(target, err);
    const bool unlocked = replace && old && (*old & FILE_ATTRIBUTE_READONLY) &&
                          SetFileAttributesW(wideTarget.c_str(), *old & ~FILE_ATTRIBUTE_READONLY);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(widen(temp).c_str(), wideTarget.c_str(), flags)) {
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
    const OpResult copied = shellOperation(FO_COPY, source, temp, kTransferFlags, "Can not copy");
    if (!copied) {
        discardFile(temp);
        return copied;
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
    if (there.found() && there.entry.isFolder())
        return OpResult::failure("Can not copy to " + target + ": a folder of that name is there");
    const std::string temp = joinPath(parentOf(target), temporaryName());
    if (OpResult copied = copyToTemporary(source, entry, temp); !copied)
        return copied;
    return placeFile(temp, target, replace, entry.lastWriteTime);
}

// Gives a folder made by a copy the source folder's attributes and time, once it is filled.
void finishFolder(const std::string &target, const DirEntry &entry)
{
    SetFileAttributesW(widen(target).c_str(), (entry.attributes & kSettableAttributes)
                                                  ? entry.attributes & kSettableAttributes
                                                  : FILE_ATTRIBUTE_NORMAL);
    setLastWriteTime(target, entry.lastWriteTime);
}

// Copies one item; a folder with everything in it, merging into an existing folder and
// going on past items that fail.
void copyItem(const std::string &source, const DirEntry &entry, const std::string &target,
              bool replace, Failures &failures)
{
    const bool linked = (entry.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (!entry.isFolder()) {
        if (OpResult r = copyFile(source, entry, target, replace); !r)
            failures.add(r.error);
        return;
    }
    if (linked) {
        // A linked folder is never entered: its contents belong elsewhere.
        failures.add("Can not copy " + source + ": it is a link to a folder");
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
        if (!CreateDirectoryW(widen(target).c_str(), nullptr)) {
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

// The read-only items below a folder that a removal for good unlocked, to lock again what
// stays when the removal fails.
using Unlocked = std::vector<std::pair<std::string, DWORD>>;

// Clears the read-only flag of everything below folder (a removal for good takes it all).
void unlockContents(const std::string &folder, Unlocked &unlocked)
{
    std::vector<DirEntry> children;
    DWORD err = 0;
    childrenOf(folder, children, err);
    for (const DirEntry &child : children) {
        const std::string path = joinPath(folder, child.name);
        if ((child.attributes & FILE_ATTRIBUTE_READONLY) &&
            SetFileAttributesW(widen(path).c_str(), child.attributes & ~FILE_ATTRIBUTE_READONLY))
            unlocked.emplace_back(path, child.attributes & kSettableAttributes);
        if (child.isFolder() && !(child.attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            unlockContents(path, unlocked);
    }
}

void lockAgain(const Unlocked &unlocked)
{
    for (const auto &[path, attributes] : unlocked)
        SetFileAttributesW(widen(path).c_str(), attributes);
}

// Removes an item for good without the shell (what a cross-volume move leaves behind).
OpResult removeForGood(const std::string &path)
{
    SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    const LookUpResult item = lookUpPath(path);
    Unlocked unlocked;
    if (item.found() && item.entry.isFolder())
        unlockContents(path, unlocked);
    OpResult removed = shellOperation(FO_DELETE, path, {}, kDeleteFlags, "Can not remove");
    if (!removed)
        lockAgain(unlocked);
    return removed;
}

// Moves one item: the shell's move (a rename) within a volume; across volumes a copy and
// the removal of the source once the copy is whole. A folder moved onto an existing folder
// merges into it.
void moveItem(const std::string &source, const DirEntry &entry, const std::string &target,
              bool replace, FILEOP_FLAGS extraFlags, Failures &failures)
{
    const LookUpResult there = lookUpPath(target);
    if (!there.found() && !there.notFound()) {
        failures.add(there.error);
        return;
    }
    const bool exists = there.found();
    if (exists && there.entry.isFolder() != entry.isFolder()) {
        failures.add("Can not move to " + target + ": an item of another kind is there");
        return;
    }
    const bool sameVolume = onOneVolume(source, parentOf(target));
    if (!exists || (!entry.isFolder() && sameVolume)) {
        if (sameVolume && !exists) {
            if (OpResult r = shellOperation(FO_MOVE, source, target, kTransferFlags | extraFlags,
                                            "Can not move");
                !r)
                failures.add(r.error);
            return;
        }
        if (sameVolume) {
            // A file over its older version: one rename replaces it.
            const std::wstring wideTarget = widen(target);
            const auto old = there.entry.attributes;
            const bool unlocked =
                (old & FILE_ATTRIBUTE_READONLY) &&
                SetFileAttributesW(wideTarget.c_str(), old & ~FILE_ATTRIBUTE_READONLY);
            if (!MoveFileExW(widen(source).c_str(), wideTarget.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                const DWORD why = GetLastError();
                if (unlocked)
                    SetFileAttributesW(wideTarget.c_str(), old);
                failures.add(failureText("Can not move", source, why));
            }
            return;
        }
        const int before = failures.count();
        copyItem(source, entry, target, replace, failures);
        if (failures.count() == before)
            if (OpResult r = removeForGood(source); !r)
                failures.add("Copied, but " + r.error);
        return;
    }
    if (!entry.isFolder()) {
        // A file over an older version on another volume.
        if (OpResult r = copyFile(source, entry, target, true); !r) {
            failures.add(r.error);
            return;
        }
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
        moveItem(joinPath(source, child.name), child, joinPath(target, child.name), true, 0,
                 failures);
    if (failures.count() == before) {
        SetFileAttributesW(widen(source).c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!RemoveDirectoryW(widen(source).c_str()))
            failures.add(failureText("Can not remove folder", source, GetLastError()));
    }
}

// Whether the shell would put an item on the volume of path into the Recycle Bin. Only
// fixed drives have one; elsewhere the shell's delete with undo deletes for good.
bool hasRecycleBin(const std::string &path)
{
    const std::string root = volumeRootOf(fullPathOf(path));
    return GetDriveTypeW(widen(root).c_str()) == DRIVE_FIXED;
}

} // namespace

OpResult Win32Platform::transfer(const std::string &source, const std::string &target,
                                 const TransferOptions &options)
{
    const std::string from = withoutTrailingSeparators(source);
    std::string to = withoutTrailingSeparators(target);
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
            const auto free = freeName(to, entry.isFolder());
            if (!free)
                return OpResult::failure("No free name for " + target);
            to = *free;
        } else if (sameItem(from, to)) {
            if (options.kind == TransferKind::Move)
                return OpResult::success(); // already where it is to go
            return OpResult::failure("Can not copy " + source + " onto itself");
        }
    }
    Failures failures;
    if (options.kind == TransferKind::Move)
        moveItem(from, entry, to, !rename, rename ? FOF_RENAMEONCOLLISION : 0, failures);
    else
        copyItem(from, entry, to, !rename, failures);
    return failures.result();
}

OpResult Win32Platform::removeItem(const std::string &path, bool toTrash)
{
    const std::string item = withoutTrailingSeparators(path);
    const LookUpResult found = lookUpPath(item);
    if (found.notFound())
        return OpResult::failure("Can not remove: " + path + ": not found");
    if (!found.found())
        return OpResult::failure(found.error);
    if (toTrash && !hasRecycleBin(item))
        return OpResult::failure("Can not move to the Recycle Bin: " + path +
                                 ": the drive has no Recycle Bin");
    const std::wstring wide = widen(item);
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    Unlocked unlocked;
    if (!toTrash && found.entry.isFolder())
        unlockContents(item, unlocked);
    const OpResult removed =
        shellOperation(FO_DELETE, item, {}, kDeleteFlags | (toTrash ? FOF_ALLOWUNDO : 0),
                       toTrash ? "Can not move to the Recycle Bin" : "Can not remove");
    const LookUpResult after = lookUpPath(item);
    if (after.notFound())
        return OpResult::success();
    // What stays keeps the attributes it had.
    lockAgain(unlocked);
    if (after.found())
        SetFileAttributesW(wide.c_str(), found.entry.attributes & kSettableAttributes
                                             ? found.entry.attributes & kSettableAttributes
                                             : FILE_ATTRIBUTE_NORMAL);
    return removed ? OpResult::failure("Can not remove: " + path + ": it is still there") : removed;
}

ReplaceResult Win32Platform::replaceFile(const std::string &source, const std::string &target,
                                         bool oldToTrash)
{
    const std::string from = withoutTrailingSeparators(source);
    const std::string to = withoutTrailingSeparators(target);
    auto copyFailed = [](std::string why) {
        return ReplaceResult{ReplaceOutcome::CopyFailed, std::move(why)};
    };
    auto oldKept = [](std::string why) {
        return ReplaceResult{ReplaceOutcome::OldKept, std::move(why)};
    };
    const LookUpResult sourceItem = lookUpPath(from);
    if (!sourceItem.found())
        return copyFailed(sourceItem.notFound() ? "Can not find: " + source : sourceItem.error);
    if (sourceItem.entry.isFolder())
        return copyFailed("Can not copy " + source + ": it is a folder");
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
    if (targetItem.entry.isFolder())
        return copyFailed("Can not copy to " + target + ": a folder of that name is there");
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
        CreateHardLinkW(widen(keep).c_str(), widen(to).c_str(), nullptr) ||
        static_cast<bool>(copyToTemporary(to, targetItem.entry, keep)); // no hard links here
    if (!kept) {
        discardFile(fresh);
        return oldKept("Can not keep the old version of " + target);
    }
    if (OpResult trashed = removeItem(to, true); !trashed) {
        discardFile(fresh);
        discardFile(keep);
        return oldKept(trashed.error);
    }
    if (!MoveFileExW(widen(fresh).c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD why = GetLastError();
        MoveFileExW(widen(keep).c_str(), widen(to).c_str(), 0); // the old version back
        discardFile(fresh);
        return copyFailed(failureText("Can not replace", target, why));
    }
    discardFile(keep);
    if (OpResult timed = keepTime(to, sourceItem.entry.lastWriteTime); !timed)
        return copyFailed(timed.error);
    return {ReplaceOutcome::Replaced, {}};
}

} // namespace tarnwick
