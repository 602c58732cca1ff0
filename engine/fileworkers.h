#pragma once

// The disk work of file copies and replaces, done by a few threads while the walk goes on.
//
// The walk decides, in its order, what to do with each entry and hands the disk work of a
// plain file over with submit(); a worker does it with a FileOps of its own. What the work
// means for the run (status lines, counters) is published on the walk's thread, in the order
// the walk handed the work out: a job's publication waits until every earlier one is
// published, so the status list, the counters and the log read as a run on one thread gives
// them. Whatever the walk shows itself waits likewise (settle()).
//
// Stop: the workers see the run's stop request between blocks of a large copy, which then
// ends as a stopped copy does on one thread (the partial copy removed, the old version kept);
// a small copy in flight finishes whole.

#include "fileops.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

struct FileWorkersOptions
{
    int threads = 2;
    // Jobs handed out and not yet published; the walk waits at this many.
    size_t maxJobs = 64;
    // Bytes of the jobs in flight; the walk waits above this (one larger job still goes).
    uint64_t maxBytes = 256ull << 20;
    // How much of a file a worker copies before it looks for a stop request.
    uint64_t copyStep = FileOpsRules{}.copyStep;
    // Called on the walk's thread about every waitStepMilliseconds while it waits for a job
    // (the host's pending work: Stop, the window's events).
    std::function<void()> whileWaiting;
    int waitStepMilliseconds = 16;
};

class FileWorkers
{
public:
    // The disk work of one job, run on a worker with that worker's FileOps.
    using Work = std::function<void(FileOps &)>;
    // What the job's outcome means for the run, on the walk's thread.
    using Publish = std::function<void()>;
    // Idle workers are woken once this many jobs, or bytes, wait for them.
    static constexpr size_t kWakeJobs = 4;
    static constexpr uint64_t kWakeBytes = 1ull << 20;

    FileWorkers(Platform &platform, std::vector<ItemId> protectedFolders,
                FileWorkersOptions options);
    FileWorkers(const FileWorkers &) = delete;
    FileWorkers &operator=(const FileWorkers &) = delete;
    // Lets the work in flight finish, then ends the threads; what was not published then
    // (the walk settles before it ends) is not.
    ~FileWorkers();

    // Hands work of about bytes over; waits (publishing) while too much is in flight. A job
    // without work is done from the start: only its publication waits for its turn.
    void submit(uint64_t bytes, Work work, Publish publish);
    // Hands out a job without disk work: publish runs in its turn, once every job handed out
    // before it is published.
    void submitInTurn(Publish publish);
    // Waits for every job handed out and publishes them in order. Called from inside a
    // publication it returns at once (that publication is the next in order).
    void settle();
    // Waits until no work is in flight or waiting, publishing nothing: the open folders the
    // jobs work in may then be closed (a level left by an exception).
    void finishWork();
    // Whether every job handed out is published.
    bool idle();
    // Bytes of the jobs handed out and not yet published.
    uint64_t bytesInFlight();
    // The run's stop request, as the walk's thread last saw it.
    void setStopRequested(bool stop) { m_stop.store(stop, std::memory_order_relaxed); }

private:
    struct Job
    {
        uint64_t bytes = 0;
        Work work;
        Publish publish;
        bool done = false;
        std::exception_ptr failure; // what the work threw, thrown again at its publication
    };

    void workerLoop();
    // Every job handed out is done (m_mutex held).
    bool allDone() const;
    // Wakes the idle workers when jobs wait for them (m_mutex held): before anyone waits
    // for a job to be done.
    void wakeForWaitingJobs();
    // Publishes the jobs at the front that are done; first waits, when waitFor is not 0,
    // until the job numbered waitFor (from 1; the last one when there are fewer) and the
    // first one are done, calling whileWaiting about every wait step.
    void publishFront(size_t waitFor);

    Platform &m_platform;
    const std::vector<ItemId> m_protected;
    const FileWorkersOptions m_options;
    std::atomic<bool> m_stop{false};

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_jobDone;
    // Every job not yet published, in the walk's order; m_next: the first not yet taken.
    std::deque<std::shared_ptr<Job>> m_jobs;
    size_t m_next = 0;
    uint64_t m_bytesInFlight = 0;
    uint64_t m_untakenBytes = 0;    // of the jobs no worker has taken yet
    int m_idleWorkers = 0;          // workers waiting for a job
    const Job *m_awaited = nullptr; // the job the walk waits for, if any
    int m_waitingForAll = 0;        // threads waiting for every job to be done
    bool m_ending = false;
    bool m_publishing = false;
    std::vector<std::thread> m_threads;
};

} // namespace tarnwick
