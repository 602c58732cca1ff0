#pragma once

// Volumes on POSIX: the mount table, labels and file-system names of mounts, free space.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "posixfs.h"

namespace tarnwick {

// One line of /proc/self/mountinfo.
struct MountEntry
{
    std::string mountPoint; // decoded, no trailing separator except for "/"
    std::string fsType;     // "ext4", "vfat", "fuseblk"...
    std::string source;     // "/dev/sdb1", an image file, or a name such as "tmpfs"
    std::string root;       // the folder of its file system shown there ("/": the whole)
    unsigned major = 0;
    unsigned minor = 0;
    mutable std::optional<std::string> fsName; // reported name, worked out on first use
};

// Parses a mountinfo text; lines it cannot read are left out.
std::vector<MountEntry> parseMountInfo(const std::string &text);

// The mount table of this process, read once and read again only after the kernel says it
// changed (poll on the open mountinfo file), so per-file questions cost no file access.
class MountTable
{
public:
    MountTable();

    // Mount point of the file system that holds path, found on the path's text (longest
    // mount-point prefix). "/" when nothing matches.
    std::string mountPointOf(const std::string &path);
    // Upper-case file-system name of the volume holding path; empty when unknown.
    std::string fileSystemNameOf(const std::string &path);
    // Label of the volume holding path, looked up afresh; empty when none or unknown.
    std::string labelOf(const std::string &path);
    // Where the resolved path lies in its file system, as that file system's own path.
    std::optional<VolumePlace> placeOf(const std::string &path);
    // What is mounted strictly inside the resolved path, each as the place it shows.
    std::vector<VolumePlace> placesMountedUnder(const std::string &path);

private:
    void refreshLocked();
    const MountEntry *findLocked(const std::string &path) const;

    std::mutex m_mutex;
    posix::Fd m_file;
    bool m_loaded = false;
    std::vector<MountEntry> m_mounts;
};

// The path itself when it exists, else its nearest existing ancestor ("/" at worst).
std::string existingAncestor(const std::string &path);

// Bytes available to the caller on the file system holding an existing path.
std::optional<uint64_t> freeSpaceAt(const std::string &path);

// Absolute, lexically tidied path: no "//", "." or ".." parts, no trailing separator.
std::string normalizedPath(const std::string &path);

} // namespace tarnwick
