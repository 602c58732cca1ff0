/*
 * Looks up where a deleted item is kept, given the path it had before. recycleBinCopyOf first
 * tries the trash folder that Wine uses, matching the recorded path in its information files; if
 * the process is not under Wine, it walks the shell's bin folder and compares name and former
 * folder. An empty string means that nothing was found, whereas nullopt from the Wine search means
 * that the shell has to be asked. If several entries fit, both searches return the last one
 * listed.
 */
#include "recyclebin.h"

#include "platform.h"
#include "win32fs.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

namespace tarnwick {

namespace {

using win32::narrow;
using win32::widen;

// Lets names be compared without regard to case, as Windows file names are. The detour through
// UTF-16 covers letters beyond ASCII.
std::string upper(const std::string &text)
{
    std::wstring wide = widen(text);
    CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return narrow(wide);
}

std::string percentDecoded(const std::string &text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // In "a%20b" the two digits after "%" are read as hex 20, a space, and i skips them. A "%"
        // with fewer than two characters after it is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string readAll(const std::string &path)
{
    win32::Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    // A successful read of 0 bytes is the end of the file. A file that cannot be opened gives an
    // empty text, which then matches no path.
    while (file.valid() && ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        text.append(buffer, n);
    return text;
}

std::string environment(const wchar_t *name)
{
    wchar_t buffer[1024] = {};
    const DWORD n = GetEnvironmentVariableW(name, buffer, 1024);
    // When the buffer is too small the call returns the size needed, not a length, so 1024 or more
    // counts as unset.
    return n > 0 && n < 1024 ? narrow(buffer, n) : std::string();
}

// Under Wine: the desktop trash of the Unix side, whose info files name the Unix path the
// item had. nullopt when this is no Wine.
std::optional<std::string> wineTrashCopyOf(const std::string &original)
{
    using UnixName = char *(CDECL *)(const wchar_t *);
    // Wine's kernel32 exports this function and that of Windows does not, so its presence tells
    // the two apart.
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        return std::nullopt;
    char *unixPath = unixName(widen(original).c_str());
    // This is Wine, but the path has no Unix form: an empty string rather than nullopt, so the
    // caller does not go on to the shell.
    if (unixPath == nullptr)
        return std::string();
    // The line break closes the match, so "/a/b" is not found in an entry for "/a/bc".
    const std::string wanted = std::string("Path=") + unixPath + "\n";
    HeapFree(GetProcessHeap(), 0, unixPath);
    std::string data = environment(L"XDG_DATA_HOME");
    // The XDG rules ask for an absolute path here and for a relative one to be ignored.
    if (data.empty() || data[0] != '/')
        data = environment(L"HOME") + "/.local/share";
    std::string trash = "Z:" + data + "/Trash";
    for (char &c : trash)
        if (c == '/')
            c = '\\';
    WIN32_FIND_DATAW found;
    win32::FindHandle search(FindFirstFileW(widen(trash + "\\info\\*.trashinfo").c_str(), &found));
    if (!search.valid())
        return std::string();
    std::string match;
    do {
        const std::string name = narrow(found.cFileName);
        const std::string info = percentDecoded(readAll(trash + "\\info\\" + name));
        // ".trashinfo" has 10 characters: "a.txt.trashinfo" belongs to "files\a.txt".
        if (info.find(wanted) != std::string::npos)
            match = trash + "\\files\\" + name.substr(0, name.size() - 10);
    } while (FindNextFileW(search.get(), &found));
    return match;
}

// On Windows: the bin's folder lists each item with its name and the folder it came from;
// its parsing name is where the bin keeps it.
std::string shellBinCopyOf(const std::string &original)
{
    const std::string wantedName = upper(baseNameOf(original));
    const std::string wantedFolder = upper(parentOf(original));
    IShellFolder *desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return {};
    PIDLIST_ABSOLUTE binList = nullptr;
    IShellFolder2 *bin = nullptr;
    IEnumIDList *items = nullptr;
    std::string match;
    // Each step needs the one before, and the pointers start as null so that the clean-up can tell
    // how far it came. EnumObjects is compared with S_OK because S_FALSE also counts as success
    // but brings no list.
    if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_BITBUCKET, &binList)) &&
        SUCCEEDED(desktop->BindToObject(binList, nullptr, IID_IShellFolder2,
                                        reinterpret_cast<void **>(&bin))) &&
        bin->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN,
                         &items) == S_OK) {
        auto column = [&](PCUITEMID_CHILD child, UINT index) {
            SHELLDETAILS details = {};
            wchar_t *text = nullptr;
            // A column that cannot be read becomes an empty string and so does not match.
            if (FAILED(bin->GetDetailsOf(child, index, &details)) ||
                FAILED(StrRetToStrW(&details.str, child, &text)))
                return std::string();
            const std::string result = narrow(text);
            CoTaskMemFree(text);
            return result;
        };
        PITEMID_CHILD child = nullptr;
        while (items->Next(1, &child, nullptr) == S_OK) {
            if (upper(column(child, 0)) == wantedName && upper(column(child, 1)) == wantedFolder) {
                STRRET where = {};
                wchar_t *text = nullptr;
                if (SUCCEEDED(bin->GetDisplayNameOf(child, SHGDN_FORPARSING, &where)) &&
                    SUCCEEDED(StrRetToStrW(&where, child, &text))) {
                    match = narrow(text);
                    CoTaskMemFree(text);
                }
            }
            // The caller owns each id list that Next hands out, matching or not.
            CoTaskMemFree(child);
        }
    }
    if (items)
        items->Release();
    if (bin)
        bin->Release();
    if (binList)
        CoTaskMemFree(binList);
    desktop->Release();
    return match;
}

} // namespace

std::string recycleBinCopyOf(const std::string &original)
{
    // This tests whether there is a value, not whether it is empty: an empty string from Wine is a
    // final answer.
    if (const auto wine = wineTrashCopyOf(original))
        return *wine;
    return shellBinCopyOf(original);
}

} // namespace tarnwick
