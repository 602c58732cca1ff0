/*
 * Carries out file, volume and text requests on UTF-8 paths through Win32 and shell calls: listing
 * and looking up items, resolving links, reading and replacing files, asking about volumes, and
 * converting text to and from the ANSI code page. Paths are converted on the way in, by systemPath
 * for the file functions and volumePathOf for the volume functions, and names coming back pass
 * through narrow or entryOf. Failures come back as empty optionals, null pointers, empty strings
 * or OpResult texts. The methods here keep nothing between calls; only a listing carries state
 * from one next() to the following.
 */
#include "win32platform.h"

#include "win32folder.h"
#include "win32formats.h"
#include "win32fs.h"

#include <shlobj.h>

namespace tarnwick {

using namespace win32;

namespace {

// A folder listing through FindFirstFileW / FindNextFileW, "." and ".." included. A read
// error other than the end of the folder marks the listing as failed.
class Win32DirListing : public DirListing
{
public:
    // first is the entry FindFirstFileW gave; handle is invalid for a folder without entries.
    Win32DirListing(HANDLE handle, const WIN32_FIND_DATAW &first, bool hasFirst)
        : m_handle(handle), m_data(first), m_pending(hasFirst)
    {
    }

    // FindFirstFileW has already delivered the first entry, so that one is handed out before
    // FindNextFileW is asked. A folder with ".", ".." and "a.txt" gives the first from m_pending
    // and two from the search; the fourth call returns false and leaves entry untouched.
    bool next(DirEntry &entry) override
    {
        if (!m_pending) {
            // Once the search has ended it is not asked again, so m_failed keeps the verdict of
            // that one failed read.
            if (!m_handle.valid() || m_done)
                return false;
            if (!FindNextFileW(m_handle.get(), &m_data)) {
                // ERROR_NO_MORE_FILES is the normal end. With another error the entries handed out
                // so far may not be the whole folder.
                m_failed = m_failed || GetLastError() != ERROR_NO_MORE_FILES;
                m_done = true;
                return false;
            }
        }
        m_pending = false;
        entry = entryOf(m_data);
        return true;
    }

    // Meaningful once next() has returned false; until then a read error still to come can not
    // show here.
    bool failed() const override { return m_failed; }

private:
    FindHandle m_handle;
    WIN32_FIND_DATAW m_data;
    // True while m_data holds an entry that next() has not handed out yet.
    bool m_pending;
    bool m_done = false;
    bool m_failed = false;
};

// The item at path resolved to its final path, or nullopt when it cannot be opened.
std::optional<std::string> finalPathOf(const std::string &path)
{
    // Without FILE_FLAG_OPEN_REPARSE_POINT the open follows links, so the handle stands for the
    // target. Access 0 is enough to ask for the name, even while another program holds the file
    // exclusively, and FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened at all.
    Handle file(CreateFileW(systemPath(path).c_str(), 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return std::nullopt;
        // On success n leaves out the closing NUL; for a short buffer it is the size needed, NUL
        // included. A path of 300 characters returns 301 for the first buffer of 260, the buffer
        // grows to 301, and the second call returns 300, which ends the loop.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n);
    }
    std::string result = narrow(buffer);
    // The UNC form is tested first because it also starts with the shorter prefix.
    // "\\?\UNC\server\share\x" loses 8 characters and gets "\\" back, giving "\\server\share\x";
    // "\\?\C:\x" becomes "C:\x".
    if (result.starts_with("\\\\?\\UNC\\"))
        return "\\\\" + result.substr(8);
    if (result.starts_with("\\\\?\\"))
        return result.substr(4);
    return result;
}

} // namespace

// The error mode belongs to the whole process, so the flag is added to the current mode instead of
// replacing it.
Win32Platform::Win32Platform(const std::string &localeName)
    : m_formats(std::make_unique<Win32Formats>(localeName))
{
    // A drive without its medium (an empty card reader) answers with an error, not a box.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS);
}

Win32Platform::~Win32Platform() = default;

std::unique_ptr<DirListing> Win32Platform::listFolder(const std::string &folder)
{
    // An empty name stands for the current folder. The "*" must follow a separator, or the search
    // would match the folder's own name instead of its contents.
    const std::string pattern = withTrailingSeparator(folder.empty() ? "." : folder) + "*";
    WIN32_FIND_DATAW data;
    HANDLE handle = FindFirstFileW(systemPath(pattern).c_str(), &data);
    if (handle != INVALID_HANDLE_VALUE)
        return std::make_unique<Win32DirListing>(handle, data, true);
    // A drive root has no "." and "..": an empty one finds nothing at all.
    DWORD err = 0;
    // Saved before attributesAt, whose own system calls may overwrite the last error.
    const DWORD why = GetLastError();
    const auto attributes = attributesAt(folder.empty() ? "." : folder, err);
    // Here data holds no entry, and hasFirst = false keeps next() from handing it out. Other
    // failures give a null pointer, so a caller can tell an unreadable folder from an empty one.
    if (why == ERROR_FILE_NOT_FOUND && attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::make_unique<Win32DirListing>(INVALID_HANDLE_VALUE, data, false);
    return nullptr;
}

std::optional<DirEntry> Win32Platform::lookUp(const std::string &path)
{
    // Nothing at the path and a path that can not be examined both become nullopt; lookUpItem
    // keeps them apart.
    LookUpResult result = lookUpItem(path);
    if (!result.found())
        return std::nullopt;
    return std::move(result.entry);
}

LookUpResult Win32Platform::lookUpItem(const std::string &path)
{
    return lookUpPath(path);
}

std::optional<std::string> Win32Platform::realPath(const std::string &path)
{
    // For "C:\a\link\new\f.txt", where only "C:\a\link" exists and leads to "D:\data", the loop
    // climbs twice, finalPathOf gives "D:\data", and the rest "new\f.txt" is joined on as
    // "D:\data\new\f.txt".
    const std::string full = withoutTrailingSeparators(fullPathOf(path));
    // The nearest existing ancestor is resolved; the rest is kept as written.
    std::string existing = full;
    for (;;) {
        DWORD err = 0;
        if (attributesAt(existing, err))
            break;
        const std::string up = parentOf(existing);
        // The climb ends where parentOf gives the same path back: not even the topmost part could
        // be examined.
        if (up == existing)
            return std::nullopt;
        existing = up;
    }
    const auto resolved = finalPathOf(existing);
    if (!resolved)
        return std::nullopt;
    // Relies on parentOf only shortening the text at its end, so that existing is still a prefix
    // of full.
    std::string rest = full.substr(existing.size());
    while (!rest.empty() && isPathSeparator(rest.front()))
        rest.erase(rest.begin());
    const std::string base = withoutTrailingSeparators(*resolved);
    return rest.empty() ? base : joinPath(base, rest);
}

Opened<Folder> Win32Platform::openFolder(const std::string &path)
{
    return openFolderAt(path);
}

uint64_t Win32Platform::processId()
{
    return GetCurrentProcessId();
}

bool Win32Platform::processMayBeRunning(uint64_t id)
{
    // Process ids are 32-bit; a larger number would be cut by the cast and could match an
    // unrelated process.
    if (id == 0 || id > 0xFFFFFFFFull)
        return false;
    Handle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id)));
    if (!process.valid())
        return GetLastError() != ERROR_INVALID_PARAMETER; // that error: no such process
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides. When the code can not be read, the answer stays "may be running", as it does above
    // when access is denied.
    return !GetExitCodeProcess(process.get(), &code) || code == STILL_ACTIVE;
}

bool Win32Platform::fileExists(const std::string &path)
{
    DWORD err = 0;
    const auto attributes = attributesAt(path, err);
    // The final link is not followed, so a file symbolic link counts as a file even when its
    // target is gone.
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool Win32Platform::folderExists(const std::string &path)
{
    DWORD err = 0;
    const auto attributes = attributesAt(path, err);
    // A junction or folder link carries the folder bit too; the second test excludes it, so such a
    // link is neither a file nor a folder to these two methods.
    return attributes && (*attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::optional<std::string> Win32Platform::readFile(const std::string &path)
{
    Handle file(CreateFileW(systemPath(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Pipes, consoles and other devices are turned away, as reading them could block or never end.
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK)
        return std::nullopt;
    std::string bytes;
    LARGE_INTEGER size;
    // The size only saves reallocations. The loop reads until ReadFile delivers 0 bytes, so a file
    // that changes length meanwhile is read to its actual end.
    if (GetFileSizeEx(file.get(), &size))
        bytes.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        // A read error part-way discards everything, so a caller does not take a truncated text
        // for the whole file.
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return std::nullopt;
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

OpResult Win32Platform::createFolder(const std::string &path)
{
    // Creates the last folder of the path only: a missing parent is a failure, and so is a folder
    // that already exists.
    if (!CreateDirectoryW(systemPath(path).c_str(), nullptr))
        return OpResult::failure(failureText("Can not create folder", path, GetLastError()));
    return OpResult::success();
}

OpResult Win32Platform::deleteFile(const std::string &path)
{
    if (!DeleteFileW(systemPath(path).c_str()))
        return OpResult::failure(failureText("Can not delete", path, GetLastError()));
    return OpResult::success();
}

OpResult Win32Platform::writeFileAtomic(const std::string &path, const std::string &bytes,
                                        WriteDurability)
{
    // Both durabilities wait for the rename to reach the disk (MOVEFILE_WRITE_THROUGH), as
    // this system's writes always have.
    // Write through a symbolic link to the file it names, so the link stays.
    std::string finalPath = path;
    // existing must describe the file that will be replaced, so it is read again once a link has
    // been resolved; the folder and read-only checks and the flags carried over below depend on
    // it.
    DWORD err = 0;
    auto existing = attributesAt(path, err);
    if (existing && (*existing & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (const auto resolved = finalPathOf(path)) {
            finalPath = *resolved;
            existing = attributesAt(finalPath, err);
        }
    }
    if (existing && (*existing & FILE_ATTRIBUTE_DIRECTORY))
        return OpResult::failure("Can not write: " + path + ": it is a folder");
    // A file its owner made read-only is not replaced behind their back.
    if (existing && (*existing & FILE_ATTRIBUTE_READONLY))
        return OpResult::failure("Can not write: " + path + ": the file is read-only");

    // The temporary file lies in the target's own folder, hence on the same volume, where the
    // final move is a plain rename and not a copy. For a link that is the folder of the resolved
    // file.
    const std::string temp =
        joinPath(parentOf(finalPath), makeTransferTemporaryName(GetCurrentProcessId()));
    const std::wstring wideTemp = systemPath(temp);
    // CREATE_NEW fails on a name already in use, so no other file is overwritten, and share mode 0
    // keeps others out while the content is incomplete.
    Handle file(CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return OpResult::failure(failureText("Can not write", path, GetLastError()));
    // The error code comes in as an argument, read before the clean-up calls can change it. The
    // handle must be closed first, because a file opened without sharing can not be deleted by
    // name.
    auto fail = [&](DWORD why) {
        file.reset();
        DeleteFileW(wideTemp.c_str());
        return OpResult::failure(failureText("Can not write", path, why));
    };
    size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so the data goes in pieces of at most 16 MiB: 40 MiB is
        // written as 16, 16 and 8. An empty text skips the loop and leaves an empty file.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &written, nullptr))
            return fail(GetLastError());
        done += written;
    }
    // The content must be on disk before the rename, or a power loss could leave the new name with
    // missing data.
    if (!FlushFileBuffers(file.get()))
        return fail(GetLastError());
    // Closed before the calls by name below, since the exclusive handle would make the rename
    // fail.
    file.reset();
    // The old file's hidden, system and archive flags stay with the name.
    if (existing)
        SetFileAttributesW(
            wideTemp.c_str(),
            *existing & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
    if (!MoveFileExW(wideTemp.c_str(), systemPath(finalPath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Kept before the clean-up overwrites it. The attributes go back to normal before the
        // temporary file is deleted.
        const DWORD why = GetLastError();
        SetFileAttributesW(wideTemp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wideTemp.c_str());
        return OpResult::failure(failureText("Can not write", path, why));
    }
    return OpResult::success();
}

OpResult Win32Platform::setAttributes(const std::string &path, uint32_t attributes)
{
    constexpr DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                               FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // "Normal" stands alone: it means none of the others.
    DWORD word = attributes & settable;
    // Bits outside settable are dropped: 0x21 (read-only and archive) passes unchanged, while 0x10
    // (the folder bit) leaves 0 and becomes FILE_ATTRIBUTE_NORMAL, which clears the settable
    // flags.
    if (word == 0)
        word = FILE_ATTRIBUTE_NORMAL;
    const std::string item = withoutTrailingSeparators(path);
    DWORD err = 0;
    // On a link the system would change the item it points to (Wine does).
    if (const auto raw = attributesAt(item, err); raw && isReparsePoint(*raw))
        return OpResult::failure("Can not set attributes: " + path + ": it is a link");
    if (!SetFileAttributesW(systemPath(item).c_str(), word))
        return OpResult::failure(failureText("Can not set attributes", path, GetLastError()));
    return OpResult::success();
}

std::optional<uint64_t> Win32Platform::freeSpace(const std::string &path)
{
    ULARGE_INTEGER available;
    const std::wstring root = volumePathOf(path);
    // The first figure is what the calling user may still use, which can be less than the volume's
    // free total under a quota.
    if (root.empty() || !GetDiskFreeSpaceExW(root.c_str(), &available, nullptr, nullptr))
        return std::nullopt;
    return available.QuadPart;
}

std::string Win32Platform::volumeLabel(const std::string &path)
{
    wchar_t label[255] = {};
    const std::wstring root = volumePathOf(path);
    if (root.empty() ||
        !GetVolumeInformationW(root.c_str(), label, 255, nullptr, nullptr, nullptr, nullptr, 0))
        return {};
    // An empty result can mean a volume without a label as well as one that could not be asked.
    return narrow(label, wcsnlen(label, 255));
}

std::string Win32Platform::fileSystemName(const std::string &path)
{
    wchar_t name[100] = {};
    const std::wstring root = volumePathOf(path);
    if (root.empty() ||
        !GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name, 100))
        return {};
    // Upper case in place, so that callers can compare names without regard to how a driver spells
    // them.
    CharUpperBuffW(name, static_cast<DWORD>(wcsnlen(name, 100)));
    return narrow(name, wcsnlen(name, 100));
}

std::optional<std::string> Win32Platform::encodeAnsiText(const std::string &utf8)
{
    const UINT codePage = GetACP();
    // This test has to come before decodeAnsiText is used below, as that returns nullopt for a
    // UTF-8 code page.
    if (codePage == CP_UTF8 || utf8.empty())
        return utf8;
    const std::wstring wide = widen(utf8);
    BOOL lossy = FALSE;
    // The first call measures and also reports characters without a place in the code page.
    // WC_NO_BEST_FIT_CHARS stops the system from quietly putting a similar character in their
    // place. In code page 1252 "é" shrinks from two UTF-8 bytes to one; an arrow sets lossy and
    // gives nullopt.
    const int n = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(),
                                      static_cast<int>(wide.size()), nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        bytes.data(), n, nullptr, &lossy);
    // Only what reads back as it was counts as kept.
    if (lossy || decodeAnsiText(bytes) != utf8)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> Win32Platform::decodeAnsiText(const std::string &bytes)
{
    const UINT codePage = GetACP();
    if (codePage == CP_UTF8)
        return std::nullopt;
    if (bytes.empty())
        return bytes;
    // An explicit length means no closing NUL is counted, so n is exactly the size of the result.
    // A length of 0 would be an error, which is why empty input has returned already.
    const int n =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return narrow(wide);
}

std::string Win32Platform::executableFolder()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return ".\\";
        // A truncated name returns the full buffer size, so only a smaller n is complete;
        // otherwise the buffer doubles, 260 to 520 and so on.
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return withTrailingSeparator(parentOf(narrow(buffer)));
}

std::string Win32Platform::applicationDataFolder()
{
    PIDLIST_ABSOLUTE list = nullptr;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_APPDATA, &list)) || list == nullptr)
        return {};
    wchar_t buffer[MAX_PATH] = {};
    const BOOL ok = SHGetPathFromIDListW(list, buffer);
    // The caller owns the item list, so it is freed before the result is checked and on both
    // outcomes.
    CoTaskMemFree(list);
    if (!ok || buffer[0] == L'\0')
        return {};
    return withTrailingSeparator(narrow(buffer, wcsnlen(buffer, MAX_PATH)));
}

void raiseOpenFileLimit()
{
    // Handles have no per-process limit to raise; the C run-time's own stream limit is not
    // what the walks use.
}

std::unique_ptr<Platform> createSystemPlatform()
{
    return std::make_unique<Win32Platform>();
}

} // namespace tarnwick
