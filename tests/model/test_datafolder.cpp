/*
 * Checks how chooseDataFolder settles on the folder for a program's data, using real folders in a
 * temporary tree and a platform that can be told to refuse an operation. The tests follow the
 * order of the decision: a program in a system folder uses the account's folder, then a
 * Settings.sts beside the program decides, then a probe folder shows whether the program folder
 * takes new folders. If it does not, a folder below the application data is created and used, and
 * if that fails too the answer is the program folder again. The last tests cover isInSystemFolder
 * and the list of system folders it is given.
 */
#include "datafolder.h"
#include "fakeplatform.h"
#include "temptree.h"

#include <gtest/gtest.h>

using namespace tarnwick;

namespace {

struct DataFolder : testing::Test
{
    // Declared before the paths, because members are initialised in this order and the paths are
    // made by calling it.
    TempTree tree;
    FakePlatform platform;
    std::string program = tree.folder("program");
    std::string appData = tree.folder("home/.local/share");
    // The expected folder when the program folder cannot be used. appData already ends with a
    // separator, so the next name is simply appended.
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
    // No folder was created at all, so the settings file alone decided.
    EXPECT_EQ(platform.calls(FakePlatform::Op::CreateFolder), 0);
    EXPECT_FALSE(tree.exists("home/.local/share/Brenmoor"));
}

TEST_F(DataFolder, ExistingProbeFolderChoosesProgramFolderAndStays)
{
    // A probe folder that is already there counts as proof of a writable folder, even though
    // creating one would be refused. It was not made by this call and is left in place.
    tree.folder("program/_testwrite");
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), program);
    EXPECT_TRUE(tree.exists("program/_testwrite"));
}

TEST_F(DataFolder, WritableProgramFolderIsChosenAndProbeRemoved)
{
    EXPECT_EQ(chooseDataFolder(platform), program);
    // The probe made during the check must be gone afterwards, and nothing may be created in the
    // folder that was not chosen.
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
    // Takes away the application data folder with its parent, so the whole chain has to be created
    // and not just the last two levels.
    removeTreeForTest(tree.path("home/.local"));
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), appDataFolder);
    EXPECT_TRUE(tree.exists("home/.local/share/Brenmoor/Tarnwick"));
}

TEST_F(DataFolder, ProbeLeftInApplicationDataFolderIsRemoved)
{
    // Unlike a probe found in the program folder, one left over here is cleaned up.
    tree.folder("home/.local/share/Brenmoor/Tarnwick/_testwrite");
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), appDataFolder);
    EXPECT_FALSE(tree.exists("home/.local/share/Brenmoor/Tarnwick/_testwrite"));
}

TEST_F(DataFolder, UnknownApplicationDataFolderUsesProgramFolderBelow)
{
    platform.setApplicationDataFolder("");
    // Refuses the probe alone. Refusing the whole program folder would also block the two folders
    // that have to be created below it.
    platform.failOn(FakePlatform::Op::CreateFolder, program + "_testwrite");
    EXPECT_EQ(chooseDataFolder(platform),
              withTrailingSeparator(joinPath(program + "Brenmoor", "Tarnwick")));
    EXPECT_TRUE(tree.exists("program/Brenmoor/Tarnwick"));
}

TEST_F(DataFolder, AnyFailureFallsBackToProgramFolder)
{
    makeProgramFolderReadOnly();
    // With both places refused, the program folder is still returned, so the caller always has a
    // path to work with.
    platform.failOn(FakePlatform::Op::CreateFolder, joinPath(appData + "Brenmoor", "Tarnwick"));
    EXPECT_EQ(chooseDataFolder(platform), program);
}

TEST_F(DataFolder, FileInTheWayOfTheFoldersFallsBackToProgramFolder)
{
    // A plain file has the name of the folder to be created, so this failure comes from the file
    // system and not from failOn.
    tree.file("home/.local/share/Brenmoor", "a file in the way");
    makeProgramFolderReadOnly();
    EXPECT_EQ(chooseDataFolder(platform), program);
}

TEST_F(DataFolder, GivenProgramFolderAlwaysEndsWithSeparator)
{
    // The same folder without its last character, the separator, which the result must have again.
    const std::string bare = program.substr(0, program.size() - 1);
    EXPECT_EQ(chooseDataFolder(platform, bare), program);
}

// An installed program keeps its data per account, even where its folder is writable (root)
// or holds a Settings.sts; a program unpacked anywhere else keeps the portable rule.
TEST_F(DataFolder, ProgramInASystemFolderKeepsItsDataInTheUsersFolder)
{
    // One entry comes without a separator at its end and one with it; both forms have to match.
    const std::vector<std::string> system{tree.path("usr"), tree.path("opt") + kPathSeparator};
    // Whole folder names are compared, so "usr2" is not inside "usr", while "usr" counts as inside
    // itself. Dots are resolved first: "opt/tarnwick/../other" is still below "opt", but
    // "usr/../home/u" ends up outside "usr".
    const struct
    {
        const char *program;
        bool installed;
    } cases[] = {
        {"usr/bin", true},
        {"usr/local/bin", true},
        {"opt/tarnwick", true},
        {"usr", true},
        {"opt/tarnwick/../other", true},
        {"usr2/bin", false},
        {"home/u/tarnwick", false},
        {"usr/../home/u", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        const std::string folder = withTrailingSeparator(tree.folder(c.program));
        // Under the portable rule this file would choose the program folder, so the installed
        // cases show that the system folder check comes before it.
        tree.file(std::string(c.program) + "/Settings.sts", "[log]\r\n1\r\n");
        EXPECT_EQ(isInSystemFolder(folder, system), c.installed);
        EXPECT_EQ(chooseDataFolder(platform, folder, system), c.installed ? appDataFolder : folder);
        EXPECT_FALSE(tree.exists(std::string(c.program) + "/_testwrite"));
    }
    EXPECT_FALSE(isInSystemFolder(program, {}));
    // An empty entry must match nothing; taken as a plain prefix it would match every path.
    EXPECT_FALSE(isInSystemFolder(program, {""}));
}

TEST_F(DataFolder, SystemFoldersAreWhereProgramsAreInstalled)
{
#ifdef _WIN32
    // Named by the environment; a path is compared without regard to case.
    const std::vector<std::string> folders = systemProgramFolders();
    // Asserted, because front() below must not be called on an empty list.
    ASSERT_FALSE(folders.empty());
    std::string upper = folders.front() + "\\Brenmoor\\Tarnwick\\";
    for (char &c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    EXPECT_TRUE(isInSystemFolder(upper, folders));
#else
    EXPECT_EQ(systemProgramFolders(), (std::vector<std::string>{"/usr", "/opt"}));
    EXPECT_TRUE(isInSystemFolder("/usr/bin/", systemProgramFolders()));
    EXPECT_TRUE(isInSystemFolder("/opt/tarnwick/bin/", systemProgramFolders()));
    EXPECT_FALSE(isInSystemFolder("/home/u/tarnwick/", systemProgramFolders()));
#endif
}
