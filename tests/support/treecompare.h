#pragma once

// Folder trees as sorted text lines, to compare a copy with its source in one assertion.
//
// Each item below root gives one line "rel/path|type|size|hash", plus "|mtime" and
// "|mode" when asked for:
//   type   file, folder, link, fifo, socket, device
//   size   bytes of a file, length of a link's text, 0 otherwise
//   hash   FNV-1a of a file's content or a link's text (hex), "-" otherwise
//   mtime  last-write time as a file-time number (files and links only; folders' times
//          change as their contents do)
//   mode   permission bits in octal (not for links)
// Links are described, never followed. Names pass through as bytes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarnwick {

struct TreeDetail
{
    bool times = false;
    bool permissions = false;
};

// The lines for everything below root (root itself is not listed); empty when root is
// missing.
std::vector<std::string> describeTree(const std::string &root, TreeDetail detail = {});

// Success when both trees give the same lines; else a failure listing the lines found only
// in a and only in b. EXPECT_TRUE(sameTree(a, b)) reports the caller's line.
::testing::AssertionResult sameTree(const std::string &a, const std::string &b,
                                    TreeDetail detail = {});

// EXPECT_TRUE(sameTree(a, b, detail)).
void expectSameTree(const std::string &a, const std::string &b, TreeDetail detail = {});

} // namespace tarnwick
