// The path helpers every layer splits and joins paths with.

#include "paths.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(Paths, TakeAPathApart)
{
    struct Case
    {
        const char *path;
        const char *parent;
        const char *base;
        const char *extension;
    };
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
    for (char &c : path)
        if (c == '/')
            c = kPathSeparator;
    return path;
}

TEST(Paths, JoinWithExactlyOneSeparator)
{
    EXPECT_EQ(joinPath(native("/a"), "b"), native("/a/b"));
    EXPECT_EQ(joinPath(native("/a/"), "b"), native("/a/b"));
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(joinPath(native("/"), "b"), native("/b"));
    EXPECT_EQ(withTrailingSeparator(native("/a")), native("/a/"));
    EXPECT_EQ(withTrailingSeparator(native("/a/")), native("/a/"));
    EXPECT_EQ(withoutTrailingSeparators(native("/a///")), native("/a"));
    EXPECT_EQ(withoutTrailingSeparators(native("/")), native("/"));
}

#ifdef _WIN32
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
TEST(Paths, OnlySlashIsARoot)
{
    EXPECT_TRUE(isPathRoot("/"));
    EXPECT_FALSE(isPathRoot("/a"));
    EXPECT_EQ(parentOf("c:"), ".");
    EXPECT_EQ(withoutTrailingSeparators("c:/"), "c:");
}
#endif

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
