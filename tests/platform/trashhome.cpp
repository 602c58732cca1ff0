/*
 * Gives the test program a home and data folder of its own, so that what tests put in the trash
 * lands there and can be read back. A global gtest environment, registered before main, creates
 * the folder and points HOME and XDG_DATA_HOME at it before the first test, then removes it after
 * the last. The folder functions read the path it stored, so they are useful only once SetUp has
 * run. trashedFrom finds an item through its info record.
 */
#include "trashhome.h"

#include "temptree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>

namespace tarnwick {
namespace {

// HOME is on the temporary folders' file system so that GIO picks the home trash for them.
class TrashHome : public ::testing::Environment
{
public:
    static std::string &folder()
    {
        // Created on first use, so it does not depend on the order in which static objects are set
        // up.
        static std::string path;
        return path;
    }
    void SetUp() override
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tarnwick-trash-home-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern holds the real path from here on.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder() = pattern + "/";
        setenv("HOME", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    }
    void TearDown() override { removeTreeForTest(folder()); }
};

// gtest takes ownership of the environment and deletes it itself.
[[maybe_unused]] ::testing::Environment *const kTrashHome =
    ::testing::AddGlobalTestEnvironment(new TrashHome);

} // namespace

std::string testTrashFolder()
{
    return TrashHome::folder() + "data/Trash/";
}

std::string testHomeFolder()
{
    return TrashHome::folder();
}

std::optional<std::string> trashedFrom(const std::string &trash, const std::string &original)
{
    const auto readAll = [](const std::string &path) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    DIR *info = opendir((trash + "info").c_str());
    if (info == nullptr)
        return std::nullopt;
    std::optional<std::string> found;
    const std::string suffix = ".trashinfo";
    while (const dirent *entry = readdir(info)) {
        const std::string name = entry->d_name;
        if (!name.ends_with(suffix))
            continue;
        std::string infoFile = trash;
        infoFile += "info/";
        infoFile += name;
        const auto text = readAll(infoFile);
        // The line breaks on both sides make the whole line match, so "/a/b" does not match a
        // record of "/a/bc". The path must be given as the record spells it.
        std::string line = "\nPath=";
        line += original;
        line += '\n';
        if (text && text->find(line) != std::string::npos) {
            std::string trashed = trash;
            trashed += "files/";
            // The record "f.txt.trashinfo" belongs to the item "files/f.txt".
            trashed += name.substr(0, name.size() - suffix.size());
            found = readAll(trashed);
            break;
        }
    }
    closedir(info);
    return found;
}

} // namespace tarnwick
