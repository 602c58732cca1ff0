#include "posixreadahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace tarnwick::posix {

namespace {

// More threads than this only queue on the same disk.
constexpr long kMaxWorkers = 4;

// One thread taking jobs in the order given; joined when the process ends.
class AheadThread
{
public:
    ~AheadThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }

    void run(std::function<void()> job)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            if (!m_thread.joinable())
                m_thread = std::thread([this] { serve(); });
        }
        m_wake.notify_one();
    }

private:
    void serve()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace

int configuredWorkerThreads()
{
    // Asked once: the environment and the cores do not change during a run.
    static const int threads = [] {
        // TARNWICK_FILE_WORKERS sets the number (0: none), for comparing runs and for a
        // machine whose disk suffers from work in parallel.
        if (const char *set = std::getenv("TARNWICK_FILE_WORKERS");
            set != nullptr && set[0] != '\0') {
            char *end = nullptr;
            const long count = std::strtol(set, &end, 10);
            if (*end == '\0' && count >= 0)
                return static_cast<int>(std::min<long>(count, kMaxWorkers));
        }
        // One core gains nothing from a second thread.
        const unsigned cores = std::thread::hardware_concurrency();
        return cores < 2 ? 0 : static_cast<int>(std::min<unsigned>(cores, kMaxWorkers));
    }();
    return threads;
}

bool readAheadAvailable()
{
    return configuredWorkerThreads() > 0;
}

void runAhead(std::function<void()> job)
{
    static AheadThread thread;
    thread.run(std::move(job));
}

} // namespace tarnwick::posix
