#include "datafolder.h"
#include "fakeplatform.h"
#include "temptree.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

struct DataFolder : testing::Test
{
    TempTree tree;
    FakePlatform platform;
    std::string program = tree.folder("program");
    std::string appData = tree.folder("home/.local/share");
    std::string appDataFolder = withTrailingSeparator(joinPath(appData + "Brenmoor", "Tarnwick"));

    void SetUp() override
    {
        platform.setExecutableFolder(program);
        platform.setApplicationDataFolder(appData);
    }
    // The program folder refuses new folders, as a read-only one does even for root here.
    void makeProgramFolderReadOnly() { platform.failOn(FakePlatform::Op::CreateFolder, program); }
};

} // namespace

TEST_F(DataFolder, SettingsFileInProgramFolderChoosesItWithoutProbing)
{
    tree.file("program/Settings.sts", "[log]\r\n1\r\n");
    EXPECT_EQ(chooseDataFolder(platform), program);
    EXPECT_EQ(platform.calls(FakePlatform::Op::CreateFolder), 0);
    EXPECT_FALSE(tree.exists("home/.local/share/Brenmoor"));
}

TEST_F(DataFolder, ExistingProbeFolderChoosesProgramFolderAndStays)
{
    tree.folder("program/_testwrite");
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), program);
    EXPECT_TRUE(tree.exists("program/_testwrite"));
}

TEST_F(DataFolder, WritableProgramFolderIsChosenAndProbeRemoved)
{
    EXPECT_EQ(chooseDataFolder(platform), program);
    EXPECT_FALSE(tree.exists("program/_testwrite"));
    EXPECT_FALSE(tree.exists("home/.local/share/Brenmoor"));
}

TEST_F(DataFolder, ReadOnlyProgramFolderMovesToApplicationData)
{
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), appDataFolder);
    EXPECT_TRUE(tree.exists("home/.local/share/Brenmoor/Tarnwick"));
    // Again, with both folders there already.
    EXPECT_EQ(chooseDataFolder(platform), appDataFolder);
}

TEST_F(DataFolder, MissingApplicationDataFolderIsCreated)
{
    removeTreeForTest(tree.path("home/.local"));
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), appDataFolder);
    EXPECT_TRUE(tree.exists("home/.local/share/Brenmoor/Tarnwick"));
}

TEST_F(DataFolder, ProbeLeftInApplicationDataFolderIsRemoved)
{
    tree.folder("home/.local/share/Brenmoor/Tarnwick/_testwrite");
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), appDataFolder);
    EXPECT_FALSE(tree.exists("home/.local/share/Brenmoor/Tarnwick/_testwrite"));
}

TEST_F(DataFolder, UnknownApplicationDataFolderUsesProgramFolderBelow)
{
    platform.setApplicationDataFolder("");
    platform.failOn(FakePlatform::Op::CreateFolder, program + "_testwrite");
    EXPECT_EQ(chooseDataFolder(platform),
              withTrailingSeparator(joinPath(program + "Brenmoor", "Tarnwick")));
    EXPECT_TRUE(tree.exists("program/Brenmoor/Tarnwick"));
}

TEST_F(DataFolder, AnyFailureFallsBackToProgramFolder)
{
    makeProgramFolderReadOnly();
    platform.failOn(FakePlatform::Op::CreateFolder, joinPath(appData + "Brenmoor", "Tarnwick"));
    EXPECT_EQ(chooseDataFolder(platform), program);
}

TEST_F(DataFolder, FileInTheWayOfTheFoldersFallsBackToProgramFolder)
{
    tree.file("home/.local/share/Brenmoor", "a file in the way");
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), program);
}

TEST_F(DataFolder, GivenProgramFolderAlwaysEndsWithSeparator)
{
    const std::string bare = program.substr(0, program.size() - 1);
    EXPECT_EQ(chooseDataFolder(platform, bare), program);
}
