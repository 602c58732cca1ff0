/*
 * Gives access to folders and files on Linux through open descriptors. A folder object keeps its
 * descriptor and resolves entry names relative to it, so the path it stores serves messages and
 * entry names, not look-ups. openFolderAt turns a path into the first folder; further folders,
 * readers and writers are then opened from a folder and own their descriptors. A copy is driven
 * from outside by repeated copyFrom calls on the output file, which tries a clone first, then
 * passes over holes or moves data in the kernel or through a buffer. Folders and output files
 * share one CopyMemory by reference, so it must outlive them; it lets a refusal met on one file
 * spare later files the same failing call. System errors come back as OpResult values built by the
 * helpers at the top.
 */
#include "posixfolder.h"

#include "posixbatch.h"
#include "posixlisting.h"
#include "posixreadahead.h"
#include "posixtrash.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <mutex>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::posix {

// Callers branch on the kind, so several errno values share one: EACCES, EPERM and EROFS all
// become Denied. Where an errno means something more specific to one operation, the method changes
// the kind afterwards, as hardLink and remove do.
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

// Packs one errno three ways: the kind for code to branch on, a full message that names the path,
// and the bare reason. Save errno first if another system call comes between the failure and this
// one.
OpResult failureOf(const std::string &what, const std::string &path, int err)
{
    return OpResult::failure(failKindOf(err), failureText(what, path, err), errorText(err));
}

// Starts from the current permission bits and lets the attributes adjust them in a fixed order:
// packed bits, then Normal, then ReadOnly. A file at 0444 with just Normal set becomes 0644; one
// at 0755 with just ReadOnly set becomes 0555.
mode_t modeForAttributes(uint32_t attributes, mode_t current, bool isFolder)
{
    mode_t mode = current & 07777;
    // Zero under the mask counts as no mode given, and the current bits stand.
    if ((attributes & attr::PermissionMask) != 0)
        mode = static_cast<mode_t>((attributes & attr::PermissionMask) >> attr::PermissionShift);
    if ((attributes & attr::Normal) != 0)
        mode |= S_IRUSR | S_IWUSR | (isFolder ? S_IXUSR : 0);
    // Comes last so that ReadOnly wins over Normal and over packed write bits. Without ReadOnly
    // the owner gains write access even where the packed mode lacks it: packed 0444 ends as 0644.
    if ((attributes & attr::ReadOnly) != 0)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else
        mode |= S_IWUSR;
    return mode;
}

// The entry is a snapshot of st and does not follow later changes. The name is passed in because
// stat does not carry one.
DirEntry describedEntry(const std::string &name, const struct stat &st)
{
    DirEntry entry;
    entry.name = name;
    entry.attributes = attributesOf(name, st);
    // The st_size of a folder measures its own directory data, not what lies in it, so folders
    // report 0.
    entry.size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    entry.lastWriteTime = fileTimeOf(st.st_mtim);
    entry.accessTime = fileTimeOf(st.st_atim);
    // The nanoseconds below a whole hundred are kept apart and added back by stampsOf: 123456789
    // ns leaves 89 here. Without them a copied time would differ from its source in the last two
    // digits.
    entry.accessTimeRest = static_cast<uint32_t>(st.st_atim.tv_nsec % 100);
    entry.lastWriteTimeRest = static_cast<uint32_t>(st.st_mtim.tv_nsec % 100);
    // Special takes what is left: FIFOs, sockets and devices.
    entry.kind = S_ISREG(st.st_mode)   ? ItemKind::File
                 : S_ISDIR(st.st_mode) ? ItemKind::Folder
                 : S_ISLNK(st.st_mode) ? ItemKind::Link
                                       : ItemKind::Special;
    // Device and inode together tell one item from another while it exists. trash compares this
    // pair, and copyFrom takes the source's device from it.
    entry.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    entry.hasOwner = true;
    entry.owner = st.st_uid;
    // A file system that reports no link count still yields 1, so the count is at least one.
    entry.links = st.st_nlink > 0 ? static_cast<uint32_t>(st.st_nlink) : 1;
    entry.group = st.st_gid;
    return entry;
}

namespace {

// The two timespecs of utimensat and futimens for times.
struct Stamps
{
    // Access time first, modification time second: the order both calls demand.
    struct timespec both[2];
};

// The remainder modulo 100 adds at most 99 ns, so a time in whole hundreds stays within its
// second: 999999900 plus 99 is 999999999, still below the limit of one thousand million.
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

// On Linux a change of owner can clear the set-ID bits of a file, so the owner is to be set before
// a mode that carries them.
OpResult setOwnerOf(int fd, const std::string &path, uint32_t owner, uint32_t group)
{
    if (fchown(fd, owner, group) != 0)
        return failureOf("Can not set the owner of", path, errno);
    return OpResult::success();
}

// A bare name of one entry: no separator, not "." or "..", not empty.
bool isBareName(const std::string &name)
{
    // A std::string may hold a NUL, where c_str() would end for the kernel: the name "a", NUL, "b"
    // would reach another item, "a".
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
    // The system's own text for ELOOP speaks of too many levels of links, which would mislead
    // where a single link was refused.
    if (err == ELOOP)
        return OpResult::failure(FailKind::IsALink, what + ": " + path + ": is a link",
                                 "it is a link");
    return failureOf(what, path, err);
}

// For an item that is no longer what the caller took it for. The reason is passed as text because
// there may be no errno that says it.
OpResult changedItem(const std::string &what, const std::string &path, const std::string &why)
{
    return OpResult::failure(FailKind::Changed, what + ": " + path + ": " + why, why);
}

// What a file this process has just made was given: its permission bits (the mode asked for
// less the umask) and its owner and group (the process's own, where the folder's group is the
// process's too: a set-group-ID folder or a grpid mount would give the folder's).
struct CreatedFile
{
    // False when the umask could not be learned; setAttributes then calls fchmod whatever the
    // wanted mode is.
    bool modeKnown = false;
    mode_t mode = 0;
    // False when the folder's group is not the process's own. The owner and group below are then a
    // guess, and setOwner does not rely on them.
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
    // A file may be linked by either way; what worked last decides where to begin, so a process
    // without the right does not repeat the refused call for each file.
    const Way known = memory.unnamedLink();
    if (known != Way::ThroughProc) {
        // The empty path with AT_EMPTY_PATH names the file behind fd itself.
        if (linkat(fd, "", folderFd, name.c_str(), AT_EMPTY_PATH) == 0) {
            memory.unnamedLinkWorked(Way::ByDescriptor);
            return 0;
        }
        // ENOENT and EPERM can mean that the process lacks the right, so they lead on to /proc.
        // Once the direct way has worked they are real failures and are returned, as is a taken
        // name (EEXIST) at the first try.
        if ((errno != ENOENT && errno != EPERM) || known == Way::ByDescriptor)
            return errno;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // AT_SYMLINK_FOLLOW leads through the /proc entry to the open file. Without it the entry
    // itself would be the thing to link, and that lies on another file system.
    if (linkat(AT_FDCWD, self.c_str(), folderFd, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    memory.unnamedLinkWorked(Way::ThroughProc);
    return 0;
}

// The source side of a copy: an open file together with the entry it had when it was opened. That
// entry stays frozen, so that changedSinceOpened has something to compare with.
class PosixInFile : public InFile
{
public:
    // st_blocks counts units of 512 bytes. A file of 1048576 bytes with 8 blocks holds 4096 bytes
    // of data and counts as sparse; with 2048 blocks it does not. This is a hint from the moment
    // of opening; copySparseStep finds the real holes.
    PosixInFile(Fd fd, const std::string &name, const struct stat &st, std::string path)
        : m_fd(std::move(fd)), m_info(describedEntry(name, st)), m_path(std::move(path)),
          m_sparse(static_cast<uint64_t>(st.st_blocks) * 512 < static_cast<uint64_t>(st.st_size))
    {
    }
    const DirEntry &info() const override { return m_info; }
    // Asks the descriptor again and compares size and modification time down to the nanosecond.
    // When fstat fails there is nothing to compare and the answer is false.
    bool changedSinceOpened() const override
    {
        struct stat st = {};
        if (fstat(m_fd.get(), &st) != 0)
            return false;
        return static_cast<uint64_t>(st.st_size) != m_info.size ||
               fileTimeOf(st.st_mtim) != m_info.lastWriteTime ||
               static_cast<uint32_t>(st.st_mtim.tv_nsec % 100) != m_info.lastWriteTimeRest;
    }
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
        // From here on linkAs gives the name itself. Without this call m_folderFd stays -1 and
        // linkAs goes to the base class.
        m_folderFd = folderFd;
        m_folderPath = std::move(folderPath);
    }

    // One step of the copy. Repeat it with the same source: m_offset carries the position between
    // calls, and the choice about holes is kept from the first one. The bytes returned say how far
    // the position moved, holes included. Success with 0 bytes means the end of the source, unless
    // maxBytes was 0.
    CopyStep copyFrom(InFile &in, uint64_t maxBytes) override
    {
        // The copy works on raw descriptors, which another kind of InFile does not offer.
        auto *source = dynamic_cast<PosixInFile *>(&in);
        if (source == nullptr)
            return {0, OpResult::failure(FailKind::Unsupported, "Can not copy to " + m_path,
                                         "not a file of this system")};
        const dev_t device = static_cast<dev_t>(source->info().id.volume);
        const uint64_t size = source->info().size;
#ifdef FICLONE
        // A clone shares the source's blocks and covers the whole file in one call, so it is tried
        // once and while nothing has been written. It ignores maxBytes: for a 5 GiB file asked for
        // in steps of 1 MiB, the first step reports 5 GiB and the next one finds the end.
        if (m_offset == 0 && size > 0 && !m_cloneTried) {
            m_cloneTried = true;
            if (m_memory.mayClone(device, m_facts)) {
                if (ioctl(m_fd.get(), FICLONE, source->fd()) == 0) {
                    m_offset = size;
                    return {size, OpResult::success()};
                }
                // These say that this pair of volumes cannot clone, which is remembered for later
                // files. Another errno, such as ENOSPC, concerns this file alone. In both cases
                // the copy goes on below by moving data.
                if (errno == EOPNOTSUPP || errno == ENOTTY || errno == ENOSYS || errno == EXDEV)
                    m_memory.cloneRefused(device, m_facts);
            }
        }
#endif
        // Placed after the clone, so a call with 0 tries the clone and moves no data if that
        // fails.
        if (maxBytes == 0)
            return {0, OpResult::success()};
        // Taken from the source once. copySparseStep may clear m_sparse later, and reading the
        // hint again would undo that.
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
        // m_splice stays set until the kernel copy proves unusable for this file; after that,
        // steps go straight to the buffer.
        if (m_splice) {
            for (;;) {
                // Offsets passed by pointer leave the descriptors' own positions alone. Source and
                // copy share one offset, since both stand at the same place.
                auto inOffset = static_cast<loff_t>(m_offset);
                auto outOffset = static_cast<loff_t>(m_offset);
                // At most 1 GiB is asked for at once. With a maxBytes of 5 GiB the step returns
                // after 1 GiB or less, and the caller comes back for the rest.
                const auto chunk = static_cast<size_t>(std::min<uint64_t>(maxBytes, 1u << 30));
                const ssize_t n =
                    copy_file_range(source.fd(), &inOffset, m_fd.get(), &outOffset, chunk, 0);
                if (n > 0) {
                    m_offset += static_cast<uint64_t>(n);
                    m_spliced = true;
                    return {static_cast<uint64_t>(n), OpResult::success()};
                }
                // After data has moved this way, 0 means the end. A 0 before that is ambiguous, so
                // pread below settles it; for an empty file it finds the end at once.
                if (n == 0 && m_spliced)
                    return {0, OpResult::success()};
                if (n < 0 && errno == EINTR)
                    continue;
                // Some file systems cannot splice or report 0 for files they cannot (as
                // under /proc): read and write instead, from where the copy stands.
                if (n < 0 && m_spliced)
                    return {0, failureOf("Can not copy to", m_path, errno)};
                // These can mean that the call does not work for this pair of files. If the fault
                // is real, as EIO from a failing disk, the plain read or write meets it again and
                // reports it.
                if (n < 0 &&
                    !(errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                      errno == EBADF || errno == ETXTBSY || errno == EPERM || errno == EIO))
                    return {0, failureOf("Can not copy to", m_path, errno)};
                m_splice = false;
                break;
            }
        }
        // 1 MiB, allocated at first need and kept for later steps, so a file that is cloned or
        // spliced throughout costs no buffer.
        if (m_buffer.empty())
            m_buffer.resize(1 << 20);
        uint64_t copied = 0;
        while (copied < maxBytes) {
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(m_buffer.size(), maxBytes - copied));
            ssize_t n = pread(source.fd(), m_buffer.data(), want, static_cast<off_t>(m_offset));
            if (n < 0) {
                // A signal came before any byte was read; nothing moved, so the same read is
                // repeated.
                if (errno == EINTR)
                    continue;
                return {copied, failureOf("Can not read", source.path(), errno)};
            }
            // The source ended before maxBytes was reached. The step is short, or 0 bytes when it
            // began at the end.
            if (n == 0)
                break;
            const char *data = m_buffer.data();
            // pwrite may take less than it is given: of 1048576 bytes read, a write of 400000
            // leaves 648576 for the next round.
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
                // Moves by what was written, not by what was read, so position and copy agree even
                // when a later round fails.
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
        // Finds the first data at or after the position; ENXIO means there is none. The seek moves
        // the source's own file position, which does no harm because the reads here pass explicit
        // offsets.
        const off_t data = lseek(source.fd(), static_cast<off_t>(m_offset), SEEK_DATA);
        if (data < 0 && errno != ENXIO) {
            // The volume cannot tell holes: copy as a file without any.
            m_sparse = false;
            return copyRun(source, maxBytes);
        }
        if (data < 0) {
            // Only a hole remains up to the end.
            struct stat st = {};
            // The length is asked for again, so a source that grew or shrank since it was opened
            // is taken at its present size.
            if (fstat(source.fd(), &st) != 0)
                return {0, failureOf("Can not read", source.path(), errno)};
            const auto end = static_cast<uint64_t>(st.st_size);
            // Nothing is left, not even a hole: this ends the copy of a file with holes.
            if (end <= m_offset)
                return {0, OpResult::success()};
            // No data follows this hole to stretch the copy, so its length has to be set outright;
            // otherwise the copy would end at its last data.
            if (ftruncate(m_fd.get(), st.st_size) != 0)
                return {0, failureOf("Can not write", m_path, errno)};
            const uint64_t skipped = end - m_offset;
            m_offset = end;
            return {skipped, OpResult::success()};
        }
        // With the position at 0, data from 8192, a hole from 12288 and a maxBytes of 1 MiB, 8192
        // bytes are skipped and 4096 copied, and the step reports 12288. Nothing is written to the
        // skipped range, which leaves a hole in the copy.
        const uint64_t skipped = static_cast<uint64_t>(data) - m_offset;
        m_offset = static_cast<uint64_t>(data);
        const off_t hole = lseek(source.fd(), data, SEEK_HOLE);
        // Without a usable answer just maxBytes limits the run. Holes met then are copied as the
        // zeros they read as, so the content stays right.
        const uint64_t run = hole > data ? static_cast<uint64_t>(hole - data) : maxBytes;
        // copyRun may stop inside the run. The next step's SEEK_DATA then returns the position
        // itself and skips nothing.
        CopyStep step = copyRun(source, std::min(run, maxBytes));
        // Added even when copyRun failed, because m_offset has already passed the hole.
        step.bytes += skipped;
        return step;
    }

public:
    // Writes at the same position copyFrom uses, so the two continue one another. Once bytes are
    // written here the position is past 0, which rules out a clone. An empty string succeeds
    // without a system call.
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

    // Starts from 0600, not from the file's present mode: without packed bits a file ends as 0600,
    // or as 0400 when ReadOnly is set. Call it after setOwner, which decides whether
    // m_ownerAssumed is set.
    OpResult setAttributes(uint32_t attributes) override
    {
        mode_t mode = modeForAttributes(attributes, 0600, false);
        // A set-ID file must be the owner's for certain: the owner taken for granted is set
        // now, and where that is refused the file gets no set-ID bit.
        if ((mode & (S_ISUID | S_ISGID)) != 0 && m_ownerAssumed &&
            fchown(m_fd.get(), m_created.owner, m_created.group) != 0)
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
        // Saves a call where the umask already left the wanted bits: a file made with 0666 under
        // umask 022 has 0644, so a wanted 0644 needs nothing more.
        if (m_created.modeKnown && mode == m_created.mode)
            return OpResult::success(); // made with these bits
        // A disk without permission bits (FAT, exFAT) refuses or ignores this: the caller
        // weighs the refusal.
        if (fchmod(m_fd.get(), mode) != 0)
            return failureOf("Can not set attributes", m_path, errno);
        return OpResult::success();
    }

    OpResult setTimes(const ItemTimes &times) override
    {
        return setTimesOf(m_fd.get(), m_path, times);
    }

    // Makes no system call when the file should already have this owner and group. m_ownerAssumed
    // then records that this was inferred and not set, which setAttributes settles before it
    // grants a set-ID bit.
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
        // A file from createFile has had its name from the start, so the base class answers for
        // it.
        if (m_folderFd < 0)
            return OutFile::linkAs(name);
        if (!isBareName(name))
            return notAName(name);
        const int err = linkUnnamed(m_memory, m_fd.get(), m_folderFd, name);
        if (err != 0)
            return failureOf("Can not create", m_folderPath + name, err);
        // Later messages speak of the real name instead of the placeholder given at creation.
        m_path = m_folderPath + name;
        return OpResult::success();
    }

    // Closing can bring up a write error that the earlier writes did not show, for example on a
    // network file system, so the result has to be checked. It comes last, since the other calls
    // need the descriptor.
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
    // How far the copy has come, in the source and in the copy alike.
    uint64_t m_offset = 0;
    bool m_cloneTried = false;
    bool m_splice = true;
    // Set once copy_file_range has moved data. From then on its errors are reported and its 0
    // means the end.
    bool m_spliced = false;
    bool m_sparseKnown = false;
    bool m_sparse = false;
    std::vector<char> m_buffer;
};

// A folder held by its descriptor. If it is renamed while open, the object still works on the same
// folder, though m_path then shows the old place. What it opens has a descriptor of its own, but
// an unnamed output file also borrows this folder's and so depends on it until it is linked.
class PosixFolder : public Folder
{
public:
    // st must come from fd itself: the identity and the group are taken from it once and not asked
    // for again.
    PosixFolder(Fd fd, std::string path, const struct stat &st, CopyMemory &memory)
        : m_fd(std::move(fd)), m_path(std::move(path)),
          m_memory(memory), m_id{static_cast<uint64_t>(st.st_dev),
                                 static_cast<uint64_t>(st.st_ino)},
          m_group(st.st_gid)
    {
    }

    // The read-ahead was given the raw m_fd and may be shared with a listing that lives longer.
    // Closing it here, before the members are destroyed, ends its work while the descriptor is
    // still open.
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
        // Separators at the end are cut first, so that the last part of the path becomes the name.
        result.entry = describedEntry(baseNameOf(withoutTrailingSeparators(m_path)), st);
        return result;
    }

    // Starts from the folder's present mode, so attributes without packed bits keep what they do
    // not mention: 0755 with ReadOnly becomes 0555. When the bits already agree, fchmod is not
    // called.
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
        // ".." is resolved from the descriptor, so this finds the real parent even after the
        // folder was moved. The parent path above is worked out from text and may then differ.
        Fd fd(openat(m_fd.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st = {};
        if (!fd.valid() || fstat(fd.get(), &st) != 0)
            return {nullptr, failureOf("Can not open folder", parent, errno)};
        // At the root ".." is the root itself. The same device and inode mean that there is
        // nothing above, and a caller climbing upwards would otherwise never stop.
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
        // f_bavail counts the blocks open to ordinary processes, in units of f_frsize: 1000 blocks
        // of 4096 bytes give 4096000.
        return static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    }

    // Takes an advisory lock without waiting. It hangs on this open descriptor and goes when that
    // is closed, so the folder object must live as long as the hold. A second opening of the same
    // folder is refused, even within this process.
    OpResult holdForRun() override
    {
        if (flock(m_fd.get(), LOCK_EX | LOCK_NB) == 0)
            return OpResult::success();
        if (errno == EWOULDBLOCK)
            return OpResult::failure(FailKind::Exists, "Held by another run: " + m_path,
                                     "held by another run");
        return failureOf("Can not lock", m_path, errno);
    }

    // Switching on twice keeps the first read-ahead. Where it is not available nothing is set, and
    // openFolder opens sub-folders directly.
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
        // A listing read ahead is handed out once, with m_ready left null, so a further call reads
        // the folder afresh.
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
        // The listing owns a newly opened descriptor, so its read position is independent of m_fd
        // and of other listings.
        return std::make_unique<PosixListing>(std::move(fd));
    }

    OpResult listFailure() const override { return m_listFailure; }

    // Returns null so that a failing listing can be reported in one statement. The reason stays
    // stored for listFailure and a later success does not clear it, so it tells something just
    // after a null listing.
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
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link that leads nowhere is still
        // found.
        if (fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            // A missing name is an answer and gets a status of its own, though the error text is
            // filled in for it too.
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
        // A sub-folder read ahead arrives with its descriptor, stat and listing, so no system call
        // is made for it here. Without one the folder is opened on the spot.
        if (m_ahead) {
            if (auto ready = m_ahead->take(name)) {
                auto folder = std::make_unique<PosixFolder>(std::move(ready->fd), pathOf(name),
                                                            ready->st, m_memory);
                // Becomes the answer to the new folder's first list().
                folder->m_ready = std::move(ready->listing);
                folder->readAheadSubFolders(true);
                return {std::move(folder), OpResult::success()};
            }
        }
        Opened<Folder> opened = openHere(name);
        // Passes the read-ahead down to folders opened the direct way too, so that a walk keeps it
        // at greater depth.
        if (opened && m_ahead)
            opened.item->readAheadSubFolders(true);
        return opened;
    }

    Opened<Folder> openHere(const std::string &name)
    {
        Fd fd = openSubFolder(m_fd.get(), name);
        if (!fd.valid()) {
            // Saved before the fstatat below, which can overwrite errno.
            int err = errno;
            // O_DIRECTORY answers a link with ENOTDIR: tell a link from a file.
            struct stat st = {};
            if (err == ENOTDIR &&
                fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(st.st_mode))
                err = ELOOP;
            return {nullptr, openFailure("Can not open folder", pathOf(name), err)};
        }
        // Identity and group are read from the descriptor, not by name, since another item may
        // have taken the name meanwhile.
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
        // mkdirat gives no descriptor, so the new folder is opened by name. If that fails the
        // failure is returned and the folder stays on disk.
        Opened<Folder> made = openFolder(name);
        if (!made)
            return made;
        // A disk without permission bits (FAT through FUSE) refuses this: the folder is
        // made all the same, handed over with the refusal for the caller to weigh.
        if (fchmod(static_cast<PosixFolder &>(*made.item).m_fd.get(), mode & 07777) != 0)
            made.result = failureOf("Can not set attributes", pathOf(name), errno);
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
        // The type is tested on the open descriptor, so what is tested is what will be read.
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
        // O_EXCL makes a taken name fail with EEXIST, even when a link sits there, so nothing is
        // overwritten. The kernel takes the umask off the mode, and createdFile works out what
        // remains.
        Fd fd(openat(m_fd.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     mode & 07777));
        if (!fd.valid())
            return {nullptr, failureOf("Can not create", pathOf(name), errno)};
        return {std::make_unique<PosixOutFile>(std::move(fd), pathOf(name), facts(), m_memory,
                                               createdFile(mode)),
                OpResult::success()};
    }

    // A file made with O_TMPFILE has no name until linkAs gives it one. If it is closed before
    // that the kernel frees it, so a copy that is broken off leaves nothing behind.
    Opened<OutFile> createUnnamedFile(uint32_t mode) override
    {
        if (!m_memory.mayCopyUnnamed())
            return Folder::createUnnamedFile(mode);
        Fd fd(openat(m_fd.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 07777));
        if (!fd.valid()) {
            // EISDIR is one of the refusals below because a kernel that does not know O_TMPFILE
            // sees an attempt to open a folder for writing.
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
        // Lends m_fd to the file: this folder must stay open until linkAs has been called.
        out->setUnnamedIn(m_fd.get(), withTrailingSeparator(m_path));
        return {std::move(out), OpResult::success()};
    }

    std::optional<std::string> readLink(const std::string &name, OpResult &result) override
    {
        if (!isBareName(name)) {
            result = notAName(name);
            return std::nullopt;
        }
        // readlinkat cuts a long text without saying so, so a buffer filled to the end counts as
        // cut and is doubled. A text of 300 bytes fills 256 and then fits in 512; one of exactly
        // 256 also takes a second round.
        std::string text(256, '\0');
        for (;;) {
            const ssize_t n = readlinkat(m_fd.get(), name.c_str(), text.data(), text.size());
            if (n < 0) {
                // EINVAL is how readlinkat says that the item is not a link.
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
        // The text is stored as it stands and may lead nowhere. A taken name fails with EEXIST.
        if (symlinkat(text.c_str(), m_fd.get(), name.c_str()) != 0)
            return failureOf("Can not create link", pathOf(name), errno);
        return OpResult::success();
    }

    // Works within one file system; across two the kernel answers EXDEV, which arrives as
    // CrossVolume. NoReplace first tries the kernel's single-step form, then a second name with
    // removal of the first, then a check followed by a plain rename.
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
            const auto device = static_cast<dev_t>(m_id.volume);
            if (m_memory.mayRenameNoReplace(device)) {
                if (renameat2(m_fd.get(), name.c_str(), toFd, newName.c_str(), RENAME_NOREPLACE) ==
                    0)
                    return OpResult::success();
                // EINVAL and ENOSYS are taken as lack of support and remembered for the device.
                // Another errno, such as EEXIST for a taken name, is the final answer.
                if (errno != EINVAL && errno != ENOSYS)
                    return failureOf("Can not move", pathOf(name), errno);
                m_memory.renameNoReplaceRefused(device);
            }
            // No RENAME_NOREPLACE on this file system: a file gets a second name (which
            // fails when taken) and loses the first; a folder is checked, then renamed.
            struct stat st = {};
            if (fstatat(m_fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return failureOf("Can not move", pathOf(name), errno);
            // When linkat fails, whether the name is taken or the volume has no hard links,
            // control falls through to the check below, which tells the two apart.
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
        // A file under the new name is replaced in one step: the name leads to the old item or to
        // the new one, with no gap between them.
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
        // With no flags a symbolic link is itself given the second name and is not followed.
        if (linkat(m_fd.get(), name.c_str(), target->m_fd.get(), newName.c_str(), 0) != 0) {
            const int err = errno;
            OpResult failed = failureOf("Can not link", pathOf(name), err);
            // Here these mean that no hard link can be had: EPERM also comes from file systems
            // without them, and EMLINK from a full link count. The kind becomes Unsupported, while
            // the text keeps the system's reason.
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
        // The kind has to match the item: without AT_REMOVEDIR a folder is refused, and with it
        // anything else is.
        if (unlinkat(m_fd.get(), name.c_str(), folder ? AT_REMOVEDIR : 0) != 0) {
            const int err = errno;
            OpResult failed =
                failureOf(folder ? "Can not remove folder" : "Can not remove", pathOf(name), err);
            // For a folder with content the system may answer EEXIST instead of ENOTEMPTY, which
            // failKindOf would report as Exists.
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
        // A link is refused instead of followed, since a change of mode would otherwise land on
        // its target.
        if (S_ISLNK(st.st_mode))
            return openFailure("Can not set attributes", pathOf(name), ELOOP);
        const mode_t mode = modeForAttributes(attributes, st.st_mode, S_ISDIR(st.st_mode));
        if (mode == (st.st_mode & 07777))
            return OpResult::success();
        // With AT_SYMLINK_NOFOLLOW the C library works on the item through a descriptor
        // that never follows a link put there since the look-up.
        if (fchmodat(m_fd.get(), name.c_str(), mode, AT_SYMLINK_NOFOLLOW) != 0) {
            const int err = errno;
            // The C library's answer when the item is a link, one that took the place after the
            // look-up above.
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
        // Stamps a link itself and not its target, so this works on links, which setAttributes
        // refuses.
        if (utimensat(m_fd.get(), name.c_str(), stampsOf(times).both, AT_SYMLINK_NOFOLLOW) != 0)
            return failureOf("Can not set the time of", pathOf(name), errno);
        return OpResult::success();
    }

    OpResult setOwner(const std::string &name, uint32_t owner, uint32_t group) override
    {
        if (!isBareName(name))
            return notAName(name);
        // Likewise changes the owner of a link and leaves its target alone.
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
        // The name may lead to another item by now. Where the caller's identity is known, device
        // and inode must both match; an unknown one skips the test.
        if (expected.known() && !(expected.volume == static_cast<uint64_t>(st.st_dev) &&
                                  expected.object == static_cast<uint64_t>(st.st_ino)))
            return changedItem("Can not move to the trash", shown,
                               "the item changed since it was looked at");
        // Moving a folder to another parent rewrites its "..": it needs its owner's write bit.
        const bool lent = S_ISDIR(st.st_mode) && (st.st_mode & S_IWUSR) == 0 &&
                          fchmodat(m_fd.get(), name.c_str(), (st.st_mode & 07777) | S_IWUSR,
                                   AT_SYMLINK_NOFOLLOW) == 0;
        // st still holds the mode from before the write bit was lent.
        OpResult moved = moveToTrash(m_fd.get(), name, st, shown);
        // A folder at 0555 was lent 0755 and gets 0555 back. This is done after a failure, while
        // the name still leads to the folder; after a success it no longer does.
        if (lent && !moved)
            (void)fchmodat(m_fd.get(), name.c_str(), st.st_mode & 07777, AT_SYMLINK_NOFOLLOW);
        return moved;
    }

private:
    // What a file made here with mode is given.
    CreatedFile createdFile(uint32_t mode) const
    {
        CreatedFile created;
        if (const auto mask = processUmask()) {
            created.modeKnown = true;
            // The same sum the kernel does: 0666 under a umask of 027 leaves 0640.
            created.mode = static_cast<mode_t>(mode & 07777 & ~*mask);
        }
        // The program never changes its ids: asked once.
        static const uid_t ownUser = geteuid();
        static const gid_t ownGroup = getegid();
        created.owner = ownUser;
        created.group = ownGroup;
        // Where the folder's group equals the process's own, the file gets that group by either
        // rule, the process's or the folder's.
        created.ownerKnown = created.group == m_group;
        return created;
    }

    // Asked once, by whichever thread first creates a file here.
    FolderFacts facts()
    {
        // Other threads wait for the first one and then read the finished facts.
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

// The way in by path. Links in the path are followed, the last part included. The memory is kept
// by reference in the folder and in what is opened from it.
Opened<Folder> openFolderAt(const std::string &path, CopyMemory &memory)
{
    // An empty path opens the current folder, while the folder object and the messages keep the
    // path as it was given.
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
