#include "samefilerule.h"

#include <algorithm>

namespace tarnwick {

namespace {

constexpr FileTime kTicksPerSecond = 10000000;
constexpr FileTime kTicksPerHour = 3600 * kTicksPerSecond;

bool startsWith(const std::string &text, const std::string &head)
{
    return text.compare(0, head.size(), head) == 0;
}

// A FAT copy keeps its time on a two-second step. Accepts the target when its time equals the
// source's moved on to the next two-second step (carried into minute, hour and day, not into
// the month), or the source's time cut down to an even second, as Linux FAT drivers store it.
bool sameOnTwoSecondStep(const LocalTime &source, const LocalTime &target)
{
    if (source.year != target.year || source.month != target.month)
        return false;

    const bool evenFloorMatches = target.day == source.day && target.hour == source.hour &&
                                  target.minute == source.minute &&
                                  target.second == source.second - source.second % 2;
    if (evenFloorMatches)
        return true;

    int second = source.second;
    int minute = source.minute;
    int hour = source.hour;
    int day = source.day;
    const bool odd = second % 2 != 0;
    if (source.millisecond != 0)
        second += odd ? 1 : 2;
    else if (odd)
        second += 1;
    // An even second without milliseconds is already on the step: left as it is.
    if (second > 59) {
        second = 0;
        ++minute;
    }
    if (minute > 59) {
        minute = 0;
        ++hour;
    }
    if (hour > 23) {
        hour = 0;
        ++day;
    }
    return target.second == second && target.minute == minute && target.hour == hour &&
           target.day == day;
}

} // namespace

bool SameFileRule::SameLastWriteTime(const std::string &sourcePath, FileTime sourceTime,
                                     const std::string &targetPath, FileTime targetTime,
                                     uint64_t targetVolume)
{
    if (sourceTime == targetTime)
        return true;
    const std::string targetSystem = fileSystemNameOf(Side::Target, targetPath);
    if (startsWith(targetSystem, "FAT")) {
        const std::string sourceSystem = fileSystemNameOf(Side::Source, sourcePath);
        if (startsWith(sourceSystem, "FAT"))
            return false;
        const LocalTime target = m_platform.toLocalTime(targetTime);
        if (sameOnTwoSecondStep(m_platform.toLocalTime(sourceTime), target))
            return true;
        return sameOnTwoSecondStep(m_platform.toLocalTime(sourceTime + kTicksPerHour), target) ||
               (sourceTime >= kTicksPerHour &&
                sameOnTwoSecondStep(m_platform.toLocalTime(sourceTime - kTicksPerHour), target));
    }
    const KeptTimes kept = targetTimes(targetPath, targetVolume, targetSystem);
    if (kept.none)
        return targetTime >= sourceTime;
    if (kept.step <= 1)
        return false;
    if (!kept.learned)
        return sourceTime / kept.step == targetTime / kept.step;
    const FileTime down = sourceTime - sourceTime % kept.step;
    if (kept.roundsUp && down != sourceTime)
        return targetTime == down + kept.step;
    return targetTime == down;
}

SameFileRule::KeptTimes SameFileRule::targetTimes(const std::string &path, uint64_t volume,
                                                  const std::string &system)
{
    const std::string folder = withTrailingSeparator(parentOf(path));
    if (m_targetStep.known && m_targetStep.folder == folder)
        return m_targetStep.kept;
    std::optional<TimeStep> learned;
    if (volume != 0)
        learned = m_profiles.knownTimeStep(volume);
    if (!learned) {
        // Learned in the folder of the file itself: it is on the target's volume.
        Opened<Folder> opened = m_platform.openFolder(folder);
        if (opened && (volume == 0 || opened.item->identity().volume == volume)) {
            learned = m_profiles.timeStep(*opened.item);
            volume = opened.item->identity().volume;
        }
    }
    KeptTimes kept;
    kept.none = volume != 0 && m_profiles.refuses(volume, VolumeCall::Times);
    if (learned) {
        kept.step = std::max<FileTime>(1, learned->nanoseconds / 100);
        kept.learned = true;
        kept.roundsUp = learned->roundsUp;
    } else if (system == "EXFAT" || system == "EXT2" || system == "EXT3" || system == "HFS" ||
               system == "HFSPLUS") {
        kept.step = kTicksPerSecond; // not learned there (read-only): as such disks keep times
    }
    m_targetStep = {true, folder, kept};
    return kept;
}

bool SameFileRule::IsSameFile(const FileStamp &source, const FileStamp &target)
{
    if (source.size != target.size)
        return false;
    return SameLastWriteTime(source.path, source.lastWriteTime, target.path, target.lastWriteTime,
                             target.volume);
}

std::string SameFileRule::fileSystemNameOf(Side side, const std::string &path)
{
    // The folder part of the path, separator included.
    const std::string folder = withTrailingSeparator(parentOf(path));
    RememberedFileSystem &remembered = m_fileSystems[side == Side::Source ? 0 : 1];
    if (!remembered.known || remembered.folder != folder) {
        remembered.name = m_platform.fileSystemName(folder);
        remembered.folder = folder;
        remembered.known = true;
    }
    return remembered.name;
}

void SameFileRule::forgetFileSystemNames()
{
    for (auto &remembered : m_fileSystems)
        remembered = RememberedFileSystem{};
    m_targetStep = RememberedStep{};
}

} // namespace tarnwick
