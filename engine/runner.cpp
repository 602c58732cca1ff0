#include "runner.h"

#include "fileactions.h"
#include "filters.h"
#include "runlog.h"
#include "taskentry.h"
#include "volumetag.h"
#include "walkers.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace tarnwick {

namespace {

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

} // namespace

Runner::Runner(Platform &platform, Clock &clock, StatusSink &status, RunHost &host,
               std::string dataFolder)
    : m_engine(platform, clock, status, host), m_dataFolder(std::move(dataFolder))
{
}

void Runner::announce(RunPhase phase, RunPhaseCause cause, bool runStaysAvailable)
{
    m_engine.host.runPhaseChanged({phase, cause, runStaysAvailable});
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
    RunHost &host = m_engine.host;
    const int count = host.rowCount();
    if (index < count && sameTask(host.row(index), task))
        return index;
    for (int i = 0; i < count; ++i) {
        if (sameTask(host.row(i), task))
            return i;
    }
    return -1;
}

int Runner::finishRow(int index, const TaskEntry &task, TaskState state)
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
    RunHost &host = m_engine.host;
    int marked = 0;
    for (int i = 0; i < host.rowCount(); ++i) {
        if (m_engine.state.runAllRequested) {
            host.setRowChecked(i, true);
        } else if (!host.row(i).checked) {
            continue;
        }
        host.setRowState(i, TaskState::New);
        ++marked;
    }
    m_engine.state.runAllRequested = false;
    return marked;
}

void Runner::startProgress()
{
    RunHost &host = m_engine.host;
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
    m_engine.AddStatusLine(failure, RowImage::Error);
    const int row = locateRow(index, task);
    if (row >= 0)
        m_engine.host.setRowState(row, TaskState::Stopped);
    return false;
}

bool Runner::nested(const std::string &plainSource, const std::string &plainTarget)
{
    Platform &platform = m_engine.platform;
    // Resolved, so that a link or "." does not hide it; what cannot be resolved is refused.
    const auto source = platform.realPath(plainSource);
    const auto target = platform.realPath(plainTarget);
    if (!source || !target || areSameOrNested(*source, *target))
        return true;
    // The same folder reached through another mount (a bind mount) is nested too: where each
    // lies in its file system tells.
    // and so is a folder mounted inside one that shows the other or a folder above it.
    const auto sourcePlace = platform.placeOnVolume(*source);
    const auto targetPlace = platform.placeOnVolume(*target);
    const auto meets = [](const VolumePlace &a, const std::optional<VolumePlace> &b) {
        return b && a.device == b->device && areSameOrNested(a.path, b->path);
    };
    if (sourcePlace && meets(*sourcePlace, targetPlace))
        return true;
    for (const VolumePlace &mounted : platform.placesMountedUnder(*target)) {
        if (meets(mounted, sourcePlace))
            return true;
    }
    for (const VolumePlace &mounted : platform.placesMountedUnder(*source)) {
        if (meets(mounted, targetPlace))
            return true;
    }
    // By identity too, so that a bind mount or another name of the same folder does not
    // hide it: each folder's ancestors (as ".." leads) are compared with the other.
    Opened<Folder> from = platform.openFolder(plainSource);
    if (!from)
        return false; // the walk reports a source it cannot open
    Opened<Folder> to = platform.openFolder(plainTarget);
    if (to)
        return FileOps::nested(*from.item, *to.item);
    // A target still to be made lies inside its nearest existing folder.
    Opened<Folder> above =
        openNearestFolder(platform, parentOf(withoutTrailingSeparators(plainTarget)));
    return above && folderInside(*above.item, from.item->identity());
}

bool Runner::holdTarget(int index, const TaskEntry &task, const std::string &plainTarget,
                        std::unique_ptr<Folder> &held)
{
    Opened<Folder> target = m_engine.platform.openFolder(plainTarget);
    if (!target)
        return true;
    for (int tries = 0;; ++tries) {
        const OpResult taken = target.item->holdForRun();
        // Where the system has no such lock the task runs as it always did.
        if (taken || taken.kind != FailKind::Exists) {
            held = std::move(target.item);
            return true;
        }
        if (tries >= m_engine.targetHoldTries || m_engine.state.stopRequested)
            break;
        m_engine.PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    m_engine.AddStatusLine(plainTarget + " is being synchronized by another run", RowImage::Error);
    const int row = locateRow(index, task);
    if (row >= 0)
        m_engine.host.setRowState(row, TaskState::Stopped);
    return false;
}

int Runner::runTask(int index, const TaskEntry &task)
{
    RunState &state = m_engine.state;
    RunHost &host = m_engine.host;
    const std::string plainSource = StripVolumeTag(task.source);
    const std::string plainTarget = StripVolumeTag(task.target);

    if (!checkTask(index, task, plainSource, plainTarget))
        return index;
    std::unique_ptr<Folder> heldTarget;
    if (!holdTarget(index, task, plainTarget, heldTarget))
        return index;

    const TaskOptions options = DecodeTaskOptions(task.options);
    const ModeChoice choice = chooseRunMode(options);
    state.runMode = choice.mode;
    state.stopRequested = false;
    state.errorSeen = false;
    state.targetLost = false;
    host.setRowState(index, TaskState::Running);

    int row = index;
    if (!isFolderSource(m_engine.platform, plainSource)) {
        CopyFileIfChanged(m_engine, plainSource, joinPath(plainTarget, baseNameOf(plainSource)));
        m_engine.retryTornCopies();
        m_engine.tornRetries.clear();
        row = finishRow(index, task, TaskState::RanOver);
        if (state.errorSeen)
            m_engine.AddStatusLine("Error occurd when copy.", RowImage::Info);
    } else {
        m_engine.AddStatusLine("Begin " + choice.typeName + plainSource + " To " + plainTarget,
                               RowImage::Info);
        if (usesCopyWalker(state.runMode))
            CopyFolder(m_engine, plainSource, plainTarget, options);
        else
            SynchronizeFolder(m_engine, plainSource, plainTarget, options);
        if (state.stopRequested) {
            row = finishRow(index, task, TaskState::Stopped);
            m_engine.AddStatusLine(" " + task.name + " was stopped by user!", RowImage::Info);
        } else {
            row = finishRow(index, task, TaskState::RanOver);
            m_engine.AddStatusLine(state.errorSeen ? "Error occurd when copy."
                                                   : "Copied successfully.",
                                   RowImage::Info);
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
    RunHost &host = m_engine.host;
    for (int i = 0; i < host.rowCount(); ++i) {
        const TaskEntry task = host.row(i);
        if (!task.checked)
            continue;
        if (m_engine.state.stopAll) {
            m_engine.state.stopRequested = true;
            m_engine.AddStatusLine("Stopped by user when copy " + StripVolumeTag(task.source),
                                   RowImage::Info);
            break;
        }
        i = runTask(i, task);
    }
}

void Runner::run()
{
    RunState &state = m_engine.state;
    RunStatistics &stats = m_engine.stats;
    RunHost &host = m_engine.host;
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
    // With nothing to run, Run stays available.
    bool runStaysAvailable = true;

    if (stats.rowsToRun > 0) {
        startProgress();
        host.startElapsedTimer();
        state.inProgress = true;
        announce(RunPhase::Running, RunPhaseCause::RunStarted);
        m_engine.clearStatusList();
        stats.errorLines.clear();
        m_elapsedText.clear();
        host.setElapsedText("");

        runRows();

        host.setProgressPosition(m_progressMaximum - 1);
        WriteRunSummary(m_engine, m_elapsedText);
        m_logFailed = !WriteRunLog(m_engine, m_dataFolder);

        runStaysAvailable = state.stopRequested;
        for (int i = 0; !runStaysAvailable && i < host.rowCount(); ++i)
            runStaysAvailable = host.row(i).state == TaskState::New;
        host.stepProgress();
    }

    host.stopElapsedTimer();
    state.inProgress = false;
    host.setProgressVisible(false);
    if (stats.rowsToRun > 0)
        ShowRunResult(m_engine, m_elapsedText);

    stats.errorLines.clear();
    announce(RunPhase::Idle, RunPhaseCause::RunEnded, runStaysAvailable);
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
    RunHost &host = m_engine.host;
    for (int i = 0; i < host.rowCount(); ++i) {
        if (!host.rowSelected(i))
            continue;
        const TaskState rowState = host.row(i).state;
        if (rowState == TaskState::Running) {
            host.setRowState(i, TaskState::Stopped);
            m_engine.state.stopRequested = true;
        } else if (rowState == TaskState::New) {
            host.setRowState(i, TaskState::Stopped);
        }
        m_engine.PumpMessages();
    }
    announce(inProgress() ? RunPhase::Running : RunPhase::Idle, RunPhaseCause::RowsStopped);
}

void Runner::stopAll()
{
    if (!m_engine.host.confirm("Do you want to Stop All running tasks?"))
        return;
    stopAllNow();
}

void Runner::stopAllNow()
{
    RunHost &host = m_engine.host;
    m_engine.state.stopAll = true;
    m_engine.state.stopRequested = true;
    m_engine.PumpMessages();
    for (int i = 0; i < host.rowCount(); ++i) {
        const TaskState rowState = host.row(i).state;
        if (rowState == TaskState::Running || rowState == TaskState::New)
            host.setRowState(i, TaskState::Stopped);
    }
    announce(inProgress() ? RunPhase::Stopping : RunPhase::Idle, RunPhaseCause::AllStopped);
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
