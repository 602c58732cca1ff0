#include "datafolder.h"

#include "platform.h"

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

} // namespace

std::string chooseDataFolder(Platform &platform)
{
    return chooseDataFolder(platform, platform.executableFolder());
}

std::string chooseDataFolder(Platform &platform, const std::string &programFolder)
{
    std::string program = withTrailingSeparator(programFolder);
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
