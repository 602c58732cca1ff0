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

TEST(Paths, JoinWithExactlyOneSeparator)
{
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(joinPath("/", "b"), "/b");
    EXPECT_EQ(withTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(withTrailingSeparator("/a/"), "/a/");
    EXPECT_EQ(withoutTrailingSeparators("/a///"), "/a");
    EXPECT_EQ(withoutTrailingSeparators("/"), "/");
}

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
