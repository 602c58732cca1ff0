/*
 * Turns platform requests into POSIX calls made either on a path given by the caller or on a
 * descriptor opened from it. Folder listings go through one helper that opens the folder, then
 * hand the descriptor to a name stream. Questions about volumes go to the mount table, and dates
 * and numbers go to the locale formats. Both of these live as long as the platform object, as does
 * the copy memory lent to opened folders. Failures come back as null, an empty optional or a
 * failed OpResult whose text is built from errno.
 */
#include "posixplatform.h"

#include "posixfolder.h"
#include "posixfs.h"
#include "posixlocale.h"
#include "posixreadahead.h"
#include "posixvolumes.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

using namespace posix;

namespace {

// An open folder's names read one at a time; each entry is looked up relative to the
// folder's descriptor without following links. An entry that vanishes before it is looked
// up is passed over; one that cannot be looked up for another reason, or a read error,
// marks the listing as failed.
class PosixDirListing : public DirListing
{
public:
    explicit PosixDirListing(Fd fd) : m_stream(std::move(fd), NameStream::Dots::Keep) {}

    // Each call yields one entry. False means either the end or a read error, so a caller has to
    // ask failed() afterwards to tell a complete listing from a broken one.
    bool next(DirEntry &entry) override
    {
        for (;;) {
            m_name.clear();
            const NamesRead read = m_stream.read(1, m_name);
            if (m_name.empty()) {
                m_failed = m_failed || read.failed;
                return false;
            }
            struct stat st = {};
            if (fstatat(m_stream.fd(), m_name[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                // The flag is only ever raised, never cleared, so one entry that could not be
                // looked up still shows after later entries succeed.
                m_failed = m_failed || errno != ENOENT;
                continue;
            }
            // The name is moved first because attributesOf then reads it from entry.name;
            // m_name[0] no longer holds it.
            entry.name = std::move(m_name[0]);
            entry.attributes = attributesOf(entry.name, st);
            // A directory's st_size measures its own table of names, not its contents, so folders
            // report 0.
            entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
            entry.lastWriteTime = fileTimeOf(st.st_mtim);
            return true;
        }
    }

    bool failed() const override { return m_failed; }

private:
    NameStream m_stream;
    std::vector<std::string> m_name;
    bool m_failed = false;
};

// A descriptor for reading the names of the folder at path (links in the path followed).
// "/." at its end makes the open fail where the folder may be read but not entered: its
// entries could be named but not looked up, so such a listing would look empty.
Fd openNamesAt(const std::string &folder)
{
    // An empty folder name means the current directory.
    return openForNames(AT_FDCWD, folder.empty() ? std::string(".") : joinPath(folder, "."));
}

// A link described from lstat data is the link itself, so its size is the length of its target
// text.
DirEntry entryOf(const std::string &name, const struct stat &st)
{
    DirEntry entry;
    entry.name = name;
    entry.attributes = attributesOf(name, st);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    entry.lastWriteTime = fileTimeOf(st.st_mtim);
    return entry;
}

} // namespace

PosixPlatform::PosixPlatform(const std::string &localeName)
    : m_mounts(std::make_unique<MountTable>()),
      m_formats(std::make_unique<LocaleFormats>(localeName)),
      m_copyMemory(std::make_unique<CopyMemory>())
{
}

// Defined here because the header only forward-declares the member types, and unique_ptr needs the
// complete type to destroy them.
PosixPlatform::~PosixPlatform() = default;

// Null means that the folder could not be opened; errors met later, while reading, show up in the
// listing's failed().
std::unique_ptr<DirListing> PosixPlatform::listFolder(const std::string &folder)
{
    Fd fd = openNamesAt(folder);
    if (!fd.valid())
        return nullptr;
    return std::make_unique<PosixDirListing>(std::move(fd));
}

std::optional<std::vector<std::string>> PosixPlatform::listNames(const std::string &folder)
{
    // As listFolder: a folder that cannot be entered counts as one that cannot be read.
    Fd fd = openNamesAt(folder);
    if (!fd.valid())
        return std::nullopt;
    NameStream stream(std::move(fd));
    return readAllNames(stream);
}

// Drops the reason for a failure: a missing item and an unreadable one both give nullopt. Use
// lookUpItem where the difference matters.
std::optional<DirEntry> PosixPlatform::lookUp(const std::string &path)
{
    LookUpResult result = lookUpItem(path);
    if (!result.found())
        return std::nullopt;
    return std::move(result.entry);
}

LookUpResult PosixPlatform::lookUpItem(const std::string &path)
{
    struct stat st = {};
    // With a trailing slash, lstat would follow a link to a folder; stripping it makes "link/"
    // describe the link itself.
    const std::string stripped = withoutTrailingSeparators(path);
    LookUpResult result;
    if (lstat(stripped.c_str(), &st) != 0) {
        // ENOTDIR: a file stands where a folder of the path would be, so nothing is there.
        const int err = errno;
        result.status =
            err == ENOENT || err == ENOTDIR ? LookUpStatus::NotFound : LookUpStatus::Failed;
        result.error = failureText("Can not look up", path, err);
        return result;
    }
    result.status = LookUpStatus::Found;
    result.entry = entryOf(baseNameOf(stripped), st);
    return result;
}

// Resolves the links in the part of the path that exists and appends the missing rest unchanged.
// With /a/link pointing to /b and nothing below it, "/a/link/new/x" splits into "/a/link" and
// "/new/x" and gives "/b/new/x".
std::optional<std::string> PosixPlatform::realPath(const std::string &path)
{
    const std::string normal = normalizedPath(path);
    const std::string existing = existingAncestor(normal);
    char buffer[PATH_MAX];
    if (realpath(existing.c_str(), buffer) == nullptr)
        return std::nullopt;
    // When the ancestor is the root, its slash stays in rest: "/new" gives rest "/new", not "new".
    const std::string rest = normal.substr(existing == "/" ? 0 : existing.size());
    const std::string resolved = buffer;
    // A resolved root already ends in a slash, so adding rest to it would give "//new".
    return resolved == "/" ? (rest.empty() ? resolved : rest) : resolved + rest;
}

Opened<Folder> PosixPlatform::openFolder(const std::string &path)
{
    // The same copy memory is passed for each folder opened here, so what is kept in it is shared
    // between them.
    return openFolderAt(path, *m_copyMemory);
}

uint64_t PosixPlatform::processId()
{
    return static_cast<uint64_t>(ownProcessId());
}

int PosixPlatform::fileWorkerThreads()
{
    return configuredWorkerThreads();
}

bool PosixPlatform::processMayBeRunning(uint64_t id)
{
    // kill treats 0 as the caller's own process group, and an id above INT_MAX could turn into a
    // negative number, which also addresses groups. Neither names a single process.
    if (id == 0 || id > static_cast<uint64_t>(INT_MAX))
        return false;
    // EPERM: a process of that number runs under another user, so it may be the owner.
    return !(kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH);
}

// A link counts as a file even when it points to a folder, because lstat does not follow it.
bool PosixPlatform::fileExists(const std::string &path)
{
    struct stat st = {};
    return lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A link to a folder is not a folder here, even when the path is given with a trailing slash.
bool PosixPlatform::folderExists(const std::string &path)
{
    struct stat st = {};
    return lstat(withoutTrailingSeparators(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> PosixPlatform::readFile(const std::string &path)
{
    // O_NONBLOCK so that a FIFO under this name cannot block the open.
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return std::nullopt;
    struct stat st = {};
    // The check is made on the open descriptor, so it concerns the very file that is read,
    // whatever happens to the name meanwhile.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::string bytes;
    // The size is only a hint for the buffer; the loop reads until end of file, so a file that
    // grows or shrinks meanwhile is still read to its end.
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}

// Makes only the last folder of the path; a missing parent or a name already taken is a failure.
OpResult PosixPlatform::createFolder(const std::string &path)
{
    if (mkdir(path.c_str(), 0777) != 0)
        return OpResult::failure(failureText("Can not create folder", path, errno));
    return OpResult::success();
}

OpResult PosixPlatform::deleteFile(const std::string &path)
{
    if (unlink(path.c_str()) != 0)
        return OpResult::failure(failureText("Can not delete", path, errno));
    return OpResult::success();
}

// Writes the bytes to a temporary file, flushes it and renames it over the target, so a reader
// sees either the old content or the whole new one. Until the rename, each failure leaves the
// target untouched and removes the temporary file.
OpResult PosixPlatform::writeFileAtomic(const std::string &path, const std::string &bytes,
                                        WriteDurability durability)
{
    // Write through a symbolic link to the file it names, so the link stays.
    std::string finalPath = path;
    char resolved[PATH_MAX];
    struct stat st = {};
    bool existed = false;
    if (lstat(path.c_str(), &st) == 0) {
        existed = true;
        if (S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved) != nullptr) {
            finalPath = resolved;
            // So far st described the link. The folder check and the permissions copied later need
            // the data of its target.
            if (stat(finalPath.c_str(), &st) != 0)
                existed = false;
        }
        if (existed && S_ISDIR(st.st_mode))
            return OpResult::failure("Can not write: " + path + ": it is a folder");
        // A file its owner made read-only is not replaced behind their back.
        if (existed && access(finalPath.c_str(), W_OK) != 0)
            return OpResult::failure(failureText("Can not write", path, errno));
    }
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    const std::string temp = joinPath(parentOf(finalPath), temporaryName());
    // 0666 lets the umask decide, as a plain create would.
    Fd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid())
        return OpResult::failure(failureText("Can not write", path, errno));
    auto fail = [&](int err) {
        fd.reset();
        unlink(temp.c_str());
        return OpResult::failure(failureText("Can not write", path, err));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers
        // the remaining 6.
        const ssize_t n = write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    if (existed)
        fchmod(fd.get(), st.st_mode & 07777); // keep the old file's permissions
    // The data must reach the disk before the rename, or a crash could leave the final name on a
    // file with missing content.
    if (fsync(fd.get()) != 0)
        return fail(errno);
    // Some file systems report a failed write only at close, so its result counts as well.
    if (const int err = fd.close(); err != 0)
        return fail(err);
    if (rename(temp.c_str(), finalPath.c_str()) != 0) {
        // Saved first, since unlink may overwrite errno.
        const int err = errno;
        unlink(temp.c_str());
        return OpResult::failure(failureText("Can not write", path, err));
    }
    // Without flushing the folder, a crash may bring the old file back under this name.
    if (durability == WriteDurability::MayRevert)
        return OpResult::success();
    Fd folder(open(parentOf(finalPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        fsync(folder.get());
    return OpResult::success();
}

// Builds the new mode in steps: the current bits, replaced by explicit permission bits if there
// are any, then adjusted by Normal and ReadOnly. The order matters, as the last step overrides the
// first: 0644 with ReadOnly becomes 0444, and an explicit 0444 without ReadOnly becomes 0644.
OpResult PosixPlatform::setAttributes(const std::string &path, uint32_t attributes)
{
    const std::string stripped = withoutTrailingSeparators(path);
    struct stat st = {};
    if (lstat(stripped.c_str(), &st) != 0)
        return OpResult::failure(failureText("Can not set attributes", path, errno));
    if (S_ISLNK(st.st_mode))
        return OpResult::success(); // a link has no permissions of its own here
    mode_t mode = st.st_mode & 07777;
    if ((attributes & attr::PermissionMask) != 0)
        mode = static_cast<mode_t>((attributes & attr::PermissionMask) >> attr::PermissionShift);
    if ((attributes & attr::Normal) != 0)
        mode |= S_IRUSR | S_IWUSR | (S_ISDIR(st.st_mode) ? S_IXUSR : 0);
    if ((attributes & attr::ReadOnly) != 0)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    // An unchanged mode skips chmod, which would fail for a caller who does not own the file.
    if (mode == (st.st_mode & 07777))
        return OpResult::success();
    if (chmod(stripped.c_str(), mode) != 0)
        return OpResult::failure(failureText("Can not set attributes", path, errno));
    return OpResult::success();
}

std::optional<uint64_t> PosixPlatform::freeSpace(const std::string &path)
{
    // Asking at the nearest existing ancestor lets a caller check the space for a folder that is
    // not made yet.
    return freeSpaceAt(existingAncestor(path));
}

std::string PosixPlatform::volumeLabel(const std::string &path)
{
    return m_mounts->labelOf(path);
}

std::string PosixPlatform::fileSystemName(const std::string &path)
{
    return m_mounts->fileSystemNameOf(path);
}

std::optional<VolumePlace> PosixPlatform::placeOnVolume(const std::string &path)
{
    return m_mounts->placeOf(path);
}

std::vector<VolumePlace> PosixPlatform::placesMountedUnder(const std::string &path)
{
    return m_mounts->placesMountedUnder(path);
}

std::string PosixPlatform::volumeRoot(const std::string &path)
{
    return withTrailingSeparator(m_mounts->mountPointOf(existingAncestor(path)));
}

// A time the C library cannot convert gives a default LocalTime.
LocalTime PosixPlatform::toLocalTime(FileTime time)
{
    const struct timespec ts = timespecOf(time);
    struct tm fields = {};
    const time_t seconds = ts.tv_sec;
    LocalTime local;
    if (localtime_r(&seconds, &fields) == nullptr)
        return local;
    // The C library counts years from 1900 and months from 0, so March 2024 arrives as 124 and 2.
    local.year = fields.tm_year + 1900;
    local.month = fields.tm_mon + 1;
    local.day = fields.tm_mday;
    local.hour = fields.tm_hour;
    local.minute = fields.tm_min;
    // A leap second may arrive as 60 and is shown as 59, keeping the field within 0 to 59.
    local.second = fields.tm_sec > 59 ? 59 : fields.tm_sec;
    local.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
    return local;
}

std::string PosixPlatform::formatShortDate(const LocalTime &time)
{
    return m_formats->formatShortDate(time);
}

std::string PosixPlatform::formatLongTime(const LocalTime &time)
{
    return m_formats->formatLongTime(time);
}

std::optional<CalendarDate> PosixPlatform::parseShortDate(const std::string &text)
{
    return m_formats->parseShortDate(text);
}

std::string PosixPlatform::toLower(const std::string &text)
{
    return lowerCaseUtf8(text);
}

std::string PosixPlatform::decimalSeparator()
{
    return m_formats->decimalSeparator();
}

std::string PosixPlatform::executableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return "./";
    // readlink writes no terminating zero, so the length has to come from n.
    const std::string exe(buffer, static_cast<size_t>(n));
    return withTrailingSeparator(parentOf(exe));
}

// Tries XDG_DATA_HOME, then HOME, then the user's passwd record, and returns an empty string when
// none gives an absolute path.
std::string PosixPlatform::applicationDataFolder()
{
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    if (const char *data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return withTrailingSeparator(data);
    std::string home;
    if (const char *env = std::getenv("HOME"); env != nullptr && env[0] == '/') {
        home = env;
    } else {
        struct passwd record = {};
        struct passwd *found = nullptr;
        char buffer[4096];
        // The record's strings point into buffer, so the folder is copied into home before buffer
        // goes out of scope.
        if (getpwuid_r(getuid(), &record, buffer, sizeof buffer, &found) == 0 && found &&
            found->pw_dir && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty())
        return {};
    return withTrailingSeparator(joinPath(home, ".local/share"));
}

// Raises the soft limit to the hard one, which needs no privilege. If that is refused, the old
// limit simply stays.
void raiseOpenFileLimit()
{
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The default constructor argument is an empty locale name, which selects the user's own formats.
std::unique_ptr<Platform> createSystemPlatform()
{
    return std::make_unique<PosixPlatform>();
}

} // namespace tarnwick
