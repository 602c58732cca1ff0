/*
 * Moves task lists between files and the main window's rows, and keeps two paths that later steps
 * depend on. load and save set the current list file in the shared context, and saveAtExit writes
 * to that path or deletes the file there. load also remembers the last file it could not read,
 * which saveAtExit spares when the list is empty. The import, default list and save-as entries
 * only settle a path and hand it to load or save.
 */
#include "tasklistfiles.h"

#include "appcontext.h"
#include "commandstate.h"
#include "platform.h"
#include "tasklistfile.h"
#include "tasklistrows.h"

#include <utility>

namespace tarnwick {

TaskListFiles::TaskListFiles(AppContext &ctx, TaskListRows &rows, CommandState &commands,
                             std::function<void()> listChanged)
    : m_ctx(ctx), m_rows(rows), m_commands(commands), m_listChanged(std::move(listChanged))
{
    m_openDialog.filter = kTaskListFilter;
    m_saveDialog.filter = kTaskListFilter;
    m_saveDialog.initialFileName = "tasklist";
    m_saveDialog.defaultExtension = "tsk";
}

void TaskListFiles::warning(const QString &text)
{
    m_ctx.dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
}

// Decides by status before touching anything: the three failure cases return with the rows and the
// current list file unchanged, while a missing file skips the rows but still becomes current.
void TaskListFiles::load(const QString &path, bool keepExisting)
{
    const TaskListReadResult result = readTaskListFile(m_ctx.platform, path.toStdString());
    switch (result.status) {
    case TaskListReadResult::Status::NoTasks:
        warning("There is no task in: " + path);
        return;
    case TaskListReadResult::Status::Unreadable:
        m_unreadableListFile = path;
        warning("Can not read task list: " + path);
        return;
    case TaskListReadResult::Status::TooLarge:
        m_unreadableListFile = path;
        warning("Can not read task list: " + path + "\nIt is larger than 64 MiB.");
        return;
    case TaskListReadResult::Status::Missing:
        break;
    case TaskListReadResult::Status::Ok:
        // Old rows go only now that the new list has been read, so a failed read cannot cost the
        // user the list on screen.
        if (!keepExisting && m_rows.count() > 0) {
            m_rows.clear();
            m_commands.listCleared();
        }
        for (const TaskEntry &task : result.tasks) {
            m_rows.append(task);
            m_commands.taskLoaded(task);
        }
        m_commands.listLoaded();
        if (result.skippedRecords > 0)
            keepDamagedList(path, result.skippedRecords);
        break;
    }
    // A path that reads now, or no longer exists, loses its mark, so saveAtExit may delete it
    // again once the list is empty.
    if (path == m_unreadableListFile)
        m_unreadableListFile.clear();
    m_ctx.currentListFile = path.toStdString();
    m_listChanged();
}

void TaskListFiles::keepDamagedList(const QString &path, int skippedRecords)
{
    const QString backup = path + ".bak";
    const OpResult kept =
        m_ctx.platform.transfer(path.toStdString(), backup.toStdString(), TransferOptions{});
    QString text =
        QString::number(skippedRecords) + " damaged task record(s) could not be read from: " + path;
    text += kept ? "\nThe file as it was is kept in: " + backup
                 : "\nIt could not be kept in: " + backup;
    warning(text);
}

// The current list file changes only after a successful write, so a failed save leaves the earlier
// path in place.
bool TaskListFiles::save(const QString &path)
{
    if (!writeTaskListFile(m_ctx.platform, path.toStdString(), m_rows.tasks()))
        return false;
    m_ctx.currentListFile = path.toStdString();
    return true;
}

void TaskListFiles::saveAtExit()
{
    const QString path = QString::fromStdString(m_ctx.currentListFile);
    if (m_rows.count() > 0) {
        if (save(path))
            return;
        const auto answer = m_ctx.dialogs.message(
            "Save Error", "Can not save task list to:" + path + "\n" + " Save to other location?",
            Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        if (answer != Dialogs::Answer::Yes)
            return;
        // Only one other place is offered: cancelling writes nothing, and a second failure ends in
        // a warning.
        const std::optional<QString> chosen = m_ctx.dialogs.saveFile(m_saveDialog);
        if (chosen && !save(*chosen))
            warning("Failed to save task list: " + *chosen);
        return;
    }
    // An empty list leaves no file behind, but a file that could not be read is kept.
    if (path.isEmpty() || path == m_unreadableListFile)
        return;
    if (m_ctx.platform.fileExists(path.toStdString()))
        m_ctx.platform.deleteFile(path.toStdString());
}

void TaskListFiles::importList()
{
    bool keepExisting = true;
    if (m_rows.count() > 0) {
        const auto answer =
            m_ctx.dialogs.message("Confirmation", "Do you want to clear the existing list?",
                                  Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
        // load does the clearing, so a Yes followed by a cancelled dialog or an unreadable file
        // keeps the rows.
        keepExisting = answer != Dialogs::Answer::Yes;
    }
    const std::optional<QString> chosen = m_ctx.dialogs.openFile(m_openDialog);
    if (chosen)
        load(*chosen, keepExisting);
}

void TaskListFiles::loadDefaultList(const QString &defaultListField)
{
    QString path = defaultListField;
    if (path.isEmpty())
        path = QString::fromStdString(m_ctx.dataFolder + kDefaultListFileName);
    // load takes a missing file without a word, so the check and the warning are made here.
    if (m_ctx.platform.fileExists(path.toStdString()))
        load(path, false);
    else
        warning("Can not find the default task list file: " + path);
}

void TaskListFiles::saveAs()
{
    const std::optional<QString> chosen = m_ctx.dialogs.saveFile(m_saveDialog);
    if (chosen && !save(*chosen))
        warning("Failed to save task list: " + *chosen);
}

std::optional<QString> TaskListFiles::chooseFrom(const QString &folder)
{
    // importList shares these options, so its next dialog gets this folder too.
    m_openDialog.initialFolder = folder;
    return m_ctx.dialogs.openFile(m_openDialog);
}

} // namespace tarnwick
