#pragma once

// The desktop's own message boxes, file dialogs and "open" services behind the Dialogs
// interface. Message boxes have no owner window and block the whole application.

#include "dialogs.h"

#include <memory>

class QMessageBox;

namespace tarnwick {

class QtDialogs : public Dialogs
{
public:
    Answer message(const QString &title, const QString &text, Icon icon, Buttons buttons) override;
    std::optional<QString> openFile(const FileDialogOptions &options) override;
    std::optional<QStringList> openFiles(const FileDialogOptions &options) override;
    std::optional<QString> saveFile(const FileDialogOptions &options) override;
    QString browseFolder(const QString &title, const QString &initialFolder) override;
    bool openPath(const QString &path) override;
    bool openUrl(const QString &url) override;
    bool showInFileManager(const QString &path) override;
};

// The box that message() shows, not yet shown: whole text, its caption, icon and buttons.
std::unique_ptr<QMessageBox> makeMessageBox(const QString &title, const QString &text,
                                            Dialogs::Icon icon, Dialogs::Buttons buttons);

// Turns a filter of the "Task List(*.tsk)|*.tsk|All Files(*.*)|*.*" form (description and
// pattern alternating, separated by "|") into Qt's ";;"-separated form, one
// "Description (patterns)" entry per pair; several patterns in one pair are separated by ";"
// there and by blanks here.
QString toQtFilter(const QString &filter);

} // namespace tarnwick
