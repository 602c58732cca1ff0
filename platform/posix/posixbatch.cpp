#include "posixbatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/sysmacros.h>

#ifdef TARNWICK_HAVE_URING
#include <liburing.h>
#endif

namespace tarnwick::posix {

namespace {

void describeOne(StatusRequest &request)
{
    request.error = 0;
    if (statx(request.folderFd, request.name, AT_SYMLINK_NOFOLLOW, kListingStatxMask,
              &request.answer) != 0)
        request.error = errno;
}

void describeEach(std::span<StatusRequest> requests)
{
    for (StatusRequest &request : requests)
        describeOne(request);
}

#ifdef TARNWICK_HAVE_URING

// Off for the whole process unless the environment asks for rings, or once a ring turned
// out unusable here (the next thread would only meet the same refusal).
std::atomic<bool> ringsRefused{[] {
    const char *on = std::getenv("TARNWICK_IO_URING");
    return on == nullptr || *on == '\0' || std::strcmp(on, "0") == 0;
}()};

constexpr unsigned kRingEntries = 128;
// Fewer requests than this are asked one by one: setting up a ring and handing a few calls
// to the kernel's workers costs more than the calls themselves (a one-file run).
constexpr size_t kRingMinimum = 8;

// This thread's ring, set up on first use and closed with the thread.
class Ring
{
public:
    Ring()
    {
        if (ringsRefused.load(std::memory_order_relaxed))
            return;
        if (io_uring_queue_init(kRingEntries, &m_ring, 0) != 0) {
            ringsRefused.store(true, std::memory_order_relaxed);
            return;
        }
        m_ready = true;
        // Kernels before 5.6 have rings but no statx in them.
        io_uring_probe *probe = io_uring_get_probe_ring(&m_ring);
        const bool hasStatx = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_STATX);
        if (probe != nullptr)
            io_uring_free_probe(probe);
        if (!hasStatx)
            refuse();
    }
    ~Ring()
    {
        if (m_ready)
            io_uring_queue_exit(&m_ring);
    }
    Ring(const Ring &) = delete;
    Ring &operator=(const Ring &) = delete;

    bool ready() const { return m_ready && !ringsRefused.load(std::memory_order_relaxed); }

    // Describes requests in submissions of at most kRingEntries; false when the ring failed
    // before every answer came (the caller then asks the rest one by one).
    bool describe(std::span<StatusRequest> requests, size_t &done)
    {
        done = 0;
        while (done < requests.size()) {
            const size_t count = std::min<size_t>(kRingEntries, requests.size() - done);
            for (size_t i = 0; i < count; ++i) {
                StatusRequest &request = requests[done + i];
                io_uring_sqe *sqe = io_uring_get_sqe(&m_ring);
                io_uring_prep_statx(sqe, request.folderFd, request.name, AT_SYMLINK_NOFOLLOW,
                                    kListingStatxMask, &request.answer);
                io_uring_sqe_set_data64(sqe, done + i);
                request.error = -1; // no answer yet
            }
            // One entry into the kernel hands the batch over and waits for all its answers;
            // the answers are then read from the ring without another call.
            int submitted = 0;
            do {
                submitted = io_uring_submit_and_wait(&m_ring, static_cast<unsigned>(count));
            } while (submitted == -EINTR);
            if (submitted < 0) {
                refuse();
                return false;
            }
            // Every submitted request is answered before the next batch (and before the
            // requests' memory goes back to the caller).
            for (int answered = 0; answered < submitted;) {
                io_uring_cqe *cqe = nullptr;
                const int waited = io_uring_wait_cqe(&m_ring, &cqe);
                if (waited == -EINTR)
                    continue;
                if (waited < 0) {
                    refuse();
                    return false;
                }
                StatusRequest &request = requests[io_uring_cqe_get_data64(cqe)];
                request.error = cqe->res < 0 ? -cqe->res : 0;
                io_uring_cqe_seen(&m_ring, cqe);
                ++answered;
            }
            done += static_cast<size_t>(submitted);
            if (static_cast<size_t>(submitted) < count) {
                // The kernel took only part of the batch: the ring goes, and with it the
                // entries left in its queue; the caller asks those one by one.
                refuse();
                return false;
            }
        }
        return true;
    }

private:
    void refuse()
    {
        ringsRefused.store(true, std::memory_order_relaxed);
        if (m_ready)
            io_uring_queue_exit(&m_ring);
        m_ready = false;
    }

    io_uring m_ring = {};
    bool m_ready = false;
};

Ring &threadRing()
{
    thread_local Ring ring;
    return ring;
}

#endif

} // namespace

void describeAll(std::span<StatusRequest> requests)
{
#ifdef TARNWICK_HAVE_URING
    if (batchedStatusCalls(requests.size())) {
        size_t done = 0;
        if (threadRing().describe(requests, done))
            return;
        // Whatever the ring left unanswered is asked plainly.
        describeEach(requests.subspan(done));
        return;
    }
#endif
    describeEach(requests);
}

bool batchedStatusCalls(size_t count)
{
#ifdef TARNWICK_HAVE_URING
    return count >= kRingMinimum && !ringsRefused.load(std::memory_order_relaxed) &&
           threadRing().ready();
#else
    (void)count;
    return false;
#endif
}

struct stat statOf(const struct statx &answer)
{
    struct stat st = {};
    st.st_dev = makedev(answer.stx_dev_major, answer.stx_dev_minor);
    st.st_ino = answer.stx_ino;
    st.st_mode = answer.stx_mode;
    st.st_uid = answer.stx_uid;
    st.st_gid = answer.stx_gid;
    st.st_nlink = answer.stx_nlink;
    st.st_size = static_cast<off_t>(answer.stx_size);
    st.st_atim = {answer.stx_atime.tv_sec, answer.stx_atime.tv_nsec};
    st.st_mtim = {answer.stx_mtime.tv_sec, answer.stx_mtime.tv_nsec};
    return st;
}

} // namespace tarnwick::posix
