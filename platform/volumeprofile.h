#pragma once

// What a target volume keeps and what it refuses, learned on the volume itself during a run
// and kept for the run: the step its times are kept to, and the attribute calls it refuses.
// USB disks, network shares, older Linux volumes and FUSE drivers differ in all of these, and
// their file-system names do not tell (sshfs, ext4 with small inodes, most FUSE drivers).
// Written once above the primitives, so every platform and the test fake share it; safe for
// the walk's copying threads.

#include "platform.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

// A call a volume may refuse for every item (ENOSYS, EOPNOTSUPP, or EPERM on items the user
// owns): learned once, then no longer asked of that volume.
enum class VolumeCall { Permissions, Times, Count_ };

// What a status line says a volume does not keep ("permissions" in "<target> keeps no
// permissions: <reason>").
const char *keptThingOf(VolumeCall call);

// The step a volume keeps times to, and which way it takes a time between two steps.
struct TimeStep
{
    uint64_t nanoseconds = 1;
    bool roundsUp = false; // to the next step; else cut down to the one below
    bool operator==(const TimeStep &) const = default;
};

// One refusal a volume gave.
struct VolumeRefusal
{
    uint64_t volume = 0;
    VolumeCall call = VolumeCall::Permissions;
    std::string reason; // as the system worded it
};

class VolumeProfiles
{
public:
    explicit VolumeProfiles(Platform &platform) : m_platform(platform) {}

    // The step to which the volume holding folder keeps last-write times (1 ns, 100 ns,
    // 1 us, 1 ms, 10 ms, 1 s, 2 s). Learned the first time a volume is asked about: a
    // temporary file in folder is given a known time, read back and removed. nullopt when
    // that cannot be done there (a read-only folder) or what was kept fits no step; a volume
    // that refuses to set times is noted as refusing them (VolumeCall::Times).
    std::optional<TimeStep> timeStep(Folder &folder);
    // Whether the volume holding folder takes names that differ in case only for one name
    // (exFAT, FAT, NTFS, SMB shares). Learned the first time a volume is asked about: a
    // temporary file is made in folder and looked up under its name in capitals. nullopt
    // when that cannot be done there.
    std::optional<bool> foldsCase(Folder &folder);
    // The step learned for volume before, when there is one.
    std::optional<TimeStep> knownTimeStep(uint64_t volume) const;

    // Whether volume was found to refuse call.
    bool refuses(uint64_t volume, VolumeCall call) const;
    // Notes that volume refused call with reason; true the first time.
    bool noteRefusal(uint64_t volume, VolumeCall call, const std::string &reason);
    // Every refusal noted so far, in the order they were learned.
    std::vector<VolumeRefusal> refusals() const;

private:
    struct Profile
    {
        bool timeStepAsked = false;
        std::optional<TimeStep> timeStep;
        bool foldsCaseAsked = false;
        std::optional<bool> foldsCase;
        bool refused[static_cast<size_t>(VolumeCall::Count_)] = {};
    };

    Platform &m_platform;
    mutable std::mutex m_mutex;
    std::map<uint64_t, Profile> m_profiles;
    std::vector<VolumeRefusal> m_refusals;
};

// Whether a failure of a call on an item this process has just made means that the volume
// refuses that call for every item (not supported, or not permitted although the item is the
// user's own).
bool isVolumeRefusal(const OpResult &result);

// The step a volume keeps times to, from a time set (set, in nanoseconds since the epoch) and
// the time read back (kept): the finest of the usual steps that kept is set cut down or
// rounded up to; nullopt when kept is none of them.
std::optional<TimeStep> timeStepFrom(int64_t set, int64_t kept);

} // namespace tarnwick
