/*
 * Converts between the program's UTF-8 paths and the forms the Windows calls take, and builds
 * look-ups, error texts and changes to links on that. Paths for the file calls go through
 * systemPath, which makes them full and adds the long prefix; plainPath takes the prefix off again
 * where the shape of a path is tested. Links are opened as themselves, checked on the handle and
 * then changed through that same handle, so the item checked is the item changed. Error codes are
 * fetched right after the failing call, before another call can replace them.
 */
#include "win32fs.h"

#include "textcodec.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <vector>

namespace tarnwick::win32 {

// Windows names may hold unpaired surrogates. They are kept here and in narrow, so a name that was
// listed can be turned back and still finds its item.
std::wstring widen(const std::string &utf8)
{
    return utf16FromUtf8<wchar_t>(utf8, LoneSurrogates::Kept);
}

std::string narrow(const wchar_t *utf16, size_t length)
{
    return utf8FromUtf16(utf16, length, LoneSurrogates::Kept);
}

std::string narrow(const std::wstring &utf16)
{
    return narrow(utf16.data(), utf16.size());
}

std::string errorText(DWORD err)
{
    wchar_t *buffer = nullptr;
    // The system allocates the buffer, which is why it is released with LocalFree. Inserts are
    // ignored because there are no arguments to fill places such as %1.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, err, 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    std::string text = length > 0 ? narrow(buffer, length) : std::string();
    if (buffer != nullptr)
        LocalFree(buffer);
    // System messages end with a full stop and a line break; without them the text fits inside a
    // longer message. If nothing is left, the number stands in, as in "error 5".
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "error " + std::to_string(err);
    return text;
}

std::string failureText(const std::string &what, const std::string &path, DWORD err)
{
    return what + ": " + path + ": " + errorText(err);
}

uint32_t reportedAttributes(DWORD raw)
{
    constexpr DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL |
                           FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    uint32_t word = raw & kept;
    // The link test comes first because a link to a folder carries the directory bit too; it is
    // reported as a link only, never as both.
    if (isReparsePoint(raw))
        word |= attr::SymbolicLink;
    else if (raw & FILE_ATTRIBUTE_DIRECTORY)
        word |= attr::Directory;
    return word;
}

DirEntry entryOf(const WIN32_FIND_DATAW &data)
{
    DirEntry entry;
    // The length is bounded by the array's size, so the read stops there even without a
    // terminator.
    entry.name = narrow(data.cFileName, wcsnlen(data.cFileName, MAX_PATH));
    entry.attributes = reportedAttributes(data.dwFileAttributes);
    // The size comes in two halves: high 1 and low 5 make 4294967301. Folders report 0.
    entry.size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                     ? 0
                     : (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.lastWriteTime = fileTimeOf(data.ftLastWriteTime);
    return entry;
}

std::string withBackslashes(std::string path)
{
    // Going byte by byte works in UTF-8, since no byte of a longer character equals '/'.
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

namespace {

constexpr std::string_view kLongPrefix = "\\\\?\\";
constexpr std::string_view kLongUncPrefix = "\\\\?\\UNC\\";

bool isDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

std::string plainPath(const std::string &path)
{
    // The UNC form is tested first because it begins with the shorter prefix too:
    // "\\?\UNC\server\share" must become "\\server\share", not "UNC\server\share".
    if (path.starts_with(kLongUncPrefix))
        return "\\\\" + path.substr(kLongUncPrefix.size());
    if (path.starts_with(kLongPrefix))
        return path.substr(kLongPrefix.size());
    return path;
}

bool isAbsolutePath(const std::string &path)
{
    const std::string plain = plainPath(withBackslashes(path));
    // The backslash is required: "C:x" and "C:" depend on the drive's current folder and so are
    // not absolute.
    if (plain.size() >= 3 && isDriveLetter(plain[0]) && plain[1] == ':' && plain[2] == '\\')
        return true;
    return plain.size() >= 3 && plain.starts_with("\\\\") && plain[2] != '\\';
}

std::string fullPathOf(const std::string &path)
{
    if (path.starts_with(kLongPrefix))
        return path; // taken as written, as the system takes it
    const std::wstring wide = widen(path);
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        // When the path fits, n is its length without the terminator and less than the buffer's
        // size. Otherwise n is the size needed, terminator included, and the loop tries again with
        // that. On failure the path goes back as it came.
        const DWORD n = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(buffer.size()),
                                         buffer.data(), nullptr);
        if (n == 0)
            return path;
        if (n < buffer.size()) {
            buffer.resize(n);
            return narrow(buffer);
        }
        buffer.resize(n);
    }
}

// The long prefix lifts the MAX_PATH limit but also stops the system from resolving "." and "..",
// so the path is made full first. "C:\a" becomes "\\?\C:\a", and "\\server\share" becomes
// "\\?\UNC\server\share". An empty path means the current folder.
std::wstring systemPath(const std::string &path)
{
    const std::string full = fullPathOf(path.empty() ? "." : path);
    if (full.starts_with(kLongPrefix))
        return widen(full);
    // This test has to stand before the next one, which a device path would match as well.
    if (full.starts_with("\\\\.\\"))
        return widen(full); // a device path is meant as one
    if (full.starts_with("\\\\"))
        return widen(std::string(kLongUncPrefix) + full.substr(2));
    return widen(std::string(kLongPrefix) + full);
}

std::wstring volumePathOf(const std::string &path)
{
    if (!isAbsolutePath(path))
        return {};
    std::wstring buffer(MAX_PATH + 1, L'\0');
    for (;;) {
        if (GetVolumePathNameW(systemPath(path).c_str(), buffer.data(),
                               static_cast<DWORD>(buffer.size())))
            break;
        // Only a buffer that is too small is worth another try. It doubles from 261 characters and
        // gives up once a size above 32768 has failed too.
        if (GetLastError() != ERROR_FILENAME_EXCED_RANGE || buffer.size() > 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(wcsnlen(buffer.data(), buffer.size()));
    // The volume services take the plain form of a root; a long one keeps its prefix.
    const std::string plain = plainPath(narrow(buffer));
    return plain.size() < MAX_PATH ? widen(plain) : buffer;
}

// err is set on both ways out, to 0 on success. For a link these are the link's own attributes,
// not its target's.
std::optional<DWORD> attributesAt(const std::string &path, DWORD &err)
{
    const DWORD attributes = GetFileAttributesW(systemPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        err = GetLastError();
        return std::nullopt;
    }
    err = 0;
    return attributes;
}

namespace {

// Whether some folder above path is a file: then nothing can be at path. Windows reports
// such a path with various codes (path not found, invalid name, "not a folder").
bool passesThroughAFile(const std::string &path)
{
    std::string folder = parentOf(path);
    // The nearest folder above that can be read decides. For "C:\a.txt\b\c", "C:\a.txt\b" fails
    // and "C:\a.txt" turns out to be a file, so the answer is true. The walk ends where parentOf
    // gives back its argument, and the depth limit ends it in any case.
    for (int depth = 0; depth < 4096; ++depth) {
        DWORD err = 0;
        if (const auto attributes = attributesAt(folder, err))
            return (*attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        const std::string up = parentOf(folder);
        if (up == folder)
            return false;
        folder = up;
    }
    return false;
}

} // namespace

LookUpResult lookUpPath(const std::string &path)
{
    const std::string stripped = withoutTrailingSeparators(path);
    const std::string plain = plainPath(stripped);
    LookUpResult result;
    // The plain form is searched, since the long prefix itself holds a '?'.
    if (plain.find_first_of("*?") != std::string::npos) {
        // Wildcards would make the look-up a search; no name holds them.
        result.status = LookUpStatus::NotFound;
        result.error = "Can not look up: " + path + ": no item has such a name";
        return result;
    }
    if (isPathRoot(plain)) {
        // FindFirstFileW finds no entry for a root itself.
        WIN32_FILE_ATTRIBUTE_DATA data;
        // The separator matters: "C:" alone would mean the current folder on that drive, not its
        // root.
        if (!GetFileAttributesExW(systemPath(withTrailingSeparator(plain)).c_str(),
                                  GetFileExInfoStandard, &data)) {
            const DWORD err = GetLastError();
            result.status = isNotFound(err) ? LookUpStatus::NotFound : LookUpStatus::Failed;
            result.error = failureText("Can not look up", path, err);
            return result;
        }
        result.status = LookUpStatus::Found;
        result.entry.name = stripped;
        // A root counts as a folder whatever else its attributes say.
        result.entry.attributes = reportedAttributes(data.dwFileAttributes) | attr::Directory;
        result.entry.lastWriteTime = fileTimeOf(data.ftLastWriteTime);
        return result;
    }
    WIN32_FIND_DATAW data;
    // The search returns the entry as the parent folder lists it, so a link is described itself
    // and not its target. Trailing separators were removed above because the search fails on them.
    FindHandle found(FindFirstFileW(systemPath(stripped).c_str(), &data));
    if (!found.valid()) {
        // The code is saved first because passesThroughAFile makes system calls of its own, which
        // may change the last error.
        const DWORD err = GetLastError();
        result.status = isNotFound(err) || passesThroughAFile(stripped) ? LookUpStatus::NotFound
                                                                        : LookUpStatus::Failed;
        result.error = failureText("Can not look up", path, err);
        return result;
    }
    result.status = LookUpStatus::Found;
    result.entry = entryOf(data);
    return result;
}

// Backup semantics are needed to open folders at all, and the reparse flag opens a link instead of
// its target. Full sharing lets others go on reading, writing, renaming or deleting the item.
Handle openItself(const std::string &path, DWORD access)
{
    return Handle(CreateFileW(systemPath(path).c_str(), access,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// A failed query counts as "not a link", so openLink refuses the item rather than changing
// something unknown.
bool handleIsLink(HANDLE handle)
{
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    return GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
           isReparsePoint(tag.FileAttributes);
}

namespace {

// The link at path itself, opened for access, or an error code.
Handle openLink(const std::string &path, DWORD access, DWORD &err)
{
    // The right to read attributes is added because handleIsLink needs it on this handle.
    Handle link = openItself(path, access | FILE_READ_ATTRIBUTES);
    if (!link.valid()) {
        err = GetLastError();
        return link;
    }
    // What was opened may be an ordinary item or the link's target. The handle is closed then, so
    // callers need only test whether it is valid.
    if (!handleIsLink(link.get())) {
        err = ERROR_NOT_SUPPORTED;
        link.reset();
        return link;
    }
    err = 0;
    return link;
}

} // namespace

DWORD removeLinkItself(const std::string &path)
{
    DWORD err = 0;
    Handle link = openLink(path, DELETE, err);
    if (!link.valid())
        return err;
    FILE_DISPOSITION_INFO disposition = {};
    // This only marks the link; it goes away when its last handle closes, for this one at the
    // return.
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
        return GetLastError();
    return 0;
}

DWORD renameLinkItself(const std::string &from, const std::string &to)
{
    DWORD err = 0;
    Handle link = openLink(from, DELETE, err);
    if (!link.valid())
        return err;
    const std::wstring target = systemPath(to);
    // The structure's size already counts one character of the name, so there is room for the
    // whole target and its terminator.
    std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + (target.size() + 1) * sizeof(wchar_t));
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    // An item already at the target makes the rename fail instead of being replaced.
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    // The length is in bytes and leaves out the terminator: 10 characters give 20.
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    info->FileName[target.size()] = L'\0';
    if (!SetFileInformationByHandle(link.get(), FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())))
        return GetLastError();
    return 0;
}

} // namespace tarnwick::win32
