/*
 * Reads a folder's names in batches, turns each batch into described entries and hands them out
 * one by one through next(). A listing without m_shared does this on the reader's thread; with it,
 * the reader and the read-ahead thread take batches from one stream, and slots added while that
 * stream is locked keep the folder's order. Errors gather in m_failed, which is complete only
 * after next() has returned false. AheadFolders uses the same listings to open sub-folders early:
 * request() queues one, prepare() opens it, take() or close() collects it.
 */
#include "posixlisting.h"

#include "posixfolder.h"
#include "posixreadahead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace tarnwick::posix {

namespace {

// Waits without sleeping, for at most a fifth of a millisecond, while counter still holds seen.
void waitAwakeWhile(const std::atomic<unsigned> &counter, unsigned seen)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (counter.load(std::memory_order_acquire) == seen &&
           std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 16; ++i) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }
}

} // namespace

PosixListing::~PosixListing()
{
    if (!m_shared)
        return;
    // A read-ahead job reads this listing's stream: it must have ended before the stream goes.
    std::unique_lock lock(m_shared->mutex);
    // Makes take() refuse further batches, so a running job ends after the batch it is on. The
    // wait relies on each counted job passing through helpAhead(), which is why beginAhead() must
    // be followed by describeAhead().
    m_shared->cancelled = true;
    m_shared->changed.wait(lock, [this] { return m_shared->jobs == 0; });
}

bool PosixListing::next(DirEntry &entry)
{
    // A loop, since a batch can have names and still give no entries, when all of them vanished
    // before they were described.
    while (m_at == m_entries.size()) {
        if (!(m_shared ? takeShared() : readInline()))
            return false;
        // Counted within the batch just used up, so it starts over with the new one.
        m_askedTo = 0;
    }
    entry = std::move(m_entries[m_at++]);
    if (m_ahead)
        askAhead();
    return true;
}

void PosixListing::beginAhead(size_t most)
{
    m_started = true;
    m_aheadMost = most;
    share();
    m_shared->jobs = 1;
}

void PosixListing::describeTogether(DirListing &other)
{
    auto *peer = dynamic_cast<PosixListing *>(&other);
    if (peer == nullptr || peer == this || m_started || peer->m_started)
        return;
    m_started = peer->m_started = true;
    Batch mine = readBatch();
    Batch theirs = peer->readBatch();
    // A folder that ended after 15 names is described here; one with 16 is handed over if the
    // read-ahead is available.
    if (!readAheadAvailable() || (m_end && mine.names.size() < kAheadMinimum)) {
        describe(mine);
        takeDescribed(mine);
        peer->describe(theirs);
        peer->takeDescribed(theirs);
        return;
    }
    // This folder is described on the read-ahead thread while the caller describes the
    // other one; the thread then helps with the other one's later batches.
    share();
    // The slot for the batch already read goes in before the job starts, so later batches queue up
    // behind it. The pointer stays good because a deque keeps its elements in place when others
    // are added or removed at its ends.
    m_shared->slots.emplace_back();
    Slot *first = &m_shared->slots.back();
    m_shared->jobs = 1;
    runAhead([this, first, batch = std::move(mine)]() mutable {
        complete(batch, *first);
        helpAhead();
    });
    if (!peer->m_end) {
        peer->share();
        peer->m_shared->jobs = 1;
        runAhead([peer] { peer->helpAhead(); });
    }
    peer->describe(theirs);
    peer->takeDescribed(theirs);
}

void PosixListing::share()
{
    m_shared = std::make_unique<Shared>();
    m_shared->end = m_end;
}

PosixListing::Batch PosixListing::readBatch()
{
    Batch batch;
    if (m_end)
        return batch;
    const NamesRead read = m_stream.read(kBatch, batch.names);
    m_end = read.end;
    batch.failed = read.failed;
    batch.requests.resize(batch.names.size());
    for (StatusRequest &request : batch.requests)
        request.folderFd = m_stream.fd();
    return batch;
}

void PosixListing::aimAtNames(Batch &batch)
{
    for (size_t i = 0; i < batch.names.size(); ++i)
        batch.requests[i].name = batch.names[i].c_str();
}

void PosixListing::describe(Batch &batch)
{
    aimAtNames(batch);
    describeAll(batch.requests);
    collectEntries(batch);
}

void PosixListing::collectEntries(Batch &batch)
{
    batch.entries.reserve(batch.names.size());
    for (size_t i = 0; i < batch.names.size(); ++i) {
        const StatusRequest &request = batch.requests[i];
        if (request.error != 0) {
            // An entry that vanished since it was read is no entry.
            batch.failed = batch.failed || request.error != ENOENT;
            continue;
        }
        batch.entries.push_back(describedEntry(batch.names[i], statOf(request.answer)));
    }
}

void PosixListing::takeDescribed(Batch &batch)
{
    m_entries = std::move(batch.entries);
    m_at = 0;
    m_failed = m_failed || batch.failed;
}

bool PosixListing::readInline()
{
    m_started = true;
    Batch batch = readBatch();
    if (batch.names.empty()) {
        m_failed = m_failed || batch.failed;
        return false;
    }
    describe(batch);
    takeDescribed(batch);
    return true;
}

bool PosixListing::take(Batch &batch, Slot *&slot)
{
    // Held until the slot is added below, so slots line up in the order their names were read. The
    // other mutex is left free during the read itself, so finished batches can be stored and
    // collected meanwhile.
    const std::lock_guard streamLock(m_shared->streamMutex);
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->end || m_shared->cancelled)
            return false;
    }
    batch = readBatch();
    const std::lock_guard lock(m_shared->mutex);
    m_shared->end = m_end;
    if (batch.names.empty()) {
        m_shared->failed = m_shared->failed || batch.failed;
        m_shared->changed.notify_all();
        return false;
    }
    slot = &m_shared->slots.emplace_back();
    return true;
}

void PosixListing::complete(Batch &batch, Slot &slot)
{
    describe(batch);
    const std::lock_guard lock(m_shared->mutex);
    m_shared->failed = m_shared->failed || batch.failed;
    m_shared->held += batch.entries.size();
    slot.entries = std::move(batch.entries);
    slot.ready = true;
    m_shared->completed.fetch_add(1, std::memory_order_release);
    m_shared->changed.notify_all();
}

void PosixListing::helpAhead()
{
    for (;;) {
        {
            const std::lock_guard lock(m_shared->mutex);
            if (m_shared->held >= m_aheadMost)
                break;
        }
        Batch batch;
        Slot *slot = nullptr;
        if (!take(batch, slot))
            break;
        complete(batch, *slot);
    }
    // Notified under the lock: once it is released with jobs at 0, the destructor may go on and
    // destroy m_shared.
    const std::lock_guard lock(m_shared->mutex);
    --m_shared->jobs;
    m_shared->changed.notify_all();
}

bool PosixListing::takeShared()
{
    std::unique_lock lock(m_shared->mutex);
    bool waitedAwake = false;
    for (;;) {
        if (!m_shared->slots.empty() && m_shared->slots.front().ready) {
            m_entries = std::move(m_shared->slots.front().entries);
            m_shared->slots.pop_front();
            m_shared->held -= m_entries.size();
            m_at = 0;
            resumeAhead();
            return true;
        }
        if (m_shared->slots.empty() && m_shared->end) {
            // Errors of shared batches, from either thread, reach m_failed only here, at the end
            // of the folder.
            m_failed = m_failed || m_shared->failed;
            return false;
        }
        if (m_shared->end) {
            // The other thread is describing the batch, which takes less time than
            // putting this thread to sleep and waking it again: waited for awake a
            // while first, then asleep (the state checked again in between).
            if (!waitedAwake) {
                waitedAwake = true;
                // Read under the lock that complete() holds when it counts up, so a batch finished
                // after the check above changes the value and ends the wait.
                const unsigned seen = m_shared->completed.load(std::memory_order_relaxed);
                lock.unlock();
                waitAwakeWhile(m_shared->completed, seen);
                lock.lock();
                continue;
            }
            waitedAwake = false;
            m_shared->changed.wait(lock);
            continue;
        }
        // More names may be left, so the reader describes a batch itself rather than wait for the
        // front one. It goes into a slot of its own, and the loop then looks at the front again.
        lock.unlock();
        Batch batch;
        Slot *slot = nullptr;
        if (take(batch, slot))
            complete(batch, *slot);
        lock.lock();
    }
}

void PosixListing::resumeAhead()
{
    // Restarts only at half the limit, so that a job is not handed over anew for each batch
    // collected. With m_aheadMost at 4096, a paused read-ahead resumes once 2048 entries or fewer
    // are held.
    if (m_shared->jobs != 0 || m_shared->end || m_shared->held > m_aheadMost / 2)
        return;
    m_shared->jobs = 1;
    runAhead([this] { helpAhead(); });
}

void PosixListing::askAhead()
{
    // For the entries file, A, file, B, with A and B folders, handing out the first file asks for
    // A and sets m_askedTo to 2. Handing out A makes m_at 2 and asks for B. With no folder left,
    // m_askedTo goes past the end of the batch, which stops further searches in it.
    if (m_askedTo > m_at)
        return;
    size_t at = std::max(m_at, m_askedTo);
    while (at < m_entries.size() && m_entries[at].kind != ItemKind::Folder)
        ++at;
    m_askedTo = at + 1;
    if (at < m_entries.size())
        m_ahead->request(m_entries[at].name);
}

void AheadFolders::request(const std::string &name)
{
    // Declared before the lock and so destroyed after it is released: closing a listing may wait
    // for its read-ahead job, which should not hold up others on m_mutex.
    std::vector<Ready> closed;
    std::unique_lock lock(m_mutex);
    if (m_closed)
        return;
    for (const auto &held : m_held) {
        if (held->name == name)
            return;
    }
    if (m_held.size() >= kMostHeld)
        drop(lock, m_held.front(), closed);
    auto held = std::make_shared<Held>();
    held->name = name;
    m_held.push_back(held);
    // The job shares ownership of both objects, so they last until it has run, even if the entry
    // was dropped meanwhile.
    runAhead([self = shared_from_this(), held] { self->prepare(held); });
}

std::optional<AheadFolders::Ready> AheadFolders::take(const std::string &name)
{
    std::vector<Ready> closed;
    std::unique_lock lock(m_mutex);
    auto at = std::find_if(m_held.begin(), m_held.end(),
                           [&](const auto &held) { return held->name == name; });
    if (at == m_held.end())
        return std::nullopt;
    // One not begun yet is dropped (the read-ahead thread is busy elsewhere, opening it here
    // is sooner); one under way is waited for.
    drop(lock, *at, closed);
    if (closed.empty())
        return std::nullopt;
    Ready ready = std::move(closed.back());
    closed.pop_back();
    return ready;
}

void AheadFolders::close()
{
    std::vector<Ready> closed;
    std::unique_lock lock(m_mutex);
    m_closed = true;
    // Marked before the first drop(), which lets go of the lock while it waits and so gives queued
    // jobs a chance to run.
    for (const auto &held : m_held) {
        if (held->state == Held::State::Queued)
            held->cancelled = true;
    }
    while (!m_held.empty())
        drop(lock, m_held.front(), closed);
}

void AheadFolders::drop(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Held> &which,
                        std::vector<Ready> &out)
{
    // which may be the queue's own element, which the erase below destroys.
    const std::shared_ptr<Held> held = which;
    if (held->state == Held::State::Queued)
        held->cancelled = true;
    m_changed.wait(lock, [&] { return held->state != Held::State::Running; });
    m_held.erase(std::find(m_held.begin(), m_held.end(), held));
    if (held->opened && !held->cancelled)
        out.push_back(std::move(held->ready));
}

void AheadFolders::prepare(const std::shared_ptr<Held> &held)
{
    {
        const std::lock_guard lock(m_mutex);
        if (held->cancelled || m_closed) {
            held->cancelled = true;
            held->state = Held::State::Done;
            return;
        }
        held->state = Held::State::Running;
    }
    Ready ready;
    ready.fd = openSubFolder(m_folderFd, held->name);
    bool opened = ready.fd.valid() && fstat(ready.fd.get(), &ready.st) == 0;
    PosixListing *listing = nullptr;
    if (opened) {
        Fd names = openForNames(ready.fd.get());
        opened = names.valid();
        if (opened) {
            ready.listing = std::make_unique<PosixListing>(std::move(names));
            listing = ready.listing.get();
            // Comes before the hand-over below, so that the job is already counted if the new
            // owner destroys the listing at once. The plain pointer stays valid for
            // describeAhead(), because that destructor waits for the job.
            listing->beginAhead(kMostDescribed);
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        held->opened = opened;
        if (opened)
            held->ready = std::move(ready);
        // Set before the entries are described, so a caller in drop() waits for the opening alone.
        held->state = Held::State::Done;
        m_changed.notify_all();
    }
    // The listing, once handed over, waits for this before it goes.
    if (listing != nullptr)
        listing->describeAhead();
}

} // namespace tarnwick::posix
