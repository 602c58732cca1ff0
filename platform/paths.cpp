#include "paths.h"

namespace tarnwick {

namespace {

// Index of the dot that starts the extension of name, or npos.
std::string::size_type extensionDot(const std::string &name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return std::string::npos;
    return dot;
}

// Whether path is a drive with or without its root separator ("C:", "C:\\"); never on POSIX.
bool isDrive(const std::string &path)
{
#ifdef _WIN32
    return (path.size() == 2 || path.size() == 3) && path[1] == ':';
#else
    (void)path;
    return false;
#endif
}

// Index of the last separator in path, or npos.
std::string::size_type lastSeparator(const std::string &path)
{
    for (auto at = path.size(); at > 0; --at)
        if (isPathSeparator(path[at - 1]))
            return at - 1;
    return std::string::npos;
}

} // namespace

bool isPathRoot(const std::string &path)
{
#ifdef _WIN32
    if ((path.size() == 2 || path.size() == 3) && path[1] == ':' &&
        (path.size() == 2 || isPathSeparator(path[2])))
        return true;
    // "\\server\share" with at most a trailing separator after it.
    if (path.size() < 5 || !isPathSeparator(path[0]) || !isPathSeparator(path[1]))
        return false;
    int separators = 0;
    for (size_t i = 2; i < path.size(); ++i)
        if (isPathSeparator(path[i]) && i + 1 < path.size())
            ++separators;
    return separators == 1;
#else
    return path == "/";
#endif
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty() || isPathSeparator(folder.back()))
        return folder + name;
    return folder + kPathSeparator + name;
}

std::string withTrailingSeparator(std::string folder)
{
    if (folder.empty() || !isPathSeparator(folder.back()))
        folder += kPathSeparator;
    return folder;
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && isPathSeparator(path.back()) && !(path.size() == 3 && isDrive(path)))
        path.pop_back();
    return path;
}

std::string parentOf(const std::string &path)
{
    std::string stripped = withoutTrailingSeparators(path);
    if (isPathRoot(stripped))
        return stripped;
    const auto cut = lastSeparator(stripped);
    if (cut == std::string::npos)
        return stripped.size() == 2 && isDrive(stripped) ? stripped : std::string(".");
    std::string parent = withoutTrailingSeparators(stripped.substr(0, cut + 1));
    if (parent.size() == 2 && isDrive(parent))
        parent += kPathSeparator; // "C:\x" lies in "C:\", not in the drive's current folder
    return parent;
}

std::string baseNameOf(const std::string &path)
{
    const std::string stripped = withoutTrailingSeparators(path);
    const auto cut = lastSeparator(stripped);
    return cut == std::string::npos ? stripped : stripped.substr(cut + 1);
}

std::string extensionOf(const std::string &path)
{
    const std::string name = baseNameOf(path);
    const auto dot = extensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string collisionName(const std::string &name, int number, bool isFolder)
{
    const std::string suffix = " (" + std::to_string(number) + ")";
    const auto dot = extensionDot(name);
    if (isFolder || dot == std::string::npos)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace tarnwick
