#pragma once

// UTF-8 and UTF-16 taken apart and put together in one place: the text files, the Win32
// calls and the locale services all convert through these. Broken input never stops a
// conversion: each byte or unit that forms no character becomes U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// How a surrogate code (U+D800..U+DFFF) standing on its own is taken. Text is Broken: such a
// code is no character. Names the system gives may hold one, so a name is Kept: it travels
// through UTF-8 in its three-byte form (as WTF-8 does) and reaches the same item again.
enum class LoneSurrogates { Broken, Kept };

// One character decoded from UTF-8; length 0 when no well-formed sequence starts there.
struct Utf8Char
{
    char32_t code = 0;
    size_t length = 0;
};

// The character at text[at] (at < text.size()). Overlong forms and codes above U+10FFFF are
// never well-formed; a surrogate only when surrogates says Kept.
Utf8Char decodeUtf8At(std::string_view text, size_t at,
                      LoneSurrogates surrogates = LoneSurrogates::Broken);

// Appends code in UTF-8 (a surrogate in its three-byte form).
void appendUtf8(std::string &out, char32_t code);

// Whether every byte of text belongs to a well-formed sequence.
bool isValidUtf8(std::string_view text, LoneSurrogates surrogates = LoneSurrogates::Broken);

// text with every byte that starts no well-formed sequence replaced by U+FFFD.
std::string repairUtf8(std::string_view text);

// The number of characters of UTF-8 text (every byte that is no continuation byte counts).
size_t utf8CharacterCount(std::string_view text);
// The first maxCharacters characters of text, never cut inside a character.
std::string_view utf8Prefix(std::string_view text, size_t maxCharacters);

// Appends code as one or two UTF-16 units.
template <typename Unit> void appendUtf16(std::basic_string<Unit> &out, char32_t code)
{
    static_assert(sizeof(Unit) == 2, "UTF-16 units have 16 bits");
    if (code < 0x10000) {
        out += static_cast<Unit>(code);
        return;
    }
    code -= 0x10000;
    out += static_cast<Unit>(0xD800 + (code >> 10));
    out += static_cast<Unit>(0xDC00 + (code & 0x3FF));
}

// UTF-8 to UTF-16 in units of any 16-bit type (char16_t, Windows' wchar_t).
template <typename Unit = char16_t>
std::basic_string<Unit> utf16FromUtf8(std::string_view utf8,
                                      LoneSurrogates surrogates = LoneSurrogates::Broken)
{
    std::basic_string<Unit> out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const Utf8Char c = decodeUtf8At(utf8, i, surrogates);
        if (c.length == 0) {
            out += static_cast<Unit>(kReplacementCharacter);
            ++i;
            continue;
        }
        appendUtf16(out, c.code);
        i += c.length;
    }
    return out;
}

// UTF-16 units (of any 16-bit type) to UTF-8: a pair becomes one character; a lone
// surrogate is kept or replaced as surrogates says.
template <typename Unit>
std::string utf8FromUtf16(const Unit *units, size_t count,
                          LoneSurrogates surrogates = LoneSurrogates::Broken)
{
    static_assert(sizeof(Unit) == 2, "UTF-16 units have 16 bits");
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const char32_t unit = static_cast<char16_t>(units[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            const char32_t next = static_cast<char16_t>(units[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        const bool lone = unit >= 0xD800 && unit <= 0xDFFF;
        appendUtf8(out,
                   lone && surrogates == LoneSurrogates::Broken ? kReplacementCharacter : unit);
    }
    return out;
}

template <typename Unit>
std::string utf8FromUtf16(const std::basic_string<Unit> &utf16,
                          LoneSurrogates surrogates = LoneSurrogates::Broken)
{
    return utf8FromUtf16(utf16.data(), utf16.size(), surrogates);
}

} // namespace tarnwick
