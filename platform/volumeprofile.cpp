/*
 * Probes a volume with a short-lived file to find its time step or whether it folds case, and
 * keeps each answer per volume number for the life of the VolumeProfiles object. Both probes check
 * the stored answer under the mutex, do their file work with it released, then lock again to store
 * the result. Refusals go into the same per-volume profile and also into a list in the order they
 * came. The mutex guards the profiles and that list.
 */
#include "volumeprofile.h"

namespace tarnwick {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;

// An odd second with every digit below it set, so that each usual step keeps a different
// time of it (2023-11-14 22:13:21.123456789 UTC: within every disk's range).
constexpr int64_t kProbeSeconds = 1700000001;
constexpr int64_t kProbeNanoseconds = 123456789;

// The steps volumes keep times to, finest first: nanoseconds (ext4, xfs, btrfs), 100 ns
// (NTFS, SMB), microseconds (some network file systems), milliseconds, 10 ms (exFAT), whole
// seconds (ext3, ext4 with small inodes, sshfs), two seconds (FAT).
constexpr int64_t kSteps[] = {
    1, 100, 1000, 1000000, 10000000, kNanosecondsPerSecond, 2 * kNanosecondsPerSecond};

// Indexed by the value of VolumeCall, so the order here must follow the enum, and a new call needs
// its entry.
const char *const kKeptThings[] = {"permissions", "times"};

int64_t floorTo(int64_t time, int64_t step)
{
    // In C++ the remainder of a negative time is negative; adding step and taking it again brings
    // it into 0 to step - 1, so times before 1970 also go down: -1 with step 100 gives -100.
    const int64_t rest = ((time % step) + step) % step;
    return time - rest;
}

int64_t nanosecondsOf(FileTime time, uint32_t rest)
{
    const UnixTime unix = unixTimeOf(time);
    return unix.seconds * kNanosecondsPerSecond + unix.nanoseconds + rest % 100;
}

} // namespace

const char *keptThingOf(VolumeCall call)
{
    return kKeptThings[static_cast<size_t>(call)];
}

// Tries the steps from finest to coarsest and stops at the first that fits. For a set time ending
// in 1.123456789 s and a kept one ending in 1.120000000 s, the steps up to 1 ms give other values
// and 10 ms matches, cut down.
std::optional<TimeStep> timeStepFrom(int64_t set, int64_t kept)
{
    for (const int64_t step : kSteps) {
        const int64_t down = floorTo(set, step);
        if (kept == down)
            return TimeStep{static_cast<uint64_t>(step), false};
        // A set time already on the step has nothing to round, so a kept time one step later is no
        // match; with step 1 only an exact match counts.
        if (down != set && kept == down + step)
            return TimeStep{static_cast<uint64_t>(step), true};
    }
    return std::nullopt;
}

bool isVolumeRefusal(const OpResult &result)
{
    return !result && (result.kind == FailKind::Unsupported || result.kind == FailKind::Denied);
}

std::optional<TimeStep> VolumeProfiles::knownTimeStep(uint64_t volume) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_profiles.find(volume);
    // Looked up with find, since operator[] would add an empty profile. The caller gets nullopt
    // both for a volume not yet asked about and for one whose probe gave no answer.
    if (found == m_profiles.end())
        return std::nullopt;
    return found->second.timeStep;
}

std::optional<TimeStep> VolumeProfiles::timeStep(Folder &folder)
{
    const uint64_t volume = folder.identity().volume;
    {
        const std::lock_guard lock(m_mutex);
        const Profile &profile = m_profiles[volume];
        if (profile.timeStepAsked)
            return profile.timeStep;
    }
    // Learned on the volume itself: the system's own temporary folder may be another disk.
    std::optional<TimeStep> step;
    const std::string probe = makeTransferTemporaryName(m_platform.processId());
    if (Opened<OutFile> made = folder.createFile(probe, 0600)) {
        // The file is finished and let go before its times are set, so that closing it can not
        // change them afterwards.
        const bool closed = static_cast<bool>(made.item->finish());
        made.item.reset();
        ItemTimes times;
        times.lastWrite = fileTimeFromUnix(kProbeSeconds, kProbeNanoseconds);
        times.lastWriteRest = kProbeNanoseconds % 100;
        times.access = times.lastWrite;
        times.accessRest = times.lastWriteRest;
        const OpResult timed = closed ? folder.setTimes(probe, times) : OpResult{};
        if (timed) {
            const LookUpResult kept = folder.lookUp(probe);
            if (kept.found())
                step = timeStepFrom(
                    kProbeSeconds * kNanosecondsPerSecond + kProbeNanoseconds,
                    nanosecondsOf(kept.entry.lastWriteTime, kept.entry.lastWriteTimeRest));
        } else if (closed && isVolumeRefusal(timed)) {
            // Takes m_mutex itself, which is not recursive, so it must be called while this thread
            // does not hold the lock.
            noteRefusal(volume, VolumeCall::Times, timed.reason);
        }
        (void)folder.remove(probe, ItemKind::File);
    }
    const std::lock_guard lock(m_mutex);
    Profile &profile = m_profiles[volume];
    // Two threads may probe the same volume at once; the first to get here stores its answer and
    // the other returns that one. An empty answer is stored too, so the volume is not probed
    // again.
    if (!profile.timeStepAsked) {
        profile.timeStepAsked = true;
        profile.timeStep = step;
    }
    return profile.timeStep;
}

std::optional<bool> VolumeProfiles::foldsCase(Folder &folder)
{
    const uint64_t volume = folder.identity().volume;
    {
        const std::lock_guard lock(m_mutex);
        const Profile &profile = m_profiles[volume];
        if (profile.foldsCaseAsked)
            return profile.foldsCase;
    }
    std::optional<bool> folds;
    const std::string probe = makeTransferTemporaryName(m_platform.processId());
    std::string capitals = probe;
    for (char &c : capitals)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (Opened<OutFile> made = folder.createFile(probe, 0600)) {
        (void)made.item->finish();
        made.item.reset();
        const LookUpResult other = folder.lookUp(capitals);
        // Found under the capitals means one name for both; a look-up that fails in another way
        // proves neither, and folds stays empty.
        if (other.found())
            folds = true;
        else if (other.notFound())
            folds = false;
        (void)folder.remove(probe, ItemKind::File);
    }
    const std::lock_guard lock(m_mutex);
    Profile &profile = m_profiles[volume];
    if (!profile.foldsCaseAsked) {
        profile.foldsCaseAsked = true;
        profile.foldsCase = folds;
    }
    return profile.foldsCase;
}

bool VolumeProfiles::refuses(uint64_t volume, VolumeCall call) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_profiles.find(volume);
    return found != m_profiles.end() && found->second.refused[static_cast<size_t>(call)];
}

bool VolumeProfiles::noteRefusal(uint64_t volume, VolumeCall call, const std::string &reason)
{
    const std::lock_guard lock(m_mutex);
    // The flag and the list change under one lock, so each pair of volume and call is listed once,
    // with the reason given first.
    bool &refused = m_profiles[volume].refused[static_cast<size_t>(call)];
    if (refused)
        return false;
    refused = true;
    m_refusals.push_back({volume, call, reason});
    return true;
}

std::vector<VolumeRefusal> VolumeProfiles::refusals() const
{
    const std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so the caller can go through it while other threads add
    // refusals.
    return m_refusals;
}

} // namespace tarnwick
