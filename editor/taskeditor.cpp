/*
 * Runs a modal two-page wizard that creates, edits or duplicates a task: page one picks the copy
 * type, page two the name, sources and targets. An opener loads m_model, displays it in the
 * widgets and waits in openModal. The handlers write changes back to m_model, and done lets the
 * model check them before m_result is stored and the dialog accepted. Row i of a list widget
 * stands for entry i of the model's list, so insertions and removals must be made on both sides at
 * the same index.
 */
#include "taskeditor.h"

#include "sourceoptionsdialog.h"
#include "taskeditorpages.h"

#include <QCheckBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

constexpr int kClientWidth = 520;
constexpr int kClientHeight = 440;

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A path as text a message box can show: line breaks written as \n and \r.
QString visiblePath(const QString &path)
{
    QString shown = path;
    shown.replace('\n', "\\n");
    shown.replace('\r', "\\r");
    return shown;
}

// The provider is created at the first call and shared by all rows, which also delays it until the
// application object exists.
QIcon pathIcon(const std::string &path)
{
    static QFileIconProvider provider;
    return provider.icon(QFileInfo(q(path)));
}

// Where a chooser for list opens: at the first selected row's folder (a file row's own
// folder), else at the home folder (empty).
QString chooserFolder(const QTreeWidget *list)
{
    const QList<QTreeWidgetItem *> selected = list->selectedItems();
    if (selected.isEmpty())
        return {};
    // Column 0 holds the full path. A path that no longer exists is not a directory either, so the
    // chooser then opens at its parent.
    const QFileInfo path(selected.front()->text(0));
    return QDir::toNativeSeparators(path.isDir() ? path.filePath() : path.path());
}

// Indexes of the selected rows of list.
std::vector<int> selectedRows(const QTreeWidget *list)
{
    std::vector<int> rows;
    // Going from top to bottom yields ascending indexes: front is the topmost selected row,
    // whatever order the user clicked in.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            rows.push_back(i);
    return rows;
}

} // namespace

// Keeps references to the platform, the message dialogs and the options dialog, so all three must
// outlive the editor. The two page builders have to run before showModelState, which touches
// widgets of both pages.
TaskEditor::TaskEditor(Platform &platform, Dialogs &dialogs, SourceOptionsDialog &optionsDialog,
                       QWidget *parent)
    : QDialog(parent), m_platform(platform), m_dialogs(dialogs), m_optionsDialog(optionsDialog)
{
    setObjectName("TForm3");
    setWindowTitle("Add new task");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    m_fileDialog.filter = "All Files(*.*)|*.*";
    m_fileDialog.showHidden = true;

    auto *layout = new QVBoxLayout(this);
    buildCopyTypePage();
    buildPathsPage();
    // Both pages sit in the same layout with equal stretch. A hidden widget takes no room there,
    // so whichever page is visible fills the space above the button bar.
    layout->addWidget(m_copyTypePage, 1);
    layout->addWidget(m_pathsPage, 1);

    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName("Panel2");
    auto *bar = new QHBoxLayout(m_buttonBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addStretch(1);
    m_previousButton = TaskEditorPageBuilder::button("Button3", "&Previous", m_buttonBar);
    m_nextButton = TaskEditorPageBuilder::button("Button1", "&Next", m_buttonBar);
    // Enter advances the wizard, and on page two it finishes it, because the same button serves as
    // Next and Done.
    m_nextButton->setDefault(true);
    m_cancelButton = TaskEditorPageBuilder::button("Button2", "&Cancel", m_buttonBar);
    bar->addWidget(m_previousButton);
    bar->addWidget(m_nextButton);
    bar->addWidget(m_cancelButton);
    layout->addWidget(m_buttonBar);

    connect(m_nextButton, &QPushButton::clicked, this, &TaskEditor::Button1Click);
    connect(m_previousButton, &QPushButton::clicked, this, &TaskEditor::Button3Click);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    showModelState();
    m_pathsPage->hide();
    m_previousButton->hide();
}

// Builds page one from two helpers: radio adds a copy type, option adds an indented check box
// beneath it. Widgets are laid out in the order of the calls, so an option must be created
// directly after the radio button it belongs to.
void TaskEditor::buildCopyTypePage()
{
    m_copyTypePage = new QWidget(this);
    m_copyTypePage->setObjectName("Panel3");
    auto *pageLayout = new QVBoxLayout(m_copyTypePage);
    m_copyTypeGroup = new QGroupBox("Choose a kind of copy type ", m_copyTypePage);
    m_copyTypeGroup->setObjectName("GroupBox2");
    pageLayout->addWidget(m_copyTypeGroup);

    auto *group = new QVBoxLayout(m_copyTypeGroup);
    auto radio = [this, group](const char *objectName, const char *caption, const char *hint,
                               CopyTypeChoice choice) {
        auto *button = new QRadioButton(caption, m_copyTypeGroup);
        button->setObjectName(objectName);
        button->setToolTip(hint);
        group->addWidget(button);
        // A change of type fires toggled twice, off for the old button and on for the new one.
        // Taking just the second keeps the choice from being set back to the old type.
        connect(button, &QRadioButton::toggled, this, [this, choice](bool on) {
            if (on)
                copyTypeSelected(choice);
        });
        return button;
    };
    // The pointer to member tells which flag of CopyTypePage the box edits, so one helper serves
    // the three options.
    auto option = [this, group](const char *objectName, const char *caption, const char *hint,
                                bool CopyTypePage::*field) {
        auto *box = TaskEditorPageBuilder::checkBox(objectName, caption, m_copyTypeGroup);
        box->setToolTip(hint);
        // Shown only under its chosen radio button, but its room stays: the radio buttons
        // keep their places whichever is chosen.
        QSizePolicy policy = box->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        box->setSizePolicy(policy);
        auto *row = new QHBoxLayout;
        row->addSpacing(20);
        row->addWidget(box);
        group->addLayout(row);
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
            // The page is fetched from the model at each toggle rather than captured. While
            // showModelState is filling the boxes, the write is skipped.
            if (!m_showingState)
                m_model.copyTypePage().*field = on;
        });
        return box;
    };

    m_synchronizeRadio = radio("RadioButton1", "&Synchronize target with source",
                               "Only copy new and changed file", CopyTypeChoice::Synchronize);
    m_removeExtrasBox =
        option("CheckBox5", "&Remove target  files or folder if no same filename in source folder",
               "", &CopyTypePage::removeExtras);
    m_mutualRadio =
        radio("RadioButton3", " Mu&tual synchronize",
              "let target and source have the same latest file", CopyTypeChoice::MutualSynchronize);
    m_copyRadio = radio("RadioButton2", " Cop&y source file or folder to target  folder",
                        "Copy all source to target", CopyTypeChoice::Copy);
    m_copyRenameBox =
        option("CheckBox2", " Rename automatically if a filename is e&xisting",
               "Uncheck means replace target with source", &CopyTypePage::renameOnCopy);
    m_moveRadio = radio("RadioButton4", "Mo&ve source file or folder to target folder",
                        "Move all source to target", CopyTypeChoice::Move);
    m_moveRenameBox =
        option("CheckBox1", " Rename automatically if a filename is existin&g",
               "Uncheck means replace target with source", &CopyTypePage::renameOnMove);
    group->addStretch(1);
}

// The builder creates the controls and their layout; this method stores the pointers and connects
// them. The pointers must be in place before the first connect, which uses them.
void TaskEditor::buildPathsPage()
{
    const PathsPageControls page = TaskEditorPageBuilder::pathsPage(this);
    m_pathsPage = page.page;
    m_nameLabel = page.nameLabel;
    m_nameEdit = page.nameEdit;
    m_nameFromPathBox = page.nameFromPathBox;
    m_sourceLabel = page.sourceLabel;
    m_addFolderButton = page.addFolderButton;
    m_optionsButton = page.optionsButton;
    m_addFilesButton = page.addFilesButton;
    m_deleteSourcesButton = page.deleteSourcesButton;
    m_sourceList = page.sourceList;
    m_volumeTagBox = page.volumeTagBox;
    m_targetLabel = page.targetLabel;
    m_addTargetButton = page.addTargetButton;
    m_deleteTargetsButton = page.deleteTargetsButton;
    m_targetList = page.targetList;

    // textChanged also fires when code changes the text, not just on typing, so Edit1Change runs
    // after a setText that alters the name.
    connect(m_nameEdit, &QLineEdit::textChanged, this, &TaskEditor::Edit1Change);
    connect(m_nameFromPathBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showingState)
            m_model.setNameFromPath(on);
    });
    connect(m_volumeTagBox, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showingState)
            m_model.setAddVolumeTag(on);
    });
    connect(m_addFolderButton, &QPushButton::clicked, this, &TaskEditor::Button6Click);
    connect(m_addFilesButton, &QPushButton::clicked, this, &TaskEditor::Button4Click);
    connect(m_deleteSourcesButton, &QPushButton::clicked, this, &TaskEditor::Button7Click);
    connect(m_optionsButton, &QPushButton::clicked, this, &TaskEditor::Button9Click);
    connect(m_addTargetButton, &QPushButton::clicked, this, &TaskEditor::Button8Click);
    connect(m_deleteTargetsButton, &QPushButton::clicked, this, &TaskEditor::Button5Click);
    connect(m_sourceList, &QTreeWidget::itemSelectionChanged, this,
            &TaskEditor::ListView2SelectItem);
    connect(m_targetList, &QTreeWidget::itemSelectionChanged, this,
            &TaskEditor::ListView1SelectItem);
}

// ---------------------------------------------------------------------------------------
// Openers
// ---------------------------------------------------------------------------------------

std::optional<DoneResult> TaskEditor::openForNew()
{
    // The model is reset before showModelState, which copies its state into the widgets.
    m_model.prepareForNew();
    // The editor object is reused, so the last run of a task edited earlier would otherwise be
    // passed to done for the new task.
    m_editedLastRun.clear();
    showModelState();
    setWindowTitle("Add new task");
    // An earlier opening may have ended on page two, where the caption is "&Done"; showEvent
    // restores the pages but not this text.
    m_nextButton->setText("&Next");
    return openModal();
}

// Edits a task in place. The last run is remembered beside the model because done passes it along
// when the result is made.
std::optional<DoneResult> TaskEditor::openForEdit(const TaskEntry &task)
{
    FillEditorFromTask(task);
    // Set after the fill, so that the mode chosen here is the one that stands when the dialog
    // runs.
    m_model.setEditInPlace(true);
    m_editedLastRun = task.lastRun;
    setWindowTitle("Edit task");
    m_nextButton->setText("&Next");
    return openModal();
}

// Starts from the same contents as an edit but produces a separate task: in-place editing is off
// and no last run is carried over.
std::optional<DoneResult> TaskEditor::openForDuplicate(const TaskEntry &task)
{
    FillEditorFromTask(task);
    m_model.setEditInPlace(false);
    m_editedLastRun.clear();
    setWindowTitle("Add a duplicated task");
    m_nextButton->setText("&Next");
    return openModal();
}

void TaskEditor::FillEditorFromTask(const TaskEntry &task)
{
    m_model.fillFromTask(task);
    showModelState();
}

std::optional<DoneResult> TaskEditor::openModal()
{
    // Clears the result of the previous opening. An accepted dialog has a fresh one, since done
    // stores it just before it accepts.
    m_result = {};
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_result;
}

void TaskEditor::showEvent(QShowEvent *event)
{
    // FormShow: every opening starts on page one.
    m_model.showCopyTypePage();
    m_copyTypePage->show();
    m_pathsPage->hide();
    m_previousButton->hide();
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------------------------------
// Showing the model
// ---------------------------------------------------------------------------------------

void TaskEditor::showModelState()
{
    // setChecked emits toggled whenever the state changes. The flag makes those handlers ignore
    // the signals, so displaying one value cannot write into a model that is still being read.
    m_showingState = true;
    const CopyTypePage &page = m_model.copyTypePage();
    m_removeExtrasBox->setChecked(page.removeExtras);
    m_copyRenameBox->setChecked(page.renameOnCopy);
    m_moveRenameBox->setChecked(page.renameOnMove);
    // Edit1Change does not look at the flag: if the text differs from the one shown, it is handed
    // back to the model here. The name box is therefore set afterwards, from the model's state at
    // that point.
    m_nameEdit->setText(q(m_model.taskName()));
    m_nameFromPathBox->setChecked(m_model.nameFromPath());
    m_volumeTagBox->setChecked(m_model.addVolumeTag());
    m_showingState = false;
    showCopyTypeSelection();
    rebuildLists();
}

// The chosen type's radio button in bold, and only its option box shown.
void TaskEditor::showCopyTypeSelection()
{
    const CopyTypeChoice choice = m_model.copyTypePage().choice;
    const struct
    {
        QRadioButton *button;
        CopyTypeChoice choice;
    } radios[] = {{m_synchronizeRadio, CopyTypeChoice::Synchronize},
                  {m_mutualRadio, CopyTypeChoice::MutualSynchronize},
                  {m_copyRadio, CopyTypeChoice::Copy},
                  {m_moveRadio, CopyTypeChoice::Move}};
    for (const auto &radio : radios) {
        const bool chosen = radio.choice == choice;
        // The blocker keeps this from calling copyTypeSelected, which would come back here. The
        // button that loses its check still emits toggled, but with off, which its handler
        // ignores.
        if (chosen && !radio.button->isChecked()) {
            const QSignalBlocker block(radio.button);
            radio.button->setChecked(true);
        }
        // Done for chosen and unchosen buttons alike, so the bold face leaves the previous choice.
        QFont font = radio.button->font();
        font.setBold(chosen);
        radio.button->setFont(font);
    }
    // At most one box shows; for MutualSynchronize all three are hidden.
    m_removeExtrasBox->setVisible(choice == CopyTypeChoice::Synchronize);
    m_copyRenameBox->setVisible(choice == CopyTypeChoice::Copy);
    m_moveRenameBox->setVisible(choice == CopyTypeChoice::Move);
}

// Throws the rows away and inserts them again in model order, which establishes the shared indexes
// that the handlers rely on.
void TaskEditor::rebuildLists()
{
    m_sourceList->clear();
    m_targetList->clear();
    const auto &sources = m_model.sources();
    for (size_t i = 0; i < sources.size(); ++i)
        insertSourceRow(static_cast<int>(i), sources[i]);
    const auto &targets = m_model.targets();
    for (size_t i = 0; i < targets.size(); ++i)
        insertTargetRow(static_cast<int>(i), targets[i]);
    // Fresh rows are unselected, so the buttons that act on a selection start disabled.
    m_deleteSourcesButton->setEnabled(false);
    m_optionsButton->setEnabled(false);
    m_deleteTargetsButton->setEnabled(false);
}

// index must be the entry's position in the model's sources. The tree takes ownership of the item,
// and deleting the item later removes its row.
QTreeWidgetItem *TaskEditor::insertSourceRow(int index, const SourceRow &row)
{
    auto *item = new QTreeWidgetItem({q(row.path), q(row.attributes)});
    item->setIcon(0, pathIcon(row.path));
    m_sourceList->insertTopLevelItem(index, item);
    return item;
}

// Same as for a source, but with the path as the sole column, since a target has no attribute
// text.
QTreeWidgetItem *TaskEditor::insertTargetRow(int index, const std::string &path)
{
    auto *item = new QTreeWidgetItem({q(path)});
    item->setIcon(0, pathIcon(path));
    m_targetList->insertTopLevelItem(index, item);
    return item;
}

void TaskEditor::warning(const QString &text)
{
    m_dialogs.message("Warning", text, Dialogs::Icon::Warning, Dialogs::Buttons::Ok);
}

// An empty list shows nothing, so callers need not test first. Paths are listed one to a line;
// their own breaks are escaped, because otherwise one path would look like two.
void TaskEditor::refuseLineBreaks(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    QStringList shown;
    for (const QString &path : paths)
        shown << visiblePath(path);
    warning("A path that holds a line break can not be kept in a task list, so it was not "
            "added:\n" +
            shown.join('\n'));
}

// ---------------------------------------------------------------------------------------
// Handlers
// ---------------------------------------------------------------------------------------

void TaskEditor::copyTypeSelected(CopyTypeChoice choice)
{
    // The model is updated first, as showCopyTypeSelection reads the choice from there.
    m_model.copyTypePage().choice = choice;
    showCopyTypeSelection();
}

// The page the model is on decides between advancing and finishing; the button's caption merely
// follows it.
void TaskEditor::Button1Click()
{
    if (m_model.onPathsPage())
        done();
    else
        next();
}

// Moves to page two without checking anything; the checks wait for done. The model's page and the
// visible page must change together, since Button1Click goes by the model.
void TaskEditor::next()
{
    m_model.next();
    m_copyTypePage->hide();
    m_pathsPage->show();
    m_nextButton->setText("&Done");
    m_optionsButton->setEnabled(false);
    m_previousButton->show();
}

// Mirrors next. Names, sources and targets already entered stay in the model and in the hidden
// widgets, so they are still there on return.
void TaskEditor::Button3Click()
{
    m_model.previous();
    m_pathsPage->hide();
    m_copyTypePage->show();
    m_nextButton->setText("&Next");
    m_previousButton->hide();
}

// Takes no argument and is separate from QDialog::done(int), which accept uses to close the
// dialog. A failed check shows a warning and returns with the dialog still open and m_result
// untouched, so the user can correct the entry and press Done again.
void TaskEditor::done()
{
    // The last run is empty for a new or duplicated task and holds the task's own for an edit.
    DoneResult result = m_model.done(m_platform, m_editedLastRun);
    switch (result.check) {
    case DoneCheck::NameEmpty:
        warning("The task name is empty.");
        return;
    case DoneCheck::NoSource:
        warning("The source folder or file is empty.");
        return;
    case DoneCheck::NoTarget:
        warning("The target folder is empty.");
        return;
    case DoneCheck::SourceTargetOverlap:
        warning("The source and the target folder are the same folder, or one lies inside the "
                "other, so the task could not run:\nSource: " +
                q(result.overlapSource) + "\nTarget: " + q(result.overlapTarget));
        return;
    case DoneCheck::Ok:
        break;
    }
    // Must precede accept: once exec returns, openModal hands m_result to the caller.
    m_result = std::move(result);
    accept();
}

// Passes the text to the model, then shows whatever the model now says about naming from the path.
// The blocker stops that display from coming back as a click on the box.
void TaskEditor::Edit1Change(const QString &text)
{
    m_model.setTaskName(text.toStdString());
    const QSignalBlocker block(m_nameFromPathBox);
    m_nameFromPathBox->setChecked(m_model.nameFromPath());
}

// Asks for one folder and offers it to the model, which decides whether it is taken. The widgets
// follow the outcome: a row for an added folder, a message for a line break, and nothing for an
// empty or already listed path.
void TaskEditor::Button6Click()
{
    const QString folder =
        m_dialogs.browseFolder("Select a SOURCE folder:", chooserFolder(m_sourceList));
    const std::string path = folder.toStdString();
    switch (m_model.addSourceFolder(path)) {
    case AddOutcome::Added: {
        // The model chooses the position, so it is asked for after the addition and the row is
        // inserted at that same index.
        const int index = m_model.sourceIndex(path);
        insertSourceRow(index, m_model.sources()[static_cast<size_t>(index)]);
        m_nameEdit->setText(q(m_model.taskName())); // the folder may have named the task
        break;
    }
    case AddOutcome::RefusedLineBreak:
        refuseLineBreaks({folder});
        break;
    case AddOutcome::AlreadyListed:
    case AddOutcome::Empty:
        break;
    }
    ListView2SelectItem(); // the selected row may have moved down
}

// Handles several files in one go. Added files get their rows at once, while refused ones are
// gathered so that a single message names them all; duplicates are passed over silently.
void TaskEditor::Button4Click()
{
    m_fileDialog.initialFolder = chooserFolder(m_sourceList);
    const std::optional<QStringList> chosen = m_dialogs.openFiles(m_fileDialog);
    if (!chosen)
        return;
    QStringList refused;
    for (const QString &file : *chosen) {
        const std::string path = file.toStdString();
        const AddOutcome outcome = m_model.addSourceFile(path);
        if (outcome == AddOutcome::Added) {
            // Looked up anew for each file, because an earlier addition can shift the positions.
            const int index = m_model.sourceIndex(path);
            insertSourceRow(index, m_model.sources()[static_cast<size_t>(index)]);
        } else if (outcome == AddOutcome::RefusedLineBreak) {
            refused << file;
        }
    }
    // One update after the loop is enough, as the name is read from the model's final state.
    m_nameEdit->setText(q(m_model.taskName()));
    ListView2SelectItem();
    // Shown last, so the list, name and buttons are already up to date behind the modal message.
    refuseLineBreaks(refused);
}

void TaskEditor::Button7Click()
{
    // Read before the deletion, since afterwards the selection is gone and the remaining rows have
    // moved up. Removing rows 1 and 3 of four must reach the model as 1 and 3.
    const std::vector<int> rows = selectedRows(m_sourceList);
    {
        const QSignalBlocker block(m_sourceList); // list and model differ until both are done
        // selectedItems returns its own list, so deleting the items, which takes them out of the
        // tree, does not disturb the loop.
        qDeleteAll(m_sourceList->selectedItems());
    }
    m_model.removeSources(rows);
    // The selection signal was blocked above, so the buttons are brought up to date by hand.
    ListView2SelectItem();
}

// Follows the pattern of Button6Click for targets. The task name is not refreshed, and the Delete
// button needs no update because inserting a row leaves the selection as it was.
void TaskEditor::Button8Click()
{
    const QString folder =
        m_dialogs.browseFolder("Select a TARGET folder:", chooserFolder(m_targetList));
    const std::string path = folder.toStdString();
    switch (m_model.addTarget(path)) {
    case AddOutcome::Added:
        insertTargetRow(m_model.targetIndex(path), path);
        break;
    case AddOutcome::RefusedLineBreak:
        refuseLineBreaks({folder});
        break;
    case AddOutcome::AlreadyListed:
    case AddOutcome::Empty:
        break;
    }
}

void TaskEditor::Button5Click()
{
    // Taken first for the same reason as with sources: the model needs the indexes from before the
    // deletion.
    const std::vector<int> rows = selectedRows(m_targetList);
    {
        const QSignalBlocker block(m_targetList);
        qDeleteAll(m_targetList->selectedItems());
    }
    m_model.removeTargets(rows);
    // The selected rows are gone and their signal was blocked, so the button is switched off
    // directly.
    m_deleteTargetsButton->setEnabled(false);
}

void TaskEditor::Button9Click()
{
    const std::vector<int> selected = selectedRows(m_sourceList);
    if (selected.empty())
        return;
    // With several rows selected, the topmost one is edited; ListView2SelectItem judges the
    // Options button by that same row.
    const int index = selected.front();
    // A copy, so the path and attributes stay valid while the modal dialog runs, whatever happens
    // to the model's list.
    const SourceRow row = m_model.sources()[static_cast<size_t>(index)];
    if (!HasToken(row.attributes, "[FD]"))
        return; // a file is copied as it is: its row stays "[FL]"
    const std::optional<std::string> attributes =
        m_optionsDialog.editAttributes(row.path, row.attributes);
    // Cancelled: the model and the row keep their old text.
    if (!attributes)
        return;
    // The model and column 1 of the row are both updated, since the list does not read from the
    // model by itself.
    m_model.setSourceAttributes(index, *attributes);
    m_sourceList->topLevelItem(index)->setText(1, q(*attributes));
}

// Sets the Delete and Options buttons from the topmost selected source. It runs on selection
// changes and is also called directly after the source list has been altered.
void TaskEditor::ListView2SelectItem()
{
    const std::vector<int> selected = selectedRows(m_sourceList);
    // The second test covers moments when the list has more rows than the model: with two sources
    // and row 2 selected, the buttons go off instead of the vector being read past its end.
    if (selected.empty() || static_cast<size_t>(selected.front()) >= m_model.sources().size()) {
        m_deleteSourcesButton->setEnabled(false);
        m_optionsButton->setEnabled(false);
        return;
    }
    m_deleteSourcesButton->setEnabled(true);
    const std::string &attributes =
        m_model.sources()[static_cast<size_t>(selected.front())].attributes;
    // Any selected source can be deleted, but options apply to a folder, so a file in the topmost
    // selected row leaves this button off.
    m_optionsButton->setEnabled(HasToken(attributes, "[FD]"));
}

void TaskEditor::ListView1SelectItem()
{
    // Needs no look at the model, because the button depends on nothing but whether a row is
    // selected.
    m_deleteTargetsButton->setEnabled(!m_targetList->selectedItems().isEmpty());
}

} // namespace tarnwick
