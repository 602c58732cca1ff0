#pragma once

// The task editor: a two-page modal window that creates, edits and duplicates tasks. Page
// one chooses the copy type, page two collects sources, targets and a name; Done turns every
// source and target pair into a task. The window is created once and reused; what it knows
// lives in a TaskEditorModel, the window shows it and passes the user's actions on.

#include "taskeditormodel.h"

#include <QDialog>
#include <optional>
#include <string>

#include "dialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tarnwick {

class Platform;
class SourceOptionsDialog;

class TaskEditor : public QDialog
{
    Q_OBJECT
public:
    TaskEditor(Platform &platform, Dialogs &dialogs, SourceOptionsDialog &optionsDialog,
               QWidget *parent = nullptr);

    // The openers. Each prepares the window, shows it modally and gives the tasks made by
    // Done, or nothing when the window was cancelled.
    // New: "Add new task", synchronize chosen, name and lists emptied.
    std::optional<DoneResult> openForNew();
    // Edit: "Edit task", filled from task; the first pair is written over it.
    std::optional<DoneResult> openForEdit(const TaskEntry &task);
    // Duplicate: "Add a duplicated task", filled from task; every pair is a new task.
    std::optional<DoneResult> openForDuplicate(const TaskEntry &task);

    // Fills name, copy type, the source row and the target row from task.
    void FillEditorFromTask(const TaskEntry &task);

    const TaskEditorModel &model() const { return m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildCopyTypePage();
    void buildPathsPage();
    std::optional<DoneResult> openModal();
    // Shows the model's state in every control.
    void showModelState();
    void showCopyTypeSelection();
    void rebuildLists();
    QTreeWidgetItem *insertSourceRow(int index, const SourceRow &row);
    QTreeWidgetItem *insertTargetRow(int index, const std::string &path);
    void warning(const QString &text);
    // Tells the user which chosen paths could not be listed because they hold a line break.
    void refuseLineBreaks(const QStringList &paths);

    // Handlers.
    void copyTypeSelected(CopyTypeChoice choice);
    void Button1Click(); // Next on page one, Done on page two
    void Button3Click(); // Previous
    void Edit1Change(const QString &text);
    void Button6Click(); // Add folder (source)
    void Button4Click(); // Add files (source)
    void Button7Click(); // Delete sources
    void Button8Click(); // Add a folder (target)
    void Button5Click(); // Delete targets
    void Button9Click(); // Options of the selected source
    void ListView2SelectItem();
    void ListView1SelectItem();
    void next();
    void done();

    Platform &m_platform;
    Dialogs &m_dialogs;
    SourceOptionsDialog &m_optionsDialog;
    TaskEditorModel m_model;
    std::string m_editedLastRun;
    DoneResult m_result;
    bool m_showingState = false; // controls are being set from the model

    // Page one.
    QWidget *m_copyTypePage = nullptr;          // Panel3
    QGroupBox *m_copyTypeGroup = nullptr;       // GroupBox2
    QRadioButton *m_synchronizeRadio = nullptr; // RadioButton1
    QCheckBox *m_removeExtrasBox = nullptr;     // CheckBox5
    QRadioButton *m_mutualRadio = nullptr;      // RadioButton3
    QRadioButton *m_copyRadio = nullptr;        // RadioButton2
    QCheckBox *m_copyRenameBox = nullptr;       // CheckBox2
    QRadioButton *m_moveRadio = nullptr;        // RadioButton4
    QCheckBox *m_moveRenameBox = nullptr;       // CheckBox1

    // Page two.
    QWidget *m_pathsPage = nullptr;               // Panel1
    QLabel *m_nameLabel = nullptr;                // Label1
    QLineEdit *m_nameEdit = nullptr;              // Edit1
    QCheckBox *m_nameFromPathBox = nullptr;       // CheckBox3
    QLabel *m_sourceLabel = nullptr;              // Label2
    QPushButton *m_addFolderButton = nullptr;     // Button6
    QPushButton *m_optionsButton = nullptr;       // Button9
    QPushButton *m_addFilesButton = nullptr;      // Button4
    QPushButton *m_deleteSourcesButton = nullptr; // Button7
    QTreeWidget *m_sourceList = nullptr;          // ListView2
    QCheckBox *m_volumeTagBox = nullptr;          // CheckBox6
    QLabel *m_targetLabel = nullptr;              // Label3
    QPushButton *m_addTargetButton = nullptr;     // Button8
    QPushButton *m_deleteTargetsButton = nullptr; // Button5
    QTreeWidget *m_targetList = nullptr;          // ListView1

    // Bottom bar.
    QWidget *m_buttonBar = nullptr;          // Panel2
    QPushButton *m_previousButton = nullptr; // Button3
    QPushButton *m_nextButton = nullptr;     // Button1: "Next" or "Done"
    QPushButton *m_cancelButton = nullptr;   // Button2

    Dialogs::FileDialogOptions m_fileDialog; // OpenDialog1
};

} // namespace tarnwick
