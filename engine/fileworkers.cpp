#include "fileworkers.h"

#include <chrono>

namespace tarnwick {

FileWorkers::FileWorkers(Platform &platform, std::vector<ItemId> protectedFolders,
                         FileWorkersOptions options)
    : m_platform(platform), m_protected(std::move(protectedFolders)), m_options(std::move(options))
{
    for (int i = 0; i < m_options.threads; ++i)
        m_threads.emplace_back([this] { workerLoop(); });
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

void FileWorkers::finishWork()
{
    std::unique_lock lock(m_mutex);
    ++m_waitingForDone;
    m_jobDone.wait(lock, [this] { return allDone(); });
    --m_waitingForDone;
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
        lock.unlock();
        try {
            job->work(ops);
        } catch (...) {
            job->failure = std::current_exception();
        }
        lock.lock();
        job->done = true;
        // Woken only when someone waits: a wake-up per job would cost a system call each.
        if (m_waitingForDone > 0)
            m_jobDone.notify_all();
    }
}

void FileWorkers::submit(uint64_t bytes, Work work, Publish publish)
{
    publishFront(false);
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
                m_jobs.push_back(std::move(job));
                m_bytesInFlight += bytes;
                if (m_idleWorkers > 0)
                    m_workAvailable.notify_one();
                return;
            }
        }
        publishFront(true);
    }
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
        publishFront(true);
    }
}

void FileWorkers::publishFront(bool wait)
{
    if (m_publishing)
        return;
    const auto step = std::chrono::milliseconds(m_options.waitStepMilliseconds);
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            if (m_jobs.empty())
                return;
            if (!m_jobs.front()->done) {
                if (!wait)
                    return;
                ++m_waitingForDone;
                const bool done =
                    m_jobDone.wait_for(lock, step, [this] { return m_jobs.front()->done; });
                --m_waitingForDone;
                if (!done) {
                    lock.unlock();
                    if (m_options.whileWaiting)
                        m_options.whileWaiting();
                    continue;
                }
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            --m_next;
            m_bytesInFlight -= job->bytes;
        }
        wait = false; // one job published: the rest only as far as they are done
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
