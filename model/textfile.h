#pragma once

// Text files of the program (task lists, Settings.sts, logs.log): UTF-8 without a byte-order
// mark and CR LF after every line when written; on reading a UTF-8 / UTF-16 LE / UTF-16 BE
// mark is honoured, CR LF, LF and CR all end a line, and bytes that are not valid UTF-8
// read as Windows-1252.

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class Platform;
struct OpResult;

// Decodes file bytes into lines (UTF-8). A final line ending does not add an empty line.
std::vector<std::string> decodeTextLines(const std::string &bytes);
// Encodes lines as UTF-8 with CR LF after every line.
std::string encodeTextLines(const std::vector<std::string> &lines);

// Reads a text file's lines; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readTextFile(Platform &platform, const std::string &path);
// Writes lines atomically (temporary file, then rename).
OpResult writeTextFile(Platform &platform, const std::string &path,
                       const std::vector<std::string> &lines);

} // namespace tarnwick
