#include "datafolder.h"

#include "platform.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tarnwick {

namespace {

constexpr const char *kProbeFolder = "_testwrite";

// Creates folder and any missing folders above it; false when one cannot be created.
bool ensureFolderPath(Platform &platform, std::string folder)
{
    folder = withoutTrailingSeparators(folder);
    std::vector<std::string> missing;
    while (!platform.folderExists(folder)) {
        missing.push_back(folder);
        const std::string parent = parentOf(folder);
        // The root, or a relative name with nothing above it.
        if (parent == folder || parent == ".")
            break;
        folder = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!platform.createFolder(*it) && !platform.folderExists(*it))
            return false;
    }
    return true;
}

// The folder under the user's application data; empty when it cannot be made.
std::string applicationDataDataFolder(Platform &platform, const std::string &programFolder)
{
    const std::string appData = platform.applicationDataFolder();
    const std::string base = appData.empty() ? programFolder : withTrailingSeparator(appData);
    std::string folder = withTrailingSeparator(joinPath(joinPath(base, "Brenmoor"), "Tarnwick"));
    // A fresh account may not have its data folder yet; make the whole chain.
    if (!ensureFolderPath(platform, folder))
        return {};
    return folder;
}

// The path as compared with the system folders: normalised, and on Windows in one case.
std::string comparablePath(const std::string &path)
{
    std::string comparable = normalPath(path);
#ifdef _WIN32
    std::transform(comparable.begin(), comparable.end(), comparable.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
#endif
    return comparable;
}

} // namespace

std::vector<std::string> systemProgramFolders()
{
#ifdef _WIN32
    std::vector<std::string> folders;
    for (const char *name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432"}) {
        const char *value = std::getenv(name);
        if (value && *value)
            folders.emplace_back(value);
    }
    return folders;
#else
    return {"/usr", "/opt"};
#endif
}

bool isInSystemFolder(const std::string &programFolder,
                      const std::vector<std::string> &systemFolders)
{
    const std::string program = comparablePath(programFolder);
    return std::any_of(systemFolders.begin(), systemFolders.end(), [&](const std::string &folder) {
        return !folder.empty() && isSameOrInside(program, comparablePath(folder));
    });
}

std::string chooseDataFolder(Platform &platform)
{
    return chooseDataFolder(platform, platform.executableFolder());
}

std::string chooseDataFolder(Platform &platform, const std::string &programFolder)
{
    return chooseDataFolder(platform, programFolder, systemProgramFolders());
}

std::string chooseDataFolder(Platform &platform, const std::string &programFolder,
                             const std::vector<std::string> &systemFolders)
{
    std::string program = withTrailingSeparator(programFolder);
    if (isInSystemFolder(program, systemFolders)) {
        const std::string folder = applicationDataDataFolder(platform, program);
        return folder.empty() ? program : folder;
    }
    if (platform.fileExists(program + "Settings.sts"))
        return program;
    if (platform.folderExists(program + kProbeFolder))
        return program; // left in place: it says the folder was found writable before

    std::string folder = program;
    if (!platform.createFolder(program + kProbeFolder)) {
        folder = applicationDataDataFolder(platform, program);
        if (folder.empty())
            return program;
    }
    // The probe is only a test of the folder; a failure to remove it changes nothing.
    if (platform.folderExists(folder + kProbeFolder))
        platform.removeItem(folder + kProbeFolder, false);
    return folder;
}

} // namespace tarnwick
