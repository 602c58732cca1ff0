#pragma once

// The main window's task list files: reading a list into the rows and writing the rows to a
// list, the open and save dialogs for lists, and the save at exit. It reports to the user
// through the dialogs service and tells the enabling rules what was loaded.

#include "dialogs.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarnwick {

struct AppContext;
class CommandState;
class TaskListRows;

class TaskListFiles
{
public:
    // listChanged runs after the rows were replaced or added to (to show the new enabling
    // and the task number).
    TaskListFiles(AppContext &ctx, TaskListRows &rows, CommandState &commands,
                  std::function<void()> listChanged);

    // Reads path into the rows (replacing them unless keepExisting); warns about a file
    // without tasks and about one that cannot be read, changing nothing then. A missing
    // file only becomes the current list file.
    void load(const QString &path, bool keepExisting);
    // Writes every row to path; true when written. path becomes the current list file.
    bool save(const QString &path);
    // The save at exit when the settings ask for it: the rows to the current list file
    // (offering another place when that fails), or, for an empty list, the file removed
    // unless it could not be read.
    void saveAtExit();

    // Asks whether to clear the rows, then reads a chosen list.
    void importList();
    // Reads the default list (the settings' field, else the data folder's Tasks.tsk).
    void loadDefaultList(const QString &defaultListField);
    // Writes the rows to a chosen file.
    void saveAs();
    // Runs the open dialog starting in folder (where it then stays).
    std::optional<QString> chooseFrom(const QString &folder);

private:
    void warning(const QString &text);
    // A list with damaged records would lose them at the next save: keeps the file as it was
    // beside it ("<list>.bak") and tells the user.
    void keepDamagedList(const QString &path, int skippedRecords);

    AppContext &m_ctx;
    TaskListRows &m_rows;
    CommandState &m_commands;
    std::function<void()> m_listChanged;
    Dialogs::FileDialogOptions m_openDialog;
    Dialogs::FileDialogOptions m_saveDialog;
    QString m_unreadableListFile; // last list file that could not be read
};

} // namespace tarnwick
