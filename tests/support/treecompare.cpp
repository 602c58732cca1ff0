/*
 * Walks a folder tree into text lines and compares two such lists, so that a mismatch in a test
 * can be printed as plain text. describeTree trims the root, lets describe recurse and append to
 * one shared vector, then sorts it; sameTree relies on that order when it takes set differences.
 * There is one describe and one contentOf for Windows and another pair for other systems, and both
 * pairs build their lines in the same field order. Paths in the lines are relative to the root, so
 * trees in different places can match.
 */
#include "treecompare.h"

#include "platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

#ifdef _WIN32
#include "win32fs.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tarnwick {

namespace {

// Folds the bytes one at a time into a 64-bit number, where the multiplication wraps modulo 2^64,
// and prints it as 16 hex digits with leading zeros. Empty input gives the start value.
std::string hexHash(const std::string &bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    // Unsigned matters: a byte such as 0xE9 held in a signed char would extend its sign and flip
    // the upper bits of the hash as well.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    // 16 digits and the closing null.
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

#ifdef _WIN32
std::string contentOf(const std::string &path)
{
    // The share flags let the open succeed while another handle has the file open for writing or
    // deletion. The reparse flag opens a link itself, not its target.
    win32::Handle file(CreateFileW(win32::widen(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid())
        return "<unreadable>";
    std::string content;
    char buffer[65536];
    DWORD n = 0;
    // At the end of a file ReadFile succeeds with n at 0, so both conditions are needed to stop.
    while (ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        content.append(buffer, n);
    return content;
}

// Windows: "mode" is the read-only flag ("0444" read-only, "0644" otherwise), so that trees
// compare the same way on both systems.
void describe(const std::string &root, const std::string &rel, TreeDetail detail,
              std::vector<std::string> &lines)
{
    const std::string folder = rel.empty() ? root : root + "\\" + rel;
    std::vector<WIN32_FIND_DATAW> items;
    WIN32_FIND_DATAW data;
    win32::FindHandle found(FindFirstFileW(win32::widen(folder + "\\*.*").c_str(), &data));
    if (!found.valid())
        return;
    do {
        const std::string name = win32::narrow(data.cFileName);
        if (name != "." && name != "..")
            items.push_back(data);
    } while (FindNextFileW(found.get(), &data));
    for (const WIN32_FIND_DATAW &item : items) {
        const std::string name = win32::narrow(item.cFileName);
        const std::string relPath = rel.empty() ? name : rel + "/" + name;
        // The line keeps '/' on both systems, while the path to open uses '\': "a/b" is listed as
        // such but opened as root\a\b.
        std::string nativeRel = relPath;
        std::replace(nativeRel.begin(), nativeRel.end(), '/', '\\');
        const std::string full = root + "\\" + nativeRel;
        const bool isFolder = (item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool isLink = (item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // The link test comes first because a link to a folder carries both attributes.
        std::string type = isLink ? "link" : isFolder ? "folder" : "file";
        std::string size = "0";
        std::string hash = "-";
        if (!isFolder && !isLink) {
            // The cast must come before the shift, as a 32-bit value can't be shifted by 32. High
            // 1 and low 5 give 4294967301.
            size = std::to_string((uint64_t(item.nFileSizeHigh) << 32) | item.nFileSizeLow);
            hash = hexHash(contentOf(full));
        }
        std::string line = relPath;
        line.append("|").append(type).append("|").append(size).append("|").append(hash);
        if (detail.times && !isFolder)
            line += "|" + std::to_string(win32::fileTimeOf(item.ftLastWriteTime));
        if (detail.permissions && !isLink)
            line += (item.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? "|0444" : "|0644";
        lines.push_back(line);
        // Leaving links out keeps the walk inside the tree and stops a link to a parent folder
        // from recursing without end.
        if (isFolder && !isLink)
            describe(root, relPath, detail, lines);
    }
}

#else
std::string contentOf(const std::string &path)
{
    std::string content;
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting for a writer
    // if the path has become a fifo since lstat.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return "<unreadable>";
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(n));
    close(fd);
    // A read error discards what was read so far. The caller hashes the marker like content, so
    // the file still gets a line.
    return n < 0 ? std::string("<unreadable>") : content;
}

// Adds a line for each item in root/rel and goes down into folders. A folder that can't be opened
// adds nothing below it, though its own line was already added by the caller.
void describe(const std::string &root, const std::string &rel, TreeDetail detail,
              std::vector<std::string> &lines)
{
    const std::string folder = rel.empty() ? root : root + "/" + rel;
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    // Closing before the loop means recursion holds no directory open per level, so a deep tree
    // doesn't use up descriptors.
    closedir(dir);
    for (const std::string &name : names) {
        const std::string relPath = rel.empty() ? name : std::string(rel).append("/").append(name);
        const std::string full = std::string(root).append("/").append(relPath);
        struct stat st = {};
        // lstat reports on a link itself, so the S_ISLNK branch can be reached. An item that has
        // vanished since the listing gets no line.
        if (lstat(full.c_str(), &st) != 0)
            continue;
        // Stays for block and character devices, which no branch below tests for.
        std::string type = "device";
        std::string size = "0";
        std::string hash = "-";
        if (S_ISREG(st.st_mode)) {
            type = "file";
            size = std::to_string(st.st_size);
            hash = hexHash(contentOf(full));
        } else if (S_ISDIR(st.st_mode)) {
            type = "folder";
        } else if (S_ISLNK(st.st_mode)) {
            type = "link";
            // readlink adds no null and returns the count, which sets the final length: for the
            // text "abc", st_size is 3, the buffer 4 and the result 3. A failure leaves an empty
            // text.
            std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
            const ssize_t n = readlink(full.c_str(), text.data(), text.size());
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
            size = std::to_string(text.size());
            hash = hexHash(text);
        } else if (S_ISFIFO(st.st_mode)) {
            type = "fifo";
        } else if (S_ISSOCK(st.st_mode)) {
            type = "socket";
        }
        std::string line = relPath;
        line.append("|").append(type).append("|").append(size).append("|").append(hash);
        if (detail.times && !S_ISDIR(st.st_mode))
            line += "|" + std::to_string(fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
        if (detail.permissions && !S_ISLNK(st.st_mode)) {
            char mode[8];
            // The mask drops the file type bits but keeps setuid, setgid and sticky: 0100644
            // prints as 0644, and the largest value, 7777, fits the buffer.
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            line += std::string("|") + mode;
        }
        lines.push_back(line);
        if (S_ISDIR(st.st_mode))
            describe(root, relPath, detail, lines);
    }
}

#endif

} // namespace

std::vector<std::string> describeTree(const std::string &root, TreeDetail detail)
{
    std::string base = root;
    // "/tmp/a//" becomes "/tmp/a", while a lone "/" stays because one character is always kept.
    while (base.size() > 1 && (base.back() == '/' || base.back() == kPathSeparator))
        base.pop_back();
    std::vector<std::string> lines;
    describe(base, {}, detail, lines);
    // Directory listings come in no fixed order, so equal trees could otherwise give different
    // lists. Whole lines are compared, and '/' sorts before '|', so "a/b|file" comes ahead of
    // "a|folder".
    std::sort(lines.begin(), lines.end());
    return lines;
}

::testing::AssertionResult sameTree(const std::string &a, const std::string &b, TreeDetail detail)
{
    const std::vector<std::string> left = describeTree(a, detail);
    const std::vector<std::string> right = describeTree(b, detail);
    if (left == right)
        return ::testing::AssertionSuccess();
    std::vector<std::string> onlyLeft;
    std::vector<std::string> onlyRight;
    // Both inputs must be sorted, as describeTree leaves them. An item that differs in one field
    // shows up in both lists: "f|file|3|..." on the left and "f|file|4|..." on the right.
    std::set_difference(left.begin(), left.end(), right.begin(), right.end(),
                        std::back_inserter(onlyLeft));
    std::set_difference(right.begin(), right.end(), left.begin(), left.end(),
                        std::back_inserter(onlyRight));
    auto failure = ::testing::AssertionFailure();
    failure << "trees differ\n  only in " << a << ":\n";
    for (const std::string &line : onlyLeft)
        failure << "    " << line << "\n";
    failure << "  only in " << b << ":\n";
    for (const std::string &line : onlyRight)
        failure << "    " << line << "\n";
    return failure;
}

// A mismatch is recorded at the line below, not at the caller's, and the test carries on after it.
void expectSameTree(const std::string &a, const std::string &b, TreeDetail detail)
{
    EXPECT_TRUE(sameTree(a, b, detail));
}

} // namespace tarnwick
