#pragma once

// Every enabling rule of the main window in one place. The window tells it what happened
// (a click in the list, a row selected, rows deleted or loaded, the popup menu opening, a
// change of the run's phase) with the facts it needs, and then shows which of its controls
// are enabled. The rules change controls one by one where the designed program does (e.g.
// Stop enables only the toolbar's Delete button), so each control has an entry of its own.

#include "runhost.h"

#include <array>
#include <initializer_list>

namespace tarnwick {

enum class Command {
    RunButton,
    RunMenuItem,
    RunPopupItem,
    RunAllButton,
    RunAllMenuItem,
    StopButton,
    StopMenuItem,
    StopAllButton,
    StopAllMenuItem,
    CompareButton,
    CompareMenuItem,
    EditButton,
    EditMenuItem,
    EditPopupItem,
    DeleteButton,
    DeleteMenuItem,
    DeletePopupItem,
    CopyTaskMenuItem,
    DuplicatePopupItem,
    OpenSourcePopupItem,
    OpenTargetPopupItem,
    SaveListAsMenuItem,
    SaveListAsPopupItem,
    TickAllPopupItem,
    TickNonePopupItem,
    MoveUpPopupItem,
    MoveDownPopupItem,
    MoveToTopPopupItem,
    MoveToBottomPopupItem,
};
inline constexpr int kCommandCount = static_cast<int>(Command::MoveToBottomPopupItem) + 1;

// What the rules need to know about the task list at the moment.
struct TaskListFacts
{
    int rowCount = 0;
    int selectedCount = 0;
    bool anyTicked = false;
    bool anyRunning = false;
    bool firstRowSelected = false;
    bool lastRowSelected = false;
    // The first selected row has its box ticked.
    bool firstSelectedTicked = false;
};

class CommandState
{
public:
    // The enabling of a window that has just been built with an empty list.
    CommandState();

    bool isEnabled(Command command) const { return m_enabled[index(command)]; }

    // A click in the task list (after a check box has changed).
    void listClicked(const TaskListFacts &list);
    // The user ticked or cleared a row's box (mouse or keyboard): Run follows the ticks.
    void ticksChanged(const TaskListFacts &list);
    // A row became selected or unselected; rowState is that row's state.
    void rowSelectionChanged(const TaskListFacts &list, TaskState rowState);
    // The popup menu of the list is about to open.
    void popupOpening(const TaskListFacts &list);
    // The Task menu is about to open.
    void taskMenuOpening(const TaskListFacts &list);
    // Every box ticked (true) or cleared (false) by the popup menu.
    void allTicked(bool ticked);
    // The selected rows were deleted; list describes what is left.
    void rowsDeleted(const TaskListFacts &list);
    // The list is about to be replaced by one read from a file.
    void listCleared();
    // One task of a list file was added.
    void taskLoaded(const TaskEntry &task);
    // A list file has been read (after its tasks were added).
    void listLoaded();
    // The task editor stored its tasks in the list.
    void editorStored();
    // A selected row started running: it can be stopped.
    void selectedRowStarted();
    // The runner moved the run into a new phase.
    void runPhaseChanged(const RunPhaseChange &change);

private:
    static int index(Command command) { return static_cast<int>(command); }
    void set(std::initializer_list<Command> commands, bool enabled);
    void setRun(bool enabled);
    void setRunAll(bool enabled);
    void setStop(bool enabled);
    void setStopAll(bool enabled);
    void setEdit(bool enabled);
    void setCompare(bool enabled);
    void setDelete(bool enabled);
    // Both "save list as" items: on while the list has a task to save.
    void setSaveListAs(const TaskListFacts &list);

    std::array<bool, kCommandCount> m_enabled{};
};

} // namespace tarnwick
