#include "posixvolumes.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifdef TARNWICK_HAVE_BLKID
#include <blkid/blkid.h>
#endif

namespace tarnwick {

using namespace posix;

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string decodeOctalEscapes(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() &&
            std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// udev and /dev/disk/by-label write unsafe bytes of a label as \xHH.
std::string decodeHexEscapes(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool readWhole(int fd, std::string &text)
{
    text.clear();
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The device node to probe for a mount: its block device, or the image file a FUSE
// driver was given. Empty when there is nothing to read.
std::string deviceToProbe(const MountEntry &mount)
{
    struct stat st = {};
    if (!mount.source.empty() && mount.source[0] == '/' && stat(mount.source.c_str(), &st) == 0 &&
        (S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)))
        return mount.source;
    if (mount.major != 0) {
        std::string node =
            "/dev/block/" + std::to_string(mount.major) + ":" + std::to_string(mount.minor);
        if (stat(node.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            return node;
    }
    return {};
}

struct ProbeResult
{
    std::string type;
    std::string version;
    std::string label;
    bool found = false;
};

ProbeResult probeDevice(const std::string &device)
{
    ProbeResult result;
#ifdef TARNWICK_HAVE_BLKID
    if (device.empty() || access(device.c_str(), R_OK) != 0)
        return result;
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (probe == nullptr)
        return result;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE |
                                                 BLKID_SUBLKS_VERSION);
    if (blkid_do_safeprobe(probe) == 0) {
        const char *value = nullptr;
        if (blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0 && value)
            result.type = value;
        if (blkid_probe_lookup_value(probe, "VERSION", &value, nullptr) == 0 && value)
            result.version = value;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            result.label = value;
        result.found = !result.type.empty();
    }
    blkid_free_probe(probe);
#else
    (void)device;
#endif
    return result;
}

// Windows names FAT12 and FAT16 volumes "FAT" and FAT32 volumes "FAT32".
std::string fatName(const MountEntry &mount)
{
    const ProbeResult probe = probeDevice(deviceToProbe(mount));
    return upper(probe.version) == "FAT32" ? "FAT32" : "FAT";
}

std::string reportedName(const MountEntry &mount)
{
    const std::string &type = mount.fsType;
    if (type == "vfat" || type == "msdos" || type == "fat" || type == "fuse.fusefat")
        return fatName(mount);
    if (type == "ntfs" || type == "ntfs3" || type == "fuse.ntfs-3g" || type == "fuse.ntfs")
        return "NTFS";
    if (type == "exfat" || type == "fuse.exfat" || type == "fuse.exfat-fuse")
        return "EXFAT";
    // "fuseblk" (and a FUSE mount without subtype) hides the real type: ask the device.
    if (type == "fuseblk" || type == "fuse") {
        const ProbeResult probe = probeDevice(deviceToProbe(mount));
        if (!probe.found)
            return upper(type);
        if (probe.type == "vfat" || probe.type == "msdos")
            return upper(probe.version) == "FAT32" ? "FAT32" : "FAT";
        if (probe.type == "ntfs" || probe.type == "ntfs3")
            return "NTFS";
        return upper(probe.type);
    }
    return upper(type);
}

// Label that udev recorded for a block device, from its database or the by-label links.
std::string udevLabel(unsigned major, unsigned minor)
{
    if (major == 0)
        return {};
    const std::string db = "/run/udev/data/b" + std::to_string(major) + ":" + std::to_string(minor);
    Fd fd(open(db.c_str(), O_RDONLY | O_CLOEXEC));
    std::string text;
    if (fd.valid() && readWhole(fd.get(), text)) {
        std::istringstream lines(text);
        std::string line;
        std::string plain;
        while (std::getline(lines, line)) {
            if (line.rfind("E:ID_FS_LABEL_ENC=", 0) == 0)
                return decodeHexEscapes(line.substr(18));
            if (line.rfind("E:ID_FS_LABEL=", 0) == 0)
                plain = line.substr(14);
        }
        if (!plain.empty())
            return plain;
    }
    DIR *dir = opendir("/dev/disk/by-label");
    if (dir == nullptr)
        return {};
    std::string label;
    const dev_t wanted = makedev(major, minor);
    while (const dirent *item = readdir(dir)) {
        if (item->d_name[0] == '.')
            continue;
        struct stat st = {};
        if (fstatat(dirfd(dir), item->d_name, &st, 0) == 0 && S_ISBLK(st.st_mode) &&
            st.st_rdev == wanted) {
            label = decodeHexEscapes(item->d_name);
            break;
        }
    }
    closedir(dir);
    return label;
}

} // namespace

std::vector<MountEntry> parseMountInfo(const std::string &text)
{
    std::vector<MountEntry> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        if (!(fields >> id >> parent >> device >> root >> mountPoint >> options))
            continue;
        while (fields >> field && field != "-") {
        }
        if (field != "-")
            continue;
        MountEntry mount;
        if (!(fields >> mount.fsType))
            continue;
        fields >> mount.source;
        mount.source = decodeOctalEscapes(mount.source);
        mount.mountPoint = withoutTrailingSeparators(decodeOctalEscapes(mountPoint));
        mount.root = withoutTrailingSeparators(decodeOctalEscapes(root));
        const auto colon = device.find(':');
        if (colon != std::string::npos) {
            mount.major = static_cast<unsigned>(std::strtoul(device.c_str(), nullptr, 10));
            mount.minor =
                static_cast<unsigned>(std::strtoul(device.c_str() + colon + 1, nullptr, 10));
        }
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

MountTable::MountTable() = default;

void MountTable::refreshLocked()
{
    // Opened on the first question: most runs never ask one.
    if (!m_loaded)
        m_file = posix::Fd(open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC));
    if (m_loaded && m_file.valid()) {
        // The kernel flags the open mountinfo file when a mount comes or goes.
        struct pollfd watch = {};
        watch.fd = m_file.get();
        watch.events = POLLPRI;
        if (poll(&watch, 1, 0) <= 0 || (watch.revents & (POLLPRI | POLLERR)) == 0)
            return;
    }
    if (m_loaded && !m_file.valid())
        return;
    std::string text;
    if (m_file.valid() && readWhole(m_file.get(), text))
        m_mounts = parseMountInfo(text);
    m_loaded = true;
}

const MountEntry *MountTable::findLocked(const std::string &path) const
{
    const std::string wanted = normalizedPath(path);
    const MountEntry *best = nullptr;
    for (const MountEntry &mount : m_mounts) {
        // Later lines are mounted over earlier ones on the same point: take the last.
        if (isSameOrInside(wanted, mount.mountPoint) &&
            (best == nullptr || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    return best;
}

std::string MountTable::mountPointOf(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    const MountEntry *mount = findLocked(path);
    return mount ? mount->mountPoint : std::string("/");
}

std::string MountTable::fileSystemNameOf(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    const MountEntry *mount = findLocked(path);
    if (mount == nullptr)
        return {};
    if (!mount->fsName)
        mount->fsName = reportedName(*mount);
    return *mount->fsName;
}

std::optional<VolumePlace> MountTable::placeOf(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    const MountEntry *mount = findLocked(path);
    if (mount == nullptr)
        return std::nullopt;
    const std::string wanted = normalizedPath(path);
    std::string rest = mount->mountPoint == "/" ? wanted : wanted.substr(mount->mountPoint.size());
    std::string inside = mount->root == "/" ? rest : mount->root + rest;
    if (inside.empty())
        inside = "/";
    return VolumePlace{(uint64_t(mount->major) << 32) | mount->minor, inside};
}

std::vector<VolumePlace> MountTable::placesMountedUnder(const std::string &path)
{
    std::lock_guard lock(m_mutex);
    refreshLocked();
    const std::string wanted = normalizedPath(path);
    std::vector<VolumePlace> places;
    for (const MountEntry &mount : m_mounts) {
        if (mount.mountPoint != wanted && isSameOrInside(mount.mountPoint, wanted))
            places.push_back({(uint64_t(mount.major) << 32) | mount.minor, mount.root});
    }
    return places;
}

std::string MountTable::labelOf(const std::string &path)
{
    MountEntry mount;
    {
        std::lock_guard lock(m_mutex);
        refreshLocked();
        char resolved[PATH_MAX];
        const std::string existing = existingAncestor(path);
        const std::string real =
            realpath(existing.c_str(), resolved) != nullptr ? std::string(resolved) : existing;
        const MountEntry *found = findLocked(real);
        if (found == nullptr)
            return {};
        mount = *found;
    }
    if (std::string label = udevLabel(mount.major, mount.minor); !label.empty())
        return label;
    return probeDevice(deviceToProbe(mount)).label;
}

std::string existingAncestor(const std::string &path)
{
    std::string current = normalizedPath(path);
    struct stat st = {};
    while (lstat(current.c_str(), &st) != 0) {
        if (current == "/")
            return current;
        current = parentOf(current);
    }
    return current;
}

std::optional<uint64_t> freeSpaceAt(const std::string &path)
{
    struct statvfs info = {};
    if (statvfs(path.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
}

std::string normalizedPath(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return normalPath(path);
    char cwd[PATH_MAX];
    const std::string base = getcwd(cwd, sizeof cwd) != nullptr ? cwd : "/";
    return normalPath(joinPath(base, path));
}

} // namespace tarnwick
