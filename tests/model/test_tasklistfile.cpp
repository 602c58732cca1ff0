/*
 * Checks how a task list is saved and loaded: rows become seven lines each, lines become bytes,
 * and the bytes are read back into rows. The first tests look at the lines alone; the later ones
 * share a fixture that puts bytes into a temporary folder and reads them through a fake platform
 * that can be told to fail. A read gives a status, the sound tasks, a count of skipped records and
 * the raw bytes, and the tests fix which kind of damage shows up in which of them. Because a
 * record is known by its count of lines, much here guards that count.
 */
#include "fakeplatform.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

using namespace tarnwick;
using Lines = std::vector<std::string>;

namespace {

// State 4 gets no last-run time, so its sixth line is empty, while the other states get a fixed
// time. A list with both kinds covers both forms of the record.
TaskEntry task(std::string name, int state, bool checked)
{
    TaskEntry entry;
    entry.name = std::move(name);
    entry.source = "[DATA]/home/u/src";
    entry.target = "/mnt/backup";
    entry.lastRun = state == 4 ? "" : "2024-06-11 10:00:00";
    entry.options = "[Syn][Rem][FD][Ti]mp3;wma";
    entry.state = taskStateFromDigit(state);
    entry.checked = checked;
    return entry;
}

} // namespace

TEST(TaskListLines, TwoTasksAreFourteenLinesInRecordOrder)
{
    const std::vector<TaskEntry> tasks = {task("first", 4, true), task("second", 5, false)};
    // Each record opens with an empty line, followed by state and check mark, name, source,
    // target, last run and options. The first task has not run, so its record has a second empty
    // line before the options.
    EXPECT_EQ(encodeTextLines(taskListLines(tasks)),
              "\r\n4 1\r\nfirst\r\n[DATA]/home/u/src\r\n/mnt/backup\r\n\r\n"
              "[Syn][Rem][FD][Ti]mp3;wma\r\n"
              "\r\n5 0\r\nsecond\r\n[DATA]/home/u/src\r\n/mnt/backup\r\n2024-06-11 10:00:00\r\n"
              "[Syn][Rem][FD][Ti]mp3;wma\r\n");
}

TEST(TaskListLines, EmptyListGivesNoLines)
{
    // There is no header, so a list without tasks has nothing to write.
    EXPECT_TRUE(taskListLines({}).empty());
}

TEST(TaskListLines, LineBreaksInsideFieldsBecomeBlanks)
{
    // CR LF turns into one blank, and so does a lone CR or LF: "a\r\nb\rc\nd" gives "a b c d". A
    // break left in a field would add a line and shift the records after it.
    TaskEntry entry = task("a\r\nb\rc\nd", 1, true);
    entry.source = "/x\ny";
    entry.options = "[Cop]\r\n[FD]";
    const Lines lines = taskListLines({entry});
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "a b c d");
    EXPECT_EQ(lines[3], "/x y");
    EXPECT_EQ(lines[6], "[Cop] [FD]");
}

TEST(TaskListLines, StateThatIsNotOneDigitIsSavedAsNew)
{
    // The state has room for one character, so 12 and -1 are written as 4. The check mark beside
    // it is kept as it was.
    EXPECT_EQ(taskListLines({task("t", 12, false)})[1], "4 0");
    EXPECT_EQ(taskListLines({task("t", -1, true)})[1], "4 1");
    EXPECT_EQ(taskListLines({task("t", 0, true)})[1], "0 1");
}

namespace {

using Status = TaskListReadResult::Status;

// GoogleTest builds a new fixture for each test, so no file or armed failure carries over. The
// path is made from the tree, so the tree has to be declared before it.
struct TaskListOnDisk : testing::Test
{
    TempTree tree;
    FakePlatform platform;
    std::string path = tree.path("Tasks.tsk");

    // Writes the same file again on each call, so a loop over cases reads just the bytes of its
    // own case.
    TaskListReadResult readBytes(const std::string &bytes)
    {
        tree.file("Tasks.tsk", bytes);
        return readTaskListFile(platform, path);
    }
};

// ASCII text as UTF-16 little-endian with its mark.
std::string utf16le(const std::string &ascii)
{
    std::string bytes = "\xFF\xFE";
    // A zero high byte after each character is right for ASCII alone; "n" becomes 6E 00.
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// One record's seven lines with the given state line.
std::string record(const std::string &stateLine, const std::string &name = "t")
{
    // Both arguments go in unchecked, so a test can build a broken record while the count of lines
    // stays at seven. The last-run line is left empty.
    return "\r\n" + stateLine + "\r\n" + name + "\r\n/src\r\n/dst\r\n\r\n[Cop][FD]\r\n";
}

} // namespace

TEST_F(TaskListOnDisk, SavedListReadsBackAsTheSameRows)
{
    const std::vector<TaskEntry> tasks = {task("first", 4, true), task("second", 5, false)};
    ASSERT_TRUE(writeTaskListFile(platform, path, tasks));
    // The rows are plain ASCII, so the expected bytes do not depend on a code page.
    EXPECT_EQ(tree.read("Tasks.tsk"), encodeTextLines(taskListLines(tasks)));

    const TaskListReadResult result = readTaskListFile(platform, path);
    EXPECT_EQ(result.status, Status::Ok);
    EXPECT_EQ(result.tasks, tasks);
    EXPECT_EQ(result.skippedRecords, 0);
}

TEST_F(TaskListOnDisk, FieldsWithLineBreaksStillReadBackAsOneTaskEach)
{
    TaskEntry broken = task("two\r\nlines", 1, true);
    // A field that is nothing but a line break must still fill exactly one line. Otherwise the
    // second task would begin a line off and not be read as "next".
    broken.lastRun = "\n";
    broken.options = "[Syn]\r[FD]";
    ASSERT_TRUE(writeTaskListFile(platform, path, {broken, task("next", 4, false)}));

    const TaskListReadResult result = readTaskListFile(platform, path);
    ASSERT_EQ(result.tasks.size(), 2u);
    EXPECT_EQ(result.tasks[0].name, "two lines");
    EXPECT_EQ(result.tasks[0].options, "[Syn] [FD]");
    EXPECT_EQ(result.tasks[1].name, "next");
}

TEST_F(TaskListOnDisk, CheckMarkFollowsTheLastCharacterOfTheStateLine)
{
    struct Case
    {
        const char *stateLine;
        int state;
        bool checked;
    };
    // The first character gives the state. A closing 0 clears the check mark in "5 0" and "1 10",
    // but not in the two-character "50". A line with no mark, or with another last character,
    // counts as checked.
    const Case cases[] = {
        {"5", 5, true},  {"5 x", 5, true},   {"5 0", 5, false},       {"4 1", 4, true},
        {"50", 5, true}, {"1 10", 1, false}, {"0 \xC3\xA9", 0, true},
    };
    for (const Case &c : cases) {
        const TaskListReadResult result = readBytes(record(c.stateLine));
        ASSERT_EQ(result.tasks.size(), 1u) << c.stateLine;
        EXPECT_EQ(taskStateDigit(result.tasks[0].state), c.state) << c.stateLine;
        EXPECT_EQ(result.tasks[0].checked, c.checked) << c.stateLine;
    }
}

TEST_F(TaskListOnDisk, FewerThanSevenLinesHoldNoTasks)
{
    // This is a record without its options line, so six lines. That is reported as a list without
    // tasks, the same as an empty file, and not as damage.
    EXPECT_EQ(readBytes("\r\n4 1\r\nname\r\n/src\r\n/dst\r\n\r\n").status, Status::NoTasks);
    EXPECT_EQ(readBytes("").status, Status::NoTasks);
    // Saving an empty list still makes a file, so reading it gives NoTasks and not Missing.
    ASSERT_TRUE(writeTaskListFile(platform, path, {}));
    EXPECT_EQ(tree.read("Tasks.tsk"), "");
    EXPECT_EQ(readTaskListFile(platform, path).status, Status::NoTasks);
}

TEST_F(TaskListOnDisk, MissingFileAndFolderOfThatNameAreMissing)
{
    EXPECT_EQ(readTaskListFile(platform, tree.path("none.tsk")).status, Status::Missing);
    tree.folder("dir.tsk");
    EXPECT_EQ(readTaskListFile(platform, tree.path("dir.tsk")).status, Status::Missing);
}

TEST_F(TaskListOnDisk, FileThatCannotBeReadIsUnreadableNotMissing)
{
    tree.file("Tasks.tsk", record("4 1"));
    // The file itself is there and whole, so the status can come from the failed read alone.
    platform.failOn(FakePlatform::Op::ReadFile, path);
    const TaskListReadResult result = readTaskListFile(platform, path);
    EXPECT_EQ(result.status, Status::Unreadable);
    EXPECT_TRUE(result.tasks.empty());
}

// A list beyond the limit is refused before a byte is read: a sparse file of gigabytes
// would otherwise take that much memory. One record short of the limit still reads.
TEST_F(TaskListOnDisk, ListBeyondTheSizeLimitIsRefusedUnread)
{
    tree.file("Tasks.tsk", record("4 1"));
#ifdef _WIN32
    ASSERT_EQ(::truncate64(path.c_str(), 3ll * 1024 * 1024 * 1024), 0); // 32-bit off_t there
#else
    ASSERT_EQ(::truncate(path.c_str(), 3ll * 1024 * 1024 * 1024), 0);
#endif
    platform.failOn(FakePlatform::Op::ReadFile, path); // a read would fail the other way
    const TaskListReadResult result = readTaskListFile(platform, path);
    EXPECT_EQ(result.status, Status::TooLarge);
    EXPECT_TRUE(result.tasks.empty());

    // With an empty name the record takes 34 bytes. The name fills what remains, which makes the
    // file exactly kMaxTaskListBytes long, the largest size that still reads.
    const size_t rest = kMaxTaskListBytes - record("4 1", "").size();
    tree.file("Limit.tsk", record("4 1", std::string(rest, 'n')));
    // The failure armed above is for the path of Tasks.tsk, so this other file can be read.
    EXPECT_EQ(readTaskListFile(platform, tree.path("Limit.tsk")).status, Status::Ok);
}

TEST_F(TaskListOnDisk, UnsoundRecordsAreSkippedAndTheNextOnesRead)
{
    // The "x" fills the line that should be empty without adding a line, so the next record still
    // starts where it should.
    const std::string notEmptyFirst = "x" + record("4 1", "skipped");
    const std::string emptyState = record("", "skipped");
    const std::string letterState = record("a 1", "skipped");
    // Four lines at the end of the file, too few for a record. They are counted as skipped, which
    // makes four with the three broken records above.
    const std::string cutShort = "\r\n4 1\r\ncut\r\n/src\r\n";
    const TaskListReadResult result = readBytes(notEmptyFirst + record("4 1", "one") + emptyState +
                                                letterState + record("5 0", "two") + cutShort);
    // Damage does not change the status as long as a task was read; skippedRecords is what tells
    // the caller about it.
    EXPECT_EQ(result.status, Status::Ok);
    ASSERT_EQ(result.tasks.size(), 2u);
    EXPECT_EQ(result.tasks[0].name, "one");
    EXPECT_EQ(result.tasks[1].name, "two");
    EXPECT_EQ(result.skippedRecords, 4);
}

TEST_F(TaskListOnDisk, EmptyLinesAfterTheLastRecordAreNoDamage)
{
    struct Case
    {
        const char *what;
        std::string bytes;
        size_t tasks;
        int skipped;
    };
    // Lines at the end count as nothing only when they are truly empty. A single blank is text, so
    // it is taken for the start of a cut record and raises the skipped count to 1.
    const Case cases[] = {
        {"one CR LF", record("4 1") + "\r\n", 1, 0},
        {"bare LF", record("4 1", "a") + record("5 0", "b") + "\n", 2, 0},
        {"three", record("4 1") + "\r\n\r\n\r\n", 1, 0},
        {"blank is text", record("4 1") + " \r\n", 1, 1},
        {"a cut record still counts", record("4 1") + "\r\n4 1\r\n", 1, 1},
    };
    for (const Case &c : cases) {
        const TaskListReadResult result = readBytes(c.bytes);
        EXPECT_EQ(result.status, Status::Ok) << c.what;
        EXPECT_EQ(result.tasks.size(), c.tasks) << c.what;
        EXPECT_EQ(result.skippedRecords, c.skipped) << c.what;
        // The result carries the file's bytes as they were, before decoding, trailing lines
        // included.
        EXPECT_EQ(result.bytesRead, c.bytes) << c.what;
    }
}

TEST_F(TaskListOnDisk, ReadsMarkedAndBareLineEndFiles)
{
    const TaskListReadResult wide = readBytes(utf16le("\n4 1\nn\n/s\n/t\n\n[]\n"));
    ASSERT_EQ(wide.tasks.size(), 1u);
    EXPECT_EQ(wide.tasks[0].name, "n");
    // The options text is loaded as it stands; "[]" is no known token and still does not make the
    // record unsound.
    EXPECT_EQ(wide.tasks[0].options, "[]");

    // The last line has no line end and still counts as the seventh.
    const TaskListReadResult bare = readBytes("\n4 1\nn\n/s\n/t\n\n[Cop][FD]");
    ASSERT_EQ(bare.tasks.size(), 1u);
    EXPECT_EQ(bare.tasks[0].options, "[Cop][FD]");
}

TEST_F(TaskListOnDisk, OldSingleByteNamesAreReadAsWindows1252)
{
    // FC followed by "s" is not UTF-8, so the byte is read as a single-byte character, and the
    // name comes back in UTF-8 as C3 BC.
    const TaskListReadResult result = readBytes(record("4 1", "M\xFCsik"));
    ASSERT_EQ(result.tasks.size(), 1u);
    EXPECT_EQ(result.tasks[0].name, "M\xC3\xBCsik");
}

TEST_F(TaskListOnDisk, BadFilesLoadTheirSoundRecordsWithoutCrashing)
{
    // The seed is fixed, so a failing run can be repeated with the same bytes.
    std::mt19937 random(7);
    std::string binary(4096, '\0');
    for (char &c : binary)
        c = static_cast<char>(random());
    const std::string hugeName(100000, 'n');

    struct Case
    {
        const char *what;
        std::string bytes;
        int tasks; // -1: whatever is sound
    };
    // The cuts fall in awkward places: nine bytes end between the CR and LF after the name, and
    // twelve end inside "/src". The name with a NUL is built with its length, since a plain
    // literal would stop at the NUL.
    const Case cases[] = {
        {"binary", binary, -1},
        {"binary then a record", binary + "\r\n" + record("4 1"), -1},
        {"huge line", record("4 1", hugeName) + record("5 0"), 2},
        {"nul in name", record("4 1", std::string("a\0b", 3)), 1},
        {"truncated", record("4 1") + record("4 1").substr(0, 9), 1},
        {"cut inside a line", record("4 1").substr(0, 12), 0},
    };
    for (const Case &c : cases) {
        const TaskListReadResult result = readBytes(c.bytes);
        if (c.tasks >= 0) {
            EXPECT_EQ(result.tasks.size(), static_cast<size_t>(c.tasks)) << c.what;
        }
        for (const TaskEntry &entry : result.tasks) {
            // Whatever bytes came in, the state of a loaded task must come through taskStateDigit
            // unchanged.
            EXPECT_EQ(static_cast<int>(entry.state), taskStateDigit(entry.state)) << c.what;
            EXPECT_EQ(entry.name.find('\0'), std::string::npos) << c.what;
        }
    }
    EXPECT_EQ(readBytes(record("4 1", hugeName)).tasks.at(0).name, hugeName);
}

TEST_F(TaskListOnDisk, FailedWriteReportsFalseAndKeepsTheOldFile)
{
    tree.file("Tasks.tsk", "old");
    platform.failOn(FakePlatform::Op::WriteFile, path);
    // The write must fail as a whole: the old content is still there afterwards, not an empty or
    // half-written file.
    EXPECT_FALSE(writeTaskListFile(platform, path, {task("new", 4, true)}));
    EXPECT_EQ(tree.read("Tasks.tsk"), "old");
}
