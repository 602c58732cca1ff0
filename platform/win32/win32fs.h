#pragma once

// Small helpers shared by the Win32 service files: UTF-8 <-> UTF-16 at the system boundary,
// handles, error texts, path pieces and temporary names.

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
    ~Handle() { reset(); }
    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }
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

// An entry built from what FindFirstFileW / FindNextFileW give.
DirEntry entryOf(const WIN32_FIND_DATAW &data);

// The path with "/" turned into "\" (the shell takes no other).
std::string withBackslashes(std::string path);
// The first three characters of a path: the drive root the volume services are asked about.
std::string volumeRootOf(const std::string &path);
// The absolute form of a path (GetFullPathNameW: "." and ".." resolved, "\" separators);
// the path itself when that fails.
std::string fullPathOf(const std::string &path);

// A name for a temporary file, unique in this process and unlikely to meet another's:
// ".tarnwick-<pid>-<seed>-<counter>.tmp".
std::string temporaryName();
// The process id inside a name made by temporaryName(); nullopt for any other name.
std::optional<DWORD> temporaryNameOwner(const std::string &name);

// Attributes of an item without following a final link; nullopt with err set when it
// cannot be examined.
std::optional<DWORD> attributesAt(const std::string &path, DWORD &err);

// Looks up one item (FindFirstFileW; a root through its attributes). Only "file or path not
// found", or a file standing where a folder of the path would be, count as NotFound.
LookUpResult lookUpPath(const std::string &path);

} // namespace tarnwick::win32
