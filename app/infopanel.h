#pragma once

// The information panel of the main window (Panel2) with its splitter (Splitter1) above it:
// the "Task Status" tab with the status list and the "Task Settings" tab with the details
// of the selected task. Dragging the splitter gives the panel room from the task list or
// back, neither list getting lower than its minimum.

#include "taskentry.h"

#include <QObject>

class QFrame;
class QListWidget;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace tarnwick {

class InfoPanel : public QObject
{
    Q_OBJECT
public:
    // Builds the splitter and the panel inside client (whose layout places them);
    // taskList is the list above, which gives up room when the panel grows.
    InfoPanel(QWidget *client, QWidget *taskList);

    QFrame *splitter() const { return m_splitter; }
    QWidget *panel() const { return m_panel; }
    QListWidget *statusList() const { return m_statusList; }

    // Shows or hides the panel together with its splitter.
    void setShown(bool shown);
    void showStatusTab();
    void showDetailsTab();
    // The rows that describe task in the "Task Settings" tab.
    void showDetails(const TaskEntry &task);
    void clearDetails();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // After a drag: gives each list its minimum height back.
    void splitterMoved();

    QWidget *m_client = nullptr;
    QWidget *m_taskList = nullptr;
    QFrame *m_splitter = nullptr;
    QWidget *m_panel = nullptr;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_statusTab = nullptr;
    QListWidget *m_statusList = nullptr;
    QWidget *m_detailsTab = nullptr;
    QTableWidget *m_details = nullptr;

    bool m_dragging = false;
    int m_dragStartY = 0;
    int m_dragStartHeight = 0;
    int m_dragRoomUp = 0;
    int m_dragRoomDown = 0;
};

} // namespace tarnwick
