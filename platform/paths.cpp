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

} // namespace

std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == kPathSeparator)
        return folder + name;
    return folder + kPathSeparator + name;
}

std::string withTrailingSeparator(std::string folder)
{
    if (folder.empty() || folder.back() != kPathSeparator)
        folder += kPathSeparator;
    return folder;
}

std::string withoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == kPathSeparator)
        path.pop_back();
    return path;
}

std::string parentOf(const std::string &path)
{
    const std::string stripped = withoutTrailingSeparators(path);
    const auto cut = stripped.rfind(kPathSeparator);
    if (cut == std::string::npos)
        return ".";
    const std::string parent = withoutTrailingSeparators(stripped.substr(0, cut));
    return parent.empty() ? std::string(1, kPathSeparator) : parent;
}

std::string baseNameOf(const std::string &path)
{
    const std::string stripped = withoutTrailingSeparators(path);
    const auto cut = stripped.rfind(kPathSeparator);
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
