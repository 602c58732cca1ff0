// Text files in the ANSI code page of a real Windows system.

#include "platform.h"
#include "temptree.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace tarnwick {
namespace {

using Lines = std::vector<std::string>;

// Runs on the real system platform, so the conversion is the one Windows itself does.
TEST(Win32TextFiles, AnsiCodePageWithAndWithoutAByteOrderMark)
{
    if (GetACP() != 1252)
        GTEST_SKIP() << "the bytes below are those of Windows-1252; this system uses " << GetACP();
    auto platform = createSystemPlatform();
    TempTree tree;
    struct Case
    {
        Lines lines;
        std::string bytes; // as written
    };
    // é and € have single bytes in this code page, E9 and 80. Ω has none, so that file is written
    // in UTF-8 with a mark.
    const Case written[] = {
        {{"", "Caf\xC3\xA9 \xE2\x82\xAC 5", "plain"}, "\r\nCaf\xE9 \x80 5\r\nplain\r\n"},
        {{"\xCE\xA9mega"}, "\xEF\xBB\xBF\xCE\xA9mega\r\n"},
    };
    for (const Case &c : written) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        ASSERT_TRUE(writeTextFile(*platform, tree.path("list.tsk"), c.lines).ok);
        EXPECT_EQ(tree.read("list.tsk"), c.bytes);
        EXPECT_EQ(readTextFile(*platform, tree.path("list.tsk")), c.lines);
    }
    const Case read[] = {
        {{"Caf\xC3\xA9", "\xE2\x82\xAC"}, "Caf\xE9\r\n\x80\r\n"},
        {{"Caf\xC3\xA9"}, "Caf\xC3\xA9\r\n"}, // UTF-8 without a mark, as other systems write
        {{"Caf\xC3\xA9"},
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9\r\n"},
        {{"Caf\xC3\xA9"},
         std::string("\xFF\xFE"
                     "C\0a\0f\0\xE9\0\r\0\n\0",
                     14)},
    };
    // These bytes are put on disk directly, without the writer, to show that the reader tells four
    // encodings of the same kind of text apart. In the UTF-16 case the length of 14 is the mark
    // and six units of two bytes.
    for (const Case &c : read) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        tree.file("read.tsk", c.bytes);
        EXPECT_EQ(readTextFile(*platform, tree.path("read.tsk")), c.lines);
    }
}

} // namespace
} // namespace tarnwick
