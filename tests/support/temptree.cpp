#include "temptree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarnwick {

namespace {

[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    throw std::runtime_error("TempTree: " + what + " " + path + ": " + std::strerror(errno));
}

std::string makeRoot(const std::string &parent)
{
    std::string pattern = withTrailingSeparator(parent) + "tarnwick-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        fail("can not create", pattern);
    return pattern + "/";
}

std::string defaultParent()
{
    const char *tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
}

void makeParents(const std::string &path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            fail("can not create folder", folder);
    }
}

} // namespace

TempTree::TempTree() : m_root(makeRoot(defaultParent())) {}

TempTree::TempTree(const std::string &parentFolder) : m_root(makeRoot(parentFolder)) {}

TempTree::~TempTree()
{
    removeTreeForTest(m_root);
}

std::string TempTree::file(const std::string &rel, const std::string &content,
                           std::optional<FileTime> mtime)
{
    const std::string full = path(rel);
    makeParents(full);
    const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("can not write", full);
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            close(fd);
            fail("can not write", full);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (mtime)
        setMtime(rel, *mtime);
    return full;
}

std::string TempTree::file(const std::string &rel, const std::string &content,
                           const std::string &localTime)
{
    return file(rel, content, fileTimeFromLocalText(localTime));
}

std::string TempTree::folder(const std::string &rel)
{
    const std::string full = withTrailingSeparator(path(rel));
    makeParents(full);
    return full;
}

void TempTree::setMtime(const std::string &rel, FileTime time)
{
    const UnixTime unix = unixTimeOf(time);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix.seconds);
    times[1].tv_nsec = static_cast<long>(unix.nanoseconds);
    if (utimensat(AT_FDCWD, path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        fail("can not set the time of", path(rel));
}

std::string TempTree::read(const std::string &rel) const
{
    const std::string full = path(rel);
    const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail("can not read", full);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            close(fd);
            fail("can not read", full);
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return content;
}

bool TempTree::exists(const std::string &rel) const
{
    struct stat st = {};
    return lstat(path(rel).c_str(), &st) == 0;
}

FileTime TempTree::mtime(const std::string &rel) const
{
    struct stat st = {};
    if (lstat(path(rel).c_str(), &st) != 0)
        fail("can not look up", path(rel));
    return fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

bool removeTreeForTest(const std::string &path)
{
    std::string item = path;
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    struct stat st = {};
    if (lstat(item.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlink(item.c_str()) == 0;
    chmod(item.c_str(), (st.st_mode & 07777) | S_IRWXU);
    std::vector<std::string> names;
    if (DIR *dir = opendir(item.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    bool ok = true;
    for (const std::string &name : names)
        ok = removeTreeForTest(item + "/" + name) && ok;
    return rmdir(item.c_str()) == 0 && ok;
}

} // namespace tarnwick
