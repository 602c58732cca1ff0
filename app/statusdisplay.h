#pragma once

// The main window's status sink: the status list (ListView2), and the bottom panel (Panel3)
// with the progress bar and the two status bar panels. During a run the widgets take the
// latest values at most every 50 ms, the status lines of that time in one insert, and the
// window's events are seen at screen speed, so a run over thousands of small files does not
// spend its time repainting; outside a run every change shows at once.

#include "statussink.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;
class QStatusBar;
class QTimer;
class QWidget;

namespace tarnwick {

class Clock;

class StatusDisplay : public QObject, public StatusSink
{
    Q_OBJECT
public:
    // Builds the bottom panel inside parent; statusList is the window's status list.
    // runInProgress tells whether changes are to be throttled.
    StatusDisplay(Clock &clock, QListWidget *statusList, QWidget *parent,
                  std::function<bool()> runInProgress);

    // The bottom panel, for the window's layout.
    QWidget *panel() const { return m_panel; }
    // Text of a status bar panel (0: activity and task number, 1: elapsed time).
    QString panelText(int panel) const;
    // "Task Number n" in the first panel, at once.
    void showTaskNumber(int rows);

    // --- StatusSink ---
    void appendStatusLine(const std::string &text, RowImage image) override;
    // The line as it is, with the failure's reason as its tooltip.
    void appendFailureLine(const std::string &text, RowImage image,
                           const std::string &reason) override;
    void clearStatusList() override;
    void setActivityText(const std::string &text) override;
    void pumpMessages() override;

    void setElapsedText(const std::string &text);
    void setProgressMaximum(int maximum);
    void setProgressPosition(int position);
    void stepProgress();
    void setProgressVisible(bool visible);

    // Shows every value waiting for the next push now.
    void push();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // One status line waiting for the next push.
    struct PendingLine
    {
        QString text;
        RowImage image;
        QString toolTip;
    };

    void appendLine(PendingLine line);
    void schedulePush();
    // Places the progress bar at the left and the status bar after it.
    void layoutPanel();

    Clock &m_clock;
    std::function<bool()> m_runInProgress;
    QListWidget *m_statusList = nullptr;
    QWidget *m_panel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_activityPanel = nullptr;
    QLabel *m_elapsedPanel = nullptr;

    QTimer *m_pushTimer = nullptr;
    QString m_activityText;
    bool m_activityPending = false;
    int m_progressPosition = 0;
    bool m_progressPending = false;
    std::vector<PendingLine> m_pendingLines;
    int64_t m_lastPush = 0;
    // When the window's events were last seen during a run (real time: a test's clock may
    // stand still while a run goes on).
    std::chrono::steady_clock::time_point m_lastEvents;
    bool m_pumpingRun = false;
};

} // namespace tarnwick
