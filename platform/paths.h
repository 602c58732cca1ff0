#pragma once

// Path pieces built and taken apart in one place, with the platform's one separator, so
// that every layer (and the test fake) splits and joins paths the same way. Pure text: no
// call reaches the disk.

#include <string>

namespace tarnwick {

// Path separator of this platform; every folder path the program builds ends with it.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Whether c separates path components: "\\" and "/" on Windows, "/" elsewhere.
inline bool isPathSeparator(char c)
{
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// Whether path is a root folder: "/" on POSIX; a drive root ("C:", "C:\\") or a share root
// ("\\\\server\\share") on Windows.
bool isPathRoot(const std::string &path);

// Joins a folder and a name with exactly one separator between them; an empty folder gives
// the name.
std::string joinPath(const std::string &folder, const std::string &name);

// folder with a trailing separator (an empty text gets one too).
std::string withTrailingSeparator(std::string folder);

// path without trailing separators; a root folder keeps its own ("/", "C:\\").
std::string withoutTrailingSeparators(std::string path);

// The folder part of path, without trailing separator: "." for a bare name, the root (with
// its separator) for an item directly in the root, a root itself for a root.
std::string parentOf(const std::string &path);

// The last component of path (after trailing separators are dropped); a bare name is itself,
// a root has none (""), and on Windows a drive-relative "C:name" gives "name".
std::string baseNameOf(const std::string &path);

// The extension of the last component, dot included (".txt"); empty when the name has no
// dot or only a leading one (".profile" is a name, not an extension).
std::string extensionOf(const std::string &path);

// The length of path's root: "/" on POSIX; on Windows "C:\\", "C:" (drive-relative), "\\"
// (the current drive's root), "\\\\server\\share\\" and the same behind "\\\\?\\" or
// "\\\\?\\UNC\\". 0 for a relative path.
size_t rootLengthOf(const std::string &path);

// path with "." and ".." resolved and repeated and trailing separators dropped, judged on
// the text alone (no link is followed): ".." at the root stays at the root; a relative path
// keeps the ".." that lead out of it; an empty text stays empty.
std::string normalPath(const std::string &path);

// Whether path is folder or lies inside it, by whole components ("/a/usb" does not take in
// "/a/usb2"), on the texts as written (normalize first where "." or ".." may stand).
bool isSameOrInside(const std::string &path, const std::string &folder);
// Whether a and b are the same or one lies inside the other, as isSameOrInside.
bool areSameOrNested(const std::string &a, const std::string &b);

// Whether name is one plain item name: not empty, not "." or "..", and no separator in it.
bool isPlainName(const std::string &name);

// The name an incoming item takes when name is taken: "name (2).ext" for a file, "name (2)"
// for a folder or a name without extension. number is 2, 3, ... in turn.
std::string collisionName(const std::string &name, int number, bool isFolder);

} // namespace tarnwick
