// tarnwick-cli list: the tasks of a list as the details panel describes them.

#include "cliapp.h"
#include "platform.h"
#include "tasklistfile.h"
#include "temptree.h"
#include "testclock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sstream>

namespace tarnwick {
namespace {

// Calls runCommandLine inside the test process with string streams for its output, so the whole
// listing can be compared as one text: a changed label, column or blank line fails it. The two
// tasks differ on purpose: a new folder task with filters, and a single file that has run before.
TEST(CliList, PrintsEachTaskAsTheDetailsPanelDescribesIt)
{
    TempTree tree;
    auto platform = createSystemPlatform();
    TestClock clock;
    TaskEntry first;
    first.name = "Photos";
    first.source = "[CARD]/media/card/DCIM";
    first.target = "/backup/photos";
    first.options = "[Syn][Rem][FD][Le]*.tmp[Ti]jpg;raw[Es][Er]";
    TaskEntry second;
    // The name holds a real escape character; the listing must show it as the four visible
    // characters \x1b, so the name is printed as text instead of acting on the terminal.
    second.name = "Letter\x1b[2J";
    second.source = "/home/u/letter.odt";
    second.target = "/backup";
    second.lastRun = "2024-01-02 10:00:00";
    // A single-file task that carries a filter, [Li]x: the expected text below has no filter line
    // for it.
    second.options = "[Cop][Ren][FL][Li]x";
    second.state = TaskState::RanOver;
    second.checked = false;
    const std::string list = tree.path("list.tsk");
    ASSERT_TRUE(writeTaskListFile(*platform, list, {first, second}));
    std::ostringstream out;
    std::ostringstream err;

    EXPECT_EQ(cli::runCommandLine({"list", list}, *platform, clock, out, err), 0) << err.str();

    EXPECT_EQ(out.str(),
              "Task 1\n"
              "  Task Name               Photos (new)\n"
              "  Source Folder           [CARD]/media/card/DCIM\n"
              "  Target Folder           /backup/photos\n"
              "  Last run time\n"
              "  Copy Type               Synchronize target with source\n"
              "  Options                 Remove target  files or folder if no same filename in "
              "source folder\n"
              "  File name filter        exclude: *.tmp\n"
              "  File type filter        include: jpg;raw\n"
              "  Exclude file or folder  System; Readonly\n"
              "\n"
              "Task 2\n"
              "  Task Name               Letter\\x1b[2J (ran over)\n"
              "  Source File             /home/u/letter.odt\n"
              "  Target Folder           /backup\n"
              "  Last run time           2024-01-02 10:00:00\n"
              "  Copy Type                Copy source file or folder to target  folder\n"
              "  Options                  Rename automatically if a filename is existing\n");
    EXPECT_EQ(err.str(), "");
    // Listing changes nothing.
    EXPECT_EQ(readTaskListFile(*platform, list).tasks, (std::vector<TaskEntry>{first, second}));
}

TEST(CliList, RefusesWhatItCannotList)
{
    TempTree tree;
    auto platform = createSystemPlatform();
    TestClock clock;
    tree.file("empty.tsk", "");
    // Begins like a well-formed list, so that its size, not its first lines, gives the reason to
    // refuse it.
    tree.file("huge.tsk", "\r\n4 1\r\nt\r\n/s\r\n/t\r\n\r\n[Syn][FD]\r\n");
    // Extends the file to 3 GiB without writing the added bytes, which read as zeros. The ll
    // suffix makes the product 64-bit: 3221225472 does not fit in a 32-bit int.
    ASSERT_EQ(::truncate(tree.path("huge.tsk").c_str(), 3ll * 1024 * 1024 * 1024), 0);
    const std::vector<std::vector<std::string>> cases{
        {"list"},
        {"list", tree.path("a.tsk"), tree.path("b.tsk")},
        {"list", "--all", tree.path("empty.tsk")},
        {"list", tree.path("missing.tsk")},
        {"list", tree.path("empty.tsk")},
        {"list", tree.path("huge.tsk")},
        {"run", tree.path("huge.tsk")},
        {"compare", tree.path("huge.tsk"), "1"},
    };
    // Wrong argument counts, an option that list does not take and unreadable files meet the same
    // three checks: the bad-input exit code, nothing on the output, and a reason that begins with
    // the program's name.
    for (const auto &args : cases) {
        SCOPED_TRACE(args.size() > 1 ? args.back() : "no list");
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(cli::runCommandLine(args, *platform, clock, out, err), cli::kExitBadInput);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str().rfind("tarnwick-cli: ", 0), 0u) << err.str();
    }
}

} // namespace
} // namespace tarnwick
