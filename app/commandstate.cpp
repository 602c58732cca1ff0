/*
 * Keeps one enabled flag for each Command and changes the flags in answer to events in the window.
 * Each event method receives the facts it needs and passes groups of commands to set; the flags it
 * does not name keep their value. The result therefore depends on the order of events, not just on
 * the latest facts: selecting a row switches commands on, while a click with nothing selected
 * switches them off. Nothing here touches a control, so a change becomes visible when the flags
 * are next applied.
 */
#include "commandstate.h"

namespace tarnwick {

CommandState::CommandState()
{
    // Row commands wait for a row; the popup's list commands are on until it first opens.
    set({Command::OpenSourcePopupItem, Command::OpenTargetPopupItem, Command::SaveListAsPopupItem,
         Command::TickAllPopupItem, Command::TickNonePopupItem, Command::MoveUpPopupItem,
         Command::MoveDownPopupItem, Command::MoveToTopPopupItem, Command::MoveToBottomPopupItem},
        true);
}

void CommandState::set(std::initializer_list<Command> commands, bool enabled)
{
    for (Command command : commands)
        m_enabled[index(command)] = enabled;
}

// Run is the one group here that includes its popup item. The popup items for deleting and editing
// are left out of setDelete and setEdit, because popupOpening decides them.
void CommandState::setRun(bool enabled)
{
    set({Command::RunButton, Command::RunPopupItem, Command::RunMenuItem}, enabled);
}

void CommandState::setRunAll(bool enabled)
{
    set({Command::RunAllButton, Command::RunAllMenuItem}, enabled);
}

void CommandState::setStop(bool enabled)
{
    set({Command::StopButton, Command::StopMenuItem}, enabled);
}

void CommandState::setStopAll(bool enabled)
{
    set({Command::StopAllButton, Command::StopAllMenuItem}, enabled);
}

void CommandState::setEdit(bool enabled)
{
    set({Command::EditButton, Command::EditMenuItem}, enabled);
}

void CommandState::setCompare(bool enabled)
{
    set({Command::CompareButton, Command::CompareMenuItem}, enabled);
}

void CommandState::setDelete(bool enabled)
{
    set({Command::DeleteButton, Command::DeleteMenuItem}, enabled);
}

void CommandState::listClicked(const TaskListFacts &list)
{
    // This is where the row commands go off after the selection is emptied; rowSelectionChanged
    // returns early in that case. The flags that are already on for a selected row are left as
    // they are.
    if (list.selectedCount == 0) {
        setDelete(false);
        setCompare(false);
        setStop(false);
        setEdit(false);
        set({Command::CopyTaskMenuItem}, false);
    }
    // With an empty list, Run, Run All and Stop All keep the state they had.
    if (list.rowCount == 0)
        return;
    setRunAll(true);
    ticksChanged(list);
    // A running task can only switch Stop All on here; finding none does not switch it off.
    if (list.anyRunning)
        setStopAll(true);
}

void CommandState::ticksChanged(const TaskListFacts &list)
{
    setRun(list.anyTicked);
}

void CommandState::rowSelectionChanged(const TaskListFacts &list, TaskState rowState)
{
    // The change may be a row losing its selection. If two rows were selected and one is released,
    // the count is 1 and the commands below still apply; at 0 nothing is enabled.
    if (list.selectedCount == 0)
        return;
    setDelete(true);
    setCompare(true);
    set({Command::CopyTaskMenuItem}, true);
    setEdit(true);
    // The state is that of the row that changed. Stopped and RanOver leave both stop groups as
    // they were, so an earlier row that can be stopped keeps them on.
    if (rowState != TaskState::Stopped && rowState != TaskState::RanOver) {
        setStop(true);
        setStopAll(true);
    }
    if (list.firstSelectedTicked) {
        setRun(true);
        set({Command::RunAllMenuItem}, true);
    }
}

void CommandState::popupOpening(const TaskListFacts &list)
{
    const std::initializer_list<Command> moves = {
        Command::MoveUpPopupItem, Command::MoveDownPopupItem, Command::MoveToTopPopupItem,
        Command::MoveToBottomPopupItem};
    const std::initializer_list<Command> rowItems = {
        Command::DeletePopupItem, Command::EditPopupItem, Command::DuplicatePopupItem,
        Command::OpenSourcePopupItem, Command::OpenTargetPopupItem};
    if (list.selectedCount == 0) {
        set(moves, false);
        set(rowItems, false);
    } else {
        set(rowItems, true);
        // Moving needs at least two rows. With one row selected, the edges count: on the first of
        // three rows, up and top are off while down and bottom are on. With several selected, all
        // four are on wherever the rows lie.
        if (list.rowCount < 2) {
            set(moves, false);
        } else if (list.selectedCount == 1) {
            set({Command::MoveUpPopupItem, Command::MoveToTopPopupItem}, !list.firstRowSelected);
            set({Command::MoveDownPopupItem, Command::MoveToBottomPopupItem},
                !list.lastRowSelected);
        } else {
            set(moves, true);
        }
    }
    set({Command::TickAllPopupItem, Command::TickNonePopupItem}, list.rowCount > 0);
    setSaveListAs(list);
}

void CommandState::taskMenuOpening(const TaskListFacts &list)
{
    setSaveListAs(list);
}

void CommandState::setSaveListAs(const TaskListFacts &list)
{
    set({Command::SaveListAsMenuItem, Command::SaveListAsPopupItem}, list.rowCount > 0);
}

void CommandState::allTicked(bool ticked)
{
    setRun(ticked);
}

void CommandState::rowsDeleted(const TaskListFacts &list)
{
    setDelete(false);
    setStop(false);
    setEdit(false);
    // Run goes off first and comes back below only if a remaining row is ticked.
    setRun(false);
    set({Command::CopyTaskMenuItem, Command::CompareMenuItem}, false);
    if (list.rowCount == 0)
        set({Command::RunAllButton}, false);
    else if (list.anyTicked)
        setRun(true);
}

void CommandState::listCleared()
{
    setDelete(false);
    setRun(false);
    setStop(false);
    setEdit(false);
    set({Command::CopyTaskMenuItem, Command::CompareMenuItem}, false);
}

void CommandState::taskLoaded(const TaskEntry &task)
{
    // Called once for each task, so it only switches on: a task that is neither new nor checked
    // must not undo what an earlier one enabled.
    if (task.state == TaskState::New) {
        setRun(true);
        setStopAll(true);
    }
    if (task.checked)
        setRun(true);
}

void CommandState::listLoaded()
{
    setRunAll(true);
}

void CommandState::editorStored()
{
    setRun(true);
    setRunAll(true);
}

void CommandState::selectedRowStarted()
{
    setStop(true);
}

void CommandState::runPhaseChanged(const RunPhaseChange &change)
{
    switch (change.cause) {
    case RunPhaseCause::RunStarted:
        setStopAll(true);
        break;
    case RunPhaseCause::RowsStopped:
        // Only the toolbar's Delete button, and only Run All's button.
        set({Command::DeleteButton, Command::RunAllButton}, true);
        setRun(true);
        setStop(false);
        break;
    case RunPhaseCause::AllStopped:
        setStop(false);
        setStopAll(false);
        setRun(true);
        setRunAll(true);
        break;
    case RunPhaseCause::RunEnded:
        // A false value leaves Run as it is and does not switch it off.
        if (change.runStaysAvailable)
            setRun(true);
        setRunAll(true);
        break;
    }
}

} // namespace tarnwick
