// End-to-end runs of the real tarnwick-cli binary on temporary folders.

#include "clipath.h"
#include "platform.h"
#include "tarnwickversion.h"
#include "tasklistfile.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; posix_spawn below needs it to hand the test's own
// environment, with changes made by setenv, to the child.
extern char **environ;

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

struct ProcessResult
{
    // Stays -1 when the program could not be started; exitCodeOf gives no negative value, so such
    // a run matches no expected code.
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readWhole(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::vector<std::string> splitLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// Status lines without their time stamps (the summary lines have none). The use time is real
// time, so a run on a busy machine may well last a second or more: a well-formed use time
// reads as the empty one.
std::vector<std::string> messagesOf(const std::string &out)
{
    // Drops two space-separated fields and the one space after them; what follows is kept as it
    // is, so a message that itself begins with a space keeps that space.
    static const std::regex stamped(R"(^\S+ \S+ (.*)$)");
    static const std::regex useTime(R"(^Use time: (Past: \d+(s|min \d+s|hr \d+min))?$)");
    std::vector<std::string> messages;
    for (const auto &line : splitLines(out)) {
        std::smatch match;
        // Summary lines must be singled out before the stamp pattern is tried: "Failed copy: 0"
        // also has two fields and a rest, and would shrink to "0".
        const bool plain = line.rfind("Errors: ", 0) == 0 || line.rfind("Use time: ", 0) == 0 ||
                           line.rfind("Copied file: ", 0) == 0 ||
                           line.rfind("Failed copy: ", 0) == 0;
        if (std::regex_match(line, useTime))
            messages.push_back("Use time: ");
        else if (!plain && std::regex_match(line, match, stamped))
            messages.push_back(match[1]);
        else
            messages.push_back(line);
    }
    return messages;
}

// The time stamps of the stamped lines, in order ("yyyy-MM-dd HH:mm:ss" sorts as text).
std::vector<std::string> stampsOf(const std::string &out)
{
    static const std::regex stamped(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) .*$)");
    std::vector<std::string> stamps;
    for (const auto &line : splitLines(out)) {
        std::smatch match;
        if (std::regex_match(line, match, stamped))
            stamps.push_back(match[1]);
    }
    return stamps;
}

// Follows the shell's convention for a process ended by a signal: SIGINT, 2, would give 130. The
// status must come from a waitpid without options, which reports just exits and terminations, so
// WTERMSIG is valid in the second case.
int exitCodeOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + WTERMSIG(status);
}

// The result points into the strings of args, so args must outlive it and must not be changed
// afterwards. The closing null pointer marks the end of the list for posix_spawn.
std::vector<char *> argvOf(std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (auto &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    return argv;
}

// Gives a test its own root folder with two small sources, a data folder and a list file, and runs
// the real binary against them. Tests write the list, run the program, then read the list, log and
// targets back to see what it changed.
class CliProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array, not a
        // pointer to a literal.
        char pattern[] = "/tmp/tarnwick-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(dataDir());
        fs::create_directories(m_root / "src1");
        fs::create_directories(m_root / "src2");
        write(m_root / "src1" / "a.txt", "alpha");
        write(m_root / "src1" / "sub" / "b.txt", "beta");
        write(m_root / "src2" / "c.txt", "gamma");
    }
    void TearDown() override { fs::remove_all(m_root); }

    static void write(const fs::path &path, const std::string &text)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    fs::path dataDir() const { return m_root / "data"; }
    std::string listPath() const { return (m_root / "list.tsk").string(); }
    std::string path(const std::string &relative) const { return (m_root / relative).string(); }

    static TaskEntry task(const std::string &name, const std::string &source,
                          const std::string &target, bool checked,
                          const std::string &options = "[Syn][FD]")
    {
        TaskEntry entry;
        entry.name = name;
        entry.source = source;
        entry.target = target;
        entry.options = options;
        entry.checked = checked;
        entry.state = TaskState::New;
        return entry;
    }

    // ASSERT macros return from the enclosing function, which therefore has to be void; readList
    // returns a value and uses EXPECT instead.
    void writeList(const std::vector<TaskEntry> &tasks)
    {
        ASSERT_TRUE(writeTaskListFile(*m_platform, listPath(), tasks));
    }
    std::vector<TaskEntry> readList()
    {
        auto result = readTaskListFile(*m_platform, listPath());
        EXPECT_EQ(result.status, TaskListReadResult::Status::Ok);
        return result.tasks;
    }

    // Runs the binary to its end with stdout and stderr caught in files.
    ProcessResult run(std::vector<std::string> args)
    {
        args.insert(args.begin(), cliPath());
        const std::string outPath = path("stdout.txt");
        const std::string errPath = path("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Files rather than pipes take the output: the child can write any amount without the test
        // reading alongside it. O_TRUNC empties what an earlier run in the same test left.
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        // Taken after the insertion above, because inserting moves the strings that the pointers
        // refer to.
        auto argv = argvOf(args);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, cliPath(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ProcessResult result;
        // posix_spawn returns an error number instead of setting errno. There is then no child to
        // wait for, so the method returns before waitpid.
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << cliPath();
            return result;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result.exitCode = exitCodeOf(status);
        result.out = readWhole(outPath);
        result.err = readWhole(errPath);
        return result;
    }

    std::vector<std::string> runArgs(std::vector<std::string> extra = {})
    {
        std::vector<std::string> args{"run", "--data-dir", dataDir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(listPath());
        return args;
    }

    std::unique_ptr<Platform> m_platform = createSystemPlatform();
    fs::path m_root;
};

TEST_F(CliProcess, RunsCheckedTasksPrintsStatusLinesAndWritesListBack)
{
    writeList({task("One", path("src1"), path("dst1"), true),
               task("Two", path("src2"), path("dst2"), false)});

    const ProcessResult result = run(runArgs());

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // src1 holds a.txt and sub/b.txt, hence two copied files. Comparing the whole vector also
    // proves that the unticked second task printed no line.
    const std::vector<std::string> expected{"Begin Synchronize " + path("src1") + " To " +
                                                path("dst1"),
                                            "Copied successfully.",
                                            "Ran over!",
                                            "Errors: 0",
                                            "Use time: ",
                                            "Copied file: 2",
                                            "Failed copy: 0"};
    EXPECT_EQ(messagesOf(result.out), expected);
    EXPECT_EQ(readWhole(path("dst1/sub/b.txt")), "beta");
    EXPECT_FALSE(fs::exists(path("dst2")));

    const auto tasks = readList();
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].state, TaskState::RanOver);
    EXPECT_TRUE(tasks[0].checked);
    // The last run time is taken when the task ends: it lies between the run's first and
    // last line (a run may cross a second, or several on a busy machine).
    const auto stamps = stampsOf(result.out);
    ASSERT_EQ(stamps.size(), 3u) << result.out;
    EXPECT_LE(stamps.front(), tasks[0].lastRun);
    EXPECT_LE(tasks[0].lastRun, stamps.back());
    EXPECT_EQ(tasks[1].state, TaskState::New);
    EXPECT_FALSE(tasks[1].checked);
    EXPECT_EQ(tasks[1].lastRun, "");

    const auto log = readTextFile(*m_platform, (dataDir() / "logs.log").string());
    ASSERT_TRUE(log.has_value());
    ASSERT_GE(log->size(), 3u);
    EXPECT_EQ((*log)[0], "");
    EXPECT_EQ(log->back(), "Failed copy: 0");
}

// A copy is made with the source's permission bits and set to them only where they differ:
// whatever the umask, every copy ends with exactly the source's bits.
TEST_F(CliProcess, CopiesKeepTheirPermissionBitsWhateverTheUmask)
{
    // The set includes read-only modes and 0666, which umask 022 would cut to 0644 and umask 077
    // to 0600 if the program left the bits as created.
    const std::vector<mode_t> modes{0644, 0600, 0755, 0444, 0666, 0640, 0604, 0400};
    for (const mode_t mode : modes) {
        const std::string name = "src1/m" + std::to_string(mode);
        write(path(name), "x");
        // chmod is not subject to the umask, so the source gets exactly these bits whatever umask
        // the tests run under.
        ASSERT_EQ(chmod(path(name).c_str(), mode), 0);
    }
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        fs::remove_all(path("dst1"));
        writeList({task("One", path("src1"), path("dst1"), true)});
        const mode_t before = umask(mask); // the program inherits it
        const ProcessResult result = run(runArgs());
        // Restored before the first ASSERT after the run, so a failure does not leave later tests
        // with a changed umask.
        umask(before);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        for (const mode_t mode : modes) {
            struct stat st = {};
            ASSERT_EQ(stat(path("dst1/m" + std::to_string(mode)).c_str(), &st), 0);
            // 07777 strips the file type and keeps the permission bits together with setuid,
            // setgid and sticky, so an extra special bit fails as well.
            EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        }
    }
}

// A tree deeper than the usual soft limit of open files allows (a walk holds two open folders
// per level): the program raises that limit to the hard one at its start and copies it whole.
TEST_F(CliProcess, ADeepTreeIsCopiedWhateverTheSoftOpenFileLimit)
{
    struct rlimit limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 1024)
        GTEST_SKIP() << "the hard limit is too low to show it";
    std::string deep = "src1";
    // 150 levels with two open folders each come to about 300 descriptors, well above the soft
    // limit of 128 set below and under the 1024 asked of the hard limit.
    for (int level = 0; level < 150; ++level)
        deep += "/d";
    fs::create_directories(path(deep));
    write(path(deep + "/bottom.txt"), "at the bottom");
    writeList({task("Deep", path("src1"), path("dst1"), true)});
    const struct rlimit before = limit;
    limit.rlim_cur = 128; // the program inherits it
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    const ProcessResult result = run(runArgs());
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    std::ifstream bottom(path("dst1" + deep.substr(4) + "/bottom.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(bottom), {}), "at the bottom");
}

// Both tasks start unticked, so a plain run would skip them. The second has a single file as its
// source, which lands in dst2 under its own name.
TEST_F(CliProcess, AllRunsAndTicksEveryTask)
{
    writeList({task("One", path("src1"), path("dst1"), false),
               task("Two", path("src2/c.txt"), path("dst2"), false, "[Cop][FL]")});

    const ProcessResult result = run(runArgs({"--all"}));

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readWhole(path("dst1/a.txt")), "alpha");
    EXPECT_EQ(readWhole(path("dst2/c.txt")), "gamma");
    for (const auto &entry : readList()) {
        EXPECT_TRUE(entry.checked) << entry.name;
        EXPECT_EQ(entry.state, TaskState::RanOver) << entry.name;
    }
}

// Two different failures add up to "Errors: 2". A FIFO inside a source fails by itself and its
// task still ends as RanOver, while a missing source stops its whole task.
TEST_F(CliProcess, ErrorLinesGiveExitOne)
{
    ASSERT_EQ(mkfifo(path("src1/pipe").c_str(), 0644), 0);
    writeList({task("One", path("src1"), path("dst1"), true),
               task("Missing", path("nowhere"), path("dst3"), true)});

    const ProcessResult result = run(runArgs());

    EXPECT_EQ(result.exitCode, 1);
    const auto messages = messagesOf(result.out);
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Failed copy " + path("src1/pipe")),
              messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Stopped for NOT found source file or folder: " + path("nowhere")),
              messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Errors: 2"), messages.end());
    const auto tasks = readList();
    EXPECT_EQ(tasks[0].state, TaskState::RanOver);
    EXPECT_EQ(tasks[1].state, TaskState::Stopped);
}

TEST_F(CliProcess, SettingsOfTheDataFolderSteerTheLog)
{
    writeList({task("One", path("src1"), path("dst1"), true)});
    write(dataDir() / "Settings.sts", "[log]\r\n0\r\n");
    EXPECT_EQ(run(runArgs()).exitCode, 0);
    EXPECT_FALSE(fs::exists(dataDir() / "logs.log"));

    // Overwrites the settings file, so the [log] entry is gone and a log is written again. As the
    // first run left no log, the four lines counted below come from this run.
    write(dataDir() / "Settings.sts", "[logtype]\r\n0\r\n");
    EXPECT_EQ(run(runArgs()).exitCode, 0);
    const auto log = readTextFile(*m_platform, (dataDir() / "logs.log").string());
    ASSERT_TRUE(log.has_value());
    ASSERT_EQ(log->size(), 4u);
    EXPECT_EQ((*log)[2], "Error Report");
    EXPECT_EQ((*log)[3], "Errors: 0");
}

TEST_F(CliProcess, BadArgumentsAndUnreadableListsGiveExitTwoWithOneLineReason)
{
    write(path("short.tsk"), "\r\n4 1\r\nA\r\n/a\r\n/b\r\n\r\n");
    write(path("broken.tsk"), "x\r\n4 1\r\nA\r\n/a\r\n/b\r\n\r\n[Syn]\r\n");
    const std::string data = dataDir().string();
    const std::vector<std::vector<std::string>> cases{
        {},
        {"copy", path("short.tsk")},
        {"run"},
        {"run", "--data-dir", data, path("missing.tsk")},
        {"run", "--data-dir", data, path("short.tsk")},
        {"run", "--data-dir", data, path("broken.tsk")},
        {"run", "--data-dir", data, "--bogus", path("short.tsk")},
        {"run", "--data-dir", data, "--no-space=retry", path("short.tsk")},
        {"run", "--data-dir", data, "--no-space"},
        {"run", "--data-dir", path("no-such-folder"), path("short.tsk")},
        {"run", "--data-dir", data, path("short.tsk"), path("broken.tsk")},
    };
    for (const auto &args : cases) {
        std::string shown;
        for (const auto &arg : args)
            shown += arg + " ";
        const ProcessResult result = run(args);
        EXPECT_EQ(result.exitCode, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        // This must come before the next check: with an empty text size() - 1 wraps to npos, which
        // equals a failed find, and the comparison would pass.
        ASSERT_FALSE(result.err.empty()) << shown;
        // The first newline must be the last character, which allows exactly one line: for "abc\n"
        // both sides are 3.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << shown << result.err;
    }
    EXPECT_EQ(readWhole(path("short.tsk")), "\r\n4 1\r\nA\r\n/a\r\n/b\r\n\r\n");
}

TEST_F(CliProcess, HelpPrintsUsage)
{
    const ProcessResult result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("Usage: tarnwick-cli run", 0), 0u);
    EXPECT_EQ(result.err, "");
}

TEST_F(CliProcess, VersionPrintsTheProductVersion)
{
    const ProcessResult result = run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("tarnwick-cli ") + kProductVersion + "\n");
    EXPECT_EQ(result.err, "");
}

// The command line starts on the C and C++ libraries: no toolkit, no GLib (the trash is
// written by the program itself). The loader lists what it maps, as ldd shows it.
TEST_F(CliProcess, StartsWithoutQtOrGLib)
{
    // Makes the glibc loader print the libraries it maps and end without running the program. It
    // is set in the test's own environment, which run passes on, and has to be removed again or
    // later runs would print libraries too.
    setenv("LD_TRACE_LOADED_OBJECTS", "1", 1);
    const ProcessResult result = run({"--help"});
    unsetenv("LD_TRACE_LOADED_OBJECTS");
    // Shows that a library list really came out; on empty output the checks for absent names would
    // pass for nothing.
    ASSERT_NE(result.out.find("libc.so"), std::string::npos) << result.out;
    for (const char *library : {"libQt6", "libglib", "libgio", "libgobject", "libicu"})
        EXPECT_EQ(result.out.find(library), std::string::npos) << result.out;
}

// Ctrl+C while a walk is under way: a source of thousands of FIFOs (each one a failed copy
// and an error line) fills the output pipe while the test holds off reading, so the run is
// certainly still inside the walk when the signal arrives.
TEST_F(CliProcess, InterruptStopsAllTasksAndStillWritesSummaryLogAndList)
{
    fs::create_directories(path("fifos"));
    // A failure line is at least 66 bytes long here, so 3000 of them come to nearly 200 KB, more
    // than the 64 KiB a Linux pipe holds by default.
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(mkfifo(path("fifos/p" + std::to_string(i)).c_str(), 0644), 0);
    writeList({task("Pipes", path("fifos"), path("dst1"), true),
               task("Later", path("src2"), path("dst2"), true)});

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end becomes the child's standard output; the child's copy of the read end is
    // closed so that the test is the one reader of the pipe.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = runArgs();
    args.insert(args.begin(), cliPath());
    auto argv = argvOf(args);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cliPath(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The test must give up its own write end: while it is open, the reading loop below would not
    // meet the end of the output.
    close(pipeEnds[1]);

    FILE *out = fdopen(pipeEnds[0], "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    bool begun = false;
    while (!begun && fgets(buffer, sizeof buffer, out)) {
        text += buffer;
        begun = text.find(" Begin ") != std::string::npos;
    }
    ASSERT_TRUE(begun) << text;
    kill(pid, SIGINT);
    // Draining the pipe lets the blocked child write on, finish its summary and exit; waiting for
    // it before reading would leave both sides waiting.
    while (fgets(buffer, sizeof buffer, out))
        text += buffer;
    fclose(out);
    int status = 0;
    waitpid(pid, &status, 0);

    // An interrupted run exits by its errors like any other: the FIFOs failed to copy.
    EXPECT_EQ(exitCodeOf(status), 1);
    const auto messages = messagesOf(text);
    const auto stopLine =
        std::find(messages.begin(), messages.end(), " Pipes was stopped by user!");
    ASSERT_NE(stopLine, messages.end());
    ASSERT_GE(messages.size(), 6u);
    // The last four messages are the summary lines, so the two before them are the closing words:
    // with 20 messages, numbers 14 and 15 counting from zero.
    const std::vector<std::string> closing(messages.end() - 6, messages.end() - 4);
    EXPECT_EQ(closing, (std::vector<std::string>{"Stopped by user when copy " + path("src2"),
                                                 "All tasks were stopped by user!"}));
    EXPECT_FALSE(fs::exists(path("dst2")));

    const auto tasks = readList();
    // Both tasks end as Stopped, but the last run time tells them apart: the interrupted one has
    // one, the one that was not started keeps it empty.
    EXPECT_EQ(tasks[0].state, TaskState::Stopped);
    EXPECT_FALSE(tasks[0].lastRun.empty());
    EXPECT_EQ(tasks[1].state, TaskState::Stopped);
    EXPECT_EQ(tasks[1].lastRun, "");
    const auto log = readTextFile(*m_platform, (dataDir() / "logs.log").string());
    ASSERT_TRUE(log.has_value());
    ASSERT_GE(log->size(), 6u);
    // The same four summary lines end the log, so the fifth from the end is the closing message;
    // find allows for text around it.
    EXPECT_NE((*log)[log->size() - 5].find("All tasks were stopped by user!"), std::string::npos);
}

} // namespace
} // namespace tarnwick
