#pragma once

// One replaceable service for every message box, file dialog, folder browser and shell
// "open" of the windows, so window tests can answer them from a script.

#include <QString>
#include <QStringList>
#include <optional>

namespace tarnwick {

// The filter of the task-list open and save dialogs.
inline const QString kTaskListFilter = QStringLiteral("Task List(*.tsk)|*.tsk|All Files(*.*)|*.*");

class Dialogs
{
public:
    enum class Icon { Warning, Information, Question, Error };
    enum class Buttons { Ok, YesNo, AbortRetryIgnore };
    enum class Answer { Ok, Yes, No, Abort, Retry, Ignore };

    // Options of an open or save dialog (filter in "Task List(*.tsk)|*.tsk|..." form).
    struct FileDialogOptions
    {
        QString filter;
        QString initialFolder;
        QString initialFileName;
        QString defaultExtension; // without the dot
        bool showHidden = false;  // list hidden files too
    };

    virtual ~Dialogs() = default;

    // A task-modal message box; returns the button pressed (Ok for an Ok-only box).
    virtual Answer message(const QString &title, const QString &text, Icon icon,
                           Buttons buttons) = 0;
    // The platform's own information dialog ("Information", OK).
    virtual void information(const QString &text)
    {
        message("Information", text, Icon::Information, Buttons::Ok);
    }
    // Open dialog (the file must exist); nullopt when cancelled.
    virtual std::optional<QString> openFile(const FileDialogOptions &options) = 0;
    // Open dialog for several files, each of which must exist; nullopt when cancelled.
    virtual std::optional<QStringList> openFiles(const FileDialogOptions &options) = 0;
    // Save dialog (asks before overwriting); nullopt when cancelled.
    virtual std::optional<QString> saveFile(const FileDialogOptions &options) = 0;
    // Folder browser opening at initialFolder (the home folder when that is empty or no
    // folder); empty when cancelled. File dialogs open at their options' initial folder the
    // same way.
    virtual QString browseFolder(const QString &title, const QString &initialFolder) = 0;
    // Opens a file or folder with the desktop's handler (path passed as an argument).
    virtual bool openPath(const QString &path) = 0;
    // Opens a web address in the desktop's browser.
    virtual bool openUrl(const QString &url) = 0;
    // Shows a file selected in the file manager, else opens its folder.
    virtual bool showInFileManager(const QString &path) = 0;

    // Open a path or an address; when the desktop has no handler for it, say so in an
    // "Information" box naming it rather than doing nothing. False when it failed.
    bool openPathOrTell(const QString &path)
    {
        if (openPath(path))
            return true;
        information("Can not open: " + path);
        return false;
    }
    bool openUrlOrTell(const QString &url)
    {
        if (openUrl(url))
            return true;
        information("Can not open: " + url);
        return false;
    }
};

} // namespace tarnwick
