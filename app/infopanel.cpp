/*
 * Shows a two-page panel under the task list, one page for status lines and one for the selected
 * task's settings, with a thin splitter above it that changes its height. The panel has a fixed
 * height, and a drag sets a new one, leaving the layout of the client widget to share out the
 * rest. The splitter has no drag logic of its own: eventFilter records the start and the limits on
 * a press, applies them on each move and calls splitterMoved on release. The start values
 * therefore hold for one drag only.
 */
#include "infopanel.h"

#include "griddelegate.h"
#include "taskdetails.h"

#include <QFrame>
#include <QHeaderView>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace tarnwick {

namespace {

constexpr int kSplitterHeight = 2;
constexpr int kPanelHeight = 138;
constexpr int kMinListHeight = 20;

// A tab page whose only content is widget.
QWidget *pageWith(const char *name, QWidget *widget)
{
    // The page starts without a parent, and adding it to the tab widget gives it an owner. Setting
    // the margins to 0 lets the content reach the page's edges.
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    widget->setParent(page);
    layout->addWidget(widget);
    return page;
}

} // namespace

InfoPanel::InfoPanel(QWidget *client, QWidget *taskList)
    : QObject(client), m_client(client), m_taskList(taskList)
{
    m_splitter = new QFrame(client);
    m_splitter->setObjectName("Splitter1");
    m_splitter->setFixedHeight(kSplitterHeight);
    m_splitter->setCursor(Qt::SizeVerCursor);
    m_splitter->installEventFilter(this);

    m_panel = new QWidget(client);
    m_panel->setObjectName("Panel2");
    m_panel->setFixedHeight(kPanelHeight);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(m_panel);
    m_tabs->setObjectName("PageControl1");
    layout->addWidget(m_tabs);

    m_statusList = new QListWidget;
    m_statusList->setObjectName("ListView2");
    m_statusList->setUniformItemSizes(true);
    m_statusList->setMinimumHeight(kMinListHeight);
    m_statusList->setIconSize(QSize(16, 16));
    m_statusList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_statusList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_statusTab = pageWith("TabSheet2", m_statusList);
    m_tabs->addTab(m_statusTab, "Task Status");

    m_details = new QTableWidget(0, 2);
    m_details->setObjectName("ListView3");
    m_details->horizontalHeader()->hide();
    m_details->verticalHeader()->hide();
    m_details->setShowGrid(true);
    // The captions whole, the values in the rest (a cut value shows whole as its tooltip).
    m_details->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_details->horizontalHeader()->setStretchLastSection(true);
    // Otherwise Tab would step from cell to cell and keep the keyboard focus in the table.
    m_details->setTabKeyNavigation(false); // Tab leaves the table; arrows move inside
    m_details->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_details->setSelectionMode(QAbstractItemView::SingleSelection);
    m_details->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_details->setItemDelegate(new WholeTextTipDelegate(m_details));
    // Rows are as high as a line of text plus 4 pixels, taken from the font in use at this moment.
    m_details->verticalHeader()->setDefaultSectionSize(m_details->fontMetrics().height() + 4);
    m_detailsTab = pageWith("TabSheet1", m_details);
    m_tabs->addTab(m_detailsTab, "Task Settings");
    m_tabs->setCurrentWidget(m_statusTab);
}

void InfoPanel::setShown(bool shown)
{
    // The client's column keeps the splitter, the panel and the status panel in this order
    // at the bottom.
    m_panel->setVisible(shown);
    m_splitter->setVisible(shown);
}

void InfoPanel::showStatusTab()
{
    m_tabs->setCurrentWidget(m_statusTab);
}

void InfoPanel::showDetailsTab()
{
    m_tabs->setCurrentWidget(m_detailsTab);
}

void InfoPanel::showDetails(const TaskEntry &task)
{
    const std::vector<TaskDetailsRow> rows = taskDetailsRows(task);
    // Going down to 0 rows first deletes the old items, so no text or selection of the previous
    // task remains. The table owns the items set below.
    m_details->setRowCount(0);
    m_details->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        m_details->setItem(i, 0, new QTableWidgetItem(rows[i].label));
        m_details->setItem(i, 1, new QTableWidgetItem(rows[i].value));
    }
}

void InfoPanel::clearDetails()
{
    m_details->setRowCount(0);
}

bool InfoPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_splitter)
        return QObject::eventFilter(watched, event);
    // Every event of the splitter reaches this filter; only a mouse event may be read as one.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            return true;
        // A drag is measured from its start, not from the previous move, so rounding errors do not
        // add up. Global coordinates are needed because the splitter moves along with the panel,
        // which would shift positions relative to it.
        m_dragging = true;
        m_dragStartY = qRound(mouse->globalPosition().y());
        m_dragStartHeight = m_panel->height();
        // Neither list may get lower than its minimum, and the window keeps its size.
        m_dragRoomUp = std::max(0, m_taskList->height() - m_taskList->minimumHeight());
        // The limits come from the heights at the press. With a 138-pixel panel, a task list of
        // 200 with a minimum of 60 gives 140 up, and a status list of 100 gives 80 down, so the
        // panel stays within 58 and 278. Holding both rooms at 0 or more keeps the lower limit
        // from passing the upper one, which std::clamp requires.
        m_dragRoomDown = std::max(0, m_statusList->height() - kMinListHeight);
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // Screen y grows downwards, so dragging up raises the panel: from 138 at y = 500 to y
            // = 470 gives 138 + 500 - 470 = 168.
            const int wanted =
                m_dragStartHeight + m_dragStartY - qRound(mouse->globalPosition().y());
            m_panel->setFixedHeight(std::clamp(wanted, m_dragStartHeight - m_dragRoomDown,
                                               m_dragStartHeight + m_dragRoomUp));
        }
        // Moves without a drag are consumed too and do not reach the splitter.
        return true;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            splitterMoved();
        }
        return true;
    default:
        return QObject::eventFilter(watched, event);
    }
}

void InfoPanel::splitterMoved()
{
    // Height changes reach the widgets only when the layout runs, so it is run now; otherwise the
    // checks below would read the heights from before the last move.
    if (QLayout *layout = m_client->layout())
        layout->activate();
    const int listMinimum = m_taskList->minimumHeight();
    // What the task list lacks is taken from the panel: a list of 15 with a minimum of 20 lowers
    // the panel by 5. The status list's shortfall is added to the panel in the same way.
    if (m_taskList->height() < listMinimum)
        m_panel->setFixedHeight(m_panel->height() - (listMinimum - m_taskList->height()));
    if (m_statusList->height() < kMinListHeight)
        m_panel->setFixedHeight(m_panel->height() + (kMinListHeight - m_statusList->height()));
}

} // namespace tarnwick
