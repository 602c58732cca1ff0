/*
 * Creates the widgets of the paths page and hands them back in a struct of plain pointers,
 * connecting no signals. The button, checkBox and list helpers apply the shared settings and
 * object names, and pathsPage calls them while stacking rows and lists in one vertical layout.
 * Qt's parent-child ownership holds everything: the widgets belong to the page and the page to the
 * parent passed in, so the returned pointers dangle once the page is deleted.
 */
#include "taskeditorpages.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnwick {

QPushButton *TaskEditorPageBuilder::button(const char *objectName, const QString &caption,
                                           QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

QCheckBox *TaskEditorPageBuilder::checkBox(const char *objectName, const QString &caption,
                                           QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(objectName);
    return box;
}

QTreeWidget *TaskEditorPageBuilder::list(const char *objectName, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(false); // the model keeps the order
    return list;
}

// The order of creation matters as well as the layout, since Qt's default tab order follows it.
// Each Alt letter is used once on the page (M, K, F, O, I, E, U, A, L), so the two Delete buttons
// answer to different keys.
PathsPageControls TaskEditorPageBuilder::pathsPage(QWidget *parent)
{
    PathsPageControls c;
    c.page = new QWidget(parent);
    c.page->setObjectName("Panel1");
    auto *page = new QVBoxLayout(c.page);

    auto *nameRow = new QHBoxLayout;
    c.nameLabel = new QLabel("Task Na&me: ", c.page);
    c.nameLabel->setObjectName("Label1");
    c.nameEdit = new QLineEdit(c.page);
    c.nameEdit->setObjectName("Edit1");
    // Without a buddy the ampersand in the label would be no shortcut; with it, Alt+M puts the
    // focus in the edit.
    c.nameLabel->setBuddy(c.nameEdit);
    nameRow->addWidget(c.nameLabel);
    nameRow->addWidget(c.nameEdit, 1);
    page->addLayout(nameRow);
    c.nameFromPathBox = checkBox("CheckBox3", "Use folder or file name as tas&k name", c.page);
    page->addWidget(c.nameFromPathBox);

    auto *sourceRow = new QHBoxLayout;
    c.sourceLabel = new QLabel("Source: ", c.page);
    c.sourceLabel->setObjectName("Label2");
    c.addFolderButton = button("Button6", "Add &folder", c.page);
    c.optionsButton = button("Button9", "&Options", c.page);
    c.optionsButton->setToolTip("Options for copying a folder");
    // Starts disabled, as do both Delete buttons; nothing here enables them, so the caller has to.
    c.optionsButton->setEnabled(false);
    c.addFilesButton = button("Button4", "Add f&iles", c.page);
    c.deleteSourcesButton = button("Button7", "D&elete", c.page);
    c.deleteSourcesButton->setEnabled(false);
    sourceRow->addWidget(c.sourceLabel);
    sourceRow->addStretch(1);
    for (QPushButton *b :
         {c.addFolderButton, c.optionsButton, c.addFilesButton, c.deleteSourcesButton})
        sourceRow->addWidget(b);
    page->addLayout(sourceRow);

    c.sourceList = list("ListView2", c.page);
    c.sourceList->setHeaderLabels({"File or Folder", "Attribute"});
    c.sourceList->setColumnWidth(0, 300);
    page->addWidget(c.sourceList, 3);

    c.volumeTagBox = checkBox("CheckBox6", "Add disk vol&ume name ", c.page);
    c.volumeTagBox->setToolTip("to identify disk of the folders ");
    page->addWidget(c.volumeTagBox);

    auto *targetRow = new QHBoxLayout;
    c.targetLabel = new QLabel("Target Folder: ", c.page);
    c.targetLabel->setObjectName("Label3");
    c.addTargetButton = button("Button8", "Add &a folder", c.page);
    c.deleteTargetsButton = button("Button5", "De&lete", c.page);
    c.deleteTargetsButton->setEnabled(false);
    targetRow->addWidget(c.targetLabel);
    targetRow->addStretch(1);
    targetRow->addWidget(c.addTargetButton);
    targetRow->addWidget(c.deleteTargetsButton);
    page->addLayout(targetRow);

    c.targetList = list("ListView1", c.page);
    c.targetList->setColumnCount(1);
    c.targetList->setHeaderHidden(true);
    // Spare height goes to the two lists 3 to 2: 500 pixels between them become 300 for the
    // sources and 200 here, unless a minimum size prevents it.
    page->addWidget(c.targetList, 2);
    return c;
}

} // namespace tarnwick
