// The path helpers every layer splits and joins paths with.

#include "paths.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Checks the split helpers against one table, passed with "/" as written because the Windows tests
// also expect parentOf to accept it. Trailing and doubled separators do not count: "/a//b//"
// splits into "/a" and "b". The root is its own parent and has an empty base name, while a bare
// name has the parent ".".
TEST(Paths, TakeAPathApart)
{
    struct Case
    {
        const char *path;
        const char *parent;
        const char *base;
        const char *extension;
    };
    // The extension starts at the last dot of the base name, so the dot in "/v1.0/readme" gives
    // none and "archive.tar.gz" gives ".gz". A dot that opens the name does not count
    // (".profile"), but a closing one does: "ends." has the extension ".".
    const Case cases[] = {
        {"/a/b/report.doc", "/a/b", "report.doc", ".doc"},
        {"/a/b/", "/a", "b", ""},
        {"/a//b//", "/a", "b", ""},
        {"/x", "/", "x", ""},
        {"/", "/", "", ""},
        {"name", ".", "name", ""},
        {"/a/archive.tar.gz", "/a", "archive.tar.gz", ".gz"},
        {"/home/.profile", "/home", ".profile", ""},
        {"/v1.0/readme", "/v1.0", "readme", ""},
        {"/a/ends.", "/a", "ends.", "."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parentOf(c.path), c.parent) << c.path;
        EXPECT_EQ(baseNameOf(c.path), c.base) << c.path;
        EXPECT_EQ(extensionOf(c.path), c.extension) << c.path;
    }
}

// A path written with "/" in this system's own separator.
std::string native(std::string path)
{
    // Where the separator is "/" itself this changes nothing, so the same expectations serve both
    // systems.
    for (char &c : path)
        if (c == '/')
            c = kPathSeparator;
    return path;
}

// An empty folder adds no separator, since "/b" would turn a relative name into an absolute path.
TEST(Paths, JoinWithExactlyOneSeparator)
{
    EXPECT_EQ(joinPath(native("/a"), "b"), native("/a/b"));
    EXPECT_EQ(joinPath(native("/a/"), "b"), native("/a/b"));
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(joinPath(native("/"), "b"), native("/b"));
    EXPECT_EQ(withTrailingSeparator(native("/a")), native("/a/"));
    EXPECT_EQ(withTrailingSeparator(native("/a/")), native("/a/"));
    EXPECT_EQ(withoutTrailingSeparators(native("/a///")), native("/a"));
    // A root keeps its separator: stripped like "/a///", it would become the empty string.
    EXPECT_EQ(withoutTrailingSeparators(native("/")), native("/"));
}

#ifdef _WIN32
// "C:" without its separator means the current folder of that drive, so neither parentOf nor the
// stripping may shorten "C:\". For a share the root is server and share together, so the climb
// from "\\server\share\x" ends there.
TEST(Paths, DriveAndShareRootsStayRoots)
{
    EXPECT_EQ(parentOf("C:\\x"), "C:\\");
    EXPECT_EQ(parentOf("C:\\"), "C:\\");
    EXPECT_EQ(parentOf("C:/a/b"), "C:/a");
    EXPECT_EQ(withoutTrailingSeparators("C:\\"), "C:\\");
    EXPECT_EQ(parentOf("\\\\server\\share\\x"), "\\\\server\\share");
    EXPECT_TRUE(isPathRoot("\\\\server\\share"));
    EXPECT_FALSE(isPathRoot("C:\\x"));
}
#else
// Drive letters mean nothing here: "c:" is an ordinary relative name, so its parent is "." and the
// separator after it can be stripped.
TEST(Paths, OnlySlashIsARoot)
{
    EXPECT_TRUE(isPathRoot("/"));
    EXPECT_FALSE(isPathRoot("/a"));
    EXPECT_EQ(parentOf("c:"), ".");
    EXPECT_EQ(withoutTrailingSeparators("c:/"), "c:");
}
#endif

// Where a table holds for both systems, "/" in it stands for this system's separator.
TEST(Paths, SameOrInsideByWholeComponents)
{
    struct Case
    {
        const char *path;
        const char *folder;
        bool inside; // path is folder or lies inside it
        bool nested; // either lies inside the other
    };
    // "/a/usb2" begins with the text "/a/usb" but the next character is no separator, so it lies
    // outside. "/a" is not inside "/a/usb", yet the two are nested because the second lies in the
    // first. An empty path or folder matches nothing, not even as a prefix of everything.
    const Case cases[] = {
        {"/a/usb", "/a/usb", true, true},
        {"/a/usb/", "/a/usb", true, true},
        {"/a/usb", "/a/usb/", true, true},
        {"/a/usb/x", "/a/usb", true, true},
        {"/a/usb2", "/a/usb", false, false},
        {"/a/us", "/a/usb", false, false},
        {"/a", "/a/usb", false, true},
        {"/x", "/", true, true},
        {"/", "/", true, true},
        {"a/b", "a", true, true},
        {"/a", "", false, false},
        {"", "/a", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isSameOrInside(native(c.path), native(c.folder)), c.inside)
            << c.path << " in " << c.folder;
        EXPECT_EQ(areSameOrNested(native(c.path), native(c.folder)), c.nested)
            << c.path << " ~ " << c.folder;
        // Nesting must not depend on the order of the arguments, unlike isSameOrInside, so it is
        // asked both ways round.
        EXPECT_EQ(areSameOrNested(native(c.folder), native(c.path)), c.nested)
            << c.folder << " ~ " << c.path;
    }
}

// A ".." takes away the component before it. At the root it vanishes ("/../.." gives "/"), but in
// a relative path with nothing left to take it stays: "a/../.." gives "..". A path that cancels
// out becomes ".", while an empty one stays empty. Since the disk is not asked, the result can
// differ from realPath when a component is a link.
TEST(Paths, NormalPathResolvesDotsOnTheText)
{
    const std::pair<const char *, const char *> cases[] = {
        {"/a/./b/", "/a/b"}, {"/a//b", "/a/b"}, {"/a/../b", "/b"}, {"/../..", "/"},
        {"/a/b/..", "/a"},   {"/", "/"},        {"a/../..", ".."}, {"./x", "x"},
        {".", "."},          {"a/..", "."},     {"", ""},
    };
    for (const auto &[path, normal] : cases)
        EXPECT_EQ(normalPath(native(path)), native(normal)) << path;
}

TEST(Paths, PlainNames)
{
    // Of the names made of dots, just "." and ".." are refused; "..." is an ordinary name.
    for (const char *name : {"a", ".profile", "...", "a b", "a:b"})
        EXPECT_TRUE(isPlainName(name)) << name;
    for (const char *name : {"", ".", "..", "a/b", "/"})
        EXPECT_FALSE(isPlainName(name)) << name;
#ifdef _WIN32
    EXPECT_FALSE(isPlainName("a\\b"));
#endif
}

#ifdef _WIN32
// Windows takes "\\" and "/" alike, drive letters, "\\?\" prefixes and shares.
TEST(Paths, WindowsRootsAndBothSeparators)
{
    struct Case
    {
        const char *path;
        // Characters at the front that belong to the root, with its closing separator if there is
        // one. "\\server\share\" counts 2 + 6 + 1 + 5 + 1 = 15, and "\\?\C:\" counts 4 + 3 = 7.
        size_t root;
        const char *normal;
        const char *base;
    };
    // The root is kept as it was written and the components after it are joined with "\", hence
    // "C:/a/./b/" becomes "C:/a\b". baseNameOf does not normalise first, so a path ending in ".."
    // has that as its base name.
    const Case cases[] = {
        {"C:\\a\\b", 3, "C:\\a\\b", "b"},
        {"C:/a/./b/", 3, "C:/a\\b", "b"},
        {"C:\\..\\a", 3, "C:\\a", "a"},
        {"C:\\", 3, "C:\\", ""},
        {"C:", 2, "C:", ""},
        {"C:name", 2, "C:name", "name"},
        {"\\a", 1, "\\a", "a"},
        {"\\\\server\\share\\x\\..\\y", 15, "\\\\server\\share\\y", "y"},
        {"//server/share", 14, "//server/share", "share"},
        {"\\\\?\\C:\\a\\..", 7, "\\\\?\\C:\\", ".."},
        {"\\\\?\\UNC\\srv\\sh\\f", 15, "\\\\?\\UNC\\srv\\sh\\f", "f"},
        {"a\\b", 0, "a\\b", "b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rootLengthOf(c.path), c.root) << c.path;
        EXPECT_EQ(normalPath(c.path), c.normal) << c.path;
        EXPECT_EQ(baseNameOf(c.path), c.base) << c.path;
    }
    // The two separators compare as equal, and a folder given as a root matches with or without
    // its closing separator.
    EXPECT_TRUE(isSameOrInside("C:/a/b", "C:\\a"));
    EXPECT_TRUE(isSameOrInside("C:\\x", "C:\\"));
    EXPECT_TRUE(isSameOrInside("C:\\x", "C:"));
    EXPECT_FALSE(isSameOrInside("D:\\x", "C:\\"));
    EXPECT_TRUE(isSameOrInside("\\\\srv\\share\\x", "\\\\srv\\share\\"));
}
#else
// On POSIX a backslash is a character of a name like any other.
TEST(Paths, PosixTakesOnlySlash)
{
    EXPECT_EQ(rootLengthOf("/a"), 1u);
    EXPECT_EQ(rootLengthOf("C:\\a"), 0u);
    EXPECT_EQ(baseNameOf("/x/a\\b"), "a\\b");
    // "a\..\b" is a single name here, so the dots inside it are no component to resolve.
    EXPECT_EQ(normalPath("/x/a\\..\\b"), "/x/a\\..\\b");
    EXPECT_FALSE(isSameOrInside("/a\\b", "/a"));
    EXPECT_TRUE(isPlainName("a\\b"));
}
#endif

// The number goes before the last extension, so "archive.tar.gz" becomes "archive.tar (3).gz".
// With true as the last argument a dot does not start an extension, and the number goes at the
// end.
TEST(Paths, CollisionNameKeepsTheExtension)
{
    EXPECT_EQ(collisionName("a.txt", 2, false), "a (2).txt");
    EXPECT_EQ(collisionName("archive.tar.gz", 3, false), "archive.tar (3).gz");
    EXPECT_EQ(collisionName("README", 2, false), "README (2)");
    EXPECT_EQ(collisionName(".profile", 2, false), ".profile (2)");
    EXPECT_EQ(collisionName("photos.2024", 2, true), "photos.2024 (2)");
}

} // namespace
} // namespace tarnwick
