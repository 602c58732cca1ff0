#pragma once

// Text files of the program (task lists, Settings.sts, logs.log): written in the system's
// ANSI code page (UTF-8 on POSIX) without a byte-order mark and with CR LF after every line;
// text that has no place in that code page is written in UTF-8 with a byte-order mark, so
// no character is lost. On reading a UTF-8 / UTF-16 LE / UTF-16 BE mark is honoured, CR LF,
// LF and CR all end a line, and a line that is not valid UTF-8 is read in the ANSI code
// page (Windows-1252 where that code page is UTF-8 itself).

#include "platform.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Reads a line that is not UTF-8 in the system's ANSI code page; nullopt leaves it to
// Windows-1252.
using AnsiDecoder = std::function<std::optional<std::string>(const std::string &)>;

// Decodes file bytes into lines (UTF-8). A final line ending does not add an empty line.
std::vector<std::string> decodeTextLines(const std::string &bytes, const AnsiDecoder &ansi = {});
// The same, each line handed to onLine in turn (valid until onLine returns) rather than held.
void forEachTextLine(const std::string &bytes, const AnsiDecoder &ansi,
                     const std::function<void(std::string_view)> &onLine);

// Lines held in one buffer, each a view into it: a file of millions of short lines takes
// little more than its own size, where a string per line would take several times that.
class TextLines
{
public:
    void append(std::string_view line);
    size_t size() const { return m_ends.size(); }
    bool empty() const { return m_ends.empty(); }
    std::string_view operator[](size_t index) const;
    // Keeps the first count lines.
    void truncate(size_t count);
    // Takes out erase lines at index and puts lines in their place.
    void replace(size_t index, size_t erase, const std::vector<std::string> &lines);
    std::vector<std::string> toVector() const;
    // Bytes of all lines together, without line ends.
    size_t textSize() const { return m_text.size(); }
    void reserve(size_t textBytes) { m_text.reserve(textBytes); }

private:
    std::string m_text;
    std::vector<size_t> m_ends; // where each line ends in m_text
};

// Appends lines to bytes, each with CR LF after it (as encodeTextLines does).
void appendTextLines(std::string &bytes, const TextLines &lines);
// Encodes lines as UTF-8 with CR LF after every line.
std::string encodeTextLines(const std::vector<std::string> &lines);

// The platform's reading of ANSI code page lines.
AnsiDecoder ansiDecoderOf(Platform &platform);
// The bytes of a text file on this platform (see the top of this file).
std::string encodeTextFile(Platform &platform, const std::vector<std::string> &lines);
// The same from lines already encoded as UTF-8 with their line ends (encodeTextLines).
std::string encodeTextFile(Platform &platform, std::string utf8);

// Reads a text file's lines; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readTextFile(Platform &platform, const std::string &path);
// The same, held in one buffer.
std::optional<TextLines> readTextLines(Platform &platform, const std::string &path);
// Writes lines atomically (temporary file, then rename).
OpResult writeTextFile(Platform &platform, const std::string &path,
                       const std::vector<std::string> &lines,
                       WriteDurability durability = WriteDurability::Lasting);

} // namespace tarnwick
