/*
 * Checks the step between bytes and lines of text, first on its own and then through files.
 * Decoding goes by a byte order mark if there is one; without it, each line is tried as UTF-8 and
 * otherwise read in a single-byte code page. Encoding gives CR LF line ends and no mark. Whatever
 * the input, the decoded lines must be valid UTF-8 without NUL or line breaks. The file test uses
 * a platform with its own code page, which then takes the place of Windows-1252.
 */
#include "textfile.h"

#include "fakeplatform.h"
#include "platform.h"
#include "temptree.h"

#include <gtest/gtest.h>

#include <random>

using namespace tarnwick;
using Lines = std::vector<std::string>;

TEST(TextCodec, EveryLineEndKindEndsALine)
{
    struct Case
    {
        std::string bytes;
        Lines lines;
    };
    // CR LF is one line end, but LF CR is two, so "a\n\rb" has an empty line in the middle. An end
    // after the last line opens no further one: "a" and "a\r\n" both give one line.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb\r", {"a", "", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodeTextLines(c.bytes), c.lines) << testing::PrintToString(c.bytes);
}

TEST(TextCodec, EncodesCrLfAfterEveryLineWithoutMark)
{
    // No lines and one empty line must stay different: the first gives no bytes, the second one CR
    // LF.
    EXPECT_EQ(encodeTextLines({}), "");
    EXPECT_EQ(encodeTextLines({""}), "\r\n");
    EXPECT_EQ(encodeTextLines({"a", "", "\xC3\xA9"}), "a\r\n\r\n\xC3\xA9\r\n");
}

TEST(TextCodec, EncodedLinesDecodeBack)
{
    // The empty lines at both ends would be the first to get lost, and the text has characters of
    // two, three and four UTF-8 bytes.
    const Lines lines = {"", "4 1", "Caf\xC3\xA9 \xE2\x82\xAC", "/home/u/\xF0\x9F\x98\x80", ""};
    EXPECT_EQ(decodeTextLines(encodeTextLines(lines)), lines);
}

TEST(TextCodec, HonoursByteOrderMarks)
{
    // "é\r\nx€" with each mark.
    EXPECT_EQ(decodeTextLines("\xEF\xBB\xBF\xC3\xA9\r\nx\xE2\x82\xAC"),
              (Lines{"\xC3\xA9", "x\xE2\x82\xAC"}));
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // Two bytes of mark and five 16-bit units make 12.
    EXPECT_EQ(decodeTextLines(std::string("\xFF\xFE\xE9\x00\r\x00\n\x00x\x00\xAC\x20", 12)),
              (Lines{"\xC3\xA9", "x\xE2\x82\xAC"}));
    EXPECT_EQ(decodeTextLines(std::string("\xFE\xFF\x00\xE9\x00\r\x00\n\x00x\x20\xAC", 12)),
              (Lines{"\xC3\xA9", "x\xE2\x82\xAC"}));
}

TEST(TextCodec, Utf16SurrogatePairsBecomeOneCharacterAndBrokenOnesAreReplaced)
{
    // U+1F600 as D83D DE00, then a lone high surrogate, then an odd trailing byte.
    const std::string bytes("\xFF\xFE\x3D\xD8\x00\xDE\x3D\xD8"
                            "a\x00"
                            "b",
                            11);
    // The lone surrogate becomes one U+FFFD and does not swallow the "a" after it. The single byte
    // left at the end becomes another.
    EXPECT_EQ(decodeTextLines(bytes), (Lines{"\xF0\x9F\x98\x80"
                                             "\xEF\xBF\xBD"
                                             "a\xEF\xBF\xBD"}));
}

TEST(TextCodec, LineThatIsNotUtf8ReadsAsWindows1252)
{
    // 0xE9 is é, 0x80 is €, 0x81 has no character and stays a control; the valid line stays.
    EXPECT_EQ(decodeTextLines("M\xE9nage \x80\x81\r\n\xC3\xA9t\xC3\xA9\r\n"),
              (Lines{"M\xC3\xA9nage \xE2\x82\xAC\xC2\x81", "\xC3\xA9t\xC3\xA9"}));
    // Overlong forms and encoded surrogates are not UTF-8.
    EXPECT_EQ(decodeTextLines("\xC0\xAF"), (Lines{"\xC3\x80\xC2\xAF"}));
    // These three bytes would encode the surrogate D800. Refused as UTF-8, they are read one by
    // one as í, a no-break space and €.
    EXPECT_EQ(decodeTextLines("\xED\xA0\x80"), (Lines{"\xC3\xAD\xC2\xA0\xE2\x82\xAC"}));
}

TEST(TextCodec, BrokenUtf8AfterUtf8MarkIsReplaced)
{
    // After the mark there is no fallback to a code page: FF becomes U+FFFD, where an unmarked
    // line would give ÿ.
    EXPECT_EQ(decodeTextLines("\xEF\xBB\xBF"
                              "a\xFF"
                              "b"),
              (Lines{"a\xEF\xBF\xBD"
                     "b"}));
}

TEST(TextCodec, NulBytesNeverReachTheText)
{
    // A NUL becomes U+FFFD both in the line that is UTF-8 and in the one that falls back because
    // of E9.
    const Lines lines = decodeTextLines(std::string("a\0b\r\n\xE9\0", 7));
    EXPECT_EQ(lines, (Lines{"a\xEF\xBF\xBD"
                            "b",
                            "\xC3\xA9\xEF\xBF\xBD"}));
    for (const std::string &line : decodeTextLines(std::string("\xFF\xFE\0\0x\0", 6)))
        EXPECT_EQ(line.find('\0'), std::string::npos);
}

TEST(TextCodec, RandomBytesDecodeToValidUtf8WithoutNul)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(static_cast<size_t>(random() % 600), '\0');
        for (char &c : bytes)
            c = static_cast<char>(random());
        // A third of the rounds gets the UTF-16 mark and a third the UTF-8 mark; the rest start
        // with whatever the random bytes are.
        if (round % 3 == 1)
            bytes.insert(0, "\xFF\xFE");
        if (round % 3 == 2)
            bytes.insert(0, "\xEF\xBB\xBF");
        for (const std::string &line : decodeTextLines(bytes)) {
            EXPECT_EQ(line.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
            // Re-decoding valid UTF-8 must leave it as it is.
            EXPECT_EQ(decodeTextLines("x" + line), Lines{"x" + line});
        }
    }
}

TEST(TextCodec, HugeLineStaysWhole)
{
    const std::string line(100000, 'x');
    // A run of E9 is not UTF-8, so each byte becomes the two bytes of é, and 100000 grow to
    // 200000.
    const Lines lines = decodeTextLines(line + "\r\n" + std::string(100000, '\xE9'));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], line);
    EXPECT_EQ(lines[1].size(), 200000u);
}

// A system whose ANSI code page is ISO-8859-1: one byte for each character up to U+00FF.
class Latin1Platform : public FakePlatform
{
public:
    std::optional<std::string> encodeAnsiText(const std::string &utf8) override
    {
        std::string bytes;
        for (size_t i = 0; i < utf8.size(); ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                bytes += static_cast<char>(c);
            } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
                // The lead bytes C2 and C3 cover U+0080 to U+00FF. For é, C3 A9: the low two bits
                // of C3 give C0, the low six of A9 give 29, together E9.
                bytes += static_cast<char>(((c & 0x03) << 6) | (utf8[++i] & 0x3F));
            } else {
                // One character outside the page refuses the whole text, and that is what sends
                // the writer to UTF-8.
                return std::nullopt;
            }
        }
        return bytes;
    }
    std::optional<std::string> decodeAnsiText(const std::string &bytes) override
    {
        std::string utf8;
        for (const char byte : bytes) {
            const auto c = static_cast<unsigned char>(byte);
            if (c < 0x80) {
                utf8 += byte;
            } else {
                // The reverse of the encoding above: E9 gives C0 | 3 = C3, then 80 | 29 = A9. Each
                // byte has a character, so decoding cannot fail here.
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return utf8;
    }
};

TEST(TextFiles, AreWrittenInTheAnsiCodePageUnlessACharacterHasNoPlaceThere)
{
    struct Case
    {
        Lines lines;
        std::string bytes;
    };
    const Case cases[] = {
        {{"", "Caf\xC3\xA9", "plain"}, "\r\nCaf\xE9\r\nplain\r\n"},
        // "Ω" has no place: the whole file goes in UTF-8, marked as such, so nothing is lost.
        {{"Caf\xC3\xA9", "\xCE\xA9mega"},
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9\r\n\xCE\xA9mega\r\n"},
    };
    Latin1Platform platform;
    TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        ASSERT_TRUE(writeTextFile(platform, tree.path("list.tsk"), c.lines).ok);
        EXPECT_EQ(tree.read("list.tsk"), c.bytes);
        // Both files give their lines back although just the second one says by a mark how it is
        // encoded.
        EXPECT_EQ(readTextFile(platform, tree.path("list.tsk")), c.lines);
    }
    // Lines that are no UTF-8 are read in the code page, not as Windows-1252.
    tree.file("old.tsk", "\x80 \xE9\r\n");
    // 80 would be € in Windows-1252; here it has to come back as the control character U+0080.
    EXPECT_EQ(readTextFile(platform, tree.path("old.tsk")), (Lines{"\xC2\x80 \xC3\xA9"}));
}
