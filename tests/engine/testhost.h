#pragma once

// The engine's status sink and run host for tests: records everything the engine shows or
// changes, answers its
// questions from a script and lets a test act inside pumpMessages (e.g. press Stop after a
// number of pumps), so that no test needs a window, a thread or a timer.

#include "runhost.h"
#include "statussink.h"
#include "taskentry.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tarnwick {

class TestHost : public StatusSink, public RunHost
{
public:
    struct Line
    {
        std::string text; // as appended, time stamp included when it has one
        RowImage image = RowImage::Info;
        std::string reason; // a failure's reason, when the engine gave one
    };

    // --- Recorded output ---
    std::vector<Line> lines;
    std::vector<std::string> activityTexts;
    std::vector<std::string> elapsedTexts;
    int clearCount = 0;
    int pumpCount = 0;
    std::vector<std::string> spaceQuestions;
    std::vector<std::string> confirmQuestions;
    std::vector<std::string> results;

    // --- Scripted answers ---
    // Answers of the space box, taken in order; when none is left, defaultSpaceAnswer.
    std::deque<SpaceAnswer> spaceAnswers;
    SpaceAnswer defaultSpaceAnswer = SpaceAnswer::Abort;
    // Runs after a space answer is chosen, before it is returned (e.g. to free room).
    std::function<void(SpaceAnswer)> onSpaceAnswer;
    std::deque<bool> confirmAnswers;
    bool defaultConfirmAnswer = false;
    // Runs inside pumpMessages with the number of pumps so far (1 for the first).
    std::function<void(int)> onPump;

    // --- Live settings, read by the engine at the moment of use ---
    LiveSettings settings;

    // --- Task rows ---
    std::vector<TaskEntry> rows;
    std::vector<bool> selected; // shorter than rows: the missing ones are not selected
    void addRow(const TaskEntry &entry, bool isSelected = false);

    // --- Progress bar ---
    int progressMaximum = 0;
    int progressPosition = 0;
    int progressSteps = 0;
    bool progressVisible = false;
    std::vector<std::string> progressCalls; // "max 6", "pos 0", "step", "show", "hide"

    // --- Elapsed-time timer ---
    bool timerOn = false;
    int timerStarts = 0;
    int timerStops = 0;

    // --- Phases of the run, in order ---
    std::vector<RunPhaseChange> phases;
    int phaseCount(RunPhaseCause cause) const;

    // --- Helpers for assertions ---
    // Sets flag to true at the pump numbered pumps (counted from now on).
    void setFlagAfterPumps(bool &flag, int pumps);
    // Texts of the lines with the given image, in order.
    std::vector<std::string> linesWithImage(RowImage image) const;
    // True when some line's text ends with message (so the time stamp does not matter).
    bool hasLineEndingWith(const std::string &message) const;
    // Number of lines whose text ends with message.
    int countLinesEndingWith(const std::string &message) const;
    // Messages of all lines with the stamp cut off: everything after the first stampLength
    // characters and the blank behind them (stampLength 0 gives the texts unchanged).
    std::vector<std::string> messages(size_t stampLength) const;
    std::string lastActivity() const;

    // --- StatusSink and RunHost ---
    void appendStatusLine(const std::string &text, RowImage image) override;
    void appendFailureLine(const std::string &text, RowImage image,
                           const std::string &reason) override;
    void clearStatusList() override;
    void setActivityText(const std::string &text) override;
    void setElapsedText(const std::string &text) override;
    void pumpMessages() override;
    SpaceAnswer askNoSpace(const std::string &text) override;
    bool confirm(const std::string &text) override;
    void showResults(const std::string &text) override;
    LiveSettings liveSettings() const override;
    int rowCount() const override;
    TaskEntry row(int index) const override;
    bool rowSelected(int index) const override;
    void setRowChecked(int index, bool checked) override;
    void setRowState(int index, TaskState state) override;
    void setRowLastRun(int index, const std::string &text) override;
    void setProgressMaximum(int maximum) override;
    void setProgressPosition(int position) override;
    void stepProgress() override;
    void setProgressVisible(bool visible) override;
    void startElapsedTimer() override;
    void stopElapsedTimer() override;
    void runPhaseChanged(const RunPhaseChange &change) override;
};

} // namespace tarnwick
