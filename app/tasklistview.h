#pragma once

// Rows of the main task list: the item that holds one task, and the text order used when
// the user sorts by a column.

#include "taskentry.h"

#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>
#include <optional>

namespace tarnwick {

class Platform;

// Columns of the task list.
enum TaskColumn {
    kColumnName = 0,
    kColumnSource = 1,
    kColumnTarget = 2,
    kColumnLastRun = 3,
    kColumnOptions = 4,
    kTaskColumnCount = 5
};

// Compares two cell texts without regard to the case of a to z (folded to A to Z); every
// other character counts by its UTF-16 code, and a text that starts a longer one sorts
// first. Negative, zero or positive.
int compareTaskText(const QString &a, const QString &b);

// One task row. The row image is the task state; the source and target cells get the
// desktop's icon of their path, looked up (through the platform) once per cell and kept
// with the row.
class TaskItem : public QTreeWidgetItem
{
public:
    TaskItem(const TaskEntry &task, Platform &platform);

    TaskEntry task() const;
    void setTask(const TaskEntry &task);
    TaskState state() const { return m_state; }
    void setState(TaskState state);
    bool isChecked() const { return checkState(kColumnName) == Qt::Checked; }
    void setChecked(bool checked);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

private:
    Platform &m_platform;
    TaskState m_state = TaskState::New;
    mutable std::optional<QIcon> m_cellIcon[2]; // source, target
};

// A picture of the row image list, drawn once and then shared; a null icon for a value
// outside the list.
QIcon listImage(RowImage image);

// The desktop's small icon for a volume-tagged path: a folder's, or the one of a file's
// type; the neutral picture when the path is empty, not found by the platform or has no
// icon.
QIcon pathIcon(Platform &platform, const std::string &taggedPath);

} // namespace tarnwick
