/*
 * Turns the raw bytes of a text file into lines of UTF-8 and back. forEachTextLine does the
 * decoding: a byte-order mark settles the encoding of the whole text, otherwise it is chosen line
 * by line, and each line goes to a callback that fills either a vector of strings or one TextLines
 * buffer. For writing, the lines are joined with CR LF and offered to the platform's ANSI encoder;
 * if it declines, the same bytes go out as UTF-8 behind a mark that the reader recognises.
 */
#include "textfile.h"

#include "platform.h"
#include "textcodec.h"

namespace tarnwick {

namespace {

// Every NUL replaced: a NUL would cut a path short at the system boundary, so it reads as a
// broken character.
std::string withoutNul(std::string text)
{
    if (text.find('\0') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\0')
            appendUtf8(out, kReplacementCharacter);
        else
            out += c;
    }
    return out;
}

// Windows-1252 to UTF-8. The five unassigned bytes map to the C1 controls of the same value.
std::string fromWindows1252(const std::string &text)
{
    static constexpr char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table; any other byte is its own code point. Byte 0x80 takes
        // high[0], U+20AC, while 0xE9 passes straight on as U+00E9. The unsigned cast above keeps
        // such bytes from turning negative and missing the range.
        if (byte >= 0x80 && byte < 0xA0)
            appendUtf8(out, high[byte - 0x80]);
        else
            appendUtf8(out, byte);
    }
    return out;
}

// UTF-16 bytes to UTF-8; unpaired surrogates and a dangling odd byte become U+FFFD.
std::string fromUtf16(const std::string &bytes, size_t start, bool bigEndian)
{
    std::u16string units;
    units.reserve((bytes.size() - start) / 2);
    size_t i = start;
    // Stops while a lone last byte is left and leaves i on it. With 5 bytes and start 2, the pair
    // at 2 and 3 is read, i becomes 4, and 4 < 5 then reports the odd byte.
    for (; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    std::string out = utf8FromUtf16(units);
    if (i < bytes.size())
        appendUtf8(out, kReplacementCharacter);
    return out;
}

// Hands each line of text to onLine, split at CR LF, LF and CR; a line end at the very end
// adds no empty line.
template <typename OnLine> void splitLines(std::string_view text, OnLine &&onLine)
{
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        onLine(text.substr(lineStart, i - lineStart));
        // Steps over the LF of a CR LF so that the pair ends one line, not two. "a\r\n\nb" gives
        // "a", an empty line and "b".
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        lineStart = i + 1;
    }
    if (lineStart < text.size())
        onLine(text.substr(lineStart));
}

bool startsWith(const std::string &bytes, const char *mark, size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

} // namespace

void forEachTextLine(const std::string &bytes, const AnsiDecoder &ansi,
                     const std::function<void(std::string_view)> &onLine)
{
    const auto whole = [&](const std::string &text) { splitLines(text, onLine); };
    if (startsWith(bytes, "\xEF\xBB\xBF", 3))
        return whole(withoutNul(repairUtf8(std::string_view(bytes).substr(3))));
    // UTF-16 is converted before it is split, because a line-end byte can be half of another
    // character: U+010A contains 0x0A.
    if (startsWith(bytes, "\xFF\xFE", 2))
        return whole(withoutNul(fromUtf16(bytes, 2, false)));
    if (startsWith(bytes, "\xFE\xFF", 2))
        return whole(withoutNul(fromUtf16(bytes, 2, true)));

    // No mark: each line that is valid UTF-8 stays UTF-8; any other line is text of the
    // ANSI code page. Deciding per line keeps a hand-edited line from turning the rest of
    // the file into mojibake.
    splitLines(bytes, [&](std::string_view line) {
        // Lines can be split before decoding since no multi-byte UTF-8 sequence contains a byte
        // below 0x80.
        if (isValidUtf8(line)) {
            if (line.find('\0') == std::string_view::npos)
                onLine(line);
            else
                onLine(withoutNul(std::string(line)));
            return;
        }
        const std::string raw(line);
        // An empty ansi function and a nullopt from it end alike in Windows-1252, which takes
        // every byte and so cannot fail.
        std::optional<std::string> decoded = ansi ? ansi(raw) : std::nullopt;
        onLine(withoutNul(decoded ? std::move(*decoded) : fromWindows1252(raw)));
    });
}

std::vector<std::string> decodeTextLines(const std::string &bytes, const AnsiDecoder &ansi)
{
    std::vector<std::string> lines;
    forEachTextLine(bytes, ansi, [&](std::string_view line) { lines.emplace_back(line); });
    return lines;
}

void TextLines::append(std::string_view line)
{
    // m_ends holds the offset just past each line, so the last entry equals m_text.size().
    // Appending "ab", "" and "c" gives the text "abc" with ends 2, 2, 3.
    m_text += line;
    m_ends.push_back(m_text.size());
}

// The index is not checked and must be below size(). The view points into m_text and is good only
// until the lines are changed.
std::string_view TextLines::operator[](size_t index) const
{
    const size_t start = index == 0 ? 0 : m_ends[index - 1];
    return std::string_view(m_text).substr(start, m_ends[index] - start);
}

void TextLines::truncate(size_t count)
{
    if (count >= m_ends.size())
        return;
    // The ends are cut first, so that back() is the end of the last line kept; with count 0 there
    // is no back() to ask.
    m_ends.resize(count);
    m_text.resize(count == 0 ? 0 : m_ends.back());
}

void TextLines::replace(size_t index, size_t erase, const std::vector<std::string> &lines)
{
    // Built anew because every end after the change would shift. Lines A B C D with index 1, erase
    // 2 and the new line X become A X D. index must not exceed size().
    TextLines out;
    out.m_text.reserve(m_text.size());
    out.m_ends.reserve(m_ends.size() + lines.size());
    for (size_t i = 0; i < index; ++i)
        out.append((*this)[i]);
    for (const std::string &line : lines)
        out.append(line);
    for (size_t i = index + erase; i < size(); ++i)
        out.append((*this)[i]);
    *this = std::move(out);
}

std::vector<std::string> TextLines::toVector() const
{
    std::vector<std::string> lines;
    lines.reserve(size());
    for (size_t i = 0; i < size(); ++i)
        lines.emplace_back((*this)[i]);
    return lines;
}

void appendTextLines(std::string &bytes, const TextLines &lines)
{
    bytes.reserve(bytes.size() + lines.textSize() + 2 * lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        bytes += lines[i];
        bytes += "\r\n";
    }
}

std::string encodeTextLines(const std::vector<std::string> &lines)
{
    size_t size = 0;
    for (const std::string &line : lines)
        size += line.size() + 2;
    std::string bytes;
    bytes.reserve(size);
    for (const std::string &line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

AnsiDecoder ansiDecoderOf(Platform &platform)
{
    // The decoder keeps a reference, so the platform must outlive it.
    return [&platform](const std::string &bytes) { return platform.decodeAnsiText(bytes); };
}

std::string encodeTextFile(Platform &platform, const std::vector<std::string> &lines)
{
    return encodeTextFile(platform, encodeTextLines(lines));
}

std::string encodeTextFile(Platform &platform, std::string utf8)
{
    if (std::optional<std::string> ansi = platform.encodeAnsiText(utf8)) {
        utf8 = std::string(); // not held beside its encoding any longer than it takes
        // The move is spelled out because a value inside an optional is not moved by a plain
        // return.
        return std::move(*ansi);
    }
    utf8.insert(0, "\xEF\xBB\xBF");
    return utf8;
}

std::optional<std::vector<std::string>> readTextFile(Platform &platform, const std::string &path)
{
    const std::optional<std::string> bytes = platform.readFile(path);
    if (!bytes)
        return std::nullopt;
    return decodeTextLines(*bytes, ansiDecoderOf(platform));
}

std::optional<TextLines> readTextLines(Platform &platform, const std::string &path)
{
    std::optional<std::string> bytes = platform.readFile(path);
    if (!bytes)
        return std::nullopt;
    TextLines lines;
    // Enough for UTF-8 input, whose line ends are dropped; text converted from another encoding
    // can outgrow it, and the buffer then reallocates.
    lines.reserve(bytes->size());
    forEachTextLine(*bytes, ansiDecoderOf(platform),
                    [&](std::string_view line) { lines.append(line); });
    return lines;
}

OpResult writeTextFile(Platform &platform, const std::string &path,
                       const std::vector<std::string> &lines, WriteDurability durability)
{
    return platform.writeFileAtomic(path, encodeTextFile(platform, lines), durability);
}

} // namespace tarnwick
