#pragma once

// The rows of the main window's task list: the view itself (ListView1) and everything done
// to its rows (read, write, tick, move, sort, delete), so the window and its run host work
// on tasks and indexes, not on items.

#include "commandstate.h"
#include "taskentry.h"

#include <QMetaObject>
#include <functional>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace tarnwick {

class Platform;
class TaskItem;

enum class RowMove { Up, Down, ToTop, ToBottom };

class TaskListRows
{
public:
    // Builds the list view (its columns, headers and grid) inside parent.
    TaskListRows(Platform &platform, QWidget *parent);
    // The view outlives this object (its parent deletes it): it stops reporting here.
    ~TaskListRows();
    TaskListRows(const TaskListRows &) = delete;
    TaskListRows &operator=(const TaskListRows &) = delete;

    QTreeWidget *view() const { return m_view; }

    int count() const;
    TaskEntry task(int index) const;
    std::vector<TaskEntry> tasks() const;
    TaskState state(int index) const;
    bool isSelected(int index) const;
    bool anySelected() const;
    // The first selected row; -1 when none is.
    int firstSelected() const;
    // Whether a selected row is running.
    bool anySelectedRunning() const;
    // What the enabling rules need to know about the rows now.
    TaskListFacts facts() const;

    // Appends a row for task; returns its item (to scroll to).
    QTreeWidgetItem *append(const TaskEntry &task);
    // Writes task into the row at index.
    void setTask(int index, const TaskEntry &task);
    void setChecked(int index, bool checked);
    // Ticks the current row, or clears its box, as the user's own change (reported to the
    // tick handler); false when no row is current.
    bool toggleCurrentTick();
    void setAllChecked(bool checked);
    void setState(int index, TaskState state);
    void setLastRun(int index, const std::string &text);

    // Moves one row (a move to a higher index ends one place before to).
    void move(int from, int to);
    // Moves the selected rows one place or to an end, unselecting them.
    void moveSelected(RowMove direction);
    // Reorders the rows by the cell texts of column (direction 1 or -1); selection and ticks
    // stay with their rows.
    void sortBy(int column, int direction);
    void removeSelected();
    void clear();

    // Calls handler with each row that became selected or unselected by the user (rows
    // that lost the selection first, so a click that moves the selection ends with the
    // row it selected). Changes made while rows are removed or reordered are no choice of
    // the user's and are not reported.
    void onSelectionChanged(std::function<void(int row)> handler);
    // Calls handler after the user ticked or cleared a box (by mouse or keyboard); ticks
    // set through this class are no change of the user's and are not reported.
    void onTickChanged(std::function<void()> handler);
    // Columns at their designed widths, never narrower than their captions, the name and
    // time columns as wide as fitColumnsToContents found; the source and target columns
    // share the room the others leave and the last column takes the rest.
    void layoutColumns();
    // Widens the name and time columns to what their rows show, up to a third of the list's
    // width each (done by itself after rows were added and after a name or time changed).
    void fitColumnsToContents();

private:
    TaskItem *item(int index) const;
    // fitColumnsToContents once control is back in the event loop.
    void fitColumnsSoon();
    // Width the header needs to show column's caption whole.
    int captionWidth(int column) const;

    Platform &m_platform;
    QTreeWidget *m_view = nullptr;
    QMetaObject::Connection m_selectionConnection;
    QMetaObject::Connection m_tickConnection;
    bool m_muted = false;
    bool m_fitPending = false;
    int m_nameWidth = 0;
    int m_lastRunWidth = 0;
};

} // namespace tarnwick
