#include "treecompare.h"

#include "platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

std::string hexHash(const std::string &bytes)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

std::string contentOf(const std::string &path)
{
    std::string content;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return "<unreadable>";
    char buffer[65536];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<size_t>(n));
    close(fd);
    return n < 0 ? std::string("<unreadable>") : content;
}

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
    closedir(dir);
    for (const std::string &name : names) {
        const std::string relPath = rel.empty() ? name : rel + "/" + name;
        const std::string full = root + "/" + relPath;
        struct stat st = {};
        if (lstat(full.c_str(), &st) != 0)
            continue;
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
        std::string line = relPath + "|" + type + "|" + size + "|" + hash;
        if (detail.times && !S_ISDIR(st.st_mode))
            line += "|" + std::to_string(fileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec));
        if (detail.permissions && !S_ISLNK(st.st_mode)) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
            line += std::string("|") + mode;
        }
        lines.push_back(line);
        if (S_ISDIR(st.st_mode))
            describe(root, relPath, detail, lines);
    }
}

} // namespace

std::vector<std::string> describeTree(const std::string &root, TreeDetail detail)
{
    std::string base = root;
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    std::vector<std::string> lines;
    describe(base, {}, detail, lines);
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

void expectSameTree(const std::string &a, const std::string &b, TreeDetail detail)
{
    EXPECT_TRUE(sameTree(a, b, detail));
}

} // namespace tarnwick
