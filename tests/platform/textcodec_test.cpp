// The one UTF-8 / UTF-16 codec: well-formedness, repair and both directions of conversion.

#include "textcodec.h"

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

TEST(UnicodeCodec, WellFormedUtf8)
{
    // An entry gives one text, what each mode says of it, and its repaired form. A null repaired
    // means the text must come back unchanged; it serves "a\0b", whose zero byte would end a C
    // string after "a".
    struct Case
    {
        std::string text;
        bool valid;     // as text
        bool validName; // as a name, lone surrogates kept
        const char *repaired;
    };
    const Case cases[] = {
        {"", true, true, ""},
        {"plain", true, true, "plain"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, true,
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), true, true, nullptr},
        {"\xC0\xAF", false, false, "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong "/"
        {"\xE0\x80\xAF", false, false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", false, false, // above U+10FFFF
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xED\xA0\x80", false, true, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // lone surrogate
        {"a\xC3", false, false, "a\xEF\xBF\xBD"},                              // cut short
        {"\xE2\x82x", false, false, "\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {"\xFF", false, false, "\xEF\xBF\xBD"},
    };
    for (const Case &c : cases) {
        // Some cases are broken UTF-8, so a failure shows the text in gtest's escaped form instead
        // of raw bytes.
        const std::string shown = testing::PrintToString(c.text);
        EXPECT_EQ(isValidUtf8(c.text), c.valid) << shown;
        EXPECT_EQ(isValidUtf8(c.text, LoneSurrogates::Kept), c.validName) << shown;
        // Repair gives one U+FFFD (EF BF BD) for each byte that fits no character: ED A0 80
        // becomes three of them, not one.
        EXPECT_EQ(repairUtf8(c.text), c.repaired ? std::string(c.repaired) : c.text) << shown;
    }
}

TEST(UnicodeCodec, Utf16BothWays)
{
    struct Case
    {
        std::string utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"a/b", u"a/b"},
        {"\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(utf16FromUtf8(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf8FromUtf16(c.utf16), c.utf8) << c.utf8;
        // Keeping lone surrogates must not change how a proper pair is written: D83D DE00 is still
        // the four bytes F0 9F 98 80, not two sequences of three.
        EXPECT_EQ(utf8FromUtf16(c.utf16, LoneSurrogates::Kept), c.utf8) << c.utf8;
    }
}

TEST(UnicodeCodec, LoneSurrogatesAreBrokenInTextAndKeptInNames)
{
    // The high half is followed by "b" and the low half has no high half before it, so neither
    // forms a pair.
    const std::u16string lone = {u'a', 0xD83D, u'b', 0xDE00};
    EXPECT_EQ(utf8FromUtf16(lone), "a\xEF\xBF\xBD"
                                   "b\xEF\xBF\xBD");
    const std::string kept = utf8FromUtf16(lone, LoneSurrogates::Kept);
    // A kept half is written as an ordinary three-byte sequence: D83D splits into 1101, 100000 and
    // 111101, giving ED A0 BD. The literal is split because a "b" right after \xBD would be read
    // as a further hex digit.
    EXPECT_EQ(kept, "a\xED\xA0\xBD"
                    "b\xED\xB8\x80");
    // A name the system gave reaches the same units again.
    EXPECT_EQ(utf16FromUtf8(kept, LoneSurrogates::Kept), lone);
    // Without Kept, the three bytes of a half are three errors, so the result has eight units, not
    // four.
    EXPECT_EQ(utf16FromUtf8(kept),
              (std::u16string{u'a', 0xFFFD, 0xFFFD, 0xFFFD, u'b', 0xFFFD, 0xFFFD, 0xFFFD}));
    // Bytes that are no UTF-8 at all are replaced one by one, in either mode.
    EXPECT_EQ(utf16FromUtf8("\xC3x", LoneSurrogates::Kept), (std::u16string{0xFFFD, u'x'}));
}

TEST(UnicodeCodec, CountsAndCutsWholeCharacters)
{
    // Four characters of 1, 2, 4 and 1 bytes.
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80z";
    EXPECT_EQ(utf8CharacterCount(text), 4u);
    EXPECT_EQ(utf8Prefix(text, 0), "");
    // The limit counts characters, not bytes: 2 gives three bytes and 3 gives seven. A limit
    // beyond the end gives the whole text.
    EXPECT_EQ(utf8Prefix(text, 2), "a\xC3\xA9");
    EXPECT_EQ(utf8Prefix(text, 3), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8Prefix(text, 9), text);
}

} // namespace
} // namespace tarnwick
