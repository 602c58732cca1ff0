/*
 * Creates the toolbar buttons, menu bar entries and popup entries and connects each straight to a
 * MainWindow handler. A control built with a Command is also stored in m_controls at that
 * command's index, and show later walks the array and copies the enabling from a CommandState into
 * the controls. A control built without a Command is left alone by show, so it stays enabled. One
 * action can have several controls, each with its own Command, because their enabling can differ.
 * A helper object on the toolbar keeps its minimum width in step with the captions.
 */
#include "commandcontrols.h"

#include "images.h"
#include "mainwindow.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <algorithm>

namespace tarnwick {

namespace {

// Keeps the toolbar's captions whole: the toolbar (and so the window) is never narrower than
// every button with its caption under its picture, in the font and style in use.
class ToolbarCaptions : public QObject
{
public:
    // The toolbar is the QObject parent and so deletes this object. The buttons have to exist
    // already, because the first width is worked out here and the list is not extended later.
    ToolbarCaptions(QWidget *toolbar, QList<QToolButton *> buttons)
        : QObject(toolbar), m_toolbar(toolbar), m_buttons(std::move(buttons))
    {
        toolbar->installEventFilter(this);
        fit();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A font or style change alters the buttons' size hints, and showing the toolbar is a
        // further moment to measure them. The event is only observed: the base class returns
        // false, so the toolbar still handles it.
        if (watched == m_toolbar &&
            (event->type() == QEvent::Show || event->type() == QEvent::FontChange ||
             event->type() == QEvent::StyleChange))
            fit();
        return QObject::eventFilter(watched, event);
    }

private:
    // Room every button needs with its caption under the picture.
    int captionedWidth() const
    {
        int width = 0;
        // Each button counts with the larger of its set minimum and its size hint. With hints of
        // 38 and 51 and a minimum of 43, two buttons need 43 + 51 = 94, and the side margins of 2
        // + 2 make 98. The row's spacing is 0, so no gaps are added; a spacing other than 0 would
        // have to be counted here.
        for (QToolButton *button : m_buttons)
            width += std::max(button->minimumWidth(), button->sizeHint().width());
        const QMargins margins = m_toolbar->layout()->contentsMargins();
        return width + margins.left() + margins.right();
    }

    void fit() { m_toolbar->setMinimumWidth(captionedWidth()); }

    QWidget *m_toolbar = nullptr;
    QList<QToolButton *> m_buttons;
};

} // namespace

// The toolbar must come without a layout, since buildToolbar installs one and a widget can hold
// only one.
CommandControls::CommandControls(MainWindow &window, QWidget *toolbar)
{
    buildToolbar(window, toolbar);
    buildMenus(window);
}

void CommandControls::buildToolbar(MainWindow &window, QWidget *toolbar)
{
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(0);
    // Makes one button and appends it to the row, so the order of the calls below is the order on
    // screen. The handler is a generic parameter and can be a member function or a lambda. With
    // the window as the connection's context, Qt drops the connection when the window is
    // destroyed.
    const auto button = [this, &window, row,
                         toolbar](const char *name, const QString &caption, const QString &hint,
                                  ToolbarIcon icon, auto handler,
                                  std::optional<Command> command = std::nullopt) {
        auto *b = new QToolButton(toolbar);
        b->setObjectName(name);
        b->setText(caption);
        if (!hint.isEmpty())
            b->setToolTip(hint);
        b->setIcon(toolbarIcon(icon));
        b->setIconSize(QSize(24, 24));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setMinimumWidth(43);
        QObject::connect(b, &QToolButton::clicked, &window, handler);
        row->addWidget(b);
        // Without a command the button gets no entry in m_controls, and no CommandState can
        // disable it. New, Options, About, Help and Exit are built that way.
        if (command)
            m_controls[static_cast<size_t>(*command)] = b;
        return b;
    };
    button("SpeedButton3", "New", "Add a new task", ToolbarIcon::New, &MainWindow::addNewTask);
    button("SpeedButton1", "Run", "Run the tasks", ToolbarIcon::Run, &MainWindow::runChecked,
           Command::RunButton);
    button("SpeedButton8", "Run All", "Run all unfinished tasks", ToolbarIcon::RunAll,
           &MainWindow::runAll, Command::RunAllButton);
    button("SpeedButton6", "Stop", "Pause the tasks", ToolbarIcon::Stop, &MainWindow::stopSelected,
           Command::StopButton);
    button("SpeedButton7", "Stop All", "Stop all running tasks", ToolbarIcon::StopAll,
           &MainWindow::stopAll, Command::StopAllButton);
    button("SpeedButton5", "Comp.", "Compare source with target", ToolbarIcon::Compare,
           &MainWindow::showCompareWindow, Command::CompareButton);
    button("SpeedButton11", "Edit", "Edit the task settings", ToolbarIcon::Edit,
           &MainWindow::editTask, Command::EditButton);
    button("SpeedButton4", "Delete", "Delete the tasks", ToolbarIcon::Delete,
           &MainWindow::deleteSelected, Command::DeleteButton);
    button("SpeedButton30", "Options", "Change options", ToolbarIcon::Options,
           &MainWindow::showSettings);
    button("SpeedButton10", "About", QString(), ToolbarIcon::About, &MainWindow::showAbout);
    button("SpeedButton9", "Help", QString(), ToolbarIcon::Help, &MainWindow::showHelp);
    button("SpeedButton2", "Exit", QString(), ToolbarIcon::Exit, &MainWindow::exitProgram);
    // The stretch takes the spare width at the right, so the buttons stay together at the left
    // when the window is wide.
    row->addStretch(1);
    // This has to follow the last button call, because it collects the buttons that exist now. The
    // toolbar owns the new object, so no pointer to it is kept.
    new ToolbarCaptions(toolbar, toolbar->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly));
}

void CommandControls::buildMenus(MainWindow &window)
{
    // The menu counterpart of the button helper: it appends an action to the given menu, which
    // owns it, and files it under its command if it has one. Separators are added between the
    // calls, so moving a call can move an entry into another group.
    const auto item = [this, &window](QMenu *menu, const char *name, const QString &caption,
                                      auto handler, std::optional<Command> command = std::nullopt) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, &window, handler);
        if (command)
            m_controls[static_cast<size_t>(*command)] = action;
        return action;
    };

    QMenuBar *bar = window.menuBar();
    bar->setObjectName("MainMenu1");
    QMenu *task = bar->addMenu("&Task");
    m_taskMenu = task;
    item(task, "New1", "&New Task", &MainWindow::addNewTask);
    // This entry and the popup's duplicate entry run the same handler under separate commands:
    // this one is switched as rows are selected, the popup's one when the popup opens.
    item(task, "CopyaTask1", "&Copy a Task", &MainWindow::duplicateTask, Command::CopyTaskMenuItem);
    task->addSeparator();
    item(task, "LoadList1", "&Load Task List", &MainWindow::importTaskList);
    item(task, "RecoverList1", "Load &Default Task List", &MainWindow::loadDefaultTaskList);
    item(task, "SaveListAs1", "&Save Task List As ...", &MainWindow::saveTaskListAs,
         Command::SaveListAsMenuItem);
    task->addSeparator();
    item(task, "Exit1", "E&xit", &MainWindow::exitProgram);

    QMenu *operation = bar->addMenu("&Operation");
    item(operation, "Backup2", "&Run", &MainWindow::runChecked, Command::RunMenuItem);
    item(operation, "BackupAll1", "Run &All", &MainWindow::runAll, Command::RunAllMenuItem);
    item(operation, "Pause1", "&Pause", &MainWindow::stopSelected, Command::StopMenuItem);
    item(operation, "StopAll1", "&Stop All", &MainWindow::stopAll, Command::StopAllMenuItem);
    operation->addSeparator();
    item(operation, "Remove2", "Re&move", &MainWindow::deleteSelected, Command::DeleteMenuItem);
    item(operation, "Compare1", "&Compare", &MainWindow::showCompareWindow,
         Command::CompareMenuItem);

    QMenu *settings = bar->addMenu("&Settings");
    item(settings, "Property2", "&Edit", &MainWindow::editTask, Command::EditMenuItem);
    item(settings, "Options1", "&Options", &MainWindow::showSettings);

    QMenu *help = bar->addMenu("&Help");
    item(help, "Help2", "&Help", &MainWindow::showHelp);
    item(help, "Website1", "&Website", &MainWindow::showWebsite);
    item(help, "About1", "&About...", &MainWindow::showAbout);

    // The window owns the popup, but it belongs to no menu bar and is not opened here; popupMenu
    // hands it out for that.
    QMenu *popup = m_popupMenu = new QMenu(&window);
    popup->setObjectName("PopupMenu1");
    item(popup, "Run1", "&Run", &MainWindow::runChecked, Command::RunPopupItem);
    item(popup, "Remove1", "Re&move", &MainWindow::deleteSelected, Command::DeletePopupItem);
    item(popup, "Edit1", "&Property", &MainWindow::editTask, Command::EditPopupItem);
    item(popup, "Duplicatetask1", "&Duplicate task", &MainWindow::duplicateTask,
         Command::DuplicatePopupItem);
    popup->addSeparator();
    item(popup, "SelectAll1", "Select &All", &MainWindow::tickAll, Command::TickAllPopupItem);
    item(popup, "InverseSelect1", "Select &None", &MainWindow::tickNone,
         Command::TickNonePopupItem);
    // Handlers that need an argument are wrapped in a lambda. Here false asks for the source and
    // true for the target, and the move entries below pass their RowMove the same way. The lambdas
    // hold the window by reference, which is sound because the connection ends with the window.
    item(
        popup, "OpenSource1", "Open &Source", [&window] { window.openTaskPath(false); },
        Command::OpenSourcePopupItem);
    item(
        popup, "OpenTarget1", "Open &Target", [&window] { window.openTaskPath(true); },
        Command::OpenTargetPopupItem);
    popup->addSeparator();
    item(popup, "Importtasklist1", "&Load task list", &MainWindow::importTaskList);
    item(popup, "Loaddefaulttasklist1", "R&estore default list", &MainWindow::loadDefaultTaskList);
    item(popup, "Savetasklistas1", "Sa&ve list as...", &MainWindow::saveTaskListAs,
         Command::SaveListAsPopupItem);
    popup->addSeparator();
    item(
        popup, "MoveUp1", "Move &up", [&window] { window.moveSelected(RowMove::Up); },
        Command::MoveUpPopupItem);
    item(
        popup, "Movedown1", "Move do&wn", [&window] { window.moveSelected(RowMove::Down); },
        Command::MoveDownPopupItem);
    item(
        popup, "Movetotop1", "Move to t&op", [&window] { window.moveSelected(RowMove::ToTop); },
        Command::MoveToTopPopupItem);
    item(
        popup, "Movetobottom1", "Move to &bottom",
        [&window] { window.moveSelected(RowMove::ToBottom); }, Command::MoveToBottomPopupItem);
}

void CommandControls::show(const CommandState &state)
{
    // The commands are numbered from 0 without gaps, so the loop index is both the Command and the
    // array index. QAction is not a QWidget, and their setEnabled functions are unrelated, hence
    // the two casts. An entry with no control is null, fails both casts and is skipped.
    for (int i = 0; i < kCommandCount; ++i) {
        const bool enabled = state.isEnabled(static_cast<Command>(i));
        QObject *control = m_controls[static_cast<size_t>(i)];
        if (auto *action = qobject_cast<QAction *>(control))
            action->setEnabled(enabled);
        else if (auto *widget = qobject_cast<QWidget *>(control))
            widget->setEnabled(enabled);
    }
}

} // namespace tarnwick
