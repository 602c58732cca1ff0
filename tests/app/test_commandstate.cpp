// The main window's enabling rules on their own: what each phase of a run and each change
// to the rows enables, control by control.

#include "commandstate.h"
#include "wholetext.h"

#include <QTest>
#include <set>

using namespace tarnwick;

namespace {

using Commands = std::set<Command>;

// The commands whose enabling differs from that of a window just built.
Commands changedFromStart(const CommandState &state)
{
    // The measure is a fresh CommandState, not a fixed list, so the start values need no copy
    // here. A command enters the set whether it was switched on or off; the set does not tell the
    // direction.
    const CommandState start;
    Commands changed;
    // Relies on the Command values running from 0 to kCommandCount - 1 without gaps.
    for (int i = 0; i < kCommandCount; ++i) {
        const auto command = static_cast<Command>(i);
        if (state.isEnabled(command) != start.isEnabled(command))
            changed.insert(command);
    }
    return changed;
}

const Commands kRun = {Command::RunButton, Command::RunMenuItem, Command::RunPopupItem};
const Commands kRunAll = {Command::RunAllButton, Command::RunAllMenuItem};

// a is a copy, so kRun and kRunAll stay unchanged when they are combined; a command in both sets
// counts once.
Commands operator+(Commands a, const Commands &b)
{
    a.insert(b.begin(), b.end());
    return a;
}

} // namespace

// Lets addColumn and QFETCH carry the type through the test table. The macro has to stand at
// global scope, outside the namespaces.
Q_DECLARE_METATYPE(RunPhaseChange)
Q_DECLARE_METATYPE(Commands)

class TestCommandState : public QObject
{
    Q_OBJECT

private slots:
    void eachPhaseEnablesItsControls_data()
    {
        QTest::addColumn<RunPhaseChange>("change");
        QTest::addColumn<Commands>("enabled");
        QTest::newRow("run started")
            << RunPhaseChange{RunPhase::Running, RunPhaseCause::RunStarted, false}
            << Commands{Command::StopAllButton, Command::StopAllMenuItem};
        // Stop gives back only the toolbar's Delete and Run All buttons, not their menu items.
        QTest::newRow("rows stopped")
            << RunPhaseChange{RunPhase::Running, RunPhaseCause::RowsStopped, false}
            << kRun + Commands{Command::DeleteButton, Command::RunAllButton};
        // Differs from the row before in the phase as well as the cause: here both Run All
        // commands come and the Delete button does not.
        QTest::newRow("all stopped")
            << RunPhaseChange{RunPhase::Stopping, RunPhaseCause::AllStopped, false}
            << kRun + kRunAll;
        // This row and the next differ only in the last field. With false just the two Run All
        // commands are in the set; with true the three Run commands join them, five in all.
        QTest::newRow("run ended, nothing left to run")
            << RunPhaseChange{RunPhase::Idle, RunPhaseCause::RunEnded, false} << kRunAll;
        QTest::newRow("run ended, Run stays available")
            << RunPhaseChange{RunPhase::Idle, RunPhaseCause::RunEnded, true} << kRun + kRunAll;
    }
    void eachPhaseEnablesItsControls()
    {
        QFETCH(RunPhaseChange, change);
        QFETCH(Commands, enabled);
        CommandState state;
        state.runPhaseChanged(change);
        // Equality of the whole sets, so a command that changes without being listed fails the row
        // too.
        QVERIFY(changedFromStart(state) == enabled);
    }

    void stoppingDisablesStopAndStopAll()
    {
        CommandState state;
        state.runPhaseChanged({RunPhase::Running, RunPhaseCause::RunStarted, false});
        TaskListFacts selectedNewRow;
        selectedNewRow.rowCount = 1;
        selectedNewRow.selectedCount = 1;
        state.rowSelectionChanged(selectedNewRow, TaskState::New);
        // Shows that both Stop commands were on beforehand; without it the checks after the stop
        // would pass even if they had never been enabled.
        QVERIFY(state.isEnabled(Command::StopButton) && state.isEnabled(Command::StopMenuItem));

        state.runPhaseChanged({RunPhase::Stopping, RunPhaseCause::AllStopped, false});
        for (Command command : {Command::StopButton, Command::StopMenuItem, Command::StopAllButton,
                                Command::StopAllMenuItem})
            QVERIFY(!state.isEnabled(command));
    }

    void deletingTheLastRowDisablesOnlyTheRunAllButton()
    {
        CommandState state;
        TaskEntry task;
        task.checked = false;
        task.state = TaskState::RanOver;
        // Loading goes in two steps, taskLoaded for the row and then listLoaded once, before any
        // row is selected.
        state.taskLoaded(task);
        state.listLoaded();
        TaskListFacts selected;
        selected.rowCount = 1;
        selected.selectedCount = 1;
        state.rowSelectionChanged(selected, TaskState::RanOver);

        // Default facts stand for the list left empty by the deletion.
        state.rowsDeleted(TaskListFacts{});
        QVERIFY(!state.isEnabled(Command::RunAllButton));
        QVERIFY(state.isEnabled(Command::RunAllMenuItem));
        QVERIFY(!state.isEnabled(Command::DeleteButton) && !state.isEnabled(Command::EditButton));
        // The toolbar's Compare button stays; only the menu item goes.
        QVERIFY(state.isEnabled(Command::CompareButton));
        QVERIFY(!state.isEnabled(Command::CompareMenuItem));

        // Goes on with the same state: a deletion that leaves one ticked row must have Run
        // enabled, although no selection is set in the facts.
        TaskListFacts tickedLeft;
        tickedLeft.rowCount = 1;
        tickedLeft.anyTicked = true;
        state.rowsDeleted(tickedLeft);
        QVERIFY(state.isEnabled(Command::RunButton));
    }
};

TARNWICK_WINDOW_TEST_MAIN(TestCommandState)
#include "test_commandstate.moc"
