/*
 * Compares the two sides of one task from the command line and turns the outcome into text and an
 * exit code. runCompareCommand settles the data folder, the list and the row in that order, and a
 * failure in one of them ends the command with kExitBadInput before anything is written to out.
 * RunComparison then does the work and reaches back through CliComparisonHost, which needs attach
 * first, or an interrupt has nothing to stop. The table and file lists are printed for a stopped
 * comparison too; the exit code is chosen after that.
 */
#include "comparecommand.h"

#include "cliapp.h"
#include "datafolder.h"
#include "engine.h"
#include "foldercomparison.h"
#include "interrupt.h"
#include "tasklistfile.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tarnwick::cli {

namespace {

// The row number N (1-based) when text is one within 1..rows.
std::optional<size_t> rowIndex(const std::string &text, size_t rows)
{
    size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: with 5 rows, "5" gives index 4, while "0", "6", "+2",
    // "2x" and a number too big for size_t give nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > rows)
        return std::nullopt;
    return value - 1;
}

// No windows here: progress is not shown, and the pump is where Ctrl+C turns into Stop.
class CliComparisonHost : public ComparisonHost
{
public:
    explicit CliComparisonHost(bool attributesTakePart) : m_attributes(attributesTakePart) {}
    void attach(FolderComparison &comparison) { m_comparison = &comparison; }

    void progressStep() override {}
    void resetProgress() override {}
    void pumpMessages() override
    {
        // The pointer is tested first because takeInterrupt uses the interrupt up: one noted
        // before attach stays pending for a later pump.
        if (m_comparison && takeInterrupt())
            m_comparison->RequestStop();
    }
    bool attributesTakePart() override { return m_attributes; }
    // Nothing is printed as a side is published; both sides are read from the result once the run
    // has ended.
    void sourcePublished(const CompareSideResult &, bool) override {}
    void targetPublished(const CompareSideResult &, bool) override {}

private:
    FolderComparison *m_comparison = nullptr;
    bool m_attributes;
};

// The heading is written even when entries is empty, so both sections appear in each printed
// table.
void printDifferences(std::ostream &out, Platform &platform, const std::string &heading,
                      const std::deque<DifferentFileEntry> &entries)
{
    out << heading << '\n';
    for (const auto &entry : entries)
        out << VisibleText(entry.path) << '\t' << entry.writeTime << '\t'
            << FormatSizeText(platform, entry.size) << '\n';
}

// A side of another kind was not compared, so its zero count of different files must not pass for
// a match.
bool compared(const CompareSideResult &side)
{
    return side.kind == CompareKind::Folder || side.kind == CompareKind::File;
}

} // namespace

// The exit status lines spell out the values of kExitIdentical, kExitDifferent and kExitBadInput,
// so a change to those constants needs one here.
std::string compareUsageText()
{
    return "Usage: tarnwick-cli compare [--data-dir DIR] LIST.tsk N\n"
           "\n"
           "Compares the source and the target of task N (1-based) of the task list LIST.tsk\n"
           "without copying anything. Prints the table row by row (caption, source, target,\n"
           "separated by tabs), then the source's and the target's different files, newest\n"
           "first, under the headings \"Source different files:\" and \"Target different "
           "files:\",\n"
           "one a line: path, write time, size. No filter of the task applies; hidden files\n"
           "take part. File attributes take part too when the setting \"showresult\" of the\n"
           "data folder is 0, as in the compare window.\n"
           "\n"
           "  --data-dir DIR      folder of Settings.sts (default: the program's data folder)\n"
           "\n"
           "Ctrl+C stops the comparison as the Stop button does; the counts so far are printed.\n"
           "\n"
           "Exit status: 0 both sides exist and neither has a different file, 1 they differ\n"
           "(or a side is missing or on the wrong disk, or the comparison was stopped),\n"
           "2 wrong arguments, a row outside the list or a list that cannot be read.\n";
}

int runCompareCommand(const CliArguments &args, Platform &platform, std::ostream &out,
                      std::ostream &err)
{
    const auto dataFolder = commandDataFolder(args, platform, err);
    if (!dataFolder)
        return kExitBadInput;

    const std::string &listFile = args.listFile;
    // Called without onTask, so the tasks are kept in list.tasks, which the row check and its
    // message count.
    const auto read = readCommandTaskList(platform, listFile, err);
    if (!read)
        return kExitBadInput;
    const TaskListReadResult &list = *read;
    const auto index = rowIndex(args.row, list.tasks.size());
    if (!index) {
        reportFailure(err, "no task " + args.row + " in: " + listFile + " (it has " +
                               std::to_string(list.tasks.size()) + ")");
        return kExitBadInput;
    }
    const TaskEntry &task = list.tasks[*index];

    // The compare window tests attributes exactly while "Show result information window"
    // is unticked; the command line reads the same setting so both say the same.
    CliComparisonHost host(!readStoredSettings(platform, *dataFolder).showResult);
    FolderComparison comparison(platform, host);
    // The comparison takes the host in its constructor, so the host can learn of the comparison
    // only afterwards, and must do so before the run.
    host.attach(comparison);
    const auto result = comparison.RunComparison(task.source, task.target);
    if (!result) {
        reportFailure(err, "a comparison is already running");
        return kExitBadInput;
    }

    for (size_t row = 0; row < kCompareRowCaptions.size(); ++row)
        out << kCompareRowCaptions[row] << '\t' << VisibleText(result->source.texts[row]) << '\t'
            << VisibleText(result->target.texts[row]) << '\n';
    printDifferences(out, platform, "Source different files:", comparison.SourceDifferences());
    printDifferences(out, platform, "Target different files:", comparison.TargetDifferences());
    // Flushed before a reason goes to err, so that on a shared terminal the table comes first.
    out.flush();

    // Tested before the counts: a comparison stopped early may have found no different file yet
    // and would otherwise exit as identical.
    if (result->stopped) {
        reportFailure(err, "the comparison was stopped; the counts are partial");
        return kExitDifferent;
    }
    const bool identical = compared(result->source) && compared(result->target) &&
                           result->source.differentFiles == 0 && result->target.differentFiles == 0;
    return identical ? kExitIdentical : kExitDifferent;
}

} // namespace tarnwick::cli
