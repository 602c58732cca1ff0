/*
 * Passes the calls of a task run on to the dialogs, the task rows and the status display, and
 * keeps the one-second timer that drives the elapsed time. Methods that open a message push the
 * status first, so the display is up to date while the message waits. The runner, the settings
 * source and the two listeners are optional, and each is tested before use.
 */
#include "windowrunhost.h"

#include "dialogs.h"
#include "runner.h"
#include "statusdisplay.h"
#include "tasklistrows.h"

#include <QTimer>

namespace tarnwick {

WindowRunHost::WindowRunHost(Dialogs &dialogs, TaskListRows &rows, StatusDisplay &status,
                             QObject *parent)
    : QObject(parent), m_dialogs(dialogs), m_rows(rows), m_status(status)
{
    // The timer is a child of parent, not of this object. Giving this as the context of the
    // connection ends it when the host is destroyed, so no tick reaches a dead host.
    m_elapsedTimer = new QTimer(parent);
    m_elapsedTimer->setObjectName("Timer1");
    m_elapsedTimer->setInterval(1000);
    connect(m_elapsedTimer, &QTimer::timeout, this, [this] {
        // Ticks without a runner are ignored.
        if (m_runner)
            m_runner->elapsedTick();
    });
}

SpaceAnswer WindowRunHost::askNoSpace(const std::string &text)
{
    m_status.push();
    switch (m_dialogs.message("No enough space", QString::fromStdString(text), Dialogs::Icon::Error,
                              Dialogs::Buttons::AbortRetryIgnore)) {
    case Dialogs::Answer::Abort:
        return SpaceAnswer::Abort;
    case Dialogs::Answer::Retry:
        return SpaceAnswer::Retry;
    // Takes in each answer other than Abort and Retry.
    default:
        return SpaceAnswer::Ignore;
    }
}

bool WindowRunHost::confirm(const std::string &text)
{
    m_status.push(); // the lines so far show behind the question
    return m_dialogs.message("Confirmation", QString::fromStdString(text), Dialogs::Icon::Question,
                             Dialogs::Buttons::YesNo) == Dialogs::Answer::Yes;
}

void WindowRunHost::showResults(const std::string &text)
{
    m_status.push();
    m_dialogs.message("Results", QString::fromStdString(text), Dialogs::Icon::Information,
                      Dialogs::Buttons::Ok);
}

LiveSettings WindowRunHost::liveSettings() const
{
    // Without a settings source the run gets default-constructed settings.
    return m_settings ? m_settings() : LiveSettings{};
}

int WindowRunHost::rowCount() const
{
    return m_rows.count();
}

TaskEntry WindowRunHost::row(int index) const
{
    return m_rows.task(index);
}

bool WindowRunHost::rowSelected(int index) const
{
    return m_rows.isSelected(index);
}

void WindowRunHost::setRowChecked(int index, bool checked)
{
    m_rows.setChecked(index, checked);
}

void WindowRunHost::setRowState(int index, TaskState state)
{
    m_rows.setState(index, state);
    // Called after the row has changed, so a listener that reads the row finds the new state.
    if (m_rowStateListener)
        m_rowStateListener(index, state);
}

void WindowRunHost::setRowLastRun(int index, const std::string &text)
{
    m_rows.setLastRun(index, text);
}

void WindowRunHost::setProgressMaximum(int maximum)
{
    m_status.setProgressMaximum(maximum);
}

void WindowRunHost::setProgressPosition(int position)
{
    m_status.setProgressPosition(position);
}

void WindowRunHost::stepProgress()
{
    m_status.stepProgress();
}

void WindowRunHost::setProgressVisible(bool visible)
{
    m_status.setProgressVisible(visible);
}

void WindowRunHost::setElapsedText(const std::string &text)
{
    m_status.setElapsedText(text);
}

void WindowRunHost::startElapsedTimer()
{
    m_elapsedTimer->start();
}

void WindowRunHost::stopElapsedTimer()
{
    m_elapsedTimer->stop();
    // Pushed after the stop, so the display ends on the latest values although no further tick
    // will come.
    m_status.push();
}

void WindowRunHost::runPhaseChanged(const RunPhaseChange &change)
{
    if (m_phaseListener)
        m_phaseListener(change);
}

} // namespace tarnwick
