#pragma once

// The engine's host on the command line: the task rows live in memory, every status line
// goes to a stream as soon as it is added, questions are answered from the options, and
// the elapsed-time ticks and Ctrl+C are delivered whenever the run lets pending work run.
// There is no results box (the summary lines are already on the output), no progress bar
// and no command to enable.

#include "clock.h"
#include "progressline.h"
#include "runhost.h"
#include "statussink.h"
#include "taskentry.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

namespace tarnwick {

class Runner;

namespace cli {

class CliHost : public StatusSink, public RunHost
{
public:
    CliHost(Clock &clock, std::ostream &out, std::vector<TaskEntry> rows, LiveSettings settings,
            SpaceAnswer noSpaceAnswer);

    // The runner that receives the ticks and the interrupt; set before the run starts.
    void attach(Runner &runner) { m_runner = &runner; }
    // Shows the progress line on err (a terminal) while the run goes on.
    void showProgressOn(std::ostream &err, const std::string &decimalSeparator);

    // Writes each failure's reason on err as "tarnwick-cli: <status line>: <reason>".
    void reportReasonsOn(std::ostream &err) { m_reasons = &err; }

    const std::vector<TaskEntry> &rows() const { return m_rows; }
    // Error lines written during the run.
    int errorLineCount() const { return m_errorLines; }
    // True when Ctrl+C stopped a run in progress.
    bool interrupted() const { return m_interrupted; }

    void appendStatusLine(const std::string &text, RowImage image) override;
    void appendFailureLine(const std::string &text, RowImage image,
                           const std::string &reason) override;
    void clearStatusList() override {}
    void setActivityText(const std::string &) override {}
    void pumpMessages() override;

    SpaceAnswer askNoSpace(const std::string &) override { return m_noSpaceAnswer; }
    // The only question of a run is Run All's; asking for it is saying yes.
    bool confirm(const std::string &) override { return true; }

    LiveSettings liveSettings() const override { return m_settings; }

    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    TaskEntry row(int index) const override;
    void setRowChecked(int index, bool checked) override;
    void setRowState(int index, TaskState state) override;
    void setRowLastRun(int index, const std::string &text) override;

    void setProgressPosition(int) override;

    void startElapsedTimer() override;
    void stopElapsedTimer() override;

private:
    TaskEntry *rowAt(int index);
    // Hands the runner the elapsed-time ticks that are due.
    void deliverTicks();

    Clock &m_clock;
    std::ostream &m_out;
    std::vector<TaskEntry> m_rows;
    LiveSettings m_settings;
    SpaceAnswer m_noSpaceAnswer;
    Runner *m_runner = nullptr;
    int m_errorLines = 0;
    bool m_interrupted = false;
    bool m_timerOn = false;
    int64_t m_timerStart = 0;
    int64_t m_ticksDelivered = 0;
    std::unique_ptr<ProgressLine> m_progress;
    std::ostream *m_reasons = nullptr;
};

} // namespace cli
} // namespace tarnwick
