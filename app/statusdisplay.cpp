/*
 * Collects status output and hands it to the widgets in batches. The setters record a new value
 * with its pending flag, or queue a line, and then call schedulePush, which flushes at once or
 * arms a one-shot timer for the rest of the interval. push writes out whatever is pending, so one
 * flush serves the activity text, the progress and the lines together. That timer fires only when
 * events are processed, so code that keeps the thread busy has to call pumpMessages regularly; it
 * flushes overdue changes itself before it lets events through.
 */
#include "statusdisplay.h"

#include "clock.h"
#include "tasklistview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

constexpr int kPanelHeight = 24;
constexpr int kProgressWidth = 142;
constexpr int64_t kPushIntervalMs = 50;
// About one frame of the screen: a click on Stop is seen within it.
constexpr std::chrono::milliseconds kEventInterval{16};

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

} // namespace

// The clock, the list and runInProgress are used for as long as this object lives, so the first
// two must outlive it. runInProgress is called without a test for emptiness and must hold a
// callable.
StatusDisplay::StatusDisplay(Clock &clock, QListWidget *statusList, QWidget *parent,
                             std::function<bool()> runInProgress)
    : QObject(parent), m_clock(clock), m_runInProgress(std::move(runInProgress)),
      m_statusList(statusList)
{
    // Placed by hand (layoutPanel): the progress bar at the left, the status bar after it.
    m_panel = new QWidget(parent);
    m_panel->setObjectName("Panel3");
    m_panel->setFixedHeight(kPanelHeight);
    // The panel has no layout, so its resize events are the only sign that the status bar needs a
    // new width.
    m_panel->installEventFilter(this);
    m_progressBar = new QProgressBar(m_panel);
    m_progressBar->setObjectName("ProgressBar1");
    m_progressBar->setGeometry(0, 0, kProgressWidth, kPanelHeight);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    m_statusBar = new QStatusBar(m_panel);
    m_statusBar->setObjectName("StatusBar1");
    m_statusBar->setSizeGripEnabled(false);
    m_activityPanel = new QLabel(m_statusBar);
    m_activityPanel->setObjectName("StatusPanel0");
    m_activityPanel->setFixedWidth(450);
    m_elapsedPanel = new QLabel(m_statusBar);
    m_elapsedPanel->setObjectName("StatusPanel1");
    m_elapsedPanel->setFixedWidth(100);
    m_statusBar->addWidget(m_activityPanel);
    m_statusBar->addWidget(m_elapsedPanel);

    m_pushTimer = new QTimer(this);
    m_pushTimer->setSingleShot(true);
    connect(m_pushTimer, &QTimer::timeout, this, &StatusDisplay::push);
}

// Reads the label itself, so during a run the answer can lag behind a text still waiting in
// m_activityText. Any number other than 0 gives the elapsed time.
QString StatusDisplay::panelText(int panel) const
{
    return panel == 0 ? m_activityPanel->text() : m_elapsedPanel->text();
}

// Shares m_activityText with setActivityText, so it replaces an activity text still waiting. The
// direct push also flushes waiting lines and progress.
void StatusDisplay::showTaskNumber(int rows)
{
    m_activityText = "Task Number " + QString::number(rows);
    m_activityPending = true;
    push();
}

bool StatusDisplay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        layoutPanel();
    return QObject::eventFilter(watched, event);
}

void StatusDisplay::layoutPanel()
{
    const int w = m_panel->width();
    const int h = m_panel->height();
    // isVisibleTo gives the bar's own state even while the window is not shown yet; isVisible
    // would be false then.
    const int left = m_progressBar->isVisibleTo(m_panel) ? m_progressBar->width() : 0;
    m_progressBar->setGeometry(0, 0, kProgressWidth, h);
    m_statusBar->setGeometry(left, 0, std::max(0, w - left), h);
    // The elapsed time keeps 100 pixels. In a panel 600 wide with the bar shown, the status bar
    // gets 458 and the activity label 358. At 242 or less the label keeps its last width.
    if (m_progressBar->width() + 100 < w)
        m_activityPanel->setFixedWidth(std::max(0, m_statusBar->width() - 100));
}

void StatusDisplay::appendStatusLine(const std::string &text, RowImage image)
{
    appendLine({q(text), image, {}});
}

void StatusDisplay::appendFailureLine(const std::string &text, RowImage image,
                                      const std::string &reason)
{
    appendLine({q(text), image, q(reason)});
}

void StatusDisplay::appendLine(PendingLine line)
{
    m_pendingLines.push_back(std::move(line));
    schedulePush();
}

// Waiting lines go too; otherwise the next push would add them to the emptied list.
void StatusDisplay::clearStatusList()
{
    m_pendingLines.clear();
    m_statusList->clear();
}

void StatusDisplay::setActivityText(const std::string &text)
{
    m_activityText = q(text);
    m_activityPending = true;
    schedulePush();
}

// Pushes before processing events, so the repaint they bring already shows the new values.
void StatusDisplay::pumpMessages()
{
    if ((m_activityPending || m_progressPending || !m_pendingLines.empty()) &&
        m_clock.steadyMilliseconds() - m_lastPush >= kPushIntervalMs)
        push();
    // Once per entry is far more often than anyone can click: during a run the events are
    // seen at the first pump and then once a frame.
    const bool running = m_runInProgress();
    // m_pumpingRun is still false at the first pump after one made outside a run, so that pump is
    // not held back. After it, pumps at 5 and 10 ms return early and one at 16 ms goes through.
    const auto now = std::chrono::steady_clock::now();
    if (running && m_pumpingRun && now - m_lastEvents < kEventInterval)
        return;
    // Stored before processEvents because a handler may pump again; the nested call then sees the
    // new time and returns early during a run.
    m_pumpingRun = running;
    m_lastEvents = now;
    QCoreApplication::processEvents();
}

void StatusDisplay::setElapsedText(const std::string &text)
{
    m_elapsedPanel->setText(q(text));
}

// The maximum goes to the bar at once, as the position setters clamp against it. A position of 80
// becomes 50 when the maximum drops to 50.
void StatusDisplay::setProgressMaximum(int maximum)
{
    m_progressBar->setMaximum(std::max(0, maximum));
    m_progressPosition = std::min(m_progressPosition, m_progressBar->maximum());
    m_progressPending = true;
    schedulePush();
}

// Set the maximum first: with a maximum of 100, position 250 is cut to 100 and a later, larger
// maximum does not bring it back.
void StatusDisplay::setProgressPosition(int position)
{
    m_progressPosition = std::clamp(position, 0, m_progressBar->maximum());
    m_progressPending = true;
    schedulePush();
}

// Counts from the stored position, not the bar's value, so three steps within one interval move
// the bar once by three.
void StatusDisplay::stepProgress()
{
    m_progressPosition = std::min(m_progressPosition + 1, m_progressBar->maximum());
    m_progressPending = true;
    schedulePush();
}

// The push comes first so the bar appears with its current value. Showing or hiding it does not
// resize the panel, hence the explicit layout.
void StatusDisplay::setProgressVisible(bool visible)
{
    push();
    m_progressBar->setVisible(visible);
    layoutPanel();
}

void StatusDisplay::schedulePush()
{
    if (!m_runInProgress()) {
        push();
        return;
    }
    const int64_t since = m_clock.steadyMilliseconds() - m_lastPush;
    // A negative difference means the clock went back; waiting it out could delay the push far
    // beyond the interval.
    if (since >= kPushIntervalMs || since < 0) {
        push();
        return;
    }
    // With 20 ms gone the timer gets 30. One already running ends at the same deadline, so later
    // changes simply join it.
    if (!m_pushTimer->isActive())
        m_pushTimer->start(static_cast<int>(kPushIntervalMs - since));
}

void StatusDisplay::push()
{
    // A push made early cancels the planned one, and the next interval counts from here.
    m_pushTimer->stop();
    m_lastPush = m_clock.steadyMilliseconds();
    if (m_activityPending) {
        m_activityPending = false;
        m_activityPanel->setText(m_activityText);
    }
    if (m_progressPending) {
        m_progressPending = false;
        m_progressBar->setValue(m_progressPosition);
    }
    if (!m_pendingLines.empty()) {
        // The waiting lines go in as one insert of rows; their images and tooltips follow.
        const int first = m_statusList->count();
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(m_pendingLines.size()));
        for (const PendingLine &line : m_pendingLines)
            texts << line.text;
        m_statusList->insertItems(first, texts);
        // With 3 rows present and 2 lines waiting, first is 3 and the lines are rows 3 and 4. This
        // match relies on the list keeping the insertion order.
        for (size_t i = 0; i < m_pendingLines.size(); ++i) {
            QListWidgetItem *item = m_statusList->item(first + static_cast<int>(i));
            item->setIcon(listImage(m_pendingLines[i].image));
            if (!m_pendingLines[i].toolTip.isEmpty())
                item->setToolTip(m_pendingLines[i].toolTip);
        }
        m_pendingLines.clear();
        m_statusList->scrollToBottom();
    }
}

} // namespace tarnwick
