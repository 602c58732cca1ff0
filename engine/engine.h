#pragma once

// The context every engine step works in: the platform, the clock, the status sink, the run
// host, and the run's state and statistics. It also provides the status operations
// (AddStatusLine & co).

#include "clock.h"
#include "fileops.h"
#include "fileworkers.h"
#include "platform.h"
#include "runhost.h"
#include "runstate.h"
#include "samefilerule.h"
#include "statussink.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

// The free space of the target folder measured last, less what was handed to copies since,
// so that a walk need not measure the disk before every file. CheckSpace measures again for
// another folder, once a second, and whenever the budget less a margin does not cover the
// file: a question is then asked exactly when a measurement before every file would ask it.
struct SpaceBudget
{
    bool known = false;
    std::string folder;
    uint64_t measured = 0;
    uint64_t spent = 0;
    int64_t measuredAt = 0; // steady milliseconds

    // Whether size surely fits on the disk of folder without measuring it again.
    bool covers(const std::string &targetFolder, uint64_t size, int64_t now) const;
    void start(const std::string &targetFolder, uint64_t freeBytes, int64_t now);
    // Counts a file of size as written (in whole blocks, with one for its entry).
    void spend(uint64_t size);
};

// text with its control characters written as visible escapes ("\n", "\t", "\x1b", and
// "\u009b" for the C1 controls of UTF-8), so that a file name can neither split a status or
// log line nor send a terminal an escape sequence. Everything else passes unchanged.
std::string visibleText(const std::string &text);

class Engine
{
public:
    Engine(Platform &platform, Clock &clock, StatusSink &status, RunHost &host)
        : platform(platform), clock(clock), status(status), host(host), volumes(platform),
          sameFileRule(platform, volumes), fileOps(platform, rulesOfRun())
    {
    }

    // Current date and time as status lines and last run times show them.
    std::string stamp() const;

    // Appends "<date> <time> message"; error lines are also kept in errorLines.
    // The message is shown through visibleText (this sink, the window, the log and the
    // command line all see the escaped form).
    void AddStatusLine(const std::string &message, RowImage image);
    // The same for a failure with its reason (empty: none known), which travels to the sink
    // beside the line; the line's text is the same either way.
    void addFailureLine(const std::string &message, const std::string &reason,
                        RowImage image = RowImage::Error);
    // The same without the time stamp (the run summary).
    void AddPlainStatusLine(const std::string &message, RowImage image);
    void SetActivityText(const std::string &text) { status.setActivityText(visibleText(text)); }
    void PumpMessages()
    {
        status.pumpMessages();
        if (workers != nullptr)
            workers->setStopRequested(state.stopRequested);
    }
    // Publishes, in order, the outcome of every copy handed to the workers: what the walk
    // shows or decides next then follows what came before it.
    void settleWorkers()
    {
        if (workers != nullptr)
            workers->settle();
    }
    // Bytes of the copies handed to the workers and not yet published.
    uint64_t bytesInFlight() const { return workers != nullptr ? workers->bytesInFlight() : 0; }
    // Empties the status list and the copy the engine keeps of it.
    void clearStatusList();

    // File-system name of the volume holding path, asked of the platform once per folder:
    // the last folder asked about for each side is remembered, so a walk over one folder
    // costs one volume look-up per side. forgetFileSystemNames() drops what is remembered
    // (each walk and single-file step starts with it, so a changed disk is seen).
    using Side = SameFileRule::Side;
    std::string fileSystemNameOf(Side side, const std::string &path)
    {
        return sameFileRule.fileSystemNameOf(side, path);
    }
    void forgetFileSystemNames() { sameFileRule.forgetFileSystemNames(); }
    // The next space check measures the disk (after a copy whose size was not known ahead,
    // such as a whole folder, and at the start of each walk).
    void forgetFreeSpace() { spaceBudget.known = false; }

    Platform &platform;
    Clock &clock;
    StatusSink &status;
    RunHost &host;
    RunState state;
    RunStatistics stats;
    // Texts of the status list since it was last cleared, for the run log.
    std::vector<std::string> statusLines;
    // What each target volume keeps and refuses, learned during the run.
    VolumeProfiles volumes;
    // The same-file rule with its per-side memory of file-system names.
    SameFileRule sameFileRule;
    SpaceBudget spaceBudget;
    // Transfer, replace and removal on open folders, with this run's stop request and the
    // task's own folders (set by the walkers) as their rules.
    FileOps fileOps;
    // The threads that copy files for the walk in progress; none when the walk does its disk
    // work itself (the platform offers none, or a single-file task).
    FileWorkers *workers = nullptr;
    // Set by a walk: whether its target root at its path is still the folder it holds.
    std::function<bool()> targetStillThere;
    // Whether the task's target root went away (moved or removed) during the task: looked at
    // now unless already known; the first time, one line says so and the task ends.
    bool targetGone()
    {
        if (state.targetLost)
            return true;
        if (!targetStillThere || targetStillThere())
            return false;
        state.targetLost = true;
        state.errorSeen = true;
        AddStatusLine(targetPath + ": the target folder was moved or removed during the run",
                      RowImage::Error);
        return true;
    }
    std::string targetPath; // the task's target root, for that line
    // Copies whose source changed while they were made, each tried once more at the end of
    // its folder (its folders are still open then): run by retryTornCopies.
    std::vector<std::function<void()>> tornRetries;
    bool retryingTorn = false;
    // Runs the retries waiting so far (the walk calls it before each folder is finished).
    void retryTornCopies()
    {
        if (tornRetries.empty() || retryingTorn)
            return;
        auto retries = std::move(tornRetries);
        tornRetries.clear();
        retryingTorn = true;
        for (const auto &retry : retries) {
            if (!state.stopRequested && !state.targetLost)
                retry();
        }
        retryingTorn = false;
    }
    // How many times, 100 ms apart, a task looks again at a target another run holds before
    // it leaves the target to that run.
    int targetHoldTries = 30;

private:
    FileOpsRules rulesOfRun()
    {
        FileOpsRules rules;
        rules.stopRequested = [this] { return stopSeen(); };
        rules.volumes = &volumes;
        return rules;
    }
    // Lets a pending Stop or Ctrl+C arrive, then tells whether the run is to stop.
    bool stopSeen()
    {
        PumpMessages();
        return state.stopRequested;
    }
};

} // namespace tarnwick
