/*
 * Makes a uniquely named folder for a test, fills it with files at chosen last-write times, reads
 * them back and deletes the tree when the object goes. Windows and POSIX supply the same helpers
 * under #ifdef, and the class methods turn a relative path into a full one and hand it to them.
 * Helpers that cannot create, open or time an item throw through fail with the system's last
 * error; deletion reports by its return value instead.
 */
#include "temptree.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include "win32fs.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {

namespace {

#ifdef _WIN32
using win32::widen;

[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    throw std::runtime_error("TempTree: " + what + " " + path + ": " +
                             win32::errorText(GetLastError()));
}

std::string defaultParent()
{
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
    return n == 0 ? std::string("C:\\") : win32::narrow(buffer, n);
}

// The process id sets apart test programs running side by side, the counter the roots made within
// one of them. A name already taken moves on to the next counter value, up to 100 tries; another
// error throws at once.
std::string makeRoot(const std::string &parent)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string root = withTrailingSeparator(parent) + "tarnwick-test-" +
                                 std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount() % 100000) + "-" +
                                 std::to_string(counter++);
        if (CreateDirectoryW(widen(root).c_str(), nullptr))
            return root + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            fail("can not create", root);
    }
    fail("can not create a folder in", parent);
}

void makeFolder(const std::string &folder)
{
    if (!CreateDirectoryW(widen(folder).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        fail("can not create folder", folder);
}

void writeWhole(const std::string &path, const std::string &content)
{
    win32::Handle file(CreateFileW(widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        fail("can not write", path);
    DWORD written = 0;
    if (!content.empty() && (!WriteFile(file.get(), content.data(),
                                        static_cast<DWORD>(content.size()), &written, nullptr) ||
                             written != content.size()))
        fail("can not write", path);
}

std::string readWhole(const std::string &path)
{
    win32::Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        fail("can not read", path);
    std::string content;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        content.append(buffer, n);
    return content;
}
#else
[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    throw std::runtime_error("TempTree: " + what + " " + path + ": " + std::strerror(errno));
}

std::string makeRoot(const std::string &parent)
{
    // mkdtemp overwrites the six X characters in place, so pattern holds the real name afterwards.
    // It also creates the folder, so no other process can take the name in between.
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

void makeFolder(const std::string &folder)
{
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        fail("can not create folder", folder);
}

void writeWhole(const std::string &path, const std::string &content)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("can not write", path);
    size_t done = 0;
    // write may take fewer bytes than asked for, so the loop goes on from the first byte not yet
    // written. With empty content it does not run, and the open alone leaves an empty file.
    while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            close(fd);
            fail("can not write", path);
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::string readWhole(const std::string &path)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail("can not read", path);
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            close(fd);
            fail("can not read", path);
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return content;
}
#endif

// Creates the folders above path below the first component.
void makeParents(const std::string &path)
{
    // Each separator ends a folder to make: "/tmp/t/src/a.txt" asks for /tmp, /tmp/t and
    // /tmp/t/src, parents first. The search starts at 1 to pass over a leading separator, and what
    // follows the last separator is not created.
    for (size_t cut = path.find(kPathSeparator, 1); cut != std::string::npos;
         cut = path.find(kPathSeparator, cut + 1)) {
        // A drive ("C:") is no folder to make.
        if (cut == 2 && path[1] == ':')
            continue;
        makeFolder(path.substr(0, cut));
    }
}

} // namespace

TempTree::TempTree() : m_root(makeRoot(defaultParent())) {}

TempTree::TempTree(const std::string &parentFolder) : m_root(makeRoot(parentFolder)) {}

TempTree::~TempTree()
{
    removeTreeForTest(m_root);
}

std::string TempTree::path(const std::string &rel) const
{
    std::string full = m_root + rel;
    if (kPathSeparator != '/')
        for (size_t i = m_root.size(); i < full.size(); ++i)
            if (full[i] == '/')
                full[i] = kPathSeparator;
    return full;
}

std::string TempTree::file(const std::string &rel, const std::string &content,
                           std::optional<FileTime> mtime)
{
    std::string full = path(rel);
    makeParents(full);
    writeWhole(full, content);
    // Set after the content is written and the file closed, since writing would move the time to
    // now.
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
    // The added separator makes makeParents treat the last component as a folder too; without it
    // only the folders above rel would be made.
    std::string full = withTrailingSeparator(path(rel));
    makeParents(full);
    return full;
}

void TempTree::setMtime(const std::string &rel, FileTime time)
{
    setItemTime(path(rel), time);
}

std::string TempTree::read(const std::string &rel) const
{
    return readWhole(path(rel));
}

bool TempTree::exists(const std::string &rel) const
{
#ifdef _WIN32
    return GetFileAttributesW(widen(path(rel)).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat st = {};
    return lstat(path(rel).c_str(), &st) == 0;
#endif
}

FileTime TempTree::mtime(const std::string &rel) const
{
    return itemTime(path(rel));
}

#ifdef _WIN32
void setItemTime(const std::string &path, FileTime time)
{
    // Backup semantics are needed to open a folder with CreateFileW, and the reparse-point flag
    // opens a link itself instead of its target.
    win32::Handle item(
        CreateFileW(widen(path).c_str(), FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const FILETIME written = win32::filetimeOf(time);
    if (!item.valid() || !SetFileTime(item.get(), nullptr, nullptr, &written))
        fail("can not set the time of", path);
}

FileTime itemTime(const std::string &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(widen(path).c_str(), GetFileExInfoStandard, &data))
        fail("can not look up", path);
    return win32::fileTimeOf(data.ftLastWriteTime);
}

void makeReadOnly(const std::string &path)
{
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out before the read-only flag
    // is added.
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        !SetFileAttributesW(wide.c_str(),
                            (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY))
        fail("can not make read-only", path);
}

unsigned long currentProcessId()
{
    return GetCurrentProcessId();
}

// Empties a folder by calling itself for each entry, then removes it. Failure is returned, not
// thrown, because ~TempTree calls this and an exception leaving a destructor ends the program.
bool removeTreeForTest(const std::string &path)
{
    std::string item = path;
    while (item.size() > 3 && (item.back() == '\\' || item.back() == '/'))
        item.pop_back();
    const std::wstring wide = widen(item);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return win32::isNotFound(GetLastError());
    // DeleteFileW and RemoveDirectoryW refuse read-only items, so the attributes are cleared
    // first; the value read above still tells file from folder.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return DeleteFileW(wide.c_str());
    bool ok = true;
    // A junction or folder link is removed itself; walking into it would delete the contents of
    // its target.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        win32::FindHandle found(FindFirstFileW(widen(item + "\\*.*").c_str(), &data));
        if (found.valid()) {
            do {
                const std::string name = win32::narrow(data.cFileName);
                if (name != "." && name != "..")
                    names.push_back(name);
            } while (FindNextFileW(found.get(), &data));
        }
        for (const std::string &name : names)
            ok = removeTreeForTest(item + "\\" + name) && ok;
    }
    return RemoveDirectoryW(wide.c_str()) && ok;
}
#else
void setItemTime(const std::string &path, FileTime time)
{
    const UnixTime unix = unixTimeOf(time);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix.seconds);
    times[1].tv_nsec = static_cast<long>(unix.nanoseconds);
    if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        fail("can not set the time of", path);
}

FileTime itemTime(const std::string &path)
{
    struct stat st = {};
    if (lstat(path.c_str(), &st) != 0)
        fail("can not look up", path);
    return fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

void makeReadOnly(const std::string &path)
{
    struct stat st = {};
    // The mask drops the write bits of owner, group and others along with the file-type bits: 0644
    // becomes 0444, and a folder's 0755 becomes 0555.
    if (lstat(path.c_str(), &st) != 0 || chmod(path.c_str(), st.st_mode & 07555) != 0)
        fail("can not make read-only", path);
}

unsigned long currentProcessId()
{
    return static_cast<unsigned long>(getpid());
}

bool removeTreeForTest(const std::string &path)
{
    std::string item = path;
    // A trailing slash would make lstat follow a link to a folder, so it is taken off; the root
    // "/" keeps its one character.
    while (item.size() > 1 && item.back() == '/')
        item.pop_back();
    struct stat st = {};
    if (lstat(item.c_str(), &st) != 0)
        return errno == ENOENT;
    // st comes from lstat, so a link to a folder is unlinked here and its target is left
    // untouched.
    if (!S_ISDIR(st.st_mode))
        return unlink(item.c_str()) == 0;
    // The owner needs read permission to list the folder, and write and search permission to
    // remove its entries, so a folder of mode 0555 becomes 0755 first.
    chmod(item.c_str(), (st.st_mode & 07777) | S_IRWXU);
    // The names are gathered and the directory closed before anything is deleted, so entries do
    // not vanish under readdir and nesting does not pile up open directories.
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
    // The recursive call stands before ok in the condition, so one entry that stays does not keep
    // the rest from being removed.
    for (const std::string &name : names)
        ok = removeTreeForTest(std::string(item).append("/").append(name)) && ok;
    return rmdir(item.c_str()) == 0 && ok;
}
#endif

} // namespace tarnwick
