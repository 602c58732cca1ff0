#include "posixfolder.h"

#include "posixbatch.h"
#include "posixreadahead.h"
#include "posixtrash.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarnwick::posix {

FailKind failKindOf(int err)
{
    switch (err) {
    case 0:
        return FailKind::None;
    case ENOENT:
        return FailKind::NotFound;
    case EEXIST:
        return FailKind::Exists;
    case ENOTDIR:
        return FailKind::NotAFolder;
    case EISDIR:
        return FailKind::IsAFolder;
    case ELOOP:
        return FailKind::IsALink;
    case ENOTEMPTY:
        return FailKind::NotEmpty;
    case EACCES:
    case EPERM:
    case EROFS:
        return FailKind::Denied;
    case ENOSPC:
    case EDQUOT:
        return FailKind::NoSpace;
    case ENAMETOOLONG:
        return FailKind::NameTooLong;
    case EXDEV:
        return FailKind::CrossVolume;
    case EOPNOTSUPP:
    case ENOSYS:
        return FailKind::Unsupported;
    default:
        return FailKind::Other;
    }
}

OpResult failureOf(const std::string &what, const std::string &path, int err)
{
    return OpResult::failure(failKindOf(err), failureText(what, path, err), errorText(err));
}

mode_t modeForAttributes(uint32_t attributes, mode_t current, bool isFolder)
{
    mode_t mode = current & 07777;
    if ((attributes & attr::PermissionMask) != 0)
        mode = static_cast<mode_t>((attributes & attr::PermissionMask) >> attr::PermissionShift);
    if ((attributes & attr::Normal) != 0)
        mode |= S_IRUSR | S_IWUSR | (isFolder ? S_IXUSR : 0);
    if ((attributes & attr::ReadOnly) != 0)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return mode;
}

DirEntry describedEntry(const std::string &name, const struct stat &st)
{
    DirEntry entry;
    entry.name = name;
    entry.attributes = attributesOf(name, st);
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    entry.lastWriteTime = fileTimeOf(st.st_mtim);
    entry.accessTime = fileTimeOf(st.st_atim);
    entry.accessTimeRest = static_cast<uint32_t>(st.st_atim.tv_nsec % 100);
    entry.lastWriteTimeRest = static_cast<uint32_t>(st.st_mtim.tv_nsec % 100);
    entry.kind = S_ISREG(st.st_mode)   ? ItemKind::File
                 : S_ISDIR(st.st_mode) ? ItemKind::Folder
                 : S_ISLNK(st.st_mode) ? ItemKind::Link
                                       : ItemKind::Special;
    entry.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    entry.hasOwner = true;
    entry.owner = st.st_uid;
    entry.group = st.st_gid;
    return entry;
}

namespace {

// The two timespecs of utimensat and futimens for times.
struct Stamps
{
    struct timespec both[2];
};

Stamps stampsOf(const ItemTimes &times)
{
    Stamps stamps{{timespecOf(times.access), timespecOf(times.lastWrite)}};
    stamps.both[0].tv_nsec += static_cast<long>(times.accessRest % 100);
    stamps.both[1].tv_nsec += static_cast<long>(times.lastWriteRest % 100);
    return stamps;
}

// Times and owner of whatever the descriptor holds: an open file or an open folder.
OpResult setTimesOf(int fd, const std::string &path, const ItemTimes &times)
{
    if (futimens(fd, stampsOf(times).both) != 0)
        return failureOf("Can not set the time of", path, errno);
    return OpResult::success();
}

OpResult setOwnerOf(int fd, const std::string &path, uint32_t owner, uint32_t group)
{
    if (fchown(fd, owner, group) != 0)
        return failureOf("Can not set the owner of", path, errno);
    return OpResult::success();
}

// A bare name of one entry: no separator, not "." or "..", not empty.
bool isBareName(const std::string &name)
{
    return isPlainName(name) && name.find('\0') == std::string::npos;
}

OpResult notAName(const std::string &name)
{
    return OpResult::failure(FailKind::Other, "Not a name of one item: " + name,
                             "not a name of one item");
}

// Why an open with O_NOFOLLOW failed: ELOOP there means a link sits at the name.
OpResult openFailure(const std::string &what, const std::string &path, int err)
{
    if (err == ELOOP)
        return OpResult::failure(FailKind::IsALink, what + ": " + path + ": is a link",
                                 "it is a link");
    return failureOf(what, path, err);
}

OpResult changedItem(const std::string &what, const std::string &path, const std::string &why)
{
    return OpResult::failure(FailKind::Changed, what + ": " + path + ": " + why, why);
}

// What a file this process has just made was given: its permission bits (the mode asked for
// less the umask) and its owner and group (the process's own, where the folder's group is the
// process's too: a set-group-ID folder or a grpid mount would give the folder's).
struct CreatedFile
{
    bool modeKnown = false;
    mode_t mode = 0;
    bool ownerKnown = false;
    uid_t owner = 0;
    gid_t group = 0;
};

// Gives the unnamed file fd the name in the open folder folderFd: through the descriptor where
// the process may (it needs the right to read any file), else through /proc, the way that
// worked remembered in memory; 0 or errno.
int linkUnnamed(CopyMemory &memory, int fd, int folderFd, const std::string &name)
{
    using Way = CopyMemory::UnnamedLink;
    const Way known = memory.unnamedLink();
    if (known != Way::ThroughProc) {
        if (linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) {
            memory.unnamedLinkWorked(Way::ByDescriptor);
            return 0;
        }
        if ((errno != ENOENT && errno != EPERM) || known == Way::ByDescriptor)
            return errno;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    memory.unnamedLinkWorked(Way::ThroughProc);
    return 0;
}

class PosixInFile : public InFile
{
public:
    PosixInFile(Fd fd, const std::string &name, const struct stat &st, std::string path)
        : m_fd(std::move(fd)), m_info(describedEntry(name, st)), m_path(std::move(path)),
          m_sparse(static_cast<uint64_t>(st.st_blocks) * 512 < static_cast<uint64_t>(st.st_size))
    {
    }
    const DirEntry &info() const override { return m_info; }
    int fd() const { return m_fd.get(); }
    const std::string &path() const { return m_path; }
    // Blocks fewer than the length said when the file was opened: it has holes.
    bool sparse() const { return m_sparse; }

private:
    Fd m_fd;
    DirEntry m_info;
    std::string m_path;
    bool m_sparse;
};

// Copies file data between two descriptors at explicit offsets, in steps.
class PosixOutFile : public OutFile
{
public:
    // created: what the new file was given when it was made, as far as it is known.
    PosixOutFile(Fd fd, std::string path, FolderFacts facts, CopyMemory &memory,
                 CreatedFile created)
        : m_fd(std::move(fd)), m_path(std::move(path)), m_facts(facts), m_memory(memory),
          m_created(created)
    {
    }
    // A file without a name yet, made in the open folder folderFd (which outlives it),
    // whose path ends with the separator.
    void setUnnamedIn(int folderFd, std::string folderPath)
    {
        m_folderFd = folderFd;
        m_folderPath = std::move(folderPath);
    }

    CopyStep copyFrom(InFile &in, uint64_t maxBytes) override
    {
        auto *source = dynamic_cast<PosixInFile *>(&in);
        if (source == nullptr)
            return {0, OpResult::failure(FailKind::Unsupported, "Can not copy to " + m_path,
                                         "not a file of this system")};
        const dev_t device = static_cast<dev_t>(source->info().id.volume);
        const uint64_t size = source->info().size;
#ifdef FICLONE
        if (m_offset == 0 && size > 0 && !m_cloneTried) {
            m_cloneTried = true;
            if (m_memory.mayClone(device, m_facts)) {
                if (ioctl(m_fd.get(), FICLONE, source->fd()) == 0) {
                    m_offset = size;
                    return {size, OpResult::success()};
                }
                if (errno == EOPNOTSUPP || errno == ENOTTY || errno == ENOSYS || errno == EXDEV)
                    m_memory.cloneRefused(device, m_facts);
            }
        }
#endif
        if (maxBytes == 0)
            return {0, OpResult::success()};
        if (!m_sparseKnown) {
            // A source with holes gives a copy with holes.
            m_sparse = source->sparse();
            m_sparseKnown = true;
        }
        if (m_sparse)
            return copySparseStep(*source, maxBytes);
        return copyRun(*source, maxBytes);
    }

private:
    // Copies up to maxBytes of data from where the copy stands: spliced in the kernel where
    // the volumes allow, else read and written.
    CopyStep copyRun(PosixInFile &source, uint64_t maxBytes)
    {
        if (m_splice) {
            for (;;) {
                auto inOffset = static_cast<loff_t>(m_offset);
                auto outOffset = static_cast<loff_t>(m_offset);
                const auto chunk = static_cast<size_t>(std::min<uint64_t>(maxBytes, 1u << 30));
                const ssize_t n =
                    copy_file_range(source.fd(), &inOffset, m_fd.get(), &outOffset, chunk, 0);
                if (n > 0) {
                    m_offset += static_cast<uint64_t>(n);
                    m_spliced = true;
                    return {static_cast<uint64_t>(n), OpResult::success()};
                }
                if (n == 0 && m_spliced)
                    return {0, OpResult::success()};
                if (n < 0 && errno == EINTR)
                    continue;
                // Some file systems cannot splice or report 0 for files they cannot (as
                // under /proc): read and write instead, from where the copy stands.
                if (n < 0 && m_spliced)
                    return {0, failureOf("Can not copy to", m_path, errno)};
                if (n < 0 &&
                    !(errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF || errno == ETXTBSY || errno == EPERM || errno == EIO))
                    return {0, failureOf("Can not copy to", m_path, errno)};
                m_splice = false;
                break;
            }
        }
        if (m_buffer.empty())
            m_buffer.resize(1 << 20);
        uint64_t copied = 0;
        while (copied < maxBytes) {
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(m_buffer.size(), maxBytes - copied));
            ssize_t n = pread(source.fd(), m_buffer.data(), want, static_cast<off_t>(m_offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return {copied, failureOf("Can not read", source.path(), errno)};
            }
            if (n == 0)
                break;
            const char *data = m_buffer.data();
            while (n > 0) {
                const ssize_t written =
                    pwrite(m_fd.get(), data, static_cast<size_t>(n), static_cast<off_t>(m_offset));
                if (written < 0) {
                    if (errno == EINTR)
                        continue;
                    return {copied, failureOf("Can not write", m_path, errno)};
                }
                data += written;
                n -= written;
                m_offset += static_cast<uint64_t>(written);
                copied += static_cast<uint64_t>(written);
            }
        }
        return {copied, OpResult::success()};
    }

    // One step of the copy of a file with holes: a hole is passed over (the copy gets its
    // length, not its blocks), then data up to the next hole or maxBytes is copied.
    CopyStep copySparseStep(PosixInFile &source, uint64_t maxBytes)
    {
        const off_t data = lseek(source.fd(), static_cast<off_t>(m_offset), SEEK_DATA);
        if (data < 0 && errno != ENXIO) {
            // The volume cannot tell holes: copy as a file without any.
            m_sparse = false;
            return copyRun(source, maxBytes);
        }
        if (data < 0) {
            // Only a hole remains up to the end.
            struct stat st = {};
            if (fstat(source.fd(), &st) != 0)
                return {0, failureOf("Can not read", source.path(), errno)};
            const auto end = static_cast<uint64_t>(st.st_size);
            if (end <= m_offset)
                return {0, OpResult::success()};
            if (ftruncate(m_fd.get(), st.st_size) != 0)
                return {0, failureOf("Can not write", m_path, errno)};
            const uint64_t skipped = end - m_offset;
            m_offset = end;
            return {skipped, OpResult::success()};
        }
        const uint64_t skipped = static_cast<uint64_t>(data) - m_offset;
        m_offset = static_cast<uint64_t>(data);
        const off_t hole = lseek(source.fd(), data, SEEK_HOLE);
        const uint64_t run = hole > data ? static_cast<uint64_t>(hole - data) : maxBytes;
        CopyStep step = copyRun(source, std::min(run, maxBytes));
        step.bytes += skipped;
        return step;
    }

public:
    OpResult write(const std::string &bytes) override
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = pwrite(m_fd.get(), bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(m_offset));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return failureOf("Can not write", m_path, errno);
            }
            done += static_cast<size_t>(n);
            m_offset += static_cast<uint64_t>(n);
        }
        return OpResult::success();
    }

    OpResult setAttributes(uint32_t attributes) override
    {
        mode_t mode = modeForAttributes(attributes, 0600, false);
        // A set-ID file must be the owner's for certain: the owner taken for granted is set
        // now, and where that is refused the file gets no set-ID bit.
        if ((mode & (S_ISUID | S_ISGID)) != 0 && m_ownerAssumed &&
            fchown(m_fd.get(), m_created.owner, m_created.group) != 0)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        if (m_created.modeKnown && mode == m_created.mode)
            return OpResult::success(); // made with these bits
        // A disk without permission bits (FAT, exFAT) refuses or ignores this; that is fine.
        (void)fchmod(m_fd.get(), mode);
        return OpResult::success();
    }

    OpResult setTimes(const ItemTimes &times) override
    {
        return setTimesOf(m_fd.get(), m_path, times);
    }

    OpResult setOwner(uint32_t owner, uint32_t group) override
    {
        if (m_created.ownerKnown && owner == m_created.owner && group == m_created.group) {
            m_ownerAssumed = true;
            return OpResult::success(); // made with this owner and group
        }
        return setOwnerOf(m_fd.get(), m_path, owner, group);
    }

    bool timesSurviveRename() const override
    {
        return m_facts.keepsTimesAcrossRename;
    }

    OpResult linkAs(const std::string &name) override
    {
        if (m_folderFd < 0)
            return OutFile::linkAs(name);
        if (!isBareName(name))
            return notAName(name);
        const int err = linkUnnamed(m_memory, m_fd.get(), m_folderFd, name);
        if (err != 0)
            return failureOf("Can not create", m_folderPath + name, err);
        m_path = m_folderPath + name;
        return OpResult::success();
    }

    OpResult finish() override
    {
        if (const int err = m_fd.close(); err != 0)
            return failureOf("Can not write", m_path, err);
        return OpResult::success();
    }

private:
    Fd m_fd;
    std::string m_path;
    FolderFacts m_facts;
    CopyMemory &m_memory;
    CreatedFile m_created;
    bool m_ownerAssumed = false;
    int m_folderFd = -1; // the folder of an unnamed file, not owned
    std::string m_folderPath;
    uint64_t m_offset = 0;
    bool m_cloneTried = false;
    bool m_splice = true;
    bool m_spliced = false;
    bool m_sparseKnown = false;
    bool m_sparse = false;
    std::vector<char> m_buffer;
};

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

class PosixListing;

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

// Entries read from a descriptor of the folder's own, a batch of names at a time, each batch
// described at once relative to it without following a link (posixbatch). Described
// together with another listing, a listing reads ahead on the read-ahead thread, which then
// helps with the other one: each batch is described by whichever thread takes it first, and
// the batches are handed out in the folder's order.
class PosixListing : public DirListing
{
public:
    explicit PosixListing(Fd fd) : m_stream(std::move(fd)) {}

    ~PosixListing() override
    {
        if (!m_shared)
            return;
        // A read-ahead job reads this listing's stream: it must have ended before the stream goes.
        std::unique_lock lock(m_shared->mutex);
        m_shared->cancelled = true;
        m_shared->changed.wait(lock, [this] { return m_shared->jobs == 0; });
    }
    PosixListing(const PosixListing &) = delete;
    PosixListing &operator=(const PosixListing &) = delete;

    bool next(DirEntry &entry) override
    {
        while (m_at == m_entries.size()) {
            if (!(m_shared ? takeShared() : readInline()))
                return false;
            m_askedTo = 0;
        }
        entry = std::move(m_entries[m_at++]);
        if (m_ahead)
            askAhead();
        return true;
    }

    // The folder's sub-folders are to be made ready ahead, in this listing's order.
    void attachAhead(std::shared_ptr<AheadFolders> ahead) { m_ahead = std::move(ahead); }

    // Makes this unread listing read ahead from the start: describeAhead() then describes
    // its batches on the calling thread while the reader takes them, holding at most most
    // entries for the reader.
    void beginAhead(size_t most)
    {
        m_started = true;
        m_aheadMost = most;
        share();
        m_shared->jobs = 1;
    }

    // On the read-ahead thread, once after beginAhead().
    void describeAhead() { helpAhead(); }
    bool failed() const override { return m_failed; }

    void describeTogether(DirListing &other) override
    {
        auto *peer = dynamic_cast<PosixListing *>(&other);
        if (peer == nullptr || peer == this || m_started || peer->m_started)
            return;
        m_started = peer->m_started = true;
        Batch mine = readBatch();
        Batch theirs = peer->readBatch();
        if (batchedStatusCalls(mine.requests.size() + theirs.requests.size())) {
            // One submission for both folders' batches.
            aimAtNames(mine);
            aimAtNames(theirs);
            std::vector<StatusRequest> both(mine.requests);
            both.insert(both.end(), theirs.requests.begin(), theirs.requests.end());
            describeAll(both);
            std::copy_n(both.begin(), mine.requests.size(), mine.requests.begin());
            std::copy(both.begin() + static_cast<std::ptrdiff_t>(mine.requests.size()), both.end(),
                      theirs.requests.begin());
            collectEntries(mine);
            collectEntries(theirs);
            takeDescribed(mine);
            peer->takeDescribed(theirs);
            return;
        }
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

    void share()
    {
        m_shared = std::make_unique<Shared>();
        m_shared->end = m_end;
    }

    // The next names of the stream (without "." and ".."); empty at the end of the folder.
    Batch readBatch()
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

    // Points each request at its name where the batch now is (a batch may have moved since
    // it was read).
    static void aimAtNames(Batch &batch)
    {
        for (size_t i = 0; i < batch.names.size(); ++i)
            batch.requests[i].name = batch.names[i].c_str();
    }

    // Describes a batch's names into its entries.
    static void describe(Batch &batch)
    {
        aimAtNames(batch);
        describeAll(batch.requests);
        collectEntries(batch);
    }

    // The entries of a batch whose status calls were answered.
    static void collectEntries(Batch &batch)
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

    // A described batch becomes the entries next() hands out.
    void takeDescribed(Batch &batch)
    {
        m_entries = std::move(batch.entries);
        m_at = 0;
        m_failed = m_failed || batch.failed;
    }

    // The next batch read and described here; false at the end of the folder.
    bool readInline()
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

    // Takes the next batch of names for the calling thread to describe into slot; false when
    // no name is left (or the listing is going away).
    bool take(Batch &batch, Slot *&slot)
    {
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

    // Describes a taken batch and hands it to its slot.
    void complete(Batch &batch, Slot &slot)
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

    // On the read-ahead thread: describes batches until the folder ends, the listing goes
    // away, or m_aheadMost entries wait for the reader.
    void helpAhead()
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
        const std::lock_guard lock(m_shared->mutex);
        --m_shared->jobs;
        m_shared->changed.notify_all();
    }

    // The next batch in the folder's order: handed out when described, otherwise the reader
    // describes the batch after it meanwhile; false at the end of the folder.
    bool takeShared()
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
                m_failed = m_failed || m_shared->failed;
                return false;
            }
            if (m_shared->end) {
                // The other thread is describing the batch, which takes less time than
                // putting this thread to sleep and waking it again: waited for awake a
                // while first, then asleep (the state checked again in between).
                if (!waitedAwake) {
                    waitedAwake = true;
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
            lock.unlock();
            Batch batch;
            Slot *slot = nullptr;
            if (take(batch, slot))
                complete(batch, *slot);
            lock.lock();
        }
    }

    // Hands the read-ahead over again once it paused with the reader far enough behind
    // (called with the lock held).
    void resumeAhead()
    {
        if (m_shared->jobs != 0 || m_shared->end || m_shared->held > m_aheadMost / 2)
            return;
        m_shared->jobs = 1;
        runAhead([this] { helpAhead(); });
    }

    // Asks for the next sub-folder of the present batch after the entry just handed out,
    // once the one asked for before was handed out too.
    void askAhead()
    {
        if (m_askedTo > m_at)
            return;
        size_t at = std::max(m_at, m_askedTo);
        while (at < m_entries.size() && m_entries[at].kind != ItemKind::Folder)
            ++at;
        m_askedTo = at + 1;
        if (at < m_entries.size())
            m_ahead->request(m_entries[at].name);
    }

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

void AheadFolders::request(const std::string &name)
{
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
    const std::shared_ptr<Held> held = *at;
    // Not begun: the read-ahead thread is busy elsewhere, opening it here is sooner.
    if (held->state == Held::State::Queued)
        held->cancelled = true;
    drop(lock, held, closed);
    if (!held->opened || held->cancelled)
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
    ready.fd = Fd(openat(m_folderFd, held->name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    bool opened = ready.fd.valid() && fstat(ready.fd.get(), &ready.st) == 0;
    PosixListing *listing = nullptr;
    if (opened) {
        Fd names = openForNames(ready.fd.get());
        opened = names.valid();
        if (opened) {
            ready.listing = std::make_unique<PosixListing>(std::move(names));
            listing = ready.listing.get();
            listing->beginAhead(kMostDescribed);
        }
    }
    {
        const std::lock_guard lock(m_mutex);
        held->opened = opened;
        if (opened)
            held->ready = std::move(ready);
        held->state = Held::State::Done;
        m_changed.notify_all();
    }
    // The listing, once handed over, waits for this before it goes.
    if (listing != nullptr)
        listing->describeAhead();
}

// The path the system now gives an open descriptor (for the trash, which works on paths).
std::optional<std::string> currentPathOf(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    char buffer[PATH_MAX];
    const ssize_t n = readlink(self.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer || buffer[0] != '/')
        return std::nullopt;
    return std::string(buffer, static_cast<size_t>(n));
}

class PosixFolder : public Folder
{
public:
    PosixFolder(Fd fd, std::string path, const struct stat &st, CopyMemory &memory)
        : m_fd(std::move(fd)), m_path(std::move(path)),
          m_memory(memory), m_id{static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino)},
          m_group(st.st_gid)
    {
    }

    ~PosixFolder() override
    {
        if (m_ahead)
            m_ahead->close();
    }
    PosixFolder(const PosixFolder &) = delete;
    PosixFolder &operator=(const PosixFolder &) = delete;

    const std::string &path() const override { return m_path; }
    ItemId identity() const override { return m_id; }

    LookUpResult describe() override
    {
        struct stat st = {};
        LookUpResult result;
        if (fstat(m_fd.get(), &st) != 0) {
            result.status = LookUpStatus::Failed;
            result.error = failureText("Can not look up", m_path, errno);
            return result;
        }
        result.status = LookUpStatus::Found;
        result.entry = describedEntry(baseNameOf(withoutTrailingSeparators(m_path)), st);
        return result;
    }

    OpResult setOwnAttributes(uint32_t attributes) override
    {
        struct stat st = {};
        if (fstat(m_fd.get(), &st) != 0)
            return failureOf("Can not set attributes", m_path, errno);
        const mode_t mode = modeForAttributes(attributes, st.st_mode, true);
        if (mode != (st.st_mode & 07777) && fchmod(m_fd.get(), mode) != 0)
            return failureOf("Can not set attributes", m_path, errno);
        return OpResult::success();
    }

    OpResult setOwnTimes(const ItemTimes &times) override
    {
        return setTimesOf(m_fd.get(), m_path, times);
    }

    OpResult setOwnOwner(uint32_t owner, uint32_t group) override
    {
        return setOwnerOf(m_fd.get(), m_path, owner, group);
    }

    Opened<Folder> openParent() override
    {
        const std::string parent = parentOf(withoutTrailingSeparators(m_path));
        Fd fd(openat(m_fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st = {};
        if (!fd.valid() || fstat(fd.get(), &st) != 0)
            return {nullptr, failureOf("Can not open folder", parent, errno)};
        if (st.st_dev == m_id.volume && st.st_ino == m_id.object)
            return {nullptr, OpResult::failure(FailKind::NotFound, "No folder above " + m_path,
                                               "no folder above it")};
        return {std::make_unique<PosixFolder>(std::move(fd), parent, st, m_memory),
                OpResult::success()};
    }

    std::optional<uint64_t> freeSpace() override
    {
        struct statvfs info = {};
        if (fstatvfs(m_fd.get(), &info) != 0)
            return std::nullopt;
        return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    }

    void readAheadSubFolders(bool on) override
    {
        if (on && !m_ahead && readAheadAvailable())
            m_ahead = std::make_shared<AheadFolders>(m_fd.get());
        if (!on && m_ahead) {
            m_ahead->close();
            m_ahead.reset();
        }
    }

    std::unique_ptr<DirListing> list() override
    {
        if (m_ready) {
            m_ready->attachAhead(m_ahead);
            return std::move(m_ready);
        }
        auto listing = listHere();
        if (listing)
            listing->attachAhead(m_ahead);
        return listing;
    }

    std::unique_ptr<PosixListing> listHere()
    {
        // A folder that can be read but not entered (no search permission) names its entries
        // but none of them can be looked up: such a listing would look empty, so it fails
        // (the open of "." is refused there).
        Fd fd = openForNames(m_fd.get());
        if (!fd.valid())
            return listFailed(errno);
        return std::make_unique<PosixListing>(std::move(fd));
    }

    OpResult listFailure() const override { return m_listFailure; }

    std::nullptr_t listFailed(int err)
    {
        m_listFailure = failureOf("Can not read folder", m_path, err);
        return nullptr;
    }

    std::optional<std::vector<std::string>> listNames() override
    {
        Fd fd = openForNames(m_fd.get());
        if (!fd.valid()) {
            listFailed(errno);
            return std::nullopt;
        }
        NameStream stream(std::move(fd));
        return readAllNames(stream);
    }

    LookUpResult lookUp(const std::string &name) override
    {
        LookUpResult result;
        if (!isBareName(name)) {
            result.status = LookUpStatus::Failed;
            result.error = notAName(name).error;
            return result;
        }
        struct stat st = {};
        if (fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            result.status = err == ENOENT ? LookUpStatus::NotFound : LookUpStatus::Failed;
            result.error = failureText("Can not look up", pathOf(name), err);
            return result;
        }
        result.status = LookUpStatus::Found;
        result.entry = describedEntry(name, st);
        return result;
    }

    Opened<Folder> openFolder(const std::string &name) override
    {
        if (!isBareName(name))
            return {nullptr, notAName(name)};
        if (m_ahead) {
            if (auto ready = m_ahead->take(name)) {
                auto folder = std::make_unique<PosixFolder>(std::move(ready->fd), pathOf(name),
                                                            ready->st, m_memory);
                folder->m_ready = std::move(ready->listing);
                folder->readAheadSubFolders(true);
                return {std::move(folder), OpResult::success()};
            }
        }
        Opened<Folder> opened = openHere(name);
        if (opened && m_ahead)
            opened.item->readAheadSubFolders(true);
        return opened;
    }

    Opened<Folder> openHere(const std::string &name)
    {
        Fd fd(openat(m_fd.get(), name.c_str(),
                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
        if (!fd.valid()) {
            int err = errno;
            // O_DIRECTORY answers a link with ENOTDIR: tell a link from a file.
            struct stat st = {};
            if (err == ENOTDIR &&
                fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                err = ELOOP;
            return {nullptr, openFailure("Can not open folder", pathOf(name), err)};
        }
        struct stat st = {};
        if (fstat(fd.get(), &st) != 0)
            return {nullptr, failureOf("Can not open folder", pathOf(name), errno)};
        return {std::make_unique<PosixFolder>(std::move(fd), pathOf(name), st, m_memory),
                OpResult::success()};
    }

    Opened<Folder> createFolder(const std::string &name, uint32_t mode) override
    {
        if (!isBareName(name))
            return {nullptr, notAName(name)};
        // Owner-only at first: what the umask would add or take is set exactly below.
        if (mkdirat(m_fd.get(), name.c_str(), 0700) != 0)
            return {nullptr, failureOf("Can not create folder", pathOf(name), errno)};
        Opened<Folder> made = openFolder(name);
        if (!made)
            return made;
        if (fchmod(static_cast<PosixFolder &>(*made.item).m_fd.get(), mode & 07777) != 0)
            return {nullptr, failureOf("Can not set attributes", pathOf(name), errno)};
        return made;
    }

    Opened<InFile> openRead(const std::string &name) override
    {
        if (!isBareName(name))
            return {nullptr, notAName(name)};
        // O_NONBLOCK: a FIFO put in the file's place never hangs the open.
        Fd fd(openat(m_fd.get(), name.c_str(),
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (!fd.valid())
            return {nullptr, openFailure("Can not read", pathOf(name), errno)};
        struct stat st = {};
        if (fstat(fd.get(), &st) != 0)
            return {nullptr, failureOf("Can not read", pathOf(name), errno)};
        if (S_ISDIR(st.st_mode))
            return {nullptr, OpResult::failure(FailKind::IsAFolder,
                                               "Can not read: " + pathOf(name) + ": is a folder",
                                               "it is a folder")};
        if (!S_ISREG(st.st_mode))
            return {nullptr, changedItem("Can not read", pathOf(name), "no longer a regular file")};
        return {std::make_unique<PosixInFile>(std::move(fd), name, st, pathOf(name)),
                OpResult::success()};
    }

    Opened<OutFile> createFile(const std::string &name, uint32_t mode) override
    {
        if (!isBareName(name))
            return {nullptr, notAName(name)};
        Fd fd(openat(m_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     mode & 07777));
        if (!fd.valid())
            return {nullptr, failureOf("Can not create", pathOf(name), errno)};
        return {std::make_unique<PosixOutFile>(std::move(fd), pathOf(name), facts(), m_memory,
                                               createdFile(mode)),
                OpResult::success()};
    }

    Opened<OutFile> createUnnamedFile(uint32_t mode) override
    {
        if (!m_memory.mayCopyUnnamed())
            return Folder::createUnnamedFile(mode);
        Fd fd(openat(m_fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777));
        if (!fd.valid()) {
            const int err = errno;
            // Refused by the kernel or the file system: named files from now on.
            if (err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOSYS) {
                m_memory.unnamedRefused();
                return Folder::createUnnamedFile(mode);
            }
            return {nullptr, failureOf("Can not create a file in", m_path, err)};
        }
        auto out = std::make_unique<PosixOutFile>(std::move(fd), pathOf("(unnamed)"), facts(),
                                                  m_memory, createdFile(mode));
        out->setUnnamedIn(m_fd.get(), withTrailingSeparator(m_path));
        return {std::move(out), OpResult::success()};
    }

    std::optional<std::string> readLink(const std::string &name, OpResult &result) override
    {
        if (!isBareName(name)) {
            result = notAName(name);
            return std::nullopt;
        }
        std::string text(256, '\0');
        for (;;) {
            const ssize_t n = readlinkat(m_fd.get(), name.c_str(), text.data(), text.size());
            if (n < 0) {
                result = errno == EINVAL
                             ? changedItem("Can not read link", pathOf(name), "no longer a link")
                             : failureOf("Can not read link", pathOf(name), errno);
                return std::nullopt;
            }
            if (static_cast<size_t>(n) < text.size()) {
                text.resize(static_cast<size_t>(n));
                result = OpResult::success();
                return text;
            }
            text.resize(text.size() * 2);
        }
    }

    OpResult createLink(const std::string &name, const std::string &text, bool) override
    {
        if (!isBareName(name))
            return notAName(name);
        if (symlinkat(text.c_str(), m_fd.get(), name.c_str()) != 0)
            return failureOf("Can not create link", pathOf(name), errno);
        return OpResult::success();
    }

    OpResult rename(const std::string &name, Folder &to, const std::string &newName,
                    RenameMode mode) override
    {
        if (!isBareName(name))
            return notAName(name);
        if (!isBareName(newName))
            return notAName(newName);
        auto *target = dynamic_cast<PosixFolder *>(&to);
        if (target == nullptr)
            return OpResult::failure(FailKind::Unsupported, "Can not move " + pathOf(name),
                                     "not a folder of this system");
        const int toFd = target->m_fd.get();
        if (mode == RenameMode::NoReplace) {
            if (renameat2(m_fd.get(), name.c_str(), toFd, newName.c_str(), RENAME_NOREPLACE) == 0)
                return OpResult::success();
            if (errno != EINVAL && errno != ENOSYS)
                return failureOf("Can not move", pathOf(name), errno);
            // No RENAME_NOREPLACE on this file system: a file gets a second name (which
            // fails when taken) and loses the first; a folder is checked, then renamed.
            struct stat st = {};
            if (fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return failureOf("Can not move", pathOf(name), errno);
            if (!S_ISDIR(st.st_mode) &&
                linkat(m_fd.get(), name.c_str(), toFd, newName.c_str(), 0) == 0) {
                if (unlinkat(m_fd.get(), name.c_str(), 0) != 0)
                    return failureOf("Can not move", pathOf(name), errno);
                return OpResult::success();
            }
            if (fstatat(toFd, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return failureOf("Can not move", to.pathOf(newName), EEXIST);
        } else {
            // A folder under the new name is never replaced (rename would take an empty one).
            struct stat st = {};
            if (fstatat(toFd, newName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(st.st_mode))
                return failureOf("Can not replace", to.pathOf(newName), EISDIR);
        }
        if (renameat(m_fd.get(), name.c_str(), toFd, newName.c_str()) != 0)
            return failureOf(mode == RenameMode::Replace ? "Can not replace" : "Can not move",
                             mode == RenameMode::Replace ? to.pathOf(newName) : pathOf(name),
                             errno);
        return OpResult::success();
    }

    OpResult hardLink(const std::string &name, Folder &to, const std::string &newName) override
    {
        if (!isBareName(name))
            return notAName(name);
        if (!isBareName(newName))
            return notAName(newName);
        auto *target = dynamic_cast<PosixFolder *>(&to);
        if (target == nullptr)
            return OpResult::failure(FailKind::Unsupported, "Can not link " + pathOf(name),
                                     "not a folder of this system");
        if (linkat(m_fd.get(), name.c_str(), target->m_fd.get(), newName.c_str(), 0) != 0) {
            const int err = errno;
            OpResult failed = failureOf("Can not link", pathOf(name), err);
            if (err == EPERM || err == EOPNOTSUPP || err == EMLINK)
                failed.kind = FailKind::Unsupported;
            return failed;
        }
        return OpResult::success();
    }

    OpResult remove(const std::string &name, ItemKind kind) override
    {
        if (!isBareName(name))
            return notAName(name);
        const bool folder = kind == ItemKind::Folder;
        if (unlinkat(m_fd.get(), name.c_str(), folder ? AT_REMOVEDIR : 0) != 0) {
            const int err = errno;
            OpResult failed =
                failureOf(folder ? "Can not remove folder" : "Can not remove", pathOf(name), err);
            if (err == EEXIST)
                failed.kind = FailKind::NotEmpty;
            return failed;
        }
        return OpResult::success();
    }

    OpResult setAttributes(const std::string &name, uint32_t attributes) override
    {
        if (!isBareName(name))
            return notAName(name);
        struct stat st = {};
        if (fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failureOf("Can not set attributes", pathOf(name), errno);
        if (S_ISLNK(st.st_mode))
            return openFailure("Can not set attributes", pathOf(name), ELOOP);
        const mode_t mode = modeForAttributes(attributes, st.st_mode, S_ISDIR(st.st_mode));
        if (mode == (st.st_mode & 07777))
            return OpResult::success();
        // With AT_SYMLINK_NOFOLLOW the C library works on the item through a descriptor
        // that never follows a link put there since the look-up.
        if (fchmodat(m_fd.get(), name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            if (err == EOPNOTSUPP)
                return openFailure("Can not set attributes", pathOf(name), ELOOP);
            return failureOf("Can not set attributes", pathOf(name), err);
        }
        return OpResult::success();
    }

    OpResult setTimes(const std::string &name, const ItemTimes &times) override
    {
        if (!isBareName(name))
            return notAName(name);
        if (utimensat(m_fd.get(), name.c_str(), stampsOf(times).both, AT_SYMLINK_NOFOLLOW) != 0)
            return failureOf("Can not set the time of", pathOf(name), errno);
        return OpResult::success();
    }

    OpResult setOwner(const std::string &name, uint32_t owner, uint32_t group) override
    {
        if (!isBareName(name))
            return notAName(name);
        if (fchownat(m_fd.get(), name.c_str(), owner, group, AT_SYMLINK_NOFOLLOW) != 0)
            return failureOf("Can not set the owner of", pathOf(name), errno);
        return OpResult::success();
    }

    OpResult trash(const std::string &name, const ItemId &expected) override
    {
        if (!isBareName(name))
            return notAName(name);
        const std::string shown = pathOf(name);
        struct stat st = {};
        if (fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return failureOf("Can not move to the trash", shown, errno);
        if (expected.known() && !(expected.volume == static_cast<uint64_t>(st.st_dev) &&
                                  expected.object == static_cast<uint64_t>(st.st_ino)))
            return changedItem("Can not move to the trash", shown,
                               "the item changed since it was looked at");
        // The desktop trash works on paths: the folder's path as the system knows it now,
        // checked to lead to this very folder and item just before the trash takes it.
        const auto folderPath = currentPathOf(m_fd.get());
        struct stat there = {};
        struct stat item = {};
        if (!folderPath || lstat(folderPath->c_str(), &there) != 0 || there.st_dev != m_id.volume ||
            there.st_ino != m_id.object)
            return OpResult::failure(FailKind::TrashRefused,
                                     "Can not move to the trash: " + shown +
                                         ": the folder's path cannot be told",
                                     "the folder's path cannot be told");
        const std::string itemPath = withTrailingSeparator(*folderPath) + name;
        if (lstat(itemPath.c_str(), &item) != 0 || item.st_dev != st.st_dev ||
            item.st_ino != st.st_ino)
            return changedItem("Can not move to the trash", shown,
                               "the item changed since it was looked at");
        // Moving a folder to another parent rewrites its "..": it needs its owner's write bit.
        if (S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
            (void)fchmodat(m_fd.get(), name.c_str(), (st.st_mode & 07777) | S_IWUSR,
                           AT_SYMLINK_NOFOLLOW);
        const std::optional<std::string> refused = desktopTrash().moveToTrash(itemPath);
        if (!refused)
            return OpResult::success();
        const std::string &why = *refused;
        if (S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
            (void)fchmodat(m_fd.get(), name.c_str(), st.st_mode & 07777, AT_SYMLINK_NOFOLLOW);
        return OpResult::failure(FailKind::TrashRefused,
                                 "Can not move to the trash: " + shown + ": " + why, why);
    }

private:
    // What a file made here with mode is given.
    CreatedFile createdFile(uint32_t mode) const
    {
        CreatedFile created;
        if (const auto mask = processUmask()) {
            created.modeKnown = true;
            created.mode = static_cast<mode_t>(mode & 07777 & ~*mask);
        }
        // The program never changes its ids: asked once.
        static const uid_t ownUser = geteuid();
        static const gid_t ownGroup = getegid();
        created.owner = ownUser;
        created.group = ownGroup;
        created.ownerKnown = created.group == m_group;
        return created;
    }

    // Asked once, by whichever thread first creates a file here.
    FolderFacts facts()
    {
        std::call_once(m_factsOnce, [this] { m_facts = folderFactsOf(m_fd.get()); });
        return m_facts;
    }

    Fd m_fd;
    std::string m_path;
    CopyMemory &m_memory;
    ItemId m_id;
    gid_t m_group; // the folder's group
    std::once_flag m_factsOnce;
    FolderFacts m_facts;
    OpResult m_listFailure;
    std::shared_ptr<AheadFolders> m_ahead; // set where sub-folders are read ahead
    std::unique_ptr<PosixListing> m_ready; // listed ahead, the first list()'s answer
};

} // namespace

Opened<Folder> openFolderAt(const std::string &path, CopyMemory &memory)
{
    const std::string opened = path.empty() ? std::string(".") : path;
    Fd fd(open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        return {nullptr, failureOf("Can not open folder", path, errno)};
    struct stat st = {};
    if (fstat(fd.get(), &st) != 0)
        return {nullptr, failureOf("Can not open folder", path, errno)};
    return {std::make_unique<PosixFolder>(std::move(fd), path, st, memory), OpResult::success()};
}

} // namespace tarnwick::posix
