/*
 * Builds the task list view and works on its rows by index. A row's texts, tick and state live in
 * its TaskItem, and writes to it come back as the model's dataChanged signal. That signal feeds
 * both the tick handler and the column fitting, while the selection model feeds the selection
 * handler. m_muted is raised around changes the handlers must not hear of; the fitting ignores it.
 * Fitting is queued, measures the name and time columns and then has layoutColumns set the widths.
 */
#include "tasklistrows.h"

#include "griddelegate.h"
#include "tasklistview.h"

#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

namespace tarnwick {

namespace {

// Rows the list shows at the least, however small the window gets.
constexpr int kMinVisibleRows = 3;
// Designed column widths; the source and target columns share what the others leave.
constexpr int kNameWidth = 84;
constexpr int kLastRunWidth = 112;
constexpr int kOptionsWidth = 90;
constexpr int kMinShareWidth = 60;

} // namespace

TaskListRows::TaskListRows(Platform &platform, QWidget *parent) : m_platform(platform)
{
    m_view = new QTreeWidget(parent);
    m_view->setObjectName("ListView1");
    m_view->setColumnCount(kTaskColumnCount);
    m_view->setHeaderLabels(
        {"Task name", "Source folder or file", "Target folder", "Last ran time", "Options"});
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(false);
    m_view->setUniformRowHeights(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAllColumnsShowFocus(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSortingEnabled(false);
    m_view->setIconSize(QSize(16, 16));
    m_view->setItemDelegate(new GridDelegate(m_view));
    m_view->header()->setSectionsClickable(true);
    m_view->header()->setStretchLastSection(false);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);

    // The height of a row as the view draws it, measured on a sample row with a box, a
    // picture and text.
    auto *sample = new QTreeWidgetItem(m_view, {"Xg"});
    sample->setCheckState(kColumnName, Qt::Checked);
    sample->setIcon(kColumnName, listImage(RowImage::New));
    const int rowHeight = m_view->sizeHintForRow(0);
    delete sample;
    // The rows stay in sight when the columns need a horizontal scroll bar.
    const int scrollBar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    m_view->setMinimumHeight(m_view->header()->sizeHint().height() + kMinVisibleRows * rowHeight +
                             scrollBar + 2 * m_view->frameWidth());

    // The name and time columns fit what the rows show: after rows were added and after a
    // name or a last run time changed (once per batch of changes).
    QObject::connect(m_view->model(), &QAbstractItemModel::rowsInserted, m_view,
                     [this] { fitColumnsSoon(); });
    QObject::connect(m_view->model(), &QAbstractItemModel::dataChanged, m_view,
                     [this](const QModelIndex &topLeft, const QModelIndex &bottomRight,
                            const QList<int> &roles) {
                         // An empty role list means that anything may have changed. A tick or a
                         // new state carries other roles and changes no text, so it is passed
                         // over.
                         if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
                             return;
                         for (int column : {int(kColumnName), int(kColumnLastRun)})
                             if (topLeft.column() <= column && column <= bottomRight.column())
                                 return fitColumnsSoon();
                     });
}

// Many changes share one fitting: loading 200 rows emits rowsInserted 200 times, but only the
// first finds m_fitPending false and queues a call.
void TaskListRows::fitColumnsSoon()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(
        m_view,
        [this] {
            // Lowered before the fitting so that a change made from here on can queue another.
            m_fitPending = false;
            fitColumnsToContents();
        },
        Qt::QueuedConnection);
}

// Replaces the earlier handler, as the old connection is dropped first. Moving the selection from
// row 2 to row 5 calls handler(2), then handler(5); several rows in one group come in ascending
// order.
void TaskListRows::onSelectionChanged(std::function<void(int row)> handler)
{
    QObject::disconnect(m_selectionConnection);
    m_selectionConnection =
        QObject::connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, m_view,
                         [this, handler = std::move(handler)](const QItemSelection &selected,
                                                              const QItemSelection &deselected) {
                             if (m_muted)
                                 return;
                             const auto rowsOf = [](const QItemSelection &selection) {
                                 QList<int> rows;
                                 // The view selects whole rows, so the selection has an index for
                                 // each column; keeping column 0 reports a row once.
                                 for (const QModelIndex &index : selection.indexes())
                                     if (index.isValid() && index.column() == 0)
                                         rows.append(index.row());
                                 std::sort(rows.begin(), rows.end());
                                 return rows;
                             };
                             for (int row : rowsOf(deselected))
                                 handler(row);
                             for (int row : rowsOf(selected))
                                 handler(row);
                         });
}

// Keeps one handler at a time. The tick sits in the name column, so changes that start in another
// column are ignored, as are those whose roles leave out the check state, such as a new name.
void TaskListRows::onTickChanged(std::function<void()> handler)
{
    QObject::disconnect(m_tickConnection);
    m_tickConnection = QObject::connect(
        m_view->model(), &QAbstractItemModel::dataChanged, m_view,
        [this, handler = std::move(handler)](const QModelIndex &topLeft, const QModelIndex &,
                                             const QList<int> &roles) {
            if (m_muted || topLeft.column() != kColumnName)
                return;
            if (roles.isEmpty() || roles.contains(Qt::CheckStateRole))
                handler();
        });
}

TaskListRows::~TaskListRows()
{
    QObject::disconnect(m_selectionConnection);
    QObject::disconnect(m_tickConnection);
}

// Gives null for an index outside the list. The cast holds because append and move create only
// TaskItem rows and the constructor's sample is gone by then.
TaskItem *TaskListRows::item(int index) const
{
    return static_cast<TaskItem *>(m_view->topLevelItem(index));
}

int TaskListRows::count() const
{
    return m_view->topLevelItemCount();
}

TaskEntry TaskListRows::task(int index) const
{
    if (const TaskItem *it = item(index))
        return it->task();
    return {};
}

std::vector<TaskEntry> TaskListRows::tasks() const
{
    std::vector<TaskEntry> all;
    all.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        all.push_back(task(i));
    return all;
}

TaskState TaskListRows::state(int index) const
{
    const TaskItem *it = item(index);
    return it ? it->state() : TaskState::New;
}

bool TaskListRows::isSelected(int index) const
{
    const TaskItem *it = item(index);
    return it && it->isSelected();
}

bool TaskListRows::anySelected() const
{
    return m_view->selectionModel()->hasSelection();
}

int TaskListRows::firstSelected() const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            return i;
    return -1;
}

bool TaskListRows::anySelectedRunning() const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected() && item(i)->state() == TaskState::Running)
            return true;
    return false;
}

TaskListFacts TaskListRows::facts() const
{
    TaskListFacts facts;
    facts.rowCount = count();
    for (int i = 0; i < facts.rowCount; ++i) {
        const TaskItem *row = item(i);
        if (row->isSelected())
            ++facts.selectedCount;
        facts.anyTicked = facts.anyTicked || row->isChecked();
        facts.anyRunning = facts.anyRunning || row->state() == TaskState::Running;
    }
    // A selection that the view holds without a row (an empty list) counts as none.
    if (!anySelected())
        facts.selectedCount = 0;
    if (facts.rowCount > 0) {
        facts.firstRowSelected = item(0)->isSelected();
        facts.lastRowSelected = item(facts.rowCount - 1)->isSelected();
    }
    const int first = firstSelected();
    facts.firstSelectedTicked = first >= 0 && item(first)->isChecked();
    return facts;
}

// TaskItem fills itself before the view owns it, so its tick reaches no handler; the insertion
// does queue a column fitting.
QTreeWidgetItem *TaskListRows::append(const TaskEntry &task)
{
    auto *row = new TaskItem(task, m_platform);
    m_view->addTopLevelItem(row);
    return row;
}

// dataChanged arrives during the call, so raising m_muted around it is enough to hide the tick
// from the handler. A changed name or time still refits the columns.
void TaskListRows::setTask(int index, const TaskEntry &task)
{
    m_muted = true;
    if (TaskItem *it = item(index))
        it->setTask(task);
    m_muted = false;
}

void TaskListRows::setChecked(int index, bool checked)
{
    m_muted = true;
    if (TaskItem *it = item(index))
        it->setChecked(checked);
    m_muted = false;
}

void TaskListRows::setAllChecked(bool checked)
{
    m_muted = true;
    for (int i = 0; i < count(); ++i)
        item(i)->setChecked(checked);
    m_muted = false;
}

// m_muted stays down here, so the change reaches the tick handler like a click on the box.
bool TaskListRows::toggleCurrentTick()
{
    auto *current = static_cast<TaskItem *>(m_view->currentItem());
    if (!current)
        return false;
    current->setChecked(!current->isChecked());
    return true;
}

void TaskListRows::setState(int index, TaskState state)
{
    if (TaskItem *it = item(index))
        it->setState(state);
}

void TaskListRows::setLastRun(int index, const std::string &text)
{
    if (TaskItem *it = item(index))
        it->setText(kColumnLastRun, QString::fromStdString(text));
}

// The place in to is counted while the old row is still in the list. Among five rows, move(1, 3)
// inserts a copy at 3, then removes row 1, and the copy ends at 2. The copy takes over texts, tick
// and state but not the selection, and pointers to the old item become invalid.
void TaskListRows::move(int from, int to)
{
    const int rows = count();
    if (from == to || from < 0 || from >= rows || to < 0)
        return;
    m_view->setUpdatesEnabled(false);
    auto *copy = new TaskItem(item(from)->task(), m_platform);
    if (to < from) {
        m_view->insertTopLevelItem(to, copy);
        // The copy went in above the old row and pushed it down by one: for move(3, 1), the row to
        // remove is now at 4.
        ++from;
    } else if (to < rows) {
        m_view->insertTopLevelItem(to, copy);
    } else {
        m_view->addTopLevelItem(copy);
    }
    m_muted = true;
    delete m_view->takeTopLevelItem(from);
    m_muted = false;
    m_view->setUpdatesEnabled(true);
}

void TaskListRows::moveSelected(RowMove direction)
{
    // Upward moves go from the top, downward ones from the bottom, so that several
    // selected rows keep their order.
    const bool upward = direction == RowMove::Up || direction == RowMove::ToTop;
    const int rows = count();
    for (int step = 0; step < rows - 1; ++step) {
        // The row already at the end in question is left out. With four rows, upward moves visit
        // 1, 2, 3 and downward moves 2, 1, 0. The rows a move shifts lie behind the loop, so the
        // indexes ahead still hold.
        const int i = upward ? step + 1 : rows - 2 - step;
        if (!item(i)->isSelected())
            continue;
        // Done unmuted and while the row is still at i, so the selection handler hears of the
        // right row.
        item(i)->setSelected(false);
        switch (direction) {
        case RowMove::Up:
            move(i, i - 1);
            break;
        case RowMove::Down:
            // For the last but one row, i + 2 equals the count and move appends.
            move(i, i + 2);
            break;
        case RowMove::ToTop:
            move(i, 0);
            break;
        case RowMove::ToBottom:
            move(i, count());
            break;
        }
    }
}

// Takes the same items out and puts them back in order, so ticks, states and icons travel along. A
// direction of -1 flips the comparison; rows with equal texts keep their present order either way.
void TaskListRows::sortBy(int column, int direction)
{
    const int rows = count();
    // Selection and current row belong to the view, not to the items, so both are noted before the
    // items are taken out.
    QTreeWidgetItem *current = m_view->currentItem();
    QList<QTreeWidgetItem *> ordered;
    QList<QTreeWidgetItem *> selected;
    for (int i = 0; i < rows; ++i) {
        ordered.append(item(i));
        if (item(i)->isSelected())
            selected.append(item(i));
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [column, direction](QTreeWidgetItem *a, QTreeWidgetItem *b) {
                         return compareTaskText(a->text(column), b->text(column)) * direction < 0;
                     });
    m_muted = true;
    m_view->setUpdatesEnabled(false);
    while (m_view->topLevelItemCount() > 0)
        m_view->takeTopLevelItem(m_view->topLevelItemCount() - 1);
    m_view->addTopLevelItems(ordered);
    for (QTreeWidgetItem *it : selected)
        it->setSelected(true);
    // NoUpdate moves the current row without touching the selection just restored.
    if (current)
        m_view->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    m_view->setUpdatesEnabled(true);
    m_muted = false;
}

void TaskListRows::removeSelected()
{
    m_muted = true;
    // Goes from the last row up, since each removal shifts the rows below it. A taken item belongs
    // to the caller, hence the delete.
    for (int i = count() - 1; i >= 0; --i)
        if (item(i)->isSelected())
            delete m_view->takeTopLevelItem(i);
    m_muted = false;
}

void TaskListRows::clear()
{
    m_muted = true;
    m_view->clear();
    m_muted = false;
}

int TaskListRows::captionWidth(int column) const
{
    const QHeaderView *header = m_view->header();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return header->fontMetrics().horizontalAdvance(m_view->headerItem()->text(column)) + 2 * margin;
}

void TaskListRows::fitColumnsToContents()
{
    // A third of the view caps long texts, but the designed and caption widths win over the cap.
    // In a 900 pixel view a 400 pixel name gets 300; in a 200 pixel view the cap is 66, yet the
    // name column gets at least 84.
    const int most = std::max(0, m_view->viewport()->width() / 3);
    const auto fit = [this, most](int column, int designed) {
        m_view->resizeColumnToContents(column); // the widest cell or caption
        const int contents = std::min(most, m_view->columnWidth(column));
        return std::max({designed, captionWidth(column), contents});
    };
    m_nameWidth = fit(kColumnName, kNameWidth);
    m_lastRunWidth = fit(kColumnLastRun, kLastRunWidth);
    layoutColumns();
}

void TaskListRows::layoutColumns()
{
    // The fitted widths are 0 until the first fitting, so the other minimums are applied again
    // here.
    const int name = std::max({m_nameWidth, kNameWidth, captionWidth(kColumnName)});
    const int lastRun = std::max({m_lastRunWidth, kLastRunWidth, captionWidth(kColumnLastRun)});
    const int options = std::max(kOptionsWidth, captionWidth(kColumnOptions));
    const int shareMinimum =
        std::max({kMinShareWidth, captionWidth(kColumnSource), captionWidth(kColumnTarget)});
    // With no caption or content wider than the constants, the other columns take 84 + 112 + 90 =
    // 286. A 900 pixel view then leaves 614, or 307 for each path column; a 400 pixel view leaves
    // 57 each, raised to 60, and the total of 406 needs the horizontal scroll bar.
    const int share =
        std::max(shareMinimum, (m_view->viewport()->width() - name - lastRun - options) / 2);
    m_view->setColumnWidth(kColumnName, name);
    m_view->setColumnWidth(kColumnSource, share);
    m_view->setColumnWidth(kColumnTarget, share);
    m_view->setColumnWidth(kColumnLastRun, lastRun);
    // The last column takes whatever the others leave, never less than its own width.
    m_view->header()->setMinimumSectionSize(
        std::min(m_view->header()->minimumSectionSize(), options));
    m_view->header()->setStretchLastSection(true);
    m_view->setColumnWidth(kColumnOptions, options);
}

} // namespace tarnwick
