#include "posixtrash.h"

#include "posixfs.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <vector>

namespace tarnwick::posix {

namespace {

constexpr const char *kInfoSuffix = ".trashinfo";

OpResult refused(const std::string &shown, const std::string &why)
{
    return OpResult::failure(FailKind::TrashRefused,
                             "Can not move to the trash: " + shown + ": " + why, why);
}

// Opens the folder name of dirFd, never through a link, creating it (mode 0700) where it is
// missing. The folder must be this user's own and, where exact, closed to everyone else, so
// that no other user can read or swap what goes into it. nullopt with why otherwise.
std::optional<Fd> openOwnFolder(int dirFd, const std::string &name, bool exact, std::string &why)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Fd fd(openat(dirFd, name.c_str(), flags));
    if (!fd.valid() && errno == ENOENT) {
        if (mkdirat(dirFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
            why = name + " cannot be made: " + errorText(errno);
            return std::nullopt;
        }
        fd = Fd(openat(dirFd, name.c_str(), flags));
        // The process's umask may have taken bits the folder needs: it is ours, just made.
        struct stat made = {};
        if (fd.valid() && fstat(fd.get(), &made) == 0 && made.st_uid == geteuid())
            (void)fchmod(fd.get(), 0700);
    }
    if (!fd.valid()) {
        why = errno == ELOOP || errno == ENOTDIR ? name + " is a link or no folder"
                                                 : name + ": " + errorText(errno);
        return std::nullopt;
    }
    struct stat st = {};
    if (fstat(fd.get(), &st) != 0) {
        why = name + ": " + errorText(errno);
        return std::nullopt;
    }
    if (st.st_uid != geteuid()) {
        why = name + " belongs to another user";
        return std::nullopt;
    }
    if (exact && (st.st_mode & 07777) != 0700) {
        why = name + " is open to other users";
        return std::nullopt;
    }
    return fd;
}

// One trash: its files/ and info/ folders, and where the paths it records are relative to
// ("" where they are absolute).
struct TrashFolders
{
    Fd files;
    Fd info;
    std::string top;
};

std::optional<TrashFolders> openTrashIn(int trashFd, const std::string &top, std::string &why)
{
    auto files = openOwnFolder(trashFd, "files", false, why);
    if (!files)
        return std::nullopt;
    auto info = openOwnFolder(trashFd, "info", false, why);
    if (!info)
        return std::nullopt;
    return TrashFolders{std::move(*files), std::move(*info), top};
}

// The path the system gives an open descriptor now, checked to lead back to it; for the text
// of the information file only (never a step of the move).
std::optional<std::string> currentPathOf(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    const ssize_t n = readlink(self.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/')
        return std::nullopt;
    std::string path(buffer, static_cast<size_t>(n));
    struct stat there = {};
    struct stat held = {};
    if (stat(path.c_str(), &there) != 0 || fstat(fd, &held) != 0 || there.st_dev != held.st_dev ||
        there.st_ino != held.st_ino)
        return std::nullopt;
    return path;
}

// The home trash ($XDG_DATA_HOME/Trash, made where it is missing) when the user's data folder
// lies on the volume device (onHome tells); nothing otherwise.
std::optional<TrashFolders> homeTrash(dev_t device, bool &onHome, std::string &why)
{
    onHome = false;
    const char *dataHome = std::getenv("XDG_DATA_HOME");
    std::string path;
    if (dataHome != nullptr && dataHome[0] == '/') {
        path = dataHome;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return std::nullopt;
        path = std::string(home) + "/.local/share";
    }
    // The user's own data folder, made with its parents where missing.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        (void)mkdir(path.substr(0, slash).c_str(), 0700);
    (void)mkdir(path.c_str(), 0700);
    const Fd data(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st = {};
    if (!data.valid() || fstat(data.get(), &st) != 0 || st.st_dev != device)
        return std::nullopt;
    onHome = true;
    auto trash = openOwnFolder(data.get(), "Trash", false, why);
    if (!trash) {
        why = "the home trash cannot be used (" + why + ")";
        return std::nullopt;
    }
    return openTrashIn(trash->get(), "", why);
}

// The top folder of the volume holding the open folder folderFd, as ".." leads up.
std::optional<Fd> volumeTop(int folderFd)
{
    Fd top(fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    struct stat here = {};
    if (!top.valid() || fstat(top.get(), &here) != 0)
        return std::nullopt;
    for (int level = 0; level < 4096; ++level) {
        Fd up(openat(top.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat above = {};
        if (!up.valid() || fstat(up.get(), &above) != 0)
            return std::nullopt;
        if (above.st_dev != here.st_dev || above.st_ino == here.st_ino)
            return top;
        top = std::move(up);
        here = above;
    }
    return std::nullopt;
}

// The trash at the top of the item's volume: $top/.Trash/$uid where the administrator made a
// shared .Trash (a real folder with the sticky bit), else $top/.Trash-$uid.
std::optional<TrashFolders> volumeTrash(int folderFd, std::string &why)
{
    auto top = volumeTop(folderFd);
    if (!top) {
        why = "the top of its volume cannot be found";
        return std::nullopt;
    }
    const auto topPath = currentPathOf(top->get());
    if (!topPath) {
        why = "the top of its volume cannot be named";
        return std::nullopt;
    }
    const std::string user = std::to_string(geteuid());
    const Fd shared(openat(top->get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st = {};
    if (shared.valid() && fstat(shared.get(), &st) == 0 && (st.st_mode & S_ISVTX) != 0) {
        std::string ignored;
        if (auto own = openOwnFolder(shared.get(), user, true, ignored)) {
            if (auto trash = openTrashIn(own->get(), *topPath, ignored))
                return trash;
        }
    }
    auto own = openOwnFolder(top->get(), ".Trash-" + user, true, why);
    if (!own) {
        why = "no trash on its volume (" + why + ")";
        return std::nullopt;
    }
    return openTrashIn(own->get(), *topPath, why);
}

// The path as a trash information file keeps it: bytes other than unreserved ones and "/"
// escaped as %XX.
std::string escaped(const std::string &path)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
            c == '/') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

std::string deletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The n-th name tried for name in the trash ("name", "name.2", "name.3"...), kept short
// enough for its information file's name.
std::string trashName(const std::string &name, int n)
{
    const std::string tail = n == 1 ? std::string() : "." + std::to_string(n);
    const size_t room = NAME_MAX - std::char_traits<char>::length(kInfoSuffix) - tail.size();
    std::string head = name;
    if (head.size() > room) {
        head.resize(room);
        while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80)
            head.pop_back(); // never half a character
        if (!head.empty() && (static_cast<unsigned char>(head.back()) & 0x80) != 0)
            head.pop_back();
    }
    return head + tail;
}

// Writes text whole to fd and flushes it; 0 or the errno value that stopped it.
int writeWhole(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return fsync(fd) == 0 ? 0 : errno;
}

// Where the item goes: its information file written, its name in files/ reserved.
struct Reserved
{
    std::string name;
    int error = 0; // set when nothing was reserved
};

Reserved reserve(TrashFolders &trash, const std::string &name, const std::string &text)
{
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = trashName(name, n);
        const std::string infoName = candidate + kInfoSuffix;
        Fd info(openat(trash.info.get(), infoName.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.valid()) {
            if (errno == EEXIST)
                continue;
            return {{}, errno};
        }
        struct stat there = {};
        if (fstatat(trash.files.get(), candidate.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
            (void)unlinkat(trash.info.get(), infoName.c_str(), 0);
            continue; // taken by an item without information
        }
        int error = writeWhole(info.get(), text);
        if (const int closed = info.close(); error == 0)
            error = closed;
        if (error == 0 && fsync(trash.info.get()) != 0)
            error = errno;
        if (error != 0) {
            (void)unlinkat(trash.info.get(), infoName.c_str(), 0);
            return {{}, error};
        }
        return {candidate, 0};
    }
    return {{}, EEXIST};
}

} // namespace

namespace {

// Moves the item into trash once its information is written; refused when that cannot be.
// crossed: the rename met another mount of the same device (nothing was changed).
OpResult moveInto(TrashFolders &trash, int folderFd, const std::string &name,
                  const struct stat &item, const std::string &original, const std::string &shown,
                  bool &crossed)
{
    crossed = false;
    std::string recorded = original;
    if (!trash.top.empty()) {
        // The volume's trash keeps paths relative to the volume's top.
        const std::string top = trash.top == "/" ? std::string("/") : trash.top + "/";
        if (original.starts_with(top))
            recorded = original.substr(top.size());
    }
    const std::string text =
        "[Trash Info]\nPath=" + escaped(recorded) + "\nDeletionDate=" + deletionDate() + "\n";
    const Reserved reserved = reserve(trash, name, text);
    if (reserved.name.empty())
        return refused(shown, "no room for its trash information: " + errorText(reserved.error));
    const std::string infoName = reserved.name + kInfoSuffix;
    int moved = renameat2(folderFd, name.c_str(), trash.files.get(), reserved.name.c_str(),
                          RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
        // No such rename on this volume; the name in files/ was seen free and is ours.
        moved = renameat(folderFd, name.c_str(), trash.files.get(), reserved.name.c_str());
    if (moved != 0) {
        const int err = errno;
        (void)unlinkat(trash.info.get(), infoName.c_str(), 0);
        crossed = err == EXDEV;
        return OpResult::failure(err == ENOENT ? FailKind::NotFound : FailKind::TrashRefused,
                                 "Can not move to the trash: " + shown + ": " + errorText(err),
                                 errorText(err));
    }
    // The item moved is the one looked at, or it goes back where it was.
    struct stat now = {};
    if (fstatat(trash.files.get(), reserved.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        (now.st_dev != item.st_dev || now.st_ino != item.st_ino)) {
        if (renameat2(trash.files.get(), reserved.name.c_str(), folderFd, name.c_str(),
                      RENAME_NOREPLACE) == 0)
            (void)unlinkat(trash.info.get(), infoName.c_str(), 0);
        return OpResult::failure(FailKind::Changed,
                                 "Can not move to the trash: " + shown +
                                     ": the item changed since it was looked at",
                                 "the item changed since it was looked at");
    }
    return OpResult::success();
}

} // namespace

OpResult moveToTrash(int folderFd, const std::string &name, const struct stat &item,
                     const std::string &shown)
{
    const auto folderPath = currentPathOf(folderFd);
    if (!folderPath)
        return refused(shown, "the folder's path cannot be told");
    const std::string original =
        (folderPath->size() > 1 ? *folderPath + "/" : std::string("/")) + name;
    struct stat folder = {};
    if (fstat(folderFd, &folder) != 0)
        return refused(shown, errorText(errno));

    // The home trash where the item is on the home volume, else the volume's own.
    std::string why;
    bool onHome = false;
    std::optional<TrashFolders> trash = homeTrash(folder.st_dev, onHome, why);
    if (onHome && !trash)
        return refused(shown, why);
    bool crossed = false;
    if (trash) {
        OpResult moved = moveInto(*trash, folderFd, name, item, original, shown, crossed);
        if (!crossed)
            return moved;
        // The same device under another mount (a bind mount): its own top's trash.
    }
    trash = volumeTrash(folderFd, why);
    if (!trash)
        return refused(shown, why);
    return moveInto(*trash, folderFd, name, item, original, shown, crossed);
}

} // namespace tarnwick::posix
