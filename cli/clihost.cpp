#include "clihost.h"

#include "interrupt.h"
#include "runner.h"

#include <utility>

namespace tarnwick::cli {

CliHost::CliHost(Clock &clock, std::ostream &out, std::vector<TaskEntry> rows,
                 LiveSettings settings, SpaceAnswer noSpaceAnswer)
    : m_clock(clock), m_out(out), m_rows(std::move(rows)), m_settings(std::move(settings)),
      m_noSpaceAnswer(noSpaceAnswer)
{
}

void CliHost::showProgressOn(std::ostream &err, const std::string &decimalSeparator)
{
    m_progress = std::make_unique<ProgressLine>(err, decimalSeparator);
}

void CliHost::appendStatusLine(const std::string &text, RowImage image)
{
    if (m_progress)
        m_progress->erase(); // the line comes back at the next redraw, below this one
    if (image == RowImage::Error)
        ++m_errorLines;
    m_out << text << '\n';
    m_out.flush();
}

void CliHost::appendFailureLine(const std::string &text, RowImage image, const std::string &reason)
{
    appendStatusLine(text, image);
    if (m_reasons == nullptr)
        return;
    if (m_progress)
        m_progress->erase();
    *m_reasons << "tarnwick-cli: " << text << ": " << reason << '\n';
    m_reasons->flush();
}

void CliHost::pumpMessages()
{
    if (!m_runner)
        return;
    if (takeInterrupt() && m_runner->inProgress()) {
        m_interrupted = true;
        m_runner->stopAllNow();
    }
    deliverTicks();
    if (m_progress && m_timerOn) {
        const RunStatistics &stats = m_runner->statistics();
        m_progress->update(stats.copiedFiles, stats.copiedBytes, m_clock.steadyMilliseconds());
    }
}

void CliHost::setProgressPosition(int)
{
    // The runner sets the bar to its end just before the summary. The last pump may lie long
    // before that (one big file copied last), so the use time is brought up to date here.
    deliverTicks();
}

void CliHost::deliverTicks()
{
    if (!m_runner || !m_timerOn)
        return;
    // One tick per whole second since the run started, so the use time is real time.
    const int64_t seconds = (m_clock.steadyMilliseconds() - m_timerStart) / 1000;
    while (m_timerOn && m_ticksDelivered < seconds) {
        ++m_ticksDelivered;
        m_runner->elapsedTick();
    }
}

TaskEntry CliHost::row(int index) const
{
    return m_rows.at(static_cast<size_t>(index));
}

TaskEntry *CliHost::rowAt(int index)
{
    if (index < 0 || index >= rowCount())
        return nullptr;
    return &m_rows[static_cast<size_t>(index)];
}

void CliHost::setRowChecked(int index, bool checked)
{
    if (auto *entry = rowAt(index))
        entry->checked = checked;
}

void CliHost::setRowState(int index, TaskState state)
{
    if (auto *entry = rowAt(index))
        entry->state = state;
}

void CliHost::setRowLastRun(int index, const std::string &text)
{
    if (auto *entry = rowAt(index))
        entry->lastRun = text;
}

void CliHost::startElapsedTimer()
{
    m_timerOn = true;
    m_timerStart = m_clock.steadyMilliseconds();
    m_ticksDelivered = 0;
    if (m_progress)
        m_progress->start(m_timerStart);
}

void CliHost::stopElapsedTimer()
{
    m_timerOn = false;
    if (m_progress)
        m_progress->erase();
}

} // namespace tarnwick::cli
