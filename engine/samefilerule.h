#pragma once

// The same-file rule: whether a target file is the same as its source (equal 64-bit sizes and
// the same last-write time, allowing for disks that keep coarser times than the source's).
// Shared by the copy engine and the folder comparison; it needs nothing but the platform.

#include "platform.h"

#include <cstdint>
#include <string>

namespace tarnwick {

// A file as the same-file rule sees it.
struct FileStamp
{
    std::string path;
    uint64_t size = 0;
    FileTime lastWriteTime = 0;
};

// Applies the rule, remembering for each side the file-system name of the last folder it was
// asked about, so a walk over one folder costs one volume look-up per side.
class SameFileRule
{
public:
    enum class Side { Source, Target };

    explicit SameFileRule(Platform &platform) : m_platform(platform) {}

    // The same-time rule: exact, or to the step the target's file system keeps.
    bool SameLastWriteTime(const std::string &sourcePath, FileTime sourceTime,
                           const std::string &targetPath, FileTime targetTime);
    // Equal sizes and SameLastWriteTime; the volumes are asked only for files of equal size.
    bool IsSameFile(const FileStamp &source, const FileStamp &target);

    // File-system name of the volume holding path (upper case, empty when unknown), asked of
    // the platform once per folder and side.
    std::string fileSystemNameOf(Side side, const std::string &path);
    // Drops what is remembered, so a disk changed since is seen (each walk starts with it).
    void forgetFileSystemNames();

private:
    struct RememberedFileSystem
    {
        bool known = false;
        std::string folder;
        std::string name;
    };

    Platform &m_platform;
    RememberedFileSystem m_fileSystems[2];
};

} // namespace tarnwick
