#pragma once

// Small helpers shared by the Win32 service files: UTF-8 <-> UTF-16 at the system boundary,
// handles, error texts and path pieces.

#include "paths.h"
#include "platform.h"

#include <optional>
#include <string>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace tarnwick::win32 {

// UTF-8 to UTF-16. Names the system gives may hold unpaired surrogates; they travel through
// UTF-8 in their three-byte form (as WTF-8 does) so that such a name reaches the same item
// again. Bytes that are no UTF-8 at all become U+FFFD.
std::wstring widen(const std::string &utf8);
// UTF-16 to UTF-8, unpaired surrogates kept as above.
std::string narrow(const wchar_t *utf16, size_t length);
std::string narrow(const std::wstring &utf16);

// Owns a kernel handle (file, process); closes it with the object.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    Handle(Handle &&other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = other.m_handle;
            other.m_handle = nullptr;
        }
        return *this;
    }
    ~Handle() { reset(); }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
    // Gives the handle up without closing it.
    HANDLE release()
    {
        HANDLE handle = m_handle;
        m_handle = nullptr;
        return handle;
    }
    void reset()
    {
        if (valid())
            CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// Owns a FindFirstFileW search handle.
class FindHandle
{
public:
    explicit FindHandle(HANDLE handle) : m_handle(handle) {}
    FindHandle(const FindHandle &) = delete;
    FindHandle &operator=(const FindHandle &) = delete;
    ~FindHandle()
    {
        if (valid())
            FindClose(m_handle);
    }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
};

// The system's text for an error code.
std::string errorText(DWORD err);
// "what: path: reason".
std::string failureText(const std::string &what, const std::string &path, DWORD err);
// Whether an error code says that nothing is at a path (and nothing else).
inline bool isNotFound(DWORD err)
{
    return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

inline FileTime fileTimeOf(const FILETIME &time)
{
    return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
inline FILETIME filetimeOf(FileTime time)
{
    FILETIME result;
    result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
    result.dwHighDateTime = static_cast<DWORD>(time >> 32);
    return result;
}

// The attribute word shown above the platform. A reparse point (junction, folder or file
// symbolic link, any other) is a link: attr::SymbolicLink, never the folder bit, so that no
// layer above enters it. Only the bits a copy can set travel besides (read-only, hidden,
// system, archive, temporary, offline, not indexed): compressed, encrypted or sparse items
// would otherwise differ from their copies at every run.
uint32_t reportedAttributes(DWORD raw);

// An entry built from what FindFirstFileW / FindNextFileW give.
DirEntry entryOf(const WIN32_FIND_DATAW &data);

// The path with "/" turned into "\" (the shell takes no other).
std::string withBackslashes(std::string path);
// A path without its "\\?\" or "\\?\UNC\" prefix ("C:\x", "\\server\share\x"), for
// the text rules that split paths and for messages.
std::string plainPath(const std::string &path);
// Whether path names its drive or share: "C:\...", "\\server\share...", "\\?\...".
bool isAbsolutePath(const std::string &path);
// The absolute form of a path (GetFullPathNameW: "." and ".." resolved, "\" separators);
// the path itself when that fails. A "\\?\" path stays as it is.
std::string fullPathOf(const std::string &path);
// The form every file call gets: absolute, with the "\\?\" prefix, so that paths over
// MAX_PATH work and no name is taken for a device or a wildcard.
std::wstring systemPath(const std::string &path);
// The root of the volume that holds path ("C:\", "\\server\share\", or the folder a
// volume is mounted in), for the volume services; empty for a relative path or when the
// system does not know.
std::wstring volumePathOf(const std::string &path);

// Attributes of an item without following a final link; nullopt with err set when it
// cannot be examined.
std::optional<DWORD> attributesAt(const std::string &path, DWORD &err);

inline bool isReparsePoint(DWORD raw)
{
    return (raw & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Opens the item at path itself, a link as the link, with FILE_FLAG_OPEN_REPARSE_POINT.
Handle openItself(const std::string &path, DWORD access);
// Whether an open handle is a reparse point itself. Wine opens the target of a Unix link
// even with FILE_FLAG_OPEN_REPARSE_POINT; such a handle is no link, and nothing done
// through it may stand for the link.
bool handleIsLink(HANDLE handle);

// Removes the link at path itself, never what it points to: through a handle that the
// system confirms is the link. 0 or an error code (ERROR_NOT_SUPPORTED where the system
// can only reach the target).
DWORD removeLinkItself(const std::string &path);
// Renames the link at from itself to to (no replacing); 0 or an error code as above.
DWORD renameLinkItself(const std::string &from, const std::string &to);

// Looks up one item (FindFirstFileW; a root through its attributes). Only "file or path not
// found", or a file standing where a folder of the path would be, count as NotFound.
LookUpResult lookUpPath(const std::string &path);

} // namespace tarnwick::win32
