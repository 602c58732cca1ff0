#include "fileworkers.h"

#include <algorithm>
#include <chrono>

namespace tarnwick {

FileWorkers::FileWorkers(Platform &platform, std::vector<ItemId> protectedFolders,
                         FileWorkersOptions options)
    : m_platform(platform), m_protected(std::move(protectedFolders)), m_options(std::move(options))
{
}

FileWorkers::~FileWorkers()
{
    finishWork();
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_workAvailable.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void FileWorkers::wakeForWaitingJobs()
{
    if (m_idleWorkers > 0 && m_next < m_jobs.size())
        m_workAvailable.notify_all();
}

void FileWorkers::finishWork()
{
    std::unique_lock lock(m_mutex);
    wakeForWaitingJobs();
    ++m_waitingForAll;
    m_jobDone.wait(lock, [this] { return allDone(); });
    --m_waitingForAll;
}

bool FileWorkers::allDone() const
{
    for (const auto &job : m_jobs) {
        if (!job->done)
            return false;
    }
    return true;
}

void FileWorkers::workerLoop()
{
    FileOpsRules rules;
    rules.stopRequested = [this] { return m_stop.load(std::memory_order_relaxed); };
    rules.protectedFolders = m_protected;
    rules.copyStep = m_options.copyStep;
    rules.lendWriteAccess = false;
    FileOps ops(m_platform, std::move(rules));

    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_ending && m_next == m_jobs.size()) {
            ++m_idleWorkers;
            m_workAvailable.wait(lock, [this] { return m_ending || m_next < m_jobs.size(); });
            --m_idleWorkers;
        }
        if (m_next == m_jobs.size())
            return;
        const std::shared_ptr<Job> job = m_jobs[m_next++];
        m_untakenBytes -= job->bytes;
        if (job->done)
            continue; // nothing to do but publish
        lock.unlock();
        try {
            job->work(ops);
        } catch (...) {
            job->failure = std::current_exception();
        }
        lock.lock();
        job->done = true;
        // Woken only when someone waits for this: a wake-up per job would cost a system call.
        if (m_awaited == job.get() || (m_waitingForAll > 0 && allDone()))
            m_jobDone.notify_all();
    }
}

void FileWorkers::submit(uint64_t bytes, Work work, Publish publish)
{
    // Started with the first copy: a walk that copies nothing costs no thread.
    if (m_threads.empty() && work) {
        for (int i = 0; i < m_options.threads; ++i)
            m_threads.emplace_back([this] { workerLoop(); });
    }
    publishFront(0);
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            const bool roomForJob = m_jobs.size() < m_options.maxJobs;
            const bool roomForBytes =
                m_bytesInFlight == 0 || m_bytesInFlight + bytes <= m_options.maxBytes;
            if (roomForJob && roomForBytes) {
                auto job = std::make_shared<Job>();
                job->bytes = bytes;
                job->work = std::move(work);
                job->publish = std::move(publish);
                job->done = !job->work; // nothing to do but publish
                m_jobs.push_back(std::move(job));
                m_bytesInFlight += bytes;
                m_untakenBytes += bytes;
                // An idle worker is woken for a few small jobs at once, or a large one: a
                // wake-up per small file would cost more than the file.
                if (m_idleWorkers > 0 &&
                    (m_jobs.size() - m_next >= kWakeJobs || m_untakenBytes >= kWakeBytes))
                    m_workAvailable.notify_all();
                return;
            }
        }
        // No room: a quarter of the jobs are let finish before the walk goes on, so that it
        // does not wake for every job.
        publishFront(std::max<size_t>(1, m_options.maxJobs / 4));
    }
}

void FileWorkers::submitInTurn(Publish publish)
{
    submit(0, {}, std::move(publish));
}

bool FileWorkers::idle()
{
    const std::lock_guard lock(m_mutex);
    return m_jobs.empty();
}

uint64_t FileWorkers::bytesInFlight()
{
    const std::lock_guard lock(m_mutex);
    return m_bytesInFlight;
}

void FileWorkers::settle()
{
    if (m_publishing)
        return;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_jobs.empty())
                return;
        }
        publishFront(1);
    }
}

void FileWorkers::publishFront(size_t waitFor)
{
    if (m_publishing)
        return;
    const auto step = std::chrono::milliseconds(m_options.waitStepMilliseconds);
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex, std::defer_lock);
            // Publishing on the way is only worth it when the lock is free.
            if (waitFor == 0 && !lock.try_lock())
                return;
            if (!lock.owns_lock())
                lock.lock();
            if (m_jobs.empty())
                return;
            if (!m_jobs.front()->done) {
                if (waitFor == 0)
                    return;
                const Job *awaited = m_jobs[std::min(waitFor, m_jobs.size()) - 1].get();
                wakeForWaitingJobs();
                m_awaited = awaited;
                const bool done =
                    m_jobDone.wait_for(lock, step, [awaited] { return awaited->done; });
                m_awaited = nullptr;
                if (!done) {
                    lock.unlock();
                    if (m_options.whileWaiting)
                        m_options.whileWaiting();
                    continue;
                }
                if (!m_jobs.front()->done) {
                    // A later job ended before the first one (a large copy): the room the
                    // caller waits for comes with the first, so that one is waited for in
                    // turn, the host pumped meanwhile (Stop reaches the large copy).
                    waitFor = 1;
                    continue;
                }
                waitFor = 0; // from here on, only as far as the jobs are done
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            if (m_next > 0)
                --m_next;
            else
                m_untakenBytes -= job->bytes; // done from the start, no worker took it
            m_bytesInFlight -= job->bytes;
        }
        waitFor = 0;
        if (job->failure)
            std::rethrow_exception(job->failure);
        m_publishing = true;
        struct Reset
        {
            bool &flag;
            ~Reset() { flag = false; }
        } reset{m_publishing};
        job->publish();
    }
}

} // namespace tarnwick
