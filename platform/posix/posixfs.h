#pragma once

// Small helpers shared by the POSIX service files: file descriptors, errno texts, path
// pieces and the attribute word of a stat record.

#include "platform.h"

#include <atomic>
#include <cstdint>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarnwick::posix {

// Owns one file descriptor.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : m_fd(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now; the result of close(2) matters after writing (some file systems report
    // write errors only there). Returns 0 or an errno value.
    int close();
    void reset()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// The system's text for an errno value.
std::string errorText(int err);

// "what: path: reason" for the current errno.
std::string failureText(const std::string &what, const std::string &path, int err);

FileTime fileTimeOf(const struct timespec &ts);
struct timespec timespecOf(FileTime time);

// The attribute word of an item named name with stat record st.
uint32_t attributesOf(const std::string &name, const struct stat &st);

// This process's id, asked of the system once (and again in a forked child).
pid_t ownProcessId();

// The permission bits this process's new files lose (its umask), read once; nullopt when
// the system does not tell.
std::optional<mode_t> processUmask();

// A hidden name for a temporary file of this process (makeTransferTemporaryName).
std::string temporaryName();

// What one reading of names from a folder stream came to.
struct NamesRead
{
    bool end = false;    // the stream has no more names
    bool failed = false; // a read error ended it
};

// The names of a folder read straight from a descriptor of its own (getdents64), a buffer
// at a time: none of the C library's folder stream set-up (a status call, two fcntl calls)
// for each folder of a walk.
class NameStream
{
public:
    // Whether "." and ".." are among the names read.
    enum class Dots { Skip, Keep };
    // fd: a descriptor of the folder opened for reading, at its start; owned from here.
    explicit NameStream(Fd fd, Dots dots = Dots::Skip) : m_fd(std::move(fd)), m_dots(dots) {}
    int fd() const { return m_fd.get(); }
    // Appends up to most of the next names to names.
    NamesRead read(size_t most, std::vector<std::string> &names);

private:
    Fd m_fd;
    Dots m_dots;
    std::vector<char> m_buffer;
    size_t m_at = 0;
    size_t m_filled = 0;
    bool m_end = false;
};

// Opens the folder at "." relative to folderFd (AT_FDCWD: the path) for reading its names,
// from its start. "." is looked up like any name, so the open fails with EACCES when the
// folder may be read but not entered (its entries could be named but not looked up).
Fd openForNames(int folderFd, const std::string &path = ".");

// The sub-folder name of the folder open at folderFd, opened without following a link at
// the name and without blocking (errno tells why when the descriptor is not valid).
Fd openSubFolder(int folderFd, const std::string &name);

// All the names left in stream ("." and ".." left out); nullopt when the folder could not be
// read to its end.
std::optional<std::vector<std::string>> readAllNames(NameStream &stream);

// Words for a file type that is neither file, folder nor link ("FIFO", "socket"...).
const char *specialKindName(mode_t mode);

// What a folder's file system means for the copies written into it.
struct FolderFacts
{
    bool known = false;        // false: the file system could not be asked
    uint64_t fileSystemId = 0; // statfs's f_fsid
    // Whether a file keeps the times set on it while it is open when it is renamed
    // afterwards; FAT drivers (fusefat among them) stamp a renamed file anew.
    bool keepsTimesAcrossRename = false;
};

// The facts of the file system that holds the open folder fd.
FolderFacts folderFactsOf(int fd);

// What the copies learn about the disks as they go, so that not every file finds it out
// again: the pairs of source device and target file system on which a clone of file data
// was refused, whether files without a name can be made here, and how such a file is given
// its name. (Each open folder measures its own file-system facts once.)
class CopyMemory
{
public:
    bool mayClone(dev_t sourceDevice, const FolderFacts &target);
    void cloneRefused(dev_t sourceDevice, const FolderFacts &target);
    // Whether a new file may be written without a name and named when whole (O_TMPFILE);
    // once refused, no more tries.
    bool mayCopyUnnamed() const { return m_unnamed.load(std::memory_order_relaxed); }
    void unnamedRefused() { m_unnamed.store(false, std::memory_order_relaxed); }
    // How an unnamed file takes its name: by its descriptor (a right to read any file is
    // needed), or through /proc; Unknown until one way has worked.
    enum class UnnamedLink { Unknown, ByDescriptor, ThroughProc };
    UnnamedLink unnamedLink() const { return m_unnamedLink.load(std::memory_order_relaxed); }
    void unnamedLinkWorked(UnnamedLink way) { m_unnamedLink.store(way, std::memory_order_relaxed); }

    // Whether a rename that never replaces may be asked of the device as one call
    // (RENAME_NOREPLACE); once a device refuses it, its files go by a second name instead.
    bool mayRenameNoReplace(dev_t device);
    void renameNoReplaceRefused(dev_t device);

private:
    std::atomic<bool> m_unnamed{true};
    std::vector<dev_t> m_noRenameNoReplace;
    std::atomic<UnnamedLink> m_unnamedLink{UnnamedLink::Unknown};
    std::mutex m_mutex;
    std::vector<std::pair<dev_t, uint64_t>> m_noClone;
};

} // namespace tarnwick::posix
