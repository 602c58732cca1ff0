#pragma once

// The task editor's controls built in their designed order and layout: the paths page and
// the buttons, check boxes and lists the editor makes. The editor connects them and shows
// its model in them.

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace tarnwick {

// The controls of page two (the designed names in the comments).
struct PathsPageControls
{
    QWidget *page = nullptr;                    // Panel1
    QLabel *nameLabel = nullptr;                // Label1
    QLineEdit *nameEdit = nullptr;              // Edit1
    QCheckBox *nameFromPathBox = nullptr;       // CheckBox3
    QLabel *sourceLabel = nullptr;              // Label2
    QPushButton *addFolderButton = nullptr;     // Button6
    QPushButton *optionsButton = nullptr;       // Button9
    QPushButton *addFilesButton = nullptr;      // Button4
    QPushButton *deleteSourcesButton = nullptr; // Button7
    QTreeWidget *sourceList = nullptr;          // ListView2
    QCheckBox *volumeTagBox = nullptr;          // CheckBox6
    QLabel *targetLabel = nullptr;              // Label3
    QPushButton *addTargetButton = nullptr;     // Button8
    QPushButton *deleteTargetsButton = nullptr; // Button5
    QTreeWidget *targetList = nullptr;          // ListView1
};

class TaskEditorPageBuilder
{
public:
    // Page two inside parent, hidden until the editor shows it.
    static PathsPageControls pathsPage(QWidget *parent);
    // A button that Enter does not press unless it has the focus.
    static QPushButton *button(const char *objectName, const QString &caption, QWidget *parent);
    static QCheckBox *checkBox(const char *objectName, const QString &caption, QWidget *parent);
    // A list of paths: no tree lines, several rows selectable, kept in the model's order.
    static QTreeWidget *list(const char *objectName, QWidget *parent);
};

} // namespace tarnwick
