// The real tarnwick-cli under conditions a unit test cannot make: killed in the middle of a
// large copy, and run by a user who is not root on folders it may not read.

#include "clipath.h"
#include "platform.h"
#include "settingsstore.h"
#include "tasklistfile.h"
#include "treecompare.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string readWhole(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A large file's bytes, made from its offset so that a whole copy can be checked in pieces.
void writePattern(const std::string &path, size_t size, char seed)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t done = 0; done < size; done += block.size()) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((done / block.size() + i * 31 + seed) % 251);
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
    }
}

bool holdsPattern(const std::string &path, size_t size, char seed)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    std::vector<char> expected(block.size());
    size_t done = 0;
    while (done < size) {
        const size_t want = std::min(block.size(), size - done);
        if (!in.read(block.data(), static_cast<std::streamsize>(want)))
            return false;
        for (size_t i = 0; i < want; ++i)
            expected[i] = static_cast<char>((done / block.size() + i * 31 + seed) % 251);
        if (!std::equal(block.begin(), block.begin() + static_cast<long>(want), expected.begin()))
            return false;
        done += want;
    }
    return in.peek() == std::char_traits<char>::eof();
}

// The program's temporary files in a folder.
std::vector<std::string> temporariesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (const dirent *item = readdir(dir)) {
            const std::string name = item->d_name;
            if (name.rfind(".tarnwick-", 0) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// A task list, a data folder (bin off) and the folders of one run, in a fresh folder that
// every user can reach.
class CliRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tarnwick-kill-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        ASSERT_EQ(chmod(pattern, 0755), 0);
        fs::create_directories(path("data"));
        SettingsStore store(*m_platform, withTrailingSeparator(path("data")));
        ASSERT_FALSE(store.WriteSetting("deletetobin", "0").writeFailed);
    }
    void TearDown() override
    {
        // Give back every right the test took away, then remove it all.
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(
                 m_root, fs::directory_options::skip_permission_denied, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                chmod(it->path().c_str(), 0755);
        fs::remove_all(m_root, ignored);
    }

    std::string path(const std::string &rel) const { return (m_root / rel).string(); }
    static void write(const std::string &file, const std::string &text)
    {
        fs::create_directories(fs::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void writeList(const std::string &source, const std::string &target, const std::string &options)
    {
        TaskEntry entry;
        entry.name = "T";
        entry.source = source;
        entry.target = target;
        entry.options = options;
        entry.checked = true;
        ASSERT_TRUE(writeTaskListFile(*m_platform, path("list.tsk"), {entry}));
    }

    // Starts tarnwick-cli on the list, as user when given; output goes to out.txt.
    pid_t start(bool asNobody)
    {
        std::vector<std::string> args;
        if (asNobody)
            args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        for (const std::string &arg : {std::string(cliPath()), std::string("run"),
                                       std::string("--data-dir"), path("data"), path("list.tsk")})
            args.push_back(arg);
        std::vector<char *> argv;
        argv.reserve(args.size() + 1);
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = path("out.txt");
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0666);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }
    static int wait(pid_t pid)
    {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    int runToEnd(bool asNobody = false)
    {
        const pid_t pid = start(asNobody);
        return pid < 0 ? -1 : wait(pid);
    }
    std::string output() const { return readWhole(path("out.txt")); }

    // Whether user 65534 can run the program here; the reason when not.
    std::string whyNobodyCannotRun()
    {
        if (getuid() != 0)
            return "needs root to switch to user 65534";
        if (access("/usr/bin/setpriv", X_OK) != 0)
            return "setpriv is not installed";
        std::vector<std::string> args{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups",   "/usr/bin/test", "-x",
                                      cliPath()};
        std::vector<char *> argv;
        argv.reserve(args.size() + 1);
        for (auto &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0 ||
            wait(pid) != 0)
            return "user 65534 cannot run " + std::string(cliPath());
        return {};
    }
    // Hands the whole test folder to user 65534.
    void giveToNobody()
    {
        for (const auto &item : fs::recursive_directory_iterator(m_root))
            lchown(item.path().c_str(), kNobody, kNobody);
        lchown(m_root.c_str(), kNobody, kNobody);
    }

    std::unique_ptr<Platform> m_platform = createSystemPlatform();
    fs::path m_root;
};

TEST_F(CliRun, KilledInTheMiddleOfALargeCopyLeavesOldOrNewAndTheNextRunCleansUp)
{
    constexpr size_t kSize = size_t(400) << 20;
    writePattern(path("s/big.bin"), kSize, 7);
    write(path("t/big.bin"), "the old version");
    fs::last_write_time(path("t/big.bin"),
                        fs::last_write_time(path("s/big.bin")) - std::chrono::hours(1));
    writeList(path("s"), path("t"), "[Syn][FD]");

    const pid_t pid = start(false);
    ASSERT_GT(pid, 0);
    // Wait until the copy's temporary file is there and growing, or the program is done.
    bool growing = false;
    while (!growing) {
        for (const std::string &name : temporariesIn(path("t"))) {
            struct stat st = {};
            growing = growing || (stat(path("t/" + name).c_str(), &st) == 0 && st.st_size > 0);
        }
        if (!growing && waitpid(pid, nullptr, WNOHANG) == pid)
            FAIL() << "the copy ended before it could be caught";
        sched_yield();
    }
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_EQ(wait(pid), 128 + SIGKILL);

    // The real name holds one version whole; the cut-off copy is left behind.
    const bool old = readWhole(path("t/big.bin")) == "the old version";
    EXPECT_TRUE(old || holdsPattern(path("t/big.bin"), kSize, 7));
    const std::vector<std::string> left = temporariesIn(path("t"));
    ASSERT_FALSE(left.empty());

    EXPECT_EQ(runToEnd(), 0) << output();
    EXPECT_TRUE(temporariesIn(path("t")).empty());
    EXPECT_NE(output().find("Removed unfinished copy " + path("t/" + left.front())),
              std::string::npos)
        << output();
    EXPECT_TRUE(holdsPattern(path("t/big.bin"), kSize, 7));
}

// Folders the user may not read, run as a user who is not root: nothing of the target goes,
// the run reports each such folder once and ends with exit status 1.
TEST_F(CliRun, FoldersTheUserCannotReadAreReportedAndTheirTargetsKept)
{
    if (const std::string why = whyNobodyCannotRun(); !why.empty())
        GTEST_SKIP() << why;
    struct Case
    {
        const char *name;
        std::string options;
        std::string lockedRel; // under s/, made unreadable
        mode_t lockedMode;
    };
    const std::vector<Case> cases = {
        {"sub-folder mode 000, [Rem]", "[Syn][Rem][FD]", "s/sub", 0},
        {"source root mode 000, [Rem]", "[Syn][Rem][FD]", "s", 0},
        {"sub-folder mode 000, [Mut]", "[Mut][FD]", "s/sub", 0},
        {"sub-folder without search permission, [Rem]", "[Syn][Rem][FD]", "s/sub", 0644},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path("s"));
        fs::remove_all(path("t"));
        write(path("s/a.txt"), "a");
        write(path("s/sub/b.txt"), "b");
        write(path("t/sub/b.txt"), "old b");
        write(path("t/sub/only-in-target.txt"), "precious");
        writeList(path("s"), path("t"), c.options);
        giveToNobody();
        const std::vector<std::string> targetBefore = describeTree(path("t/sub"), {true, true});
        ASSERT_EQ(chmod(path(c.lockedRel).c_str(), c.lockedMode), 0);

        EXPECT_EQ(runToEnd(true), 1) << output();

        ASSERT_EQ(chmod(path(c.lockedRel).c_str(), 0755), 0);
        EXPECT_EQ(describeTree(path("t/sub"), {true, true}), targetBefore);
        const std::string line = "Can not read folder " + path(c.lockedRel) + "/";
        const std::string out = output();
        // One status line, and on standard error the same line with its reason.
        int statusLines = 0;
        int reasonLines = 0;
        std::istringstream lines(out);
        for (std::string text; std::getline(lines, text);) {
            statusLines += text.ends_with(line) ? 1 : 0;
            reasonLines +=
                text.starts_with("tarnwick-cli: ") && text.ends_with(line + ": Permission denied")
                    ? 1
                    : 0;
        }
        EXPECT_EQ(statusLines, 1) << "one line only\n" << out;
        EXPECT_EQ(reasonLines, 1) << out;
        EXPECT_NE(out.find("Error occurd when copy."), std::string::npos) << out;
        // A target folder the owner can always enter.
        struct stat st = {};
        ASSERT_EQ(stat(path("t/sub").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0700, 0700u);
    }
}

// Files the user may not read: the version the user has stays.
TEST_F(CliRun, AFileTheUserCannotReadNeverCostsTheOtherVersion)
{
    if (const std::string why = whyNobodyCannotRun(); !why.empty())
        GTEST_SKIP() << why;
    write(path("s/one-way.txt"), "new but unreadable");
    write(path("t/one-way.txt"), "old");
    write(path("s/mutual.txt"), "the user's version");
    write(path("t/mutual.txt"), "newer but unreadable");
    const auto now = fs::last_write_time(path("s/one-way.txt"));
    fs::last_write_time(path("t/one-way.txt"), now - std::chrono::hours(1));
    fs::last_write_time(path("s/mutual.txt"), now - std::chrono::hours(1));
    writeList(path("s"), path("t"), "[Mut][FD]");
    giveToNobody();
    ASSERT_EQ(chmod(path("s/one-way.txt").c_str(), 0), 0);
    ASSERT_EQ(chmod(path("t/mutual.txt").c_str(), 0), 0);

    EXPECT_EQ(runToEnd(true), 1) << output();

    EXPECT_EQ(readWhole(path("t/one-way.txt")), "old");
    EXPECT_EQ(readWhole(path("s/mutual.txt")), "the user's version");
    EXPECT_NE(output().find("Failed copy " + path("s/one-way.txt")), std::string::npos);
    EXPECT_NE(output().find("Failed copy " + path("t/mutual.txt")), std::string::npos);
}

} // namespace
} // namespace tarnwick
