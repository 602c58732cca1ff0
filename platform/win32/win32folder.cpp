/*
 * Reads and changes the entries of one open Windows folder through its handle. Entries are mostly
 * opened relative to that handle with NT calls, so work goes on in the same folder even when it is
 * moved; making links, finding the parent, asking for free space and recycling need a path, which
 * is asked of the handle anew. An existing entry is opened first, then looked up in the folder,
 * and the two answers are compared before the handle is used. System errors are turned into a
 * failure kind and a message. Opened files carry their own handle for copying.
 */
#include "win32folder.h"

#include "win32recycle.h"

#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <vector>

// Not declared by winternl.h.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PVOID apcRoutine,
                                               PVOID apcContext, PIO_STATUS_BLOCK status,
                                               PVOID buffer, ULONG length,
                                               FILE_INFORMATION_CLASS infoClass,
                                               BOOLEAN singleEntry, PUNICODE_STRING fileName,
                                               BOOLEAN restartScan);

namespace tarnwick::win32 {

namespace {

// Ends a listing: readEntries takes it as the normal way out of its loop, not as a failure.
constexpr NTSTATUS kNoMoreFiles = static_cast<NTSTATUS>(0x80000006L);
// Comes from the first query of a listing when the mask matches no entry. readEntries turns it
// into an empty, successful result.
constexpr NTSTATUS kNoSuchFile = static_cast<NTSTATUS>(0xC000000FL);
constexpr NTSTATUS kFileIsADirectory = static_cast<NTSTATUS>(0xC00000BAL);
constexpr NTSTATUS kNotADirectory = static_cast<NTSTATUS>(0xC0000103L);
constexpr ULONG kFileRenameInformation = 10;
constexpr ULONG kFileLinkInformation = 11;
// The attribute bits a caller may set. Others, such as the directory or reparse bit, describe what
// an item is and are masked out before a write.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr ULONG kForBackup = 0x00004000; // FILE_OPEN_FOR_BACKUP_INTENT: folders open alike
// Several handles to one item are open at once here, for example while a rename holds the item and
// looks up names, so an open must shut out neither other handles nor a rename or delete.
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The failure kind of a system error code: one table for every primitive.
FailKind failKindOf(DWORD err)
{
    struct Row
    {
        DWORD code;
        FailKind kind;
    };
    // Codes that call for the same reaction share a kind. Callers branch on some kinds: Denied
    // makes rename try again on a read-only target, so moving a code to another row changes
    // behaviour as well as wording.
    static constexpr Row rows[] = {
        {ERROR_FILE_NOT_FOUND, FailKind::NotFound},
        {ERROR_PATH_NOT_FOUND, FailKind::NotFound},
        {ERROR_INVALID_NAME, FailKind::NotFound},
        {ERROR_ALREADY_EXISTS, FailKind::Exists},
        {ERROR_FILE_EXISTS, FailKind::Exists},
        {ERROR_DIRECTORY, FailKind::NotAFolder},
        {ERROR_DIR_NOT_EMPTY, FailKind::NotEmpty},
        {ERROR_ACCESS_DENIED, FailKind::Denied},
        {ERROR_SHARING_VIOLATION, FailKind::Denied},
        {ERROR_LOCK_VIOLATION, FailKind::Denied},
        {ERROR_WRITE_PROTECT, FailKind::Denied},
        {ERROR_PRIVILEGE_NOT_HELD, FailKind::Denied},
        {ERROR_DISK_FULL, FailKind::NoSpace},
        {ERROR_HANDLE_DISK_FULL, FailKind::NoSpace},
        {ERROR_FILENAME_EXCED_RANGE, FailKind::NameTooLong},
        {ERROR_NOT_SAME_DEVICE, FailKind::CrossVolume},
        {ERROR_NOT_SUPPORTED, FailKind::Unsupported},
        {ERROR_INVALID_FUNCTION, FailKind::Unsupported},
        {ERROR_CANT_RESOLVE_FILENAME, FailKind::IsALink},
        {ERROR_CANCELLED, FailKind::Stopped},
    };
    for (const Row &row : rows)
        if (row.code == err)
            return row.kind;
    // A code without a row is Other. hardLink relies on this when it turns Other into Unsupported.
    return FailKind::Other;
}

// Builds the message as action, item and reason, such as "Can not write: a.txt: " followed by the
// system's text. The reason also goes into the result on its own, so it can be shown without the
// prefix.
OpResult failureOf(const std::string &what, const std::string &shown, DWORD err)
{
    const std::string reason = errorText(err);
    return OpResult::failure(failKindOf(err), what + ": " + shown + ": " + reason, reason);
}

OpResult failureOf(const std::string &what, const std::string &shown, FailKind kind,
                   const std::string &reason)
{
    return OpResult::failure(kind, what + ": " + shown + ": " + reason, reason);
}

// The failure of an NT call: a few statuses say more than their Win32 code.
OpResult statusFailure(const std::string &what, const std::string &shown, NTSTATUS status)
{
    // Must come before the general translation: the Win32 code for this status is
    // ERROR_ACCESS_DENIED, which the table would report as Denied instead of IsAFolder.
    if (status == kFileIsADirectory)
        return failureOf(what, shown, FailKind::IsAFolder, "Is a directory");
    if (status == kNotADirectory)
        return failureOf(what, shown, FailKind::NotAFolder, "Not a directory");
    // The remaining statuses go through their Win32 code, so NT calls and Win32 calls end up in
    // the same table.
    return failureOf(what, shown, RtlNtStatusToDosError(status));
}

// Sets the times of an open item; a zero access time is left as it is. Windows keeps 100 ns
// steps: the rests below them are dropped.
OpResult setHandleTimes(HANDLE item, const ItemTimes &times, const std::string &shown)
{
    const FILETIME accessed = filetimeOf(times.access);
    const FILETIME written = filetimeOf(times.lastWrite);
    // A null pointer tells SetFileTime to keep a time. The creation time is passed as null in
    // every case, the access time only when it is zero. The handle needs the right to write
    // attributes.
    if (!SetFileTime(item, nullptr, times.access ? &accessed : nullptr, &written))
        return failureOf("Can not set the time of", shown, GetLastError());
    return OpResult::success();
}

// The reason given for a name longer than a volume keeps (255 UTF-16 units); in the words
// the logic above the primitives looks for.
constexpr const char *kNameTooLong = "File name too long";

bool isTooLong(const std::string &name)
{
    // Measured after widening, because the limit counts UTF-16 units and not bytes of the narrow
    // string. A name of 255 units passes, one of 256 does not.
    return widen(name).size() > 255;
}

// A bare name of an entry: no separator, not "." or "..", nothing a pattern would read.
bool isEntryName(const std::string &name)
{
    // lookUp hands the name to the directory query as its mask. With a star or question mark in
    // it, the query could match a different entry than the one named; the NT matcher reads <, >
    // and the double quote as wildcards too.
    return isPlainName(name) && name.find_first_of("*?<>\"") == std::string::npos;
}

// Keeps a widened name together with the counted string the NT calls want. The string points into
// wide of the same object, so the object must stay where it is and outlive the call; a copy would
// still point into the original.
struct NtName
{
    explicit NtName(const std::string &name) : wide(widen(name))
    {
        value.Buffer = wide.data();
        // Counted in bytes without a terminator: "abc" gives 6. The field has 16 bits, so long
        // names must be refused earlier; lookUp and openName do that with isTooLong.
        value.Length = static_cast<USHORT>(wide.size() * sizeof(wchar_t));
        value.MaximumLength = value.Length;
    }
    std::wstring wide;
    UNICODE_STRING value{};
};

ItemKind kindOf(DWORD raw)
{
    // Tested before the directory bit, because a junction or a link to a folder carries both bits
    // and must count as a link, not as a folder to walk into.
    if (isReparsePoint(raw))
        return ItemKind::Link;
    return (raw & FILE_ATTRIBUTE_DIRECTORY) ? ItemKind::Folder : ItemKind::File;
}

// An entry as its open handle describes it; false when the handle can not say.
bool entryOfHandle(HANDLE handle, const std::string &name, DirEntry &entry)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    DWORD raw = info.dwFileAttributes;
    // The handle may be known as a link although its attribute word lacks the reparse bit. Adding
    // the bit here makes kindOf and the reported attributes agree.
    if (handleIsLink(handle))
        raw |= FILE_ATTRIBUTE_REPARSE_POINT;
    entry = DirEntry{};
    entry.name = name;
    entry.attributes = reportedAttributes(raw);
    entry.kind = kindOf(raw);
    // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. Folders and
    // links report 0.
    entry.size = entry.kind == ItemKind::File
                     ? (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow
                     : 0;
    entry.lastWriteTime = fileTimeOf(info.ftLastWriteTime);
    entry.accessTime = fileTimeOf(info.ftLastAccessTime);
    // Volume serial and file index together identify the item, whatever its name is. The open
    // methods compare this with the id from the directory listing to notice that a name now leads
    // to another item.
    entry.id = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

// Builds the same kind of entry as entryOfHandle, but from a directory record. Such a record does
// not name its volume, so the caller passes the volume of the folder being read.
DirEntry entryOfInfo(const FILE_ID_BOTH_DIR_INFORMATION &info, uint64_t volume)
{
    DirEntry entry;
    // The name in the record has no terminator and its length is in bytes, hence the division: 10
    // bytes are 5 units.
    entry.name = narrow(info.FileName, info.FileNameLength / sizeof(wchar_t));
    const DWORD raw = info.FileAttributes;
    entry.attributes = reportedAttributes(raw);
    entry.kind = kindOf(raw);
    entry.size = entry.kind == ItemKind::File ? static_cast<uint64_t>(info.EndOfFile.QuadPart) : 0;
    entry.lastWriteTime = static_cast<FileTime>(info.LastWriteTime.QuadPart);
    entry.accessTime = static_cast<FileTime>(info.LastAccessTime.QuadPart);
    // A zero file id is no identity, so the entry keeps its default id. Callers test known()
    // before they compare ids.
    if (info.FileId.QuadPart != 0)
        entry.id = {volume, static_cast<uint64_t>(info.FileId.QuadPart)};
    return entry;
}

// Opens name relative to root (an empty name: root itself, a fresh handle).
NTSTATUS openRelative(HANDLE root, const std::string &name, ACCESS_MASK access, ULONG disposition,
                      ULONG options, Handle &out)
{
    // Must live until NtCreateFile returns, since attributes only points to its string.
    NtName ntName(name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &ntName.value, OBJ_CASE_INSENSITIVE, root, nullptr);
    IO_STATUS_BLOCK io = {};
    HANDLE handle = nullptr;
    // FILE_OPEN_REPARSE_POINT opens a link itself instead of its target.
    // FILE_SYNCHRONOUS_IO_NONALERT makes later reads and writes wait for their end and keep a file
    // position; it requires SYNCHRONIZE, which is therefore added to whatever access the caller
    // asks for.
    const NTSTATUS status = NtCreateFile(
        &handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, kShareAll,
        disposition, options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | kForBackup,
        nullptr, 0);
    // On failure out stays as the caller passed it, so a default Handle remains invalid and can be
    // tested.
    if (NT_SUCCESS(status))
        out = Handle(handle);
    return status;
}

// The entries of the folder behind handle whose names match mask (all for an empty mask),
// read to the end. False when the folder could not be read in full.
bool readEntries(HANDLE folder, const std::string &mask, uint64_t volume,
                 std::vector<DirEntry> &entries, NTSTATUS &failure)
{
    Handle fresh; // an enumeration of its own: a handle keeps the first mask it is given
    // The empty name opens the same folder again, so this listing also has a read position apart
    // from the folder's own handle.
    failure = openRelative(folder, "", FILE_LIST_DIRECTORY, FILE_OPEN, FILE_DIRECTORY_FILE, fresh);
    if (!NT_SUCCESS(failure))
        return false;
    std::vector<unsigned char> buffer(size_t(64) << 10);
    NtName pattern(mask);
    // The first round restarts the scan; later rounds go on where the last one stopped. A folder
    // with more entries than fit into 64 KiB takes several rounds.
    for (bool first = true;; first = false) {
        IO_STATUS_BLOCK io = {};
        const NTSTATUS status = NtQueryDirectoryFile(
            fresh.get(), nullptr, nullptr, nullptr, &io, buffer.data(),
            static_cast<ULONG>(buffer.size()), FileIdBothDirectoryInformation, FALSE,
            mask.empty() ? nullptr : &pattern.value, first ? TRUE : FALSE);
        // kNoSuchFile counts as an end only in the first round, where it means that nothing
        // matched. Entries are then empty and the result is still true, which lookUp reports as
        // NotFound.
        if (status == kNoMoreFiles || (status == kNoSuchFile && first))
            return true;
        if (!NT_SUCCESS(status)) {
            // Entries from earlier rounds stay in the vector, and list can still hand them out as
            // an incomplete listing.
            failure = status;
            return false;
        }
        // Walks the records in the buffer. NextEntryOffset counts from the current record, not
        // from the buffer's start: steps of 112 and 104 lead to offsets 112 and 216. A step of 0
        // marks the last record.
        for (size_t offset = 0;;) {
            const auto *info =
                reinterpret_cast<const FILE_ID_BOTH_DIR_INFORMATION *>(buffer.data() + offset);
            DirEntry entry = entryOfInfo(*info, volume);
            // The folder itself and its parent are left out, so a folder holding nothing else
            // yields no entries.
            if (entry.name != "." && entry.name != "..")
                entries.push_back(std::move(entry));
            if (info->NextEntryOffset == 0)
                break;
            offset += info->NextEntryOffset;
        }
    }
}

// A file opened for reading, with the entry taken from its handle at opening. That entry is not
// refreshed; changedSinceOpened compares the present state with it.
class Win32InFile : public InFile
{
public:
    Win32InFile(Handle handle, DirEntry info) : m_handle(std::move(handle)), m_info(std::move(info))
    {
    }
    const DirEntry &info() const override { return m_info; }
    bool changedSinceOpened() const override
    {
        DirEntry now;
        if (!entryOfHandle(m_handle.get(), m_info.name, now))
            return false;
        // A write that keeps the length is noticed by its time, and a change of length by the size
        // even if the time was set back. A new name or new attributes do not count as a change.
        return now.size != m_info.size || now.lastWriteTime != m_info.lastWriteTime;
    }
    // Lends the raw handle to Win32OutFile::copyFrom for reading; ownership stays here.
    HANDLE handle() const { return m_handle.get(); }

private:
    Handle m_handle;
    DirEntry m_info;
};

// A newly created file being filled. Its handle carries the position, so successive writes and
// copies append to one another. finish closes the handle, so it has to be the last call; the path
// in m_shown serves the messages only.
class Win32OutFile : public OutFile
{
public:
    Win32OutFile(Handle handle, std::string shown)
        : m_handle(std::move(handle)), m_shown(std::move(shown))
    {
    }

    // Copies up to maxBytes from where the last step stopped, so a caller can copy a large file in
    // steps and act between them.
    CopyStep copyFrom(InFile &in, uint64_t maxBytes) override
    {
        // The source must come from this platform, as its raw handle is needed. The cast to a
        // reference throws std::bad_cast for another kind of InFile.
        auto &source = dynamic_cast<Win32InFile &>(in);
        std::vector<char> buffer(1 << 20);
        CopyStep step;
        while (step.bytes < maxBytes) {
            // Limits each read to the 1 MiB buffer and to what is left of maxBytes: 2.5 MiB are
            // read in rounds of 1, 1 and 0.5 MiB. The minimum is taken in 64 bits, so a huge
            // maxBytes is not cut off before the comparison.
            const DWORD want =
                static_cast<DWORD>(std::min<uint64_t>(buffer.size(), maxBytes - step.bytes));
            DWORD got = 0;
            if (!ReadFile(source.handle(), buffer.data(), want, &got, nullptr)) {
                step.result = failureOf("Can not read", source.info().name, GetLastError());
                return step;
            }
            // A successful read of zero bytes is the end of the file. The step then succeeds with
            // fewer bytes than asked for, possibly none.
            if (got == 0)
                break;
            if (OpResult written = writeAll(buffer.data(), got); !written) {
                step.result = written;
                return step;
            }
            // Counted only once the whole chunk is written, so after a failure step.bytes covers
            // just the complete chunks.
            step.bytes += got;
        }
        step.result = OpResult::success();
        return step;
    }

    OpResult write(const std::string &bytes) override
    {
        return writeAll(bytes.data(), bytes.size());
    }

    OpResult setAttributes(uint32_t attributes) override
    {
        FILE_BASIC_INFO basic = {};
        // In FILE_BASIC_INFO a zero attribute word means "leave as it is", as do the zero times.
        // To clear the attributes, FILE_ATTRIBUTE_NORMAL has to be written: read-only plus
        // directory becomes read-only, directory alone becomes normal.
        const DWORD word = attributes & kSettable;
        basic.FileAttributes = word ? word : FILE_ATTRIBUTE_NORMAL;
        if (!SetFileInformationByHandle(m_handle.get(), FileBasicInfo, &basic, sizeof basic))
            return failureOf("Can not set attributes", m_shown, GetLastError());
        return OpResult::success();
    }

    OpResult setTimes(const ItemTimes &times) override
    {
        return setHandleTimes(m_handle.get(), times, m_shown);
    }

    OpResult setOwner(uint32_t, uint32_t) override
    {
        return failureOf("Can not set the owner of", m_shown, FailKind::Unsupported,
                         "this system keeps no owner ids");
    }

    OpResult finish() override
    {
        // Flushing before the close brings out write errors that the system had held back, while
        // they can still be reported as a failed write.
        if (!FlushFileBuffers(m_handle.get()))
            return failureOf("Can not write", m_shown, GetLastError());
        // release gives up ownership first, so the destructor does not close the same handle a
        // second time.
        if (!CloseHandle(m_handle.release()))
            return failureOf("Can not write", m_shown, GetLastError());
        return OpResult::success();
    }

private:
    // Writes the whole range or fails; for size 0 it succeeds without a system call.
    OpResult writeAll(const char *data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            // WriteFile takes a 32-bit count, so a larger range is split into pieces of 16 MiB: 40
            // MiB go out as 16, 16 and 8.
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 24));
            DWORD written = 0;
            if (!WriteFile(m_handle.get(), data + done, chunk, &written, nullptr))
                return failureOf("Can not write", m_shown, GetLastError());
            // Moves on by what was really written, not by chunk, so a short write is continued
            // from the right byte.
            done += written;
        }
        return OpResult::success();
    }

    Handle m_handle;
    std::string m_shown;
};

// The text a symbolic link or junction holds, from its reparse data.
std::optional<std::string> linkTextOf(HANDLE link)
{
    // The largest size reparse data can have, so one call is enough.
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD got = 0;
    if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &got, nullptr))
        return std::nullopt;
    // The fields symbolic links and junctions have in common, 16 bytes in all. The path text
    // follows them, for symbolic links after one more field.
    struct Header
    {
        ULONG tag;
        USHORT dataLength;
        USHORT reserved;
        USHORT substituteOffset;
        USHORT substituteLength;
        USHORT printOffset;
        USHORT printLength;
    };
    const auto *header = reinterpret_cast<const Header *>(buffer.data());
    // The path text starts at byte 16 for a junction and at byte 20 for a symbolic link. Other
    // reparse tags have layouts of their own and give no text.
    size_t pathStart = sizeof(Header);
    if (header->tag == IO_REPARSE_TAG_SYMLINK)
        pathStart += sizeof(ULONG); // the flags word
    else if (header->tag != IO_REPARSE_TAG_MOUNT_POINT)
        return std::nullopt;
    const auto *paths = reinterpret_cast<const wchar_t *>(buffer.data() + pathStart);
    const bool hasPrint = header->printLength > 0;
    // The print name is the form meant for display, so it is preferred; the substitute name stands
    // in when the print name is empty. Both offsets count from the start of the path text.
    const USHORT offset = hasPrint ? header->printOffset : header->substituteOffset;
    const USHORT length = hasPrint ? header->printLength : header->substituteLength;
    // Offset and length are in bytes, while paths counts wide characters: offset 8 and length 20
    // mean 10 characters from the fifth on.
    std::string text = narrow(paths + offset / sizeof(wchar_t), length / sizeof(wchar_t));
    if (text.starts_with("\\??\\"))
        text = text.substr(4);
    return text;
}

} // namespace

// Takes over the handle and remembers the folder's identity. Its volume part is given to the
// entries read from this folder, so their ids can be compared with ids taken from handles. If the
// query fails, m_identity keeps its default.
Win32Folder::Win32Folder(Handle handle, std::string path)
    : m_handle(std::move(handle)), m_path(std::move(path))
{
    DirEntry self;
    if (entryOfHandle(m_handle.get(), {}, self))
        m_identity = self.id;
}

// Asks the system for the path belonging to the handle now. m_path is the path from the time of
// opening and may be outdated when the folder or one above it has been renamed.
std::string Win32Folder::currentPath() const
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(m_handle.get(), buffer.data(),
                                                  static_cast<DWORD>(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return plainPath(m_path);
        // When the path fits, n is its length without the terminator; otherwise it is the size
        // needed including it. A path of 300 characters first gives 301; the buffer grows to 301
        // and the next call returns 300. The loop also covers a path that grows between two calls.
        if (n < buffer.size()) {
            buffer.resize(n);
            return plainPath(narrow(buffer));
        }
        buffer.resize(n);
    }
}

// Reads the folder's own entry from the open handle, without a search in its parent. Only the name
// comes from m_path.
LookUpResult Win32Folder::describe()
{
    LookUpResult result;
    if (!entryOfHandle(m_handle.get(), baseNameOf(m_path), result.entry)) {
        result.status = LookUpStatus::Failed;
        result.error = failureText("Can not look up", m_path, GetLastError());
        return result;
    }
    result.status = LookUpStatus::Found;
    return result;
}

OpResult Win32Folder::setOwnAttributes(uint32_t attributes)
{
    // The folder's handle is opened for listing, traversing and reading attributes, which does not
    // allow writing them. A second handle to the same folder gets that right for this one change.
    Handle self;
    const NTSTATUS status = openRelative(m_handle.get(), "", FILE_WRITE_ATTRIBUTES, FILE_OPEN,
                                         FILE_DIRECTORY_FILE, self);
    if (!NT_SUCCESS(status))
        return statusFailure("Can not set attributes", m_path, status);
    FILE_BASIC_INFO basic = {};
    // A word with no settable bit becomes FILE_ATTRIBUTE_NORMAL, because zero would leave the old
    // attributes in place.
    const DWORD word = attributes & kSettable;
    basic.FileAttributes = word ? word : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(self.get(), FileBasicInfo, &basic, sizeof basic))
        return failureOf("Can not set attributes", m_path, GetLastError());
    return OpResult::success();
}

OpResult Win32Folder::setOwnTimes(const ItemTimes &times)
{
    // Needs its own handle for the same reason as setOwnAttributes.
    Handle self;
    const NTSTATUS status = openRelative(m_handle.get(), "", FILE_WRITE_ATTRIBUTES, FILE_OPEN,
                                         FILE_DIRECTORY_FILE, self);
    if (!NT_SUCCESS(status))
        return statusFailure("Can not set the time of", m_path, status);
    return setHandleTimes(self.get(), times, m_path);
}

OpResult Win32Folder::setOwnOwner(uint32_t, uint32_t)
{
    return failureOf("Can not set the owner of", m_path, FailKind::Unsupported,
                     "this system keeps no owner ids");
}

// Goes by path, as a handle offers no way upwards. The path is asked for anew, so a folder that
// has been moved leads to its present parent.
Opened<Folder> Win32Folder::openParent()
{
    const std::string here = withoutTrailingSeparators(currentPath());
    if (isPathRoot(here))
        return {nullptr, failureOf("Can not open the folder above", m_path, FailKind::NotFound,
                                   "a root has none")};
    return openFolderAt(parentOf(here));
}

std::optional<uint64_t> Win32Folder::freeSpace()
{
    ULARGE_INTEGER available;
    const std::wstring root = volumePathOf(currentPath());
    // The first value GetDiskFreeSpaceExW returns is what the calling user may still use, which
    // can be less than the free space of the volume when quotas apply.
    if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}

// Reads the whole folder before returning. Null means that nothing could be read; after a failure
// halfway the entries read so far are returned and marked as incomplete. An empty folder gives an
// empty listing, not null.
std::unique_ptr<DirListing> Win32Folder::list()
{
    std::vector<DirEntry> entries;
    NTSTATUS failure = 0;
    const bool whole = readEntries(m_handle.get(), {}, m_identity.volume, entries, failure);
    // Set on every call, also on success, so the stored result belongs to the latest listing.
    m_listFailure =
        whole ? OpResult::success() : statusFailure("Can not read folder", m_path, failure);
    if (!whole && entries.empty())
        return nullptr;
    return std::make_unique<EntriesListing>(std::move(entries), !whole);
}

// Finds an entry by asking the directory for that one name. This describes the entry as listed,
// without opening it, so links show as links and entries whose opening is denied are still found.
LookUpResult Win32Folder::lookUp(const std::string &name)
{
    LookUpResult result;
    // Checked first, so an overlong name is Failed with its own reason and does not look like a
    // name that is merely absent.
    if (isTooLong(name)) {
        result.status = LookUpStatus::Failed;
        result.error = "Can not look up: " + pathOf(name) + ": " + kNameTooLong;
        return result;
    }
    // No entry can bear such a name, so the answer is NotFound and not an error. This also keeps
    // wildcards out of the mask used below.
    if (!isEntryName(name)) {
        result.status = LookUpStatus::NotFound;
        result.error = "Can not look up: " + pathOf(name) + ": no item has such a name";
        return result;
    }
    std::vector<DirEntry> entries;
    NTSTATUS failure = 0;
    if (!readEntries(m_handle.get(), name, m_identity.volume, entries, failure)) {
        result.status = LookUpStatus::Failed;
        result.error = statusFailure("Can not look up", pathOf(name), failure).error;
        return result;
    }
    if (entries.empty()) {
        result.status = LookUpStatus::NotFound;
        result.error = "Can not look up: " + pathOf(name) + ": not found";
        return result;
    }
    result.status = LookUpStatus::Found;
    // The entry carries the name as the folder stores it, which may differ in case from the name
    // asked for. rename and trash go on with this stored name.
    result.entry = std::move(entries.front());
    return result;
}

// The common way to open or create an entry by name. It sets result in every case; an invalid
// handle means failure, with what as the start of the message.
Handle Win32Folder::openName(const std::string &name, ACCESS_MASK access, ULONG disposition,
                             ULONG options, const char *what, OpResult &result)
{
    Handle handle;
    if (isTooLong(name)) {
        result = failureOf(what, pathOf(name), FailKind::NameTooLong, kNameTooLong);
        return handle;
    }
    if (!isEntryName(name)) {
        result = failureOf(what, pathOf(name), FailKind::Other, "not a name in the folder");
        return handle;
    }
    const NTSTATUS status =
        openRelative(m_handle.get(), name, access, disposition, options, handle);
    if (!NT_SUCCESS(status)) {
        result = statusFailure(what, pathOf(name), status);
        // A link where a file or folder was asked for says so.
        if (result.kind != FailKind::NotFound && result.kind != FailKind::Exists) {
            // Opening a link as a file or folder can fail with a reason that hides the cause, so
            // the directory is asked what is there. NotFound and Exists already give the right
            // answer and skip this.
            const LookUpResult there = lookUp(name);
            if (there.found() && there.entry.kind == ItemKind::Link)
                result = failureOf(what, pathOf(name), FailKind::IsALink, "it is a link");
        }
        return handle;
    }
    result = OpResult::success();
    return handle;
}

// Opens an existing entry and checks that the handle and the directory mean the same item. The
// caller then works on the handle, so a later swap of the name does not redirect the change.
// linkWanted tells whether a link itself may be the item.
Handle Win32Folder::openItemForChange(const std::string &name, ACCESS_MASK access, bool linkWanted,
                                      const char *what, OpResult &result, DirEntry *seen)
{
    // FILE_READ_ATTRIBUTES is added because entryOfHandle needs it. Options are 0, so files and
    // folders both open; callers that care look at seen afterwards.
    Handle handle = openName(name, access | FILE_READ_ATTRIBUTES, FILE_OPEN, 0, what, result);
    if (!handle.valid())
        return handle;
    // Looked up after the open: if the name was replaced in between, the listing shows the new
    // item while the handle still holds the old one, and the ids differ.
    const LookUpResult entry = lookUp(name);
    DirEntry opened;
    if (!entry.found() || !entryOfHandle(handle.get(), name, opened)) {
        result = failureOf(what, pathOf(name), FailKind::Changed, "it changed while it was opened");
        return Handle();
    }
    const bool listedAsLink = entry.entry.kind == ItemKind::Link;
    if (listedAsLink && !linkWanted) {
        result = failureOf(what, pathOf(name), FailKind::IsALink, "it is a link");
        return Handle();
    }
    // The directory lists a link, but the handle does not show one, so the open went through to
    // the target. Going on would change the target instead of the link.
    if (listedAsLink && opened.kind != ItemKind::Link) {
        result = failureOf(what, pathOf(name), FailKind::Unsupported,
                           "this system reaches only what the link points to");
        return Handle();
    }
    // The opposite case: the handle is a link the directory does not list as one. It is refused
    // even when linkWanted is set, since the two views disagree.
    if (!listedAsLink && opened.kind == ItemKind::Link) {
        result = failureOf(what, pathOf(name), FailKind::IsALink, "it is a link");
        return Handle();
    }
    // Ids are compared only when the listing supplied one; without it, the kind checks above have
    // to suffice.
    if (entry.entry.id.known() && !entry.entry.id.same(opened.id)) {
        result = failureOf(what, pathOf(name), FailKind::Changed, "it changed while it was opened");
        return Handle();
    }
    // Filled only when all checks have passed, from the handle and not from the listing.
    if (seen)
        *seen = opened;
    return handle;
}

// Opens a subfolder without following links, so a walk down a tree does not leave it through a
// junction or a link. FILE_DIRECTORY_FILE makes the open fail for a plain file.
Opened<Folder> Win32Folder::openFolder(const std::string &name)
{
    OpResult result;
    Handle handle = openName(name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                             FILE_OPEN, FILE_DIRECTORY_FILE, "Can not open folder", result);
    if (!handle.valid())
        return {nullptr, result};
    DirEntry opened;
    const LookUpResult entry = lookUp(name);
    // Either view is enough to refuse a link. This comes before the comparison of ids, so a link
    // is reported as a link and not as a changed item.
    if (!entryOfHandle(handle.get(), name, opened) || opened.kind == ItemKind::Link ||
        (entry.found() && entry.entry.kind == ItemKind::Link))
        return {nullptr,
                failureOf("Can not open folder", pathOf(name), FailKind::IsALink, "it is a link")};
    if (!entry.found() || (entry.entry.id.known() && !entry.entry.id.same(opened.id)))
        return {nullptr, failureOf("Can not open folder", pathOf(name), FailKind::Changed,
                                   "it changed while it was opened")};
    return {std::make_unique<Win32Folder>(std::move(handle), pathOf(name)), OpResult::success()};
}

// FILE_CREATE fails with Exists when the name is taken, so the handle belongs to the folder made
// by this very call and needs no comparison with the listing. The number passed as second argument
// is not used.
Opened<Folder> Win32Folder::createFolder(const std::string &name, uint32_t)
{
    OpResult result;
    Handle handle = openName(name, FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                             FILE_CREATE, FILE_DIRECTORY_FILE, "Can not create folder", result);
    if (!handle.valid())
        return {nullptr, result};
    return {std::make_unique<Win32Folder>(std::move(handle), pathOf(name)), OpResult::success()};
}

Opened<InFile> Win32Folder::openRead(const std::string &name)
{
    OpResult result;
    Handle handle =
        openName(name, GENERIC_READ, FILE_OPEN, FILE_NON_DIRECTORY_FILE | FILE_SEQUENTIAL_ONLY,
                 "Can not read", result);
    if (!handle.valid())
        return {nullptr, result};
    // Taken from the handle and passed on to Win32InFile, where it is the state later changes are
    // measured against.
    DirEntry info;
    const LookUpResult entry = lookUp(name);
    if (!entryOfHandle(handle.get(), name, info) || info.kind == ItemKind::Link ||
        (entry.found() && entry.entry.kind == ItemKind::Link))
        return {nullptr,
                failureOf("Can not read", pathOf(name), FailKind::IsALink, "it is a link")};
    // Only files on a disk are read; a pipe or device under the name is turned away, as are a
    // vanished entry and one with another id.
    if (GetFileType(handle.get()) != FILE_TYPE_DISK || !entry.found() ||
        (entry.entry.id.known() && !entry.entry.id.same(info.id)))
        return {nullptr, failureOf("Can not read", pathOf(name), FailKind::Changed,
                                   "it changed while it was opened")};
    return {std::make_unique<Win32InFile>(std::move(handle), std::move(info)), OpResult::success()};
}

// Creates a new file and does not open an existing one: FILE_CREATE gives Exists instead. The
// attribute rights let setAttributes and setTimes work on the same handle after the content is
// written.
Opened<OutFile> Win32Folder::createFile(const std::string &name, uint32_t)
{
    OpResult result;
    Handle handle = openName(name, GENERIC_WRITE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                             FILE_CREATE, FILE_NON_DIRECTORY_FILE, "Can not create", result);
    if (!handle.valid())
        return {nullptr, result};
    return {std::make_unique<Win32OutFile>(std::move(handle), pathOf(name)), OpResult::success()};
}

std::optional<std::string> Win32Folder::readLink(const std::string &name, OpResult &result)
{
    // No access beyond reading attributes is needed to fetch reparse data. linkWanted is true,
    // because the link itself is to be read.
    Handle link = openItemForChange(name, 0, true, "Can not read the link", result);
    if (!link.valid())
        return std::nullopt;
    // Allowing links does not demand one: an ordinary file or folder gets through
    // openItemForChange as well and is sorted out here.
    if (!handleIsLink(link.get())) {
        result =
            failureOf("Can not read the link", pathOf(name), FailKind::Changed, "it is no link");
        return std::nullopt;
    }
    auto text = linkTextOf(link.get());
    if (!text) {
        result = failureOf("Can not read the link", pathOf(name), GetLastError());
        return std::nullopt;
    }
    result = OpResult::success();
    return text;
}

OpResult Win32Folder::createLink(const std::string &name, const std::string &text, bool folderLink)
{
    if (!isEntryName(name))
        return failureOf("Can not create the link", pathOf(name), FailKind::Other,
                         "not a name in the folder");
    // The system makes links by path only: the folder's path as its handle says now.
    const std::string here = currentPath();
    const std::string path = joinPath(here, name);
    // A link to a folder must say so here; links show no folder bit above the platform, so
    // the item the text names decides too.
    DWORD err = 0;
    // A relative text is resolved from this folder, as the system will do when it follows the
    // link. A target that does not exist yields no attributes, and folderLink alone decides then.
    const auto pointed = attributesAt(isAbsolutePath(text) ? text : joinPath(here, text), err);
    const bool toFolder = folderLink || (pointed && (*pointed & FILE_ATTRIBUTE_DIRECTORY));
    const DWORD flags =
        (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | 0x2 /* without the privilege */;
    // The text is stored as given, so a relative link stays relative; the joined path above served
    // only to find out the target's type.
    if (!CreateSymbolicLinkW(systemPath(path).c_str(), widen(text).c_str(), flags))
        return failureOf("Can not create the link", pathOf(name), GetLastError());
    // Wine answers yes and makes nothing.
    const LookUpResult made = lookUp(name);
    if (!made.found() || made.entry.kind != ItemKind::Link)
        return failureOf("Can not create the link", pathOf(name), FailKind::Unsupported,
                         "this system makes no symbolic links");
    return OpResult::success();
}

namespace {

// FILE_RENAME_INFORMATION and FILE_LINK_INFORMATION have one layout: the name lands in the
// folder root under newName.
OpResult setNewName(HANDLE item, ULONG infoClass, HANDLE root, const std::string &newName,
                    bool replace, const char *what, const std::string &shown)
{
    // Mirrors the system's layout, in which the name begins in fileName and runs on past the end
    // of the struct.
    struct Info
    {
        BOOLEAN replaceIfExists;
        HANDLE rootDirectory;
        ULONG fileNameLength;
        WCHAR fileName[1];
    };
    const std::wstring wide = widen(newName);
    // Room for the struct plus the whole name. In a 64-bit build the struct takes 24 bytes and the
    // name starts at byte 20, so "a.txt" with its 10 bytes ends at byte 30 of 34.
    std::vector<unsigned char> buffer(sizeof(Info) + wide.size() * sizeof(wchar_t));
    auto *info = reinterpret_cast<Info *>(buffer.data());
    // Without replacement the system itself refuses a taken name and the result is Exists. This
    // also holds for a name that appeared after the caller looked.
    info->replaceIfExists = replace ? TRUE : FALSE;
    // The new name is resolved from this folder handle, so no path is needed and a moved target
    // folder is still the right one.
    info->rootDirectory = root;
    info->fileNameLength = static_cast<ULONG>(wide.size() * sizeof(wchar_t));
    std::copy(wide.begin(), wide.end(), info->fileName);
    IO_STATUS_BLOCK io = {};
    const NTSTATUS status = NtSetInformationFile(item, &io, info, static_cast<ULONG>(buffer.size()),
                                                 static_cast<FILE_INFORMATION_CLASS>(infoClass));
    if (!NT_SUCCESS(status))
        return statusFailure(what, shown, status);
    return OpResult::success();
}

} // namespace

namespace {

// Clears the read-only flag of an open item for a change that the flag alone would refuse
// (Windows refuses to delete or replace a read-only item; POSIX asks only the folder).
// Returns the word to restore when the change fails; 0 when nothing was cleared.
DWORD unlockReadOnly(HANDLE item)
{
    // The handle needs the rights to read and to write attributes. The zero result covers a failed
    // query, an item that is not read-only and a failed change; callers do not retry in these
    // cases.
    FILE_BASIC_INFO basic = {};
    if (!GetFileInformationByHandleEx(item, FileBasicInfo, &basic, sizeof basic) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
        return 0;
    const DWORD old = basic.FileAttributes;
    FILE_BASIC_INFO unlocked = {};
    // Keeps the other settable bits: read-only plus archive leaves archive. Read-only alone leaves
    // zero, which would mean "no change", so FILE_ATTRIBUTE_NORMAL is written instead.
    unlocked.FileAttributes = (old & kSettable & ~FILE_ATTRIBUTE_READONLY);
    if (unlocked.FileAttributes == 0)
        unlocked.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(item, FileBasicInfo, &unlocked, sizeof unlocked))
        return 0;
    return old;
}

// Puts back the word unlockReadOnly returned. That word contains the read-only bit, so the masked
// value is not zero and the write takes effect.
void lockAgain(HANDLE item, DWORD old)
{
    if (old == 0)
        return;
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = old & kSettable;
    SetFileInformationByHandle(item, FileBasicInfo, &basic, sizeof basic);
}

} // namespace

OpResult Win32Folder::rename(const std::string &name, Folder &to, const std::string &newName,
                             RenameMode mode)
{
    // The system call needs the raw handle of the target folder, so a Folder of another kind can
    // not be a target. The old name is checked later, in openName.
    auto *target = dynamic_cast<Win32Folder *>(&to);
    if (target == nullptr || !isEntryName(newName))
        return failureOf("Can not rename", pathOf(name), FailKind::Other,
                         "not a name in an open folder");
    DirEntry seen;
    OpResult result;
    // Renaming requires DELETE access to the item. A link is wanted as itself, so it is renamed
    // and its target stays untouched.
    Handle item = openItemForChange(name, DELETE, true, "Can not rename", result, &seen);
    if (!item.valid())
        return result;
    const LookUpResult there = to.lookUp(newName);
    if (there.found()) {
        if (mode == RenameMode::NoReplace)
            return failureOf("Can not rename", pathOf(name), FailKind::Exists,
                             "the new name is taken");
        // Refused whichever side is the folder. Files and links may replace one another.
        if (there.entry.kind == ItemKind::Folder || seen.kind == ItemKind::Folder)
            return failureOf("Can not rename", pathOf(name), FailKind::IsAFolder,
                             "a folder is never replaced");
    }
    OpResult renamed = setNewName(item.get(), kFileRenameInformation, target->handle(), newName,
                                  mode == RenameMode::Replace, "Can not rename", pathOf(name));
    // Only a denial with a read-only item under the new name is worth a second try. Other
    // failures, and a denial with another cause, are returned as they are.
    if (renamed || renamed.kind != FailKind::Denied || !there.found() ||
        !(there.entry.attributes & attr::ReadOnly))
        return renamed;
    // A read-only file under the new name is replaced all the same, as on POSIX; it keeps
    // its flag when the rename fails.
    OpResult opened;
    Handle old = target->openItemForChange(there.entry.name, FILE_WRITE_ATTRIBUTES, true,
                                           "Can not rename", opened);
    // If the flag can not be cleared, the caller gets the first failure, which tells why the
    // rename did not work.
    if (!old.valid())
        return renamed;
    const DWORD word = unlockReadOnly(old.get());
    if (word == 0)
        return renamed;
    old.reset(); // an open handle could keep the name from being replaced
    // Replacing is right here without asking mode again: with NoReplace, an existing entry has
    // already led to a return above.
    renamed = setNewName(item.get(), kFileRenameInformation, target->handle(), newName, true,
                         "Can not rename", pathOf(name));
    if (!renamed) {
        // The earlier handle is closed, so the item is opened again to get its flag back. After a
        // successful rename that item no longer has the name and there is nothing to restore.
        old = target->openItemForChange(there.entry.name, FILE_WRITE_ATTRIBUTES, true,
                                        "Can not rename", opened);
        if (old.valid())
            lockAgain(old.get(), word);
    }
    return renamed;
}

OpResult Win32Folder::hardLink(const std::string &name, Folder &to, const std::string &newName)
{
    auto *target = dynamic_cast<Win32Folder *>(&to);
    if (target == nullptr || !isEntryName(newName))
        return failureOf("Can not link", pathOf(name), FailKind::Other,
                         "not a name in an open folder");
    DirEntry seen;
    OpResult result;
    // A link is refused here rather than linked. Making a second name needs no special access to
    // the item, so 0 is passed.
    Handle item = openItemForChange(name, 0, false, "Can not link", result, &seen);
    if (!item.valid())
        return result;
    if (seen.kind == ItemKind::Folder)
        return failureOf("Can not link", pathOf(name), FailKind::IsAFolder, "Is a directory");
    // Replacement is off, so a taken name gives Exists and the item under it stays.
    OpResult linked = setNewName(item.get(), kFileLinkInformation, target->handle(), newName, false,
                                 "Can not link", pathOf(name));
    if (!linked && linked.kind == FailKind::Other)
        linked.kind = FailKind::Unsupported; // volumes without hard links (FAT) say so oddly
    return linked;
}

OpResult Win32Folder::remove(const std::string &name, ItemKind kind)
{
    DirEntry seen;
    OpResult result;
    // Asking for a folder refuses links, so a junction is not removed in place of a folder; for
    // other kinds the link itself is removed. FILE_WRITE_ATTRIBUTES is for clearing the read-only
    // flag further down.
    Handle item = openItemForChange(name, DELETE | FILE_WRITE_ATTRIBUTES, kind != ItemKind::Folder,
                                    "Can not remove", result, &seen);
    if (!item.valid())
        return result;
    // The caller's kind must fit what is there now: a file that has become a folder since it was
    // listed, or the reverse, is left alone.
    if (kind == ItemKind::Folder && seen.kind != ItemKind::Folder)
        return failureOf("Can not remove", pathOf(name), FailKind::NotAFolder, "Not a directory");
    if (kind != ItemKind::Folder && seen.kind == ItemKind::Folder)
        return failureOf("Can not remove", pathOf(name), FailKind::IsAFolder, "Is a directory");
    // This marks the item for deletion; it goes away when its handles are closed. A folder with
    // entries refuses the mark, and the caller gets NotEmpty.
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(item.get(), FileDispositionInfo, &disposition,
                                   sizeof disposition))
        return OpResult::success();
    DWORD err = GetLastError();
    // The read-only flag makes the system deny the mark, so it is cleared and the mark set once
    // more. Links are not given this second try.
    if (err == ERROR_ACCESS_DENIED && seen.kind != ItemKind::Link) {
        const DWORD old = unlockReadOnly(item.get());
        if (old != 0) {
            if (SetFileInformationByHandle(item.get(), FileDispositionInfo, &disposition,
                                           sizeof disposition))
                return OpResult::success();
            // Saved before lockAgain, whose own system call could overwrite the last error.
            err = GetLastError();
            lockAgain(item.get(), old);
        }
    }
    return failureOf("Can not remove", pathOf(name), err);
}

OpResult Win32Folder::setAttributes(const std::string &name, uint32_t attributes)
{
    OpResult result;
    // Links are refused, so attributes are set on files and folders only.
    Handle item =
        openItemForChange(name, FILE_WRITE_ATTRIBUTES, false, "Can not set attributes", result);
    if (!item.valid())
        return result;
    FILE_BASIC_INFO basic = {};
    const DWORD word = attributes & kSettable;
    basic.FileAttributes = word ? word : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(item.get(), FileBasicInfo, &basic, sizeof basic))
        return failureOf("Can not set attributes", pathOf(name), GetLastError());
    return OpResult::success();
}

OpResult Win32Folder::setTimes(const std::string &name, const ItemTimes &times)
{
    OpResult result;
    // Unlike setAttributes, this accepts links and sets the time of the link itself.
    Handle item =
        openItemForChange(name, FILE_WRITE_ATTRIBUTES, true, "Can not set the time of", result);
    if (!item.valid())
        return result;
    return setHandleTimes(item.get(), times, pathOf(name));
}

OpResult Win32Folder::setOwner(const std::string &name, uint32_t, uint32_t)
{
    return failureOf("Can not set the owner of", pathOf(name), FailKind::Unsupported,
                     "this system keeps no owner ids");
}

OpResult Win32Folder::trash(const std::string &name, const ItemId &expected)
{
    const LookUpResult entry = lookUp(name);
    if (entry.notFound())
        return failureOf("Can not move to the Recycle Bin", pathOf(name), FailKind::NotFound,
                         "No such file or directory");
    if (!entry.found())
        return failureOf("Can not move to the Recycle Bin", pathOf(name), FailKind::Other,
                         entry.error);
    // The id protects against recycling an item that took over the name after the listing. When
    // the caller has no known id, the name alone decides.
    if (expected.known() && !entry.entry.id.same(expected))
        return failureOf("Can not move to the Recycle Bin", pathOf(name), FailKind::Changed,
                         "it is no longer the item that was listed");
    // The bin is the shell's, which works on paths: the folder's path as its handle says now.
    return recycle(joinPath(currentPath(), entry.entry.name), pathOf(name));
}

// The way in by path, also used by openParent. Unlike openRelative, it lets the system follow
// links in the path, including the last part.
Opened<Folder> openFolderAt(const std::string &path)
{
    const std::string shown = withoutTrailingSeparators(path);
    // FILE_FLAG_BACKUP_SEMANTICS is needed because CreateFileW does not open folders without it.
    // The rights match those openFolder asks for.
    Handle handle(
        CreateFileW(systemPath(shown).c_str(),
                    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return {nullptr, failureOf("Can not open folder", path, GetLastError())};
    DirEntry self;
    // The open succeeds for plain files too, so the kind is checked before a Win32Folder is made
    // of the handle.
    if (!entryOfHandle(handle.get(), {}, self) || self.kind != ItemKind::Folder)
        return {nullptr,
                failureOf("Can not open folder", path, FailKind::NotAFolder, "Not a directory")};
    return {std::make_unique<Win32Folder>(std::move(handle), shown), OpResult::success()};
}

} // namespace tarnwick::win32
