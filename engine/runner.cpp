#include "runner.h"

#include "fileactions.h"
#include "filters.h"
#include "runlog.h"
#include "walkers.h"
#include "taskentry.h"
#include "volumetag.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

constexpr int kStateRunning = static_cast<int>(TaskState::Running);
constexpr int kStateStopped = static_cast<int>(TaskState::Stopped);
constexpr int kStateNew = static_cast<int>(TaskState::New);
constexpr int kStateRanOver = static_cast<int>(TaskState::RanOver);

// Fewer rows than this are counted by source entries, more by tasks.
constexpr int kTaskModeRows = 8;

// The run mode and the word of the "Begin" line for a task's copy type. A task without a
// copy type (the editor never writes one) is synchronized one way, the mode that never
// removes or moves anything, and its "Begin" line names no type.
struct ModeChoice
{
    RunMode mode;
    std::string typeName;
};

ModeChoice chooseRunMode(const TaskOptions &options)
{
    switch (options.copyType) {
    case CopyType::Synchronize:
        return {options.removeExtras ? RunMode::SyncRemoveExtras : RunMode::SyncOneWay,
                "Synchronize "};
    case CopyType::MutualSynchronize:
        return {RunMode::SyncMutual, "Mutual Synchronize "};
    case CopyType::Copy:
        return {options.renameOnCollision ? RunMode::CopyRename : RunMode::CopyOverwrite, "Copy "};
    case CopyType::Move:
        return {options.renameOnCollision ? RunMode::MoveRename : RunMode::MoveOverwrite, "Move "};
    case CopyType::None:
        break;
    }
    return {RunMode::SyncOneWay, ""};
}

// The last component of a path (the file name of a file source).
std::string lastComponent(const std::string &path)
{
    const auto cut = path.rfind(kPathSeparator);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Whether two rows are the same task, whatever their state, check mark or last run time.
bool sameTask(const TaskEntry &a, const TaskEntry &b)
{
    return a.name == b.name && a.source == b.source && a.target == b.target &&
           a.options == b.options;
}

// Whether a task's source is a folder to walk: a folder, or a link to one (the path the user
// chose is followed; links met inside the walk are not).
bool isFolderSource(Platform &platform, const std::string &path)
{
    const auto entry = platform.lookUp(path);
    if (!entry)
        return false;
    if (!(entry->attributes & attr::SymbolicLink))
        return entry->isFolder();
    const auto real = platform.realPath(path);
    if (!real)
        return false;
    const auto target = platform.lookUp(*real);
    return target && target->isFolder() && !(target->attributes & attr::SymbolicLink);
}

// Whether one of two resolved paths is the other or lies inside it.
bool sameOrInside(const std::string &a, const std::string &b)
{
    const std::string first = withTrailingSeparator(a);
    const std::string second = withTrailingSeparator(b);
    const size_t shorter = std::min(first.size(), second.size());
    return first.compare(0, shorter, second, 0, shorter) == 0;
}

void setRunControlsEnabled(EngineHost &host, bool enabled)
{
    host.setControlEnabled(Control::SpeedButton1, enabled);
    host.setControlEnabled(Control::Run1, enabled);
    host.setControlEnabled(Control::Backup2, enabled);
}

} // namespace

Runner::Runner(Platform &platform, Clock &clock, EngineHost &host, std::string dataFolder)
    : m_engine(platform, clock, host), m_dataFolder(std::move(dataFolder))
{
}

std::string Runner::elapsedText(int seconds)
{
    if (seconds < 60)
        return "Past: " + std::to_string(seconds) + "s";
    if (seconds < 3600)
        return "Past: " + std::to_string(seconds / 60) + "min " + std::to_string(seconds % 60) +
               "s";
    return "Past: " + std::to_string(seconds / 3600) + "hr " +
           std::to_string((seconds % 3600) / 60) + "min";
}

int Runner::ItemCount(const std::string &plainSource)
{
    return ItemCount(plainSource, TaskOptions{});
}

int Runner::ItemCount(const std::string &plainSource, const TaskOptions &options)
{
    Platform &platform = m_engine.platform;
    if (isFolderSource(platform, plainSource)) {
        int count = 0;
        const std::string folder = withTrailingSeparator(plainSource);
        const AttributeExclusions exclusions = AttributeExclusions::from(options);
        if (!exclusions.system && !exclusions.hidden && !exclusions.readOnly) {
            // Every entry takes part: the names alone count, nothing is looked up but what
            // bears a temporary file's name.
            if (const auto names = platform.listNames(folder)) {
                for (const std::string &name : *names) {
                    if (!platform.isTemporaryName(name) || platform.folderExists(folder + name))
                        ++count;
                }
                return count;
            }
        }
        auto listing = platform.listFolder(folder);
        if (!listing)
            return 0;
        DirEntry entry;
        while (listing->next(entry)) {
            if (entry.name == "." || entry.name == "..")
                continue;
            if (!entry.isFolder() && platform.isTemporaryName(entry.name))
                continue;
            if (PassesAttributeFilter(entry.attributes, exclusions))
                ++count;
        }
        return count;
    }
    return platform.fileExists(plainSource) ? 1 : 0;
}

int Runner::locateRow(int index, const TaskEntry &task) const
{
    EngineHost &host = m_engine.host;
    const int count = host.rowCount();
    if (index < count && sameTask(host.row(index), task))
        return index;
    for (int i = 0; i < count; ++i) {
        if (sameTask(host.row(i), task))
            return i;
    }
    return -1;
}

int Runner::finishRow(int index, const TaskEntry &task, int state)
{
    const int row = locateRow(index, task);
    if (row < 0)
        return -1;
    m_engine.host.setRowState(row, state);
    m_engine.host.setRowLastRun(row, m_engine.stamp());
    return row;
}

int Runner::markRows()
{
    EngineHost &host = m_engine.host;
    int marked = 0;
    for (int i = 0; i < host.rowCount(); ++i) {
        if (m_engine.state.runAllRequested) {
            host.setRowChecked(i, true);
        } else if (!host.row(i).checked) {
            continue;
        }
        host.setRowState(i, kStateNew);
        ++marked;
    }
    m_engine.state.runAllRequested = false;
    return marked;
}

void Runner::startProgress()
{
    EngineHost &host = m_engine.host;
    host.setProgressPosition(0);
    if (m_engine.stats.rowsToRun >= kTaskModeRows) {
        // One step at the start, one per task, one at the end.
        m_engine.state.itemProgress = false;
        m_progressMaximum = m_engine.stats.rowsToRun + 2;
    } else {
        m_engine.state.itemProgress = true;
        int sum = 0;
        for (int i = 0; i < host.rowCount(); ++i) {
            const TaskEntry entry = host.row(i);
            if (entry.checked)
                sum += ItemCount(StripVolumeTag(entry.source), DecodeTaskOptions(entry.options));
        }
        m_progressMaximum = sum > 4 ? sum + 4 : 6;
    }
    host.setProgressMaximum(m_progressMaximum);
    host.stepProgress();
    host.setProgressVisible(true);
}

bool Runner::checkTask(int index, const TaskEntry &task, const std::string &plainSource,
                       const std::string &plainTarget)
{
    Platform &platform = m_engine.platform;
    std::string failure;
    std::string existing;
    if (!VolumeTagMatches(platform, task.source))
        failure = "Stopped for error disk volume name of source: " + task.source;
    else if (!ExistsOnTaggedVolume(platform, plainSource, existing))
        failure = "Stopped for NOT found source file or folder: " + plainSource;
    else if (!VolumeTagMatches(platform, task.target))
        failure = "Stopped for error disk volume name of Target folder: " + task.target;
    else if (isFolderSource(platform, plainSource) && nested(plainSource, plainTarget))
        failure =
            "Stopped for source and target folder the same or inside each other: " + plainSource +
            " To " + plainTarget;
    else if (!platform.lookUp(plainTarget) && !platform.createFolder(plainTarget))
        failure = "Stopped for can NOT create target folder: " + plainTarget;
    if (failure.empty())
        return true;
    m_engine.AddStatusLine(failure, kImageError);
    const int row = locateRow(index, task);
    if (row >= 0)
        m_engine.host.setRowState(row, kStateStopped);
    return false;
}

bool Runner::nested(const std::string &plainSource, const std::string &plainTarget)
{
    // Resolved, so that a link or "." does not hide it; what cannot be resolved is refused.
    const auto source = m_engine.platform.realPath(plainSource);
    const auto target = m_engine.platform.realPath(plainTarget);
    return !source || !target || sameOrInside(*source, *target);
}

int Runner::runTask(int index, const TaskEntry &task)
{
    RunState &state = m_engine.state;
    EngineHost &host = m_engine.host;
    const std::string plainSource = StripVolumeTag(task.source);
    const std::string plainTarget = StripVolumeTag(task.target);

    if (!checkTask(index, task, plainSource, plainTarget))
        return index;

    const TaskOptions options = DecodeTaskOptions(task.options);
    const ModeChoice choice = chooseRunMode(options);
    state.runMode = choice.mode;
    state.stopRequested = false;
    state.errorSeen = false;
    host.setRowState(index, kStateRunning);

    int row = index;
    if (!isFolderSource(m_engine.platform, plainSource)) {
        CopyFileIfChanged(m_engine, plainSource,
                          withTrailingSeparator(plainTarget) + lastComponent(plainSource));
        row = finishRow(index, task, kStateRanOver);
        if (state.errorSeen)
            m_engine.AddStatusLine("Error occurd when copy.", kImageInfo);
    } else {
        m_engine.AddStatusLine("Begin " + choice.typeName + plainSource + " To " + plainTarget,
                               kImageInfo);
        if (static_cast<int>(state.runMode) >= 30)
            CopyFolder(m_engine, plainSource, plainTarget, options);
        else
            SynchronizeFolder(m_engine, plainSource, plainTarget, options);
        if (state.stopRequested) {
            row = finishRow(index, task, kStateStopped);
            m_engine.AddStatusLine(" " + task.name + " was stopped by user!", kImageInfo);
        } else {
            row = finishRow(index, task, kStateRanOver);
            m_engine.AddStatusLine(
                state.errorSeen ? "Error occurd when copy." : "Copied successfully.", kImageInfo);
        }
    }
    if (!state.itemProgress)
        host.stepProgress();
    // A row moved while the task ran: go on after its new place. A row deleted meanwhile
    // leaves the loop where it was.
    return row < 0 ? index : row;
}

void Runner::runRows()
{
    EngineHost &host = m_engine.host;
    for (int i = 0; i < host.rowCount(); ++i) {
        const TaskEntry task = host.row(i);
        if (!task.checked)
            continue;
        if (m_engine.state.stopAll) {
            m_engine.state.stopRequested = true;
            m_engine.AddStatusLine("Stopped by user when copy " + StripVolumeTag(task.source),
                                   kImageInfo);
            break;
        }
        i = runTask(i, task);
    }
}

void Runner::run()
{
    RunState &state = m_engine.state;
    RunStatistics &stats = m_engine.stats;
    EngineHost &host = m_engine.host;
    if (state.inProgress)
        return;

    state.errorSeen = false;
    state.stopAll = false;
    stats.elapsedSeconds = 0;
    stats.copiedFiles = 0;
    stats.failedCopies = 0;
    stats.copiedBytes = 0;
    stats.rowsToRun = markRows();
    m_logFailed = false;

    if (stats.rowsToRun > 0) {
        startProgress();
        host.startElapsedTimer();
        state.inProgress = true;
        host.setControlEnabled(Control::SpeedButton7, true);
        host.setControlEnabled(Control::StopAll1, true);
        host.showStatusTab();
        m_engine.clearStatusList();
        stats.errorLines.clear();
        m_elapsedText.clear();
        host.setElapsedText("");

        runRows();

        host.setProgressPosition(m_progressMaximum - 1);
        WriteRunSummary(m_engine, m_elapsedText);
        m_logFailed = !WriteRunLog(m_engine, m_dataFolder);

        bool enableRun = state.stopRequested;
        for (int i = 0; !enableRun && i < host.rowCount(); ++i)
            enableRun = host.row(i).state == kStateNew;
        if (enableRun)
            setRunControlsEnabled(host, true);
        host.stepProgress();
    }

    host.stopElapsedTimer();
    state.inProgress = false;
    host.setProgressVisible(false);
    if (stats.rowsToRun == 0)
        setRunControlsEnabled(host, true);
    else
        ShowRunResult(m_engine, m_elapsedText);

    stats.errorLines.clear();
    host.setControlEnabled(Control::SpeedButton8, true);
    host.setControlEnabled(Control::BackupAll1, true);
    m_engine.SetActivityText("Run over.");
}

void Runner::runAll()
{
    if (m_engine.state.inProgress)
        return;
    if (!m_engine.host.confirm("Do you want to run All tasks(also include unchecked)?"))
        return;
    m_engine.state.runAllRequested = true;
    run();
}

void Runner::stop()
{
    EngineHost &host = m_engine.host;
    for (int i = 0; i < host.rowCount(); ++i) {
        if (!host.rowSelected(i))
            continue;
        const int rowState = host.row(i).state;
        if (rowState == kStateRunning) {
            host.setRowState(i, kStateStopped);
            m_engine.state.stopRequested = true;
        } else if (rowState == kStateNew) {
            host.setRowState(i, kStateStopped);
        }
        m_engine.PumpMessages();
    }
    host.setControlEnabled(Control::SpeedButton4, true);
    setRunControlsEnabled(host, true);
    host.setControlEnabled(Control::SpeedButton8, true);
    host.setControlEnabled(Control::SpeedButton6, false);
    host.setControlEnabled(Control::Pause1, false);
}

void Runner::stopAll()
{
    if (!m_engine.host.confirm("Do you want to Stop All running tasks?"))
        return;
    stopAllNow();
}

void Runner::stopAllNow()
{
    EngineHost &host = m_engine.host;
    m_engine.state.stopAll = true;
    m_engine.state.stopRequested = true;
    m_engine.PumpMessages();
    for (int i = 0; i < host.rowCount(); ++i) {
        const int rowState = host.row(i).state;
        if (rowState == kStateRunning || rowState == kStateNew)
            host.setRowState(i, kStateStopped);
    }
    host.setControlEnabled(Control::SpeedButton6, false);
    host.setControlEnabled(Control::SpeedButton7, false);
    host.setControlEnabled(Control::Pause1, false);
    host.setControlEnabled(Control::StopAll1, false);
    host.setControlEnabled(Control::SpeedButton1, true);
    host.setControlEnabled(Control::SpeedButton8, true);
    host.setControlEnabled(Control::Run1, true);
    host.setControlEnabled(Control::Backup2, true);
    host.setControlEnabled(Control::BackupAll1, true);
}

void Runner::elapsedTick()
{
    // A tick that arrives after the run has ended belongs to no run.
    if (!m_engine.state.inProgress)
        return;
    ++m_engine.stats.elapsedSeconds;
    m_elapsedText = elapsedText(m_engine.stats.elapsedSeconds);
    m_engine.host.setElapsedText(m_elapsedText);
}

} // namespace tarnwick
