// Copy, move and removal of items, and the desktop trash.

#include "failures.h"
#include "posixplatform.h"

#include "posixfs.h"
#include "posixvolumes.h"

#include <gio/gio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {

using namespace posix;

namespace {

// Lends a folder its owner's write permission while items are added to it or taken out
// of it, and takes it back after. Windows does not let a folder's read-only flag stop
// that, and a folder copied from a read-only source must still take later updates.
class WriteAccess
{
public:
    explicit WriteAccess(const std::string &folder)
    {
        struct stat st = {};
        if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0 &&
            chmod(folder.c_str(), (st.st_mode & 07777) | S_IWUSR | S_IXUSR) == 0) {
            m_folder = folder;
            m_mode = st.st_mode & 07777;
        }
    }
    WriteAccess(const WriteAccess &) = delete;
    WriteAccess &operator=(const WriteAccess &) = delete;
    ~WriteAccess()
    {
        if (!m_folder.empty())
            (void)chmod(m_folder.c_str(), m_mode); // gone already when it was moved away
    }

private:
    std::string m_folder;
    mode_t m_mode = 0;
};

struct Child
{
    std::string name;
    struct stat st;
};

// The entries of a folder (without "." and ".."), read in full before the caller changes
// anything in it. A folder reached through a symbolic link is not opened. False when the
// folder cannot be read.
bool readChildren(const std::string &folder, std::vector<Child> &children, int &err)
{
    Fd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        err = errno;
        return false;
    }
    DIR *dir = fdopendir(fd.get());
    if (dir == nullptr) {
        err = errno;
        return false;
    }
    fd.release();
    for (;;) {
        errno = 0;
        const dirent *item = readdir(dir);
        if (item == nullptr) {
            err = errno;
            break;
        }
        const std::string name = item->d_name;
        if (name == "." || name == "..")
            continue;
        Child child{name, {}};
        // An entry that vanished since the listing is no longer ours to handle.
        if (fstatat(dirfd(dir), item->d_name, &child.st, AT_SYMLINK_NOFOLLOW) == 0)
            children.push_back(std::move(child));
    }
    closedir(dir);
    return err == 0;
}

// Copies the first size bytes of in to out: a reflink where the file systems share blocks
// (not tried again where they refused), else the kernel's in-place copy, else read and
// write. Returns 0 or an errno value.
int copyData(int in, int out, uint64_t size, dev_t sourceDevice, const FolderFacts &target,
             CopyMemory &memory)
{
#ifdef FICLONE
    if (memory.mayClone(sourceDevice, target)) {
        if (ioctl(out, FICLONE, in) == 0)
            return 0;
        // These say that the two file systems cannot share blocks at all; other refusals
        // (EINVAL...) may be about this one file.
        if (errno == EOPNOTSUPP || errno == ENOTTY || errno == ENOSYS || errno == EXDEV)
            memory.cloneRefused(sourceDevice, target);
    }
#endif
    // An empty size may be a file that does not report its size (as under /proc): read it.
    uint64_t copied = 0;
    while (copied < size) {
        const auto chunk =
            static_cast<size_t>(std::min<uint64_t>(size - copied, uint64_t(1) << 30));
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, chunk, 0);
        if (n > 0) {
            copied += static_cast<uint64_t>(n);
            continue;
        }
        if (n == 0) {
            if (copied > 0)
                return 0; // the file got shorter since it was looked at
            break;        // some file systems report 0 for files they cannot splice: read instead
        }
        if (errno == EINTR)
            continue;
        if (copied > 0)
            return errno;
        if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
            errno == EBADF || errno == ETXTBSY || errno == EPERM || errno == EIO)
            break;
        return errno;
    }
    if (copied > 0)
        return 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        const char *data = buffer.data();
        while (n > 0) {
            const ssize_t written = write(out, data, static_cast<size_t>(n));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            data += written;
            n -= written;
        }
    }
}

// Sets an item's access and last-write times from a stat record, not following a link.
int setTimes(const std::string &path, const struct stat &st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

bool isFolderOnDisk(const std::string &path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Fills the new file out (at temp, in a folder with the given facts) from the open regular
// file in with stat record st: data, permission bits and, where the file system keeps them
// across the rename that follows, the times (timesSet tells). On failure nothing is left at
// temp.
OpResult fillCopy(const std::string &source, int in, const struct stat &st, Fd &out,
                  const std::string &temp, const FolderFacts &facts, CopyMemory &memory,
                  bool &timesSet)
{
    auto fail = [&](const std::string &what, const std::string &path, int err) {
        out.reset();
        unlink(temp.c_str());
        return OpResult::failure(failureText(what, path, err));
    };
    if (const int err =
            copyData(in, out.get(), static_cast<uint64_t>(st.st_size), st.st_dev, facts, memory);
        err != 0)
        return fail("Can not copy", source, err);
    // A disk without permission bits (FAT, exFAT) refuses or ignores this; that is fine.
    (void)fchmod(out.get(), st.st_mode & 07777);
    if (facts.keepsTimesAcrossRename) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        timesSet = futimens(out.get(), times) == 0;
    }
    if (const int err = out.close(); err != 0)
        return fail("Can not write", temp, err);
    return OpResult::success();
}

// Writes a copy of the regular file source (data and permission bits) to the new file temp.
// On failure nothing is left at temp.
OpResult writeRegularCopy(const std::string &source, const std::string &temp,
                          const FolderFacts &facts, CopyMemory &memory, bool &timesSet)
{
    // O_NONBLOCK and O_NOFOLLOW: if the item was swapped for a FIFO or a link since it was
    // looked at, the open neither hangs nor follows it.
    Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!in.valid())
        return OpResult::failure(failureText("Can not read", source, errno));
    struct stat st = {};
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return OpResult::failure("Can not read: " + source + ": no longer a regular file");
    Fd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid())
        return OpResult::failure(failureText("Can not create", temp, errno));
    return fillCopy(source, in.get(), st, out, temp, facts, memory, timesSet);
}

// Reads the text of the symbolic link source.
std::optional<std::string> linkText(const std::string &source, const struct stat &sourceSt)
{
    std::string text(static_cast<size_t>(sourceSt.st_size > 0 ? sourceSt.st_size : 64) + 1, '\0');
    for (;;) {
        const ssize_t n = readlink(source.c_str(), text.data(), text.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<size_t>(n) < text.size()) {
            text.resize(static_cast<size_t>(n));
            return text;
        }
        text.resize(text.size() * 2);
    }
}

// Writes a copy of a regular file or a symbolic link (as a link) to the new name temp.
OpResult writeCopy(const std::string &source, const struct stat &sourceSt, const std::string &temp,
                   const FolderFacts &facts, CopyMemory &memory, bool &timesSet)
{
    if (S_ISREG(sourceSt.st_mode))
        return writeRegularCopy(source, temp, facts, memory, timesSet);
    if (!S_ISLNK(sourceSt.st_mode))
        return OpResult::failure("Can not copy " + std::string(specialKindName(sourceSt.st_mode)) +
                                 ": " + source);
    const auto text = linkText(source, sourceSt);
    if (!text)
        return OpResult::failure(failureText("Can not read link", source, errno));
    if (symlink(text->c_str(), temp.c_str()) != 0)
        return OpResult::failure(failureText("Can not create link", temp, errno));
    return OpResult::success();
}

// Renames the complete copy at temp to target; its times follow the rename where they
// could not be set before it (some FAT drivers stamp a renamed file with the current time).
OpResult renameIntoPlace(const std::string &temp, const std::string &target,
                         const struct stat &sourceSt, bool timesSet)
{
    if (rename(temp.c_str(), target.c_str()) != 0) {
        const int err = errno;
        unlink(temp.c_str());
        return OpResult::failure(failureText("Can not replace", target, err));
    }
    if (timesSet)
        return OpResult::success();
    if (const int err = setTimes(target, sourceSt); err != 0)
        return OpResult::failure(failureText("Copied, but can not set the time of", target, err));
    return OpResult::success();
}

// Copies a regular file or a link to target through a temporary name beside it; the old
// target stays whole until the new one is complete and renamed over it.
OpResult copyFileOrLink(const std::string &source, const struct stat &sourceSt,
                        const std::string &target, CopyMemory &memory)
{
    if (isFolderOnDisk(target))
        return OpResult::failure("Can not copy to " + target + ": a folder of that name is there");
    const std::string folder = parentOf(target);
    const FolderFacts facts = memory.folderFacts(folder);
    const std::string temp = joinPath(folder, temporaryName());
    bool timesSet = false;
    if (OpResult written = writeCopy(source, sourceSt, temp, facts, memory, timesSet); !written)
        return written;
    return renameIntoPlace(temp, target, sourceSt, timesSet);
}

// Copies the open regular file in (stat record st) into a file without a name in folder,
// which gets target's name only once it is whole: nothing half-written is ever seen under
// any name, and a copy cut off leaves nothing behind. For file systems that keep the times
// set on an open file (the times are set before the name is given). nullopt when the file
// system or the system cannot do it (nothing was copied then): the caller copies through a
// temporary name.
std::optional<OpResult> copyUnnamed(const std::string &source, int in, const struct stat &st,
                                    const std::string &folder, const std::string &target,
                                    const FolderFacts &facts, CopyMemory &memory)
{
    Fd out(open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!out.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            memory.unnamedRefused();
        return std::nullopt;
    }
    if (const int err =
            copyData(in, out.get(), static_cast<uint64_t>(st.st_size), st.st_dev, facts, memory);
        err != 0)
        return OpResult::failure(failureText("Can not copy", source, err));
    (void)fchmod(out.get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out.get(), times) != 0)
        return OpResult::failure(failureText("Copied, but can not set the time of", target, errno));
    // The name through /proc needs no privilege (AT_EMPTY_PATH would).
    const std::string self = "/proc/self/fd/" + std::to_string(out.get());
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        if (errno != EEXIST) {
            // No /proc here: the data is copied again through a temporary name.
            memory.unnamedRefused();
            if (lseek(in, 0, SEEK_SET) != 0)
                return OpResult::failure(failureText("Can not read", source, errno));
            return std::nullopt;
        }
        // Something took the name since the walk looked: replaced as a copy replaces.
        const std::string temp = joinPath(folder, temporaryName());
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return OpResult::failure(failureText("Can not create", temp, errno));
        if (const OpResult placed = renameIntoPlace(temp, target, st, true); !placed)
            return placed;
    }
    if (const int err = out.close(); err != 0) {
        unlink(target.c_str());
        return OpResult::failure(failureText("Can not write", target, err));
    }
    return OpResult::success();
}

// The copy of a file that the caller's walk has just listed, into a folder it prepared:
// no look-up of the source, the target or the folder first. nullopt when the disk says
// otherwise (the source is no longer a regular file, the folder refuses the new file):
// the caller then takes the full path, which looks at everything and words the failure.
std::optional<OpResult> copyListedFile(const std::string &source, const std::string &target,
                                       CopyMemory &memory)
{
    Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!in.valid()) {
        if (errno == ENOENT)
            return OpResult::failure(failureText("Can not find", source, errno));
        return std::nullopt;
    }
    struct stat st = {};
    if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    const std::string folder = parentOf(target);
    const FolderFacts facts = memory.folderFacts(folder);
    if (facts.keepsTimesAcrossRename && memory.mayCopyUnnamed()) {
        if (auto copied = copyUnnamed(source, in.get(), st, folder, target, facts, memory))
            return copied;
    }
    const std::string temp = joinPath(folder, temporaryName());
    Fd out(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!out.valid())
        return std::nullopt; // a missing or read-only folder: the full path sees to it
    bool timesSet = false;
    if (OpResult filled = fillCopy(source, in.get(), st, out, temp, facts, memory, timesSet);
        !filled)
        return filled;
    in.reset();
    return renameIntoPlace(temp, target, st, timesSet);
}

// Moves an item to the freedesktop trash; never deletes it for good.
OpResult trashItem(const std::string &item, const std::string &shown)
{
    GFile *file = g_file_new_for_path(item.c_str());
    GError *error = nullptr;
    const gboolean trashed = g_file_trash(file, nullptr, &error);
    g_object_unref(file);
    if (trashed)
        return OpResult::success();
    const std::string why = error != nullptr ? error->message : "the trash refused it";
    g_clear_error(&error);
    return OpResult::failure("Can not move to the trash: " + shown + ": " + why);
}

// Copies one item of any kind; a folder with everything in it, merging into an existing
// folder and going on past items that fail.
void copyItem(const std::string &source, const struct stat &sourceSt, const std::string &target,
              Failures &failures, CopyMemory &memory)
{
    if (S_ISREG(sourceSt.st_mode) || S_ISLNK(sourceSt.st_mode)) {
        if (OpResult r = copyFileOrLink(source, sourceSt, target, memory); !r)
            failures.add(r.error);
        return;
    }
    if (!S_ISDIR(sourceSt.st_mode)) {
        failures.add("Can not copy " + std::string(specialKindName(sourceSt.st_mode)) + ": " +
                     source);
        return;
    }
    struct stat targetSt = {};
    bool created = false;
    if (lstat(target.c_str(), &targetSt) == 0) {
        if (!S_ISDIR(targetSt.st_mode)) {
            failures.add("Can not copy to " + target + ": an item that is no folder is there");
            return;
        }
    } else {
        // Owner-only until the contents are in; the source's permissions come last.
        if (mkdir(target.c_str(), 0700) != 0) {
            failures.add(failureText("Can not create folder", target, errno));
            return;
        }
        created = true;
    }
    WriteAccess access(target);
    std::vector<Child> children;
    int err = 0;
    if (!readChildren(source, children, err))
        failures.add(failureText("Can not read folder", source, err));
    for (const Child &child : children)
        copyItem(joinPath(source, child.name), child.st, joinPath(target, child.name), failures,
                 memory);
    if (created) {
        // The owner can always enter the copy (its write bit stays as the source had it:
        // WriteAccess lends it when the copy takes updates later).
        (void)chmod(target.c_str(), (sourceSt.st_mode & 07777) | S_IRUSR | S_IXUSR);
        (void)setTimes(target, sourceSt);
    }
}

// Moves one item: a rename where source and target share a file system, else a copy and
// the removal of what was copied. A folder moved onto an existing folder merges into it.
void moveItem(const std::string &source, const struct stat &sourceSt, const std::string &target,
              Failures &failures, CopyMemory &memory)
{
    struct stat targetSt = {};
    const bool exists = lstat(target.c_str(), &targetSt) == 0;
    const bool sourceIsFolder = S_ISDIR(sourceSt.st_mode);
    if (exists && sourceIsFolder != S_ISDIR(targetSt.st_mode)) {
        failures.add("Can not move to " + target + ": an item of another kind is there");
        return;
    }
    if (!exists || !sourceIsFolder) {
        if (rename(source.c_str(), target.c_str()) == 0)
            return;
        if (errno != EXDEV) {
            failures.add(failureText("Can not move", source, errno));
            return;
        }
        if (!sourceIsFolder) {
            const int before = failures.count();
            copyItem(source, sourceSt, target, failures, memory);
            if (failures.count() == before && unlink(source.c_str()) != 0)
                failures.add(failureText("Copied, but can not remove", source, errno));
            return;
        }
    }
    // A folder into an existing folder, or into a new one on another file system.
    bool created = false;
    if (!exists) {
        if (mkdir(target.c_str(), 0700) != 0) {
            failures.add(failureText("Can not create folder", target, errno));
            return;
        }
        created = true;
    }
    const int before = failures.count();
    {
        // The entries leave the source folder and enter the target folder.
        WriteAccess fromAccess(source);
        WriteAccess toAccess(target);
        std::vector<Child> children;
        int err = 0;
        if (!readChildren(source, children, err))
            failures.add(failureText("Can not read folder", source, err));
        for (const Child &child : children)
            moveItem(joinPath(source, child.name), child.st, joinPath(target, child.name), failures,
                     memory);
    }
    if (created) {
        (void)chmod(target.c_str(), (sourceSt.st_mode & 07777) | S_IRUSR | S_IXUSR);
        (void)setTimes(target, sourceSt);
    }
    if (failures.count() == before && rmdir(source.c_str()) != 0)
        failures.add(failureText("Can not remove folder", source, errno));
}

// Removes an item for good; a folder with all its contents, read-only parts included.
void removeTree(const std::string &path, const struct stat &st, Failures &failures)
{
    if (!S_ISDIR(st.st_mode)) {
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            failures.add(failureText("Can not remove", path, errno));
        return;
    }
    // A folder without its owner's read, write or search permission cannot be emptied.
    if ((st.st_mode & S_IRWXU) != S_IRWXU)
        (void)chmod(path.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::vector<Child> children;
    int err = 0;
    if (!readChildren(path, children, err))
        failures.add(failureText("Can not read folder", path, err));
    for (const Child &child : children)
        removeTree(joinPath(path, child.name), child.st, failures);
    if (rmdir(path.c_str()) != 0 && errno != ENOENT)
        failures.add(failureText("Can not remove folder", path, errno));
}

// Creates every missing folder of path. False with err set when one cannot be made.
bool makeFolders(const std::string &path, int &err)
{
    struct stat st = {};
    if (stat(path.c_str(), &st) == 0) {
        err = S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
        return err == 0;
    }
    const std::string parent = parentOf(path);
    if (parent != path && !makeFolders(parent, err))
        return false;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        err = errno;
        return false;
    }
    return true;
}

// The path with its existing part resolved through links, to tell whether one path lies
// inside another.
std::string resolvedPath(const std::string &path)
{
    const std::string normal = normalizedPath(path);
    const std::string existing = existingAncestor(normal);
    char buffer[PATH_MAX];
    if (realpath(existing.c_str(), buffer) == nullptr)
        return normal;
    return std::string(buffer) + normal.substr(existing == "/" ? 0 : existing.size());
}

bool isInside(const std::string &path, const std::string &folder)
{
    const std::string base = folder == "/" ? std::string() : folder;
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
           path[base.size()] == '/';
}

// The first free name for target in its folder by the rename-on-collision rule.
std::optional<std::string> freeName(const std::string &target, bool isFolder)
{
    const std::string folder = parentOf(target);
    const std::string name = baseNameOf(target);
    for (int number = 2; number < 1000000; ++number) {
        const std::string candidate = joinPath(folder, collisionName(name, number, isFolder));
        struct stat st = {};
        if (lstat(candidate.c_str(), &st) != 0 && errno == ENOENT)
            return candidate;
    }
    return std::nullopt;
}

} // namespace

OpResult PosixPlatform::transfer(const std::string &source, const std::string &target,
                                 const TransferOptions &options)
{
    const std::string from = withoutTrailingSeparators(source);
    std::string to = withoutTrailingSeparators(target);
    if (options.sourceListedAsFile && options.kind == TransferKind::Copy &&
        options.collision == CollisionMode::Replace) {
        if (auto copied = copyListedFile(from, to, *m_copyMemory))
            return *copied;
    }
    struct stat sourceSt = {};
    if (lstat(from.c_str(), &sourceSt) != 0)
        return OpResult::failure(failureText("Can not find", source, errno));
    const bool sourceIsFolder = S_ISDIR(sourceSt.st_mode);

    if (sourceIsFolder && (isInside(resolvedPath(to), resolvedPath(from)) ||
                           isInside(normalizedPath(to), normalizedPath(from))))
        return OpResult::failure("Can not copy " + source + " into itself");
    int err = 0;
    if (!makeFolders(parentOf(to), err))
        return OpResult::failure(failureText("Can not create folder", parentOf(to), err));

    struct stat targetSt = {};
    if (lstat(to.c_str(), &targetSt) == 0) {
        if (options.collision == CollisionMode::Rename) {
            const auto free = freeName(to, sourceIsFolder);
            if (!free)
                return OpResult::failure("No free name for " + target);
            to = *free;
        } else if (targetSt.st_dev == sourceSt.st_dev && targetSt.st_ino == sourceSt.st_ino) {
            if (options.kind == TransferKind::Move)
                return OpResult::success(); // already where it is to go
            return OpResult::failure("Can not copy " + source + " onto itself");
        }
    }

    WriteAccess toAccess(parentOf(to));
    std::optional<WriteAccess> fromAccess;
    if (options.kind == TransferKind::Move && parentOf(from) != parentOf(to))
        fromAccess.emplace(parentOf(from));
    Failures failures;
    if (options.kind == TransferKind::Move)
        moveItem(from, sourceSt, to, failures, *m_copyMemory);
    else
        copyItem(from, sourceSt, to, failures, *m_copyMemory);
    return failures.result();
}

OpResult PosixPlatform::removeItem(const std::string &path, bool toTrash)
{
    const std::string item = withoutTrailingSeparators(path);
    struct stat st = {};
    if (lstat(item.c_str(), &st) != 0)
        return OpResult::failure(failureText("Can not remove", path, errno));
    WriteAccess parentAccess(parentOf(item));
    if (!toTrash) {
        Failures failures;
        removeTree(item, st, failures);
        return failures.result();
    }
    // Moving a folder to another parent rewrites its "..": it needs its owner's write bit.
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        (void)chmod(item.c_str(), (st.st_mode & 07777) | S_IWUSR);
    return trashItem(item, path);
}

ReplaceResult PosixPlatform::replaceFile(const std::string &source, const std::string &target,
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
    struct stat sourceSt = {};
    if (lstat(from.c_str(), &sourceSt) != 0)
        return copyFailed(failureText("Can not find", source, errno));
    struct stat targetSt = {};
    if (lstat(to.c_str(), &targetSt) != 0) {
        if (errno != ENOENT)
            return copyFailed(failureText("Can not look up", target, errno));
        // Nothing to put away: an ordinary copy.
        WriteAccess access(parentOf(to));
        OpResult copied = copyFileOrLink(from, sourceSt, to, *m_copyMemory);
        return copied ? ReplaceResult{ReplaceOutcome::Replaced, {}} : copyFailed(copied.error);
    }
    if (S_ISDIR(targetSt.st_mode))
        return copyFailed("Can not copy to " + target + ": a folder of that name is there");
    if (targetSt.st_dev == sourceSt.st_dev && targetSt.st_ino == sourceSt.st_ino)
        return copyFailed("Can not copy " + source + " onto itself");

    const std::string folder = parentOf(to);
    WriteAccess access(folder);
    // 1. The new version, whole, under a temporary name beside the old one.
    const FolderFacts facts = m_copyMemory->folderFacts(folder);
    const std::string fresh = joinPath(folder, temporaryName());
    bool timesSet = false;
    if (OpResult written = writeCopy(from, sourceSt, fresh, facts, *m_copyMemory, timesSet);
        !written)
        return copyFailed(written.error);

    if (!oldToTrash) {
        // 2. One rename puts the new version in and the old one away, atomically.
        if (rename(fresh.c_str(), to.c_str()) != 0) {
            const int err = errno;
            unlink(fresh.c_str());
            return oldKept(failureText("Can not replace", target, err));
        }
    } else {
        // 2. The trash takes the old version under its own name, so that it can be put
        // back from there; a second name keeps its data at hand until the new version
        // has the name.
        const std::string keep = joinPath(folder, temporaryName());
        bool kept = link(to.c_str(), keep.c_str()) == 0;
        if (!kept) {
            bool keptTimes = false; // no hard links here
            kept =
                static_cast<bool>(writeCopy(to, targetSt, keep, facts, *m_copyMemory, keptTimes));
        }
        if (!kept) {
            const int err = errno;
            unlink(fresh.c_str());
            return oldKept(failureText("Can not keep the old version of", target, err));
        }
        if (OpResult trashed = trashItem(to, target); !trashed) {
            unlink(fresh.c_str());
            unlink(keep.c_str());
            return oldKept(trashed.error);
        }
        if (rename(fresh.c_str(), to.c_str()) != 0) {
            const int err = errno;
            (void)rename(keep.c_str(), to.c_str()); // the old version back under its name
            unlink(fresh.c_str());
            return copyFailed(failureText("Can not replace", target, err));
        }
        unlink(keep.c_str());
    }
    if (!timesSet) {
        if (const int err = setTimes(to, sourceSt); err != 0)
            return copyFailed(failureText("Copied, but can not set the time of", target, err));
    }
    return {ReplaceOutcome::Replaced, {}};
}

} // namespace tarnwick
