#include "posixfs.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace tarnwick::posix {

int Fd::close()
{
    if (m_fd < 0)
        return 0;
    const int rc = ::close(m_fd);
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
    if ((st.st_mode & S_IWUSR) == 0 && !S_ISLNK(st.st_mode))
        word |= attr::ReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        word |= attr::Hidden;
    return word;
}

std::string temporaryName()
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    return ".tarnwick-" + std::to_string(getpid()) + "-" + std::to_string(seed % 100000) + "-" +
           std::to_string(counter++) + ".tmp";
}

std::optional<pid_t> temporaryNameOwner(const std::string &name)
{
    static const std::string head = ".tarnwick-";
    static const std::string tail = ".tmp";
    if (name.size() <= head.size() + tail.size() || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
    // Three numbers between the head and the tail, separated by "-".
    const std::string middle = name.substr(head.size(), name.size() - head.size() - tail.size());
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
    const std::string pidText = middle.substr(0, middle.find('-'));
    if (pidText.size() > 9)
        return std::nullopt;
    const long pid = std::stol(pidText);
    if (pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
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

} // namespace tarnwick::posix
