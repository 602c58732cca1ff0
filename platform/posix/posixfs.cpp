/*
 * Wraps the Linux calls that read folders, translate stat records and describe errors, and keeps
 * what was learned about disks between copies. A folder is opened to an owned descriptor, a
 * NameStream takes that over, and its names come out of one buffer refilled by getdents64. The
 * process id and umask are cached for the whole process. The lists in CopyMemory are shared
 * between threads under its mutex: a caller asks before trying a call and records a refusal
 * afterwards.
 */
#include "posixfs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <pthread.h>
#include <random>
#include <sys/statfs.h>

namespace tarnwick::posix {

int Fd::close()
{
    if (m_fd < 0)
        return 0;
    const int rc = ::close(m_fd);
    // Forgetting the number keeps the destructor from closing it again, when another thread may
    // already have been given the same number. Nothing before the return may touch errno, which
    // still holds close's result.
    m_fd = -1;
    // Linux releases the descriptor even when close reports EINTR; do not retry.
    return rc == 0 || errno == EINTR ? 0 : errno;
}

std::string errorText(int err)
{
    char buffer[256];
    // GNU strerror_r may return a static string instead of filling the buffer.
    return strerror_r(err, buffer, sizeof buffer);
}

std::string failureText(const std::string &what, const std::string &path, int err)
{
    return what + ": " + path + ": " + errorText(err);
}

FileTime fileTimeOf(const struct timespec &ts)
{
    return fileTimeFromUnix(ts.tv_sec, ts.tv_nsec);
}

struct timespec timespecOf(FileTime time)
{
    const UnixTime unix = unixTimeOf(time);
    struct timespec ts = {};
    ts.tv_sec = static_cast<time_t>(unix.seconds);
    ts.tv_nsec = static_cast<long>(unix.nanoseconds);
    return ts;
}

uint32_t attributesOf(const std::string &name, const struct stat &st)
{
    uint32_t word = (static_cast<uint32_t>(st.st_mode) & 07777u) << attr::PermissionShift;
    if (S_ISDIR(st.st_mode))
        word |= attr::Directory;
    else if (S_ISLNK(st.st_mode))
        word |= attr::SymbolicLink;
    else if (!S_ISREG(st.st_mode))
        word |= attr::System;
    // Only the owner's write bit counts, whoever runs the process: a file of mode 0444 is
    // ReadOnly, one of mode 0200 is not. A link's own bits say nothing about its target, so links
    // are left out.
    if ((st.st_mode & S_IWUSR) == 0 && !S_ISLNK(st.st_mode))
        word |= attr::ReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        word |= attr::Hidden;
    return word;
}

namespace {

std::atomic<pid_t> knownPid{0};

// Runs in the child right after a fork; 0 stands for "not asked yet".
void forgetPid()
{
    knownPid.store(0, std::memory_order_relaxed);
}

} // namespace

pid_t ownProcessId()
{
    pid_t pid = knownPid.load(std::memory_order_relaxed);
    if (pid != 0)
        return pid;
    // A forked child is another process: it asks again.
    static const int registered = pthread_atfork(nullptr, nullptr, forgetPid);
    (void)registered;
    // Asked after the fork handler is registered, so that a child forked once the id is stored
    // does not inherit its parent's. Threads racing here store the same value.
    pid = getpid();
    knownPid.store(pid, std::memory_order_relaxed);
    return pid;
}

std::optional<mode_t> processUmask()
{
    // Read, not set and set back: umask() would change it for every thread for a moment.
    static const std::optional<mode_t> mask = []() -> std::optional<mode_t> {
        FILE *status = std::fopen("/proc/self/status", "re");
        if (status == nullptr)
            return std::nullopt;
        std::optional<mode_t> found;
        char line[256];
        while (std::fgets(line, sizeof line, status) != nullptr) {
            unsigned value = 0;
            // The blank in the format also matches the tab after the colon; "0022" is read as
            // octal, giving 022. Without such a line the result stays nullopt.
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                found = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
        return found;
    }();
    return mask;
}

std::string temporaryName()
{
    return makeTransferTemporaryName(static_cast<uint64_t>(ownProcessId()));
}

NamesRead NameStream::read(size_t most, std::vector<std::string> &names)
{
    // The size the C library reads a folder with.
    constexpr size_t kBufferBytes = 32768;
    // Names left out do not count towards most. In a folder of exactly 100 names, read(100)
    // returns with end false, and the next call adds nothing and reports the end.
    for (size_t added = 0; added < most;) {
        if (m_at == m_filled) {
            if (m_end)
                return {true, false};
            if (m_buffer.empty())
                m_buffer.resize(kBufferBytes);
            const ssize_t n = getdents64(m_fd.get(), m_buffer.data(), m_buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            m_at = 0;
            m_filled = n > 0 ? static_cast<size_t>(n) : 0;
            if (n <= 0) {
                // A failure is reported once; later calls see m_end and report a plain end.
                m_end = true;
                return {true, n < 0};
            }
        }
        // Records follow each other at their own lengths; a dirent64 starts each one.
        dirent64 item = {};
        const char *record = m_buffer.data() + m_at;
        // Only the fixed head is copied: a record is usually shorter than a whole dirent64, and
        // copying that much could run past the buffer.
        std::memcpy(&item, record, offsetof(dirent64, d_name));
        // A zero length would repeat the same record forever, and one reaching past the filled
        // part would read stale bytes.
        if (item.d_reclen == 0 || m_at + item.d_reclen > m_filled) {
            m_end = true;
            m_at = m_filled;
            return {true, true};
        }
        m_at += item.d_reclen;
        const char *name = record + offsetof(dirent64, d_name);
        if (m_dots == Dots::Skip && (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0))
            continue;
        names.emplace_back(name);
        ++added;
    }
    return {};
}

Fd openForNames(int folderFd, const std::string &path)
{
    // A fresh open has its own read position, so reading names does not move that of folderFd.
    return Fd(openat(folderFd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Fd openSubFolder(int folderFd, const std::string &name)
{
    return Fd(openat(folderFd, name.c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
}

std::optional<std::vector<std::string>> readAllNames(NameStream &stream)
{
    std::vector<std::string> names;
    // With no limit on the count, read returns only at the end or on a failure; names gathered
    // before a failure are dropped.
    if (stream.read(SIZE_MAX, names).failed)
        return std::nullopt;
    return names;
}

const char *specialKindName(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "FIFO";
    if (S_ISSOCK(mode))
        return "socket";
    if (S_ISCHR(mode))
        return "character device";
    if (S_ISBLK(mode))
        return "block device";
    return "special file";
}

namespace {

// File systems known to keep a file's last-write time across a rename. Anything else (FAT
// and exFAT drivers, FUSE, network shares) gets its times after the rename.
bool keepsTimesAcrossRename(const struct statfs &fs)
{
    // Some of these magic numbers have the top bit of a 32-bit word set and would turn negative in
    // a signed one, hence the unsigned comparison.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}

} // namespace

FolderFacts folderFactsOf(int fd)
{
    struct statfs fs = {};
    if (fstatfs(fd, &fs) != 0)
        return {};
    uint64_t id = 0;
    static_assert(sizeof fs.f_fsid <= sizeof id);
    std::memcpy(&id, &fs.f_fsid, sizeof fs.f_fsid);
    return {true, id, keepsTimesAcrossRename(fs)};
}

bool CopyMemory::mayRenameNoReplace(dev_t device)
{
    std::lock_guard lock(m_mutex);
    return std::find(m_noRenameNoReplace.begin(), m_noRenameNoReplace.end(), device) ==
           m_noRenameNoReplace.end();
}

void CopyMemory::renameNoReplaceRefused(dev_t device)
{
    std::lock_guard lock(m_mutex);
    // Several threads may be refused on one device before the first records it, so the list is
    // checked again under the lock.
    if (std::find(m_noRenameNoReplace.begin(), m_noRenameNoReplace.end(), device) ==
        m_noRenameNoReplace.end())
        m_noRenameNoReplace.push_back(device);
}

bool CopyMemory::mayClone(dev_t sourceDevice, const FolderFacts &target)
{
    if (!target.known)
        return true;
    std::lock_guard lock(m_mutex);
    return std::find(m_noClone.begin(), m_noClone.end(),
                     std::pair(sourceDevice, target.fileSystemId)) == m_noClone.end();
}

void CopyMemory::cloneRefused(dev_t sourceDevice, const FolderFacts &target)
{
    // Unknown targets all carry id 0; recording one would bar clones to unrelated file systems.
    if (!target.known)
        return;
    std::lock_guard lock(m_mutex);
    const std::pair key(sourceDevice, target.fileSystemId);
    if (std::find(m_noClone.begin(), m_noClone.end(), key) == m_noClone.end())
        m_noClone.push_back(key);
}

} // namespace tarnwick::posix
