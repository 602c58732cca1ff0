#pragma once

// Folder listings on POSIX: a folder's entries read a batch of names at a time and described
// relative to the folder, on the read-ahead thread where that helps, and the sub-folders of
// a folder that is only read, opened and listed ahead of the walk.

#include "platform.h"
#include "posixbatch.h"
#include "posixfs.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tarnwick::posix {

class AheadFolders;

// Entries read from a descriptor of the folder's own, a batch of names at a time, each batch
// described at once relative to it without following a link (posixbatch). Described
// together with another listing, a listing reads ahead on the read-ahead thread, which then
// helps with the other one: each batch is described by whichever thread takes it first, and
// the batches are handed out in the folder's order.
class PosixListing : public DirListing
{
public:
    explicit PosixListing(Fd fd) : m_stream(std::move(fd)) {}

    ~PosixListing() override;
    PosixListing(const PosixListing &) = delete;
    PosixListing &operator=(const PosixListing &) = delete;

    bool next(DirEntry &entry) override;

    // The folder's sub-folders are to be made ready ahead, in this listing's order.
    void attachAhead(std::shared_ptr<AheadFolders> ahead) { m_ahead = std::move(ahead); }

    // Makes this unread listing read ahead from the start: describeAhead() then describes
    // its batches on the calling thread while the reader takes them, holding at most most
    // entries for the reader.
    void beginAhead(size_t most);

    // On the read-ahead thread, once after beginAhead().
    void describeAhead() { helpAhead(); }
    bool failed() const override { return m_failed; }

    void describeTogether(DirListing &other) override;

private:
    // Names handed to one batch of status calls.
    static constexpr size_t kBatch = 256;
    // A folder with fewer entries than this is described where it is read: handing it over
    // costs about as much as the calls themselves.
    static constexpr size_t kAheadMinimum = 16;
    // Entries held described ahead of the reader before the read-ahead pauses (at most about
    // 28 MiB): enough to go on through a large folder while its twin is read, as a walk
    // holds the twin's entries too.
    static constexpr size_t kAheadMost = 1024 * kBatch;

    // One batch of names and their status calls.
    struct Batch
    {
        std::vector<std::string> names;
        std::vector<StatusRequest> requests;
        std::vector<DirEntry> entries;
        bool failed = false;
    };

    // A batch taken by a thread, in the folder's order; ready once described.
    struct Slot
    {
        std::vector<DirEntry> entries;
        bool ready = false;
    };

    // What the reader and the read-ahead thread share; guarded by mutex, but for the stream,
    // which one thread at a time reads under streamMutex (taken first).
    struct Shared
    {
        std::mutex streamMutex;
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Slot> slots;             // taken batches not yet handed out, the next first
        size_t held = 0;                    // entries described and not yet handed out
        int jobs = 0;                       // read-ahead jobs handed over and not ended
        bool end = false;                   // every name of the folder was taken
        bool failed = false;                // a read error or a failed status call
        bool cancelled = false;             // the listing is going away
        std::atomic<unsigned> completed{0}; // batches described, read without the lock
    };

    void share();

    // The next names of the stream (without "." and ".."); empty at the end of the folder.
    Batch readBatch();

    // Points each request at its name where the batch now is (a batch may have moved since
    // it was read).
    static void aimAtNames(Batch &batch);

    // Describes a batch's names into its entries.
    static void describe(Batch &batch);

    // The entries of a batch whose status calls were answered.
    static void collectEntries(Batch &batch);

    // A described batch becomes the entries next() hands out.
    void takeDescribed(Batch &batch);

    // The next batch read and described here; false at the end of the folder.
    bool readInline();

    // Takes the next batch of names for the calling thread to describe into slot; false when
    // no name is left (or the listing is going away).
    bool take(Batch &batch, Slot *&slot);

    // Describes a taken batch and hands it to its slot.
    void complete(Batch &batch, Slot &slot);

    // On the read-ahead thread: describes batches until the folder ends, the listing goes
    // away, or m_aheadMost entries wait for the reader.
    void helpAhead();

    // The next batch in the folder's order: handed out when described, otherwise the reader
    // describes the batch after it meanwhile; false at the end of the folder.
    bool takeShared();

    // Hands the read-ahead over again once it paused with the reader far enough behind
    // (called with the lock held).
    void resumeAhead();

    // Asks for the next sub-folder of the present batch after the entry just handed out,
    // once the one asked for before was handed out too.
    void askAhead();

    NameStream m_stream;
    bool m_end = false;     // the stream has no more names
    bool m_started = false; // a batch was read
    std::vector<DirEntry> m_entries;
    size_t m_at = 0;
    bool m_failed = false;
    std::unique_ptr<Shared> m_shared;
    size_t m_aheadMost = kAheadMost; // entries held described ahead of the reader at most
    std::shared_ptr<AheadFolders> m_ahead;
    size_t m_askedTo = 0; // one past the present batch's entries looked at for asking ahead
};

// Sub-folders of a folder that is only read, opened and listed on the read-ahead thread
// before the walk comes to them: while the walk is in one sub-folder, the next one in the
// listing's order is made ready. At most two are held; one passed over goes when a third is
// asked for. What is held is closed by the thread that owns the folder, never by the
// read-ahead thread.
class AheadFolders : public std::enable_shared_from_this<AheadFolders>
{
public:
    // folderFd: the folder's own descriptor, open as long as this is (close() first).
    explicit AheadFolders(int folderFd) : m_folderFd(folderFd) {}
    AheadFolders(const AheadFolders &) = delete;
    AheadFolders &operator=(const AheadFolders &) = delete;

    // A sub-folder opened ahead: its descriptor, status and listing, not yet read from.
    struct Ready
    {
        Fd fd;
        struct stat st = {};
        std::unique_ptr<PosixListing> listing;
    };

    // Asks for the sub-folder name to be made ready.
    void request(const std::string &name);
    // The sub-folder name if it was made ready; nullopt when it is to be opened here (never
    // asked for, not begun yet, or it could not be opened ahead: the caller's own open then
    // tells why).
    std::optional<Ready> take(const std::string &name);
    // Nothing more is begun; what is under way ends and what is held is closed.
    void close();

private:
    struct Held
    {
        enum class State { Queued, Running, Done };
        std::string name;
        State state = State::Queued;
        bool cancelled = false;
        bool opened = false;
        Ready ready;
    };
    static constexpr size_t kMostHeld = 2;
    // Entries of a sub-folder described before the walk comes to it; the rest is read ahead
    // once the walk reads it (a large folder is not held whole beside the one being walked).
    static constexpr size_t kMostDescribed = 4096;

    // On the read-ahead thread.
    void prepare(const std::shared_ptr<Held> &held);
    // Waits until which is no longer under way, then takes it out of the queue (lock held);
    // what it holds is moved into out, for the caller to close outside the lock.
    void drop(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Held> &which,
              std::vector<Ready> &out);

    const int m_folderFd;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<Held>> m_held; // in the order asked for
    bool m_closed = false;
};

} // namespace tarnwick::posix
