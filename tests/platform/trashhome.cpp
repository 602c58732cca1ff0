#include "trashhome.h"

#include "temptree.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarnwick {
namespace {

// HOME is on the temporary folders' file system so that GIO picks the home trash for them.
class TrashHome : public ::testing::Environment
{
public:
    static std::string &folder()
    {
        static std::string path;
        return path;
    }
    void SetUp() override
    {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tarnwick-trash-home-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder() = pattern + "/";
        setenv("HOME", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
    }
    void TearDown() override { removeTreeForTest(folder()); }
};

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

} // namespace tarnwick
