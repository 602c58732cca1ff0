#pragma once

// The same-file rule: whether a target file is the same as its source (equal 64-bit sizes and
// the same last-write time, allowing for disks that keep coarser times than the source's).
// Shared by the copy engine and the folder comparison; it needs nothing but the platform and
// the run's volume profiles (the step each target volume keeps times to, learned there).

#include "platform.h"
#include "volumeprofile.h"

#include <cstdint>
#include <string>

namespace tarnwick {

// A file as the same-file rule sees it.
struct FileStamp
{
    std::string path;
    uint64_t size = 0;
    FileTime lastWriteTime = 0;
    // The volume the file is on (DirEntry::id.volume); 0 when not known.
    uint64_t volume = 0;
};

// Applies the rule, remembering for each side the file-system name of the last folder it was
// asked about, so a walk over one folder costs one volume look-up per side.
class SameFileRule
{
public:
    enum class Side { Source, Target };

    SameFileRule(Platform &platform, VolumeProfiles &profiles)
        : m_platform(platform), m_profiles(profiles)
    {
    }

    // The same-time rule: exact, or to the step the target's volume keeps. A FAT target keeps
    // two-second steps in local time, and a time exactly one hour off is the same there (a
    // volume that stores local time, read on the other side of a daylight-saving change).
    // Elsewhere a target time is the same when it is the source's time as that volume
    // stores it: cut down or rounded to the step learned on the volume (VolumeProfiles),
    // or, where it cannot be learned, to the whole second on the disks known to keep that.
    // On a volume that refuses to set times, a copy is the same while it is not older than
    // its source (a copy has the time it was made; a source changed since is newer).
    bool SameLastWriteTime(const std::string &sourcePath, FileTime sourceTime,
                           const std::string &targetPath, FileTime targetTime,
                           uint64_t targetVolume = 0);
    // Equal sizes and SameLastWriteTime; the volumes are asked only for files of equal size.
    bool IsSameFile(const FileStamp &source, const FileStamp &target);

    // File-system name of the volume holding path (upper case, empty when unknown), asked of
    // the platform once per folder and side.
    std::string fileSystemNameOf(Side side, const std::string &path);
    // Drops what is remembered, so a disk changed since is seen (each walk starts with it).
    // What was learned of each volume is kept for the run.
    void forgetFileSystemNames();

private:
    struct RememberedFileSystem
    {
        bool known = false;
        std::string folder;
        std::string name;
    };

    // How the target volume holding path keeps times.
    struct KeptTimes
    {
        FileTime step = 1;     // in 100 ns units; 1: exact
        bool learned = false;  // on the volume; else taken from its file-system name
        bool roundsUp = false; // a learned volume rounds a time up to its next step
        bool none = false;     // the volume refuses to set times: a copy has the time it was made
    };
    KeptTimes targetTimes(const std::string &path, uint64_t volume, const std::string &system);

    struct RememberedStep
    {
        bool known = false;
        std::string folder;
        KeptTimes kept;
    };

    Platform &m_platform;
    VolumeProfiles &m_profiles;
    RememberedFileSystem m_fileSystems[2];
    RememberedStep m_targetStep;
};

} // namespace tarnwick
