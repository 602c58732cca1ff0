/*
 * Makes a folder link by running an outside command and then watching the link's path. unixPathOf
 * decides the way: when it can turn both paths into Unix paths, ln makes a symbolic link,
 * otherwise mklink makes a junction. The command's exit code is not looked at; success is read
 * from the attributes found at the link.
 */
#include "win32_links.h"

#include "win32fs.h"

namespace tarnwick {

namespace {

using win32::widen;

// The Unix path of a Windows path under Wine; empty elsewhere.
std::string unixPathOf(const std::string &path)
{
    using UnixName = char *(CDECL *)(const wchar_t *);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return {};
    char *name = unixName(widen(path).c_str());
    if (name == nullptr)
        return {};
    std::string result = name;
    // The name was allocated on the process heap and belongs to the caller, so it is copied first
    // and then freed.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

void runAndWait(std::wstring command)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    // CreateProcessW may write into the command line, so command is a copy of its own.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &child))
        return;
    win32::Handle process(child.hProcess);
    win32::Handle thread(child.hThread);
    WaitForSingleObject(child.hProcess, 30000);
}

} // namespace

bool makeFolderLink(const std::string &link, const std::string &target)
{
    const std::string unixLink = unixPathOf(link);
    const std::string unixTarget = unixPathOf(target);
    if (!unixLink.empty() && !unixTarget.empty())
        runAndWait(L"/bin/ln -s \"" + widen(unixTarget) + L"\" \"" + widen(unixLink) + L"\"");
    else
        runAndWait(L"cmd.exe /c mklink /J \"" + widen(link) + L"\" \"" + widen(target) + L"\"");
    // Wine gives no handle to wait on for a Unix process: wait for the link itself.
    for (const ULONGLONG end = GetTickCount64() + 30000; GetTickCount64() < end; Sleep(10)) {
        const DWORD made = GetFileAttributesW(widen(link).c_str());
        if (made != INVALID_FILE_ATTRIBUTES)
            return win32::isReparsePoint(made);
    }
    return false;
}

} // namespace tarnwick
