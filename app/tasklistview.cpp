/*
 * Supplies the task list's row type, its pictures and its text order. A TaskItem keeps a task's
 * texts and tick in its cells and the state in a member, and task() reads them back from there.
 * When the view asks for a decoration, data() answers with the state's image or the path's icon,
 * which is looked up on first need and kept until setData sees a path written.
 */
#include "tasklistview.h"

#include "images.h"
#include "volumetag.h"

#include "platform.h"

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <algorithm>

namespace tarnwick {

namespace {

char16_t foldAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? c - (u'a' - u'A') : c;
}

} // namespace

// An image is made on first use and shared by later calls; a value outside the table gives an
// empty icon.
QIcon listImage(RowImage image)
{
    static QIcon images[kRowImageCount];
    const int index = static_cast<int>(image);
    if (index < 0 || index >= kRowImageCount)
        return {};
    if (images[index].isNull())
        images[index] = rowImage(image);
    return images[index];
}

// Compares code units with only a to z folded to capitals, and a text that begins another comes
// first. Digits are not read as numbers: "Task10" sorts before "task2", because 1 is below 2 at
// the fifth character.
int compareTaskText(const QString &a, const QString &b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t ca = foldAsciiLetter(a[i].unicode());
        const char16_t cb = foldAsciiLetter(b[i].unicode());
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

QIcon pathIcon(Platform &platform, const std::string &taggedPath)
{
    const std::string path = StripVolumeTag(taggedPath);
    if (path.empty())
        return listImage(RowImage::File);
    const LookUpResult found = platform.lookUpItem(path);
    if (!found.found())
        return listImage(RowImage::File);
    static QFileIconProvider provider;
    QIcon icon;
    if (found.entry.isFolder()) {
        icon = provider.icon(QAbstractFileIconProvider::Folder);
    } else {
        // By the name alone: the type's icon needs no second look at the disk.
        static QMimeDatabase types;
        const QMimeType type =
            types.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
        // Tries the theme's icon for the type, then its generic icon, then the provider's file
        // icon; the return below falls back to the list's own image.
        icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = provider.icon(QAbstractFileIconProvider::File);
    }
    return icon.isNull() ? listImage(RowImage::File) : icon;
}

TaskItem::TaskItem(const TaskEntry &task, Platform &platform) : m_platform(platform)
{
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    setTask(task);
}

TaskEntry TaskItem::task() const
{
    TaskEntry task;
    task.name = text(kColumnName).toStdString();
    task.source = text(kColumnSource).toStdString();
    task.target = text(kColumnTarget).toStdString();
    task.lastRun = text(kColumnLastRun).toStdString();
    task.options = text(kColumnOptions).toStdString();
    task.checked = isChecked();
    task.state = m_state;
    return task;
}

void TaskItem::setTask(const TaskEntry &task)
{
    setText(kColumnName, QString::fromStdString(task.name));
    setText(kColumnSource, QString::fromStdString(task.source));
    setText(kColumnTarget, QString::fromStdString(task.target));
    setText(kColumnLastRun, QString::fromStdString(task.lastRun));
    setText(kColumnOptions, QString::fromStdString(task.options));
    setChecked(task.checked);
    setState(task.state);
}

void TaskItem::setState(TaskState state)
{
    // Set before the base call, because that notifies the view and data() picks the image from
    // m_state.
    m_state = state;
    // Lets the view repaint the row image.
    QTreeWidgetItem::setData(kColumnName, Qt::UserRole, taskStateDigit(state));
}

void TaskItem::setChecked(bool checked)
{
    setCheckState(kColumnName, checked ? Qt::Checked : Qt::Unchecked);
}

QVariant TaskItem::data(int column, int role) const
{
    if (role != Qt::DecorationRole)
        return QTreeWidgetItem::data(column, role);
    if (column == kColumnName)
        return listImage(rowImageOf(m_state));
    if (column == kColumnSource || column == kColumnTarget) {
        // The two path columns share an array counted from kColumnSource, so the target column
        // must directly follow the source one. Keeping the icon spares a disk look-up at each
        // repaint.
        std::optional<QIcon> &icon = m_cellIcon[column - kColumnSource];
        if (!icon)
            icon = pathIcon(m_platform, text(column).toStdString());
        return *icon;
    }
    return {};
}

// setText arrives here too, so setTask also drops the icons. The reset comes before the base call,
// whose notice can make the view ask for the icon again.
void TaskItem::setData(int column, int role, const QVariant &value)
{
    // A new path gets its picture looked up again.
    if (role == Qt::DisplayRole && (column == kColumnSource || column == kColumnTarget))
        m_cellIcon[column - kColumnSource].reset();
    QTreeWidgetItem::setData(column, role, value);
}

} // namespace tarnwick
