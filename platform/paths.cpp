/*
 * Works on path texts alone: cuts them at separators, measures the root in front, and puts the
 * pieces back together. The functions that split off a parent or last component first drop
 * trailing separators, so "a/b/" and "a/b" give the same answer. Normalizing goes further: it sets
 * the root aside, resolves the components after it on a stack and rejoins them. Nothing is kept
 * between calls, so no order of calls is needed.
 */
#include "paths.h"

#include <cctype>
#include <vector>

namespace tarnwick {

namespace {

// Index of the dot that starts the extension of name, or npos.
std::string::size_type extensionDot(const std::string &name)
{
    // The last dot counts, so "a.tar.gz" has the extension ".gz". A dot at index 0 starts a hidden
    // name and is no extension.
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
    // Counts one above the index looked at, so the unsigned counter stops at 0 instead of
    // wrapping, and an empty path falls straight through to npos.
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
    // Counts the separators after the leading pair, leaving out one at the very end:
    // "\\server\share\" gives 1 and is a root, "\\server" gives 0 and "\\server\share\x" gives 2.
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
    // The size test keeps "/" from becoming empty; the drive test stops at "C:\", because "C:"
    // alone would mean the drive's current folder.
    while (path.size() > 1 && isPathSeparator(path.back()) && !(path.size() == 3 && isDrive(path)))
        path.pop_back();
    return path;
}

std::string parentOf(const std::string &path)
{
    std::string stripped = withoutTrailingSeparators(path);
    // Must come before the cut: the share root "\\server\share" would otherwise lose its share
    // name.
    if (isPathRoot(stripped))
        return stripped;
    const auto cut = lastSeparator(stripped);
    if (cut == std::string::npos)
        return stripped.size() == 2 && isDrive(stripped) ? stripped : std::string(".");
    // The cut keeps the separator so that "/a" yields "/" and not an empty text; for "/a/b" the
    // "/a/" is then stripped to "/a".
    std::string parent = withoutTrailingSeparators(stripped.substr(0, cut + 1));
    if (parent.size() == 2 && isDrive(parent))
        parent += kPathSeparator; // "C:\x" lies in "C:\", not in the drive's current folder
    return parent;
}

std::string baseNameOf(const std::string &path)
{
    const std::string stripped = withoutTrailingSeparators(path);
    const auto cut = lastSeparator(stripped);
    // Without a separator only a drive ("C:name") comes before the name.
    return stripped.substr(cut == std::string::npos ? rootLengthOf(stripped) : cut + 1);
}

std::string extensionOf(const std::string &path)
{
    const std::string name = baseNameOf(path);
    const auto dot = extensionDot(name);
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

size_t rootLengthOf(const std::string &path)
{
#ifdef _WIN32
    // The cast matters because isalpha is undefined for negative char values, which bytes of UTF-8
    // text can be.
    const auto letter = [&](size_t at) {
        return at + 1 < path.size() && std::isalpha(static_cast<unsigned char>(path[at])) &&
               path[at + 1] == ':';
    };
    const auto separatorAt = [&](size_t at) {
        return at < path.size() && isPathSeparator(path[at]);
    };
    // The end of "server\share\" from at: two components and the separator after them.
    const auto shareEnd = [&](size_t at) {
        // For "\\server\share\x" with at = 2, the first pass stops at 8 and steps over the
        // separator to 9, the second stops at 14, and the result is 15. A text that ends early
        // gives its own length.
        for (int component = 0; component < 2; ++component) {
            while (at < path.size() && !isPathSeparator(path[at]))
                ++at;
            if (component == 0 && at < path.size())
                ++at;
        }
        return separatorAt(at) ? at + 1 : at;
    };
    size_t start = 0;
    // Tested before the plain share form, since these prefixes also begin with two separators and
    // their "?" or "." would be read as a server name.
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
        start = 4;
        if (path.compare(start, 4, "UNC\\") == 0)
            return shareEnd(start + 4);
    } else if (separatorAt(0) && separatorAt(1)) {
        return shareEnd(2);
    }
    // Behind a prefix the count goes on from 4, so "\\?\C:\x" has a root of 7 characters.
    if (letter(start))
        return separatorAt(start + 2) ? start + 3 : start + 2;
    if (start == 0 && separatorAt(0))
        return 1;
    return start;
#else
    return !path.empty() && path[0] == '/' ? 1 : 0;
#endif
}

std::string normalPath(const std::string &path)
{
    const size_t root = rootLengthOf(path);
    std::vector<std::string> parts;
    size_t leadingUp = 0; // ".." a relative path keeps
    // Start may equal the size, which yields one empty part that is ignored; end + 1 then passes
    // the size and ends the loop.
    for (size_t start = root; start <= path.size();) {
        size_t end = start;
        while (end < path.size() && !isPathSeparator(path[end]))
            ++end;
        const std::string part = path.substr(start, end - start);
        // A ".." takes back the last kept component. With none left it is dropped behind a root
        // but counted in a relative path: "a/../../b/./c/" becomes "../b/c", and "/../a" becomes
        // "/a".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            else if (root == 0)
                ++leadingUp;
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string rest;
    for (size_t i = 0; i < leadingUp; ++i)
        rest = joinPath(rest, "..");
    for (const std::string &part : parts)
        rest = joinPath(rest, part);
    // A relative path that cancels itself out, such as "a/..", is the current folder and not an
    // empty text.
    if (root == 0 && rest.empty())
        return path.empty() ? std::string() : std::string(".");
    return path.substr(0, root) + rest; // a root keeps its own form ("C:" stays drive-relative)
}

bool isSameOrInside(const std::string &path, const std::string &folder)
{
    const std::string base = withoutTrailingSeparators(folder);
    // An empty folder contains nothing; the length test also keeps the loop below within path.
    if (base.empty() || path.size() < base.size())
        return false;
    for (size_t i = 0; i < base.size(); ++i) {
        const bool same =
            path[i] == base[i] || (isPathSeparator(path[i]) && isPathSeparator(base[i]));
        if (!same)
            return false;
    }
    // After a matching prefix the component must end there too: "/a/usb2" has "2" after "/a/usb"
    // and is refused. A base that ends in a separator, such as "/", has already closed its
    // component. The size test comes first so that the index stays in range.
    return path.size() == base.size() || isPathSeparator(base.back()) ||
           isPathSeparator(path[base.size()]);
}

bool areSameOrNested(const std::string &a, const std::string &b)
{
    // Asked both ways round, since the inner test only finds its first argument inside its second.
    return isSameOrInside(a, b) || isSameOrInside(b, a);
}

bool isPlainName(const std::string &name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (isPathSeparator(c))
            return false;
    return true;
}

std::string collisionName(const std::string &name, int number, bool isFolder)
{
    const std::string suffix = " (" + std::to_string(number) + ")";
    const auto dot = extensionDot(name);
    // A folder's dot is part of its name: "v1.2" becomes "v1.2 (2)" as a folder but "v1 (2).2" as
    // a file.
    if (isFolder || dot == std::string::npos)
        return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

} // namespace tarnwick
