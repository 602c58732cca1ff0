/*
 * Keeps what the engine reports in plain vectors and counters, and answers its questions from
 * queues a test fills beforehand. Status lines, questions, progress calls and phases are appended
 * in call order, so the query helpers can scan them after a run. Control comes back to the test
 * during a run through two optional hooks, one called from the message pump and one after a space
 * answer is picked. The row setters write into the same rows the engine reads back.
 */
#include "testhost.h"

namespace tarnwick {

namespace {
bool endsWith(const std::string &text, const std::string &tail)
{
    // The length test must come first: with a longer tail the unsigned subtraction would wrap and
    // compare would throw. An empty tail matches every text.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

void TestHost::addRow(const TaskEntry &entry, bool isSelected)
{
    rows.push_back(entry);
    // Rows a test pushed directly have no selection entry, so the gap is filled with false first.
    // With two such rows, adding a selected one gives false, false, true.
    selected.resize(rows.size(), false);
    selected.back() = isSelected;
}

int TestHost::phaseCount(RunPhaseCause cause) const
{
    int count = 0;
    for (const RunPhaseChange &change : phases)
        if (change.cause == cause)
            ++count;
    return count;
}

void TestHost::setFlagAfterPumps(bool &flag, int pumps)
{
    // After 3 pumps, a call with 2 sets the flag in pump 5. The hook holds a reference, so the
    // flag must outlive it, and any earlier onPump is replaced.
    const int at = pumpCount + pumps;
    onPump = [&flag, at](int count) {
        if (count >= at)
            flag = true;
    };
}

std::vector<std::string> TestHost::linesWithImage(RowImage image) const
{
    std::vector<std::string> out;
    for (const auto &line : lines)
        if (line.image == image)
            out.push_back(line.text);
    return out;
}

bool TestHost::hasLineEndingWith(const std::string &message) const
{
    return countLinesEndingWith(message) > 0;
}

int TestHost::countLinesEndingWith(const std::string &message) const
{
    int count = 0;
    for (const auto &line : lines)
        if (endsWith(line.text, message))
            ++count;
    return count;
}

std::vector<std::string> TestHost::messages(size_t stampLength) const
{
    std::vector<std::string> out;
    for (const auto &line : lines) {
        // A 19-character stamp cuts at index 20, past the blank. Texts no longer than the stamp
        // stay whole, which also keeps substr within range.
        if (stampLength == 0 || line.text.size() <= stampLength)
            out.push_back(line.text);
        else
            out.push_back(line.text.substr(stampLength + 1));
    }
    return out;
}

std::string TestHost::lastActivity() const
{
    return activityTexts.empty() ? std::string() : activityTexts.back();
}

void TestHost::appendStatusLine(const std::string &text, RowImage image)
{
    lines.push_back({text, image, {}});
}

void TestHost::appendFailureLine(const std::string &text, RowImage image, const std::string &reason)
{
    lines.push_back({text, image, reason});
}

void TestHost::clearStatusList()
{
    lines.clear();
    ++clearCount;
}

void TestHost::setActivityText(const std::string &text)
{
    activityTexts.push_back(text);
}

void TestHost::setElapsedText(const std::string &text)
{
    elapsedTexts.push_back(text);
}

void TestHost::pumpMessages()
{
    ++pumpCount;
    if (onPump)
        onPump(pumpCount);
}

SpaceAnswer TestHost::askNoSpace(const std::string &text)
{
    spaceQuestions.push_back(text);
    SpaceAnswer answer = defaultSpaceAnswer;
    if (!spaceAnswers.empty()) {
        answer = spaceAnswers.front();
        spaceAnswers.pop_front();
    }
    // The answer is already taken from the queue here, so the hook can change only later answers.
    if (onSpaceAnswer)
        onSpaceAnswer(answer);
    return answer;
}

bool TestHost::confirm(const std::string &text)
{
    confirmQuestions.push_back(text);
    if (confirmAnswers.empty())
        return defaultConfirmAnswer;
    const bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
}

void TestHost::showResults(const std::string &text)
{
    results.push_back(text);
}

LiveSettings TestHost::liveSettings() const
{
    return settings;
}

int TestHost::rowCount() const
{
    return static_cast<int>(rows.size());
}

TaskEntry TestHost::row(int index) const
{
    // A negative index becomes a huge size_t, so at() throws for it as for one past the end.
    return rows.at(static_cast<size_t>(index));
}

bool TestHost::rowSelected(int index) const
{
    const auto i = static_cast<size_t>(index);
    return i < selected.size() && selected[i];
}

void TestHost::setRowChecked(int index, bool checked)
{
    rows.at(static_cast<size_t>(index)).checked = checked;
}

void TestHost::setRowState(int index, TaskState state)
{
    rows.at(static_cast<size_t>(index)).state = state;
}

void TestHost::setRowLastRun(int index, const std::string &text)
{
    rows.at(static_cast<size_t>(index)).lastRun = text;
}

void TestHost::setProgressMaximum(int maximum)
{
    progressMaximum = maximum;
    progressCalls.push_back("max " + std::to_string(maximum));
}

void TestHost::setProgressPosition(int position)
{
    progressPosition = position;
    progressCalls.push_back("pos " + std::to_string(position));
}

void TestHost::stepProgress()
{
    ++progressPosition;
    ++progressSteps;
    progressCalls.push_back("step");
}

void TestHost::setProgressVisible(bool visible)
{
    progressVisible = visible;
    progressCalls.push_back(visible ? "show" : "hide");
}

void TestHost::startElapsedTimer()
{
    timerOn = true;
    ++timerStarts;
}

void TestHost::stopElapsedTimer()
{
    timerOn = false;
    ++timerStops;
}

void TestHost::runPhaseChanged(const RunPhaseChange &change)
{
    phases.push_back(change);
}

} // namespace tarnwick
