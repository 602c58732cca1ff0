#pragma once

// What the task editor knows without its window: the copy-type page, the source and target
// lists, the name rules and what Done makes of them; and the clean-up and encoding of the
// source folder options. No Qt here, so all of it is tested as plain tables.

#include "taskentry.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick {

class Platform;

// The copy type chosen on page one.
enum class CopyTypeChoice { Synchronize, MutualSynchronize, Copy, Move };

// Page one: the chosen copy type and its three option boxes. Each box keeps its state while
// another copy type hides it.
struct CopyTypePage
{
    CopyTypeChoice choice = CopyTypeChoice::Synchronize;
    bool removeExtras = false; // with synchronize
    bool renameOnCopy = true;  // with copy
    bool renameOnMove = true;  // with move
};

// "[Syn]", "[Syn][Rem]", "[Mut]", "[Cop]", "[Cop][Ren]", "[Mov]" or "[Mov][Ren]"; only the
// box of the chosen type counts.
std::string buildCopyTypeTokens(const CopyTypePage &page);

// One row of the source list: a plain path and its attribute text ("[FD]..." or "[FL]").
struct SourceRow
{
    std::string path;
    std::string attributes;
    bool operator==(const SourceRow &) const = default;
};

// What became of a path offered to one of the lists.
enum class AddOutcome {
    Added,
    AlreadyListed,    // the exact path is listed: skipped without a word
    RefusedLineBreak, // a task list keeps one path per line, so this path cannot be stored
    Empty             // nothing chosen
};

// The first check of Done that failed, in the order they are made.
enum class DoneCheck { Ok, NameEmpty, NoSource, NoTarget, SourceTargetOverlap };

// What Done produced: the tasks in the order they are to be written, or the failed check.
struct DoneResult
{
    DoneCheck check = DoneCheck::Ok;
    // With SourceTargetOverlap: the first pair found.
    std::string overlapSource;
    std::string overlapTarget;
    std::vector<TaskEntry> tasks;
    // Editing: tasks[0] is written over the edited task instead of being appended.
    bool firstReplacesEdited = false;
};

// The name a task gets from its source path when automatic naming is on: the root folder
// gives its first character, every other path its last component.
std::string taskNameFromPath(const std::string &path);
// The last component of a path (empty for the root folder), for the name box on adding.
std::string lastPathComponent(const std::string &path);
// True when path holds a line feed or a carriage return.
bool holdsLineBreak(const std::string &path);
// True when a and b are the same folder or one lies inside the other, judged on the path
// texts with "." and ".." resolved (the runner also compares the real paths).
bool pathsOverlap(const std::string &a, const std::string &b);
// Order of the editor's lists: letters a to z compare without regard to case, all other
// bytes by their value; a text that starts a longer one comes first.
bool pathTextLess(const std::string &a, const std::string &b);

// The editor's state for as long as its window lives (it is reused for every opening).
class TaskEditorModel
{
public:
    // --- Openers ---
    // New: edit-in-place off, synchronize chosen, name emptied, automatic naming on, both
    // lists emptied. The option boxes keep their states.
    void prepareForNew();
    // FillEditorFromTask: the name, copy type, one source row and one target row of task.
    // Edit and Duplicate then set the edit-in-place flag.
    void fillFromTask(const TaskEntry &task);
    void setEditInPlace(bool on) { m_editInPlace = on; }
    bool editInPlace() const { return m_editInPlace; }

    // --- Page one ---
    CopyTypePage &copyTypePage() { return m_copyType; }
    const CopyTypePage &copyTypePage() const { return m_copyType; }
    // Next: builds the copy-type tokens and goes to page two.
    void next();
    // Previous: back to page one; the tokens are emptied, everything else stays.
    void previous();
    bool onPathsPage() const { return m_onPathsPage; }
    // Page one only (FormShow).
    void showCopyTypePage();
    const std::string &copyTypeTokens() const { return m_copyTypeTokens; }

    // --- Name ---
    // The name box's text; a change turns automatic naming on when it is empty, off when not.
    void setTaskName(const std::string &name);
    const std::string &taskName() const { return m_taskName; }
    void setNameFromPath(bool on) { m_nameFromPath = on; }
    bool nameFromPath() const { return m_nameFromPath; }
    void setAddVolumeTag(bool on) { m_addVolumeTag = on; }
    bool addVolumeTag() const { return m_addVolumeTag; }

    // --- Lists (kept sorted by pathTextLess) ---
    const std::vector<SourceRow> &sources() const { return m_sources; }
    const std::vector<std::string> &targets() const { return m_targets; }
    // Add folder: a row with "[FD]"; may fill an empty name box with the folder's name.
    AddOutcome addSourceFolder(const std::string &path);
    // Add files: one file with "[FL]"; may fill an empty name box with the file's name.
    AddOutcome addSourceFile(const std::string &path);
    AddOutcome addTarget(const std::string &path);
    // Where a listed path sits now; -1 when it is not listed.
    int sourceIndex(const std::string &path) const;
    int targetIndex(const std::string &path) const;
    // Removes the rows at the given indexes (any order; out-of-range ones are ignored).
    void removeSources(std::vector<int> indexes);
    void removeTargets(std::vector<int> indexes);
    void setSourceAttributes(int index, const std::string &attributes);

    // --- Done ---
    // The checks in order, then one task for every source and target pair, source-major.
    // Volume labels are read through platform when tagging is on. editedLastRun is the last
    // run time of the edited task, kept by the task written over it.
    DoneResult done(Platform &platform, const std::string &editedLastRun) const;

private:
    AddOutcome addSource(const std::string &path, const char *attributes);

    CopyTypePage m_copyType;
    std::string m_copyTypeTokens;
    bool m_onPathsPage = false;
    bool m_editInPlace = false;
    std::string m_taskName;
    bool m_nameFromPath = true;
    bool m_addVolumeTag = false;
    std::vector<SourceRow> m_sources;
    std::vector<std::string> m_targets;
};

// --- Source folder options ---

// The clean-up of one filter field, step by step as the options dialog does it on OK.
std::string NormalizeNameList(const std::string &text);

// The options dialog's fields, as decoded from an attribute text (the copy type part of
// TaskOptions is not used).
TaskOptions sourceOptionsFromAttributes(const std::string &attributes);
// Cleans every list of fields with NormalizeNameList (fields gets the cleaned texts back)
// and builds the new attribute text: "[FD]" when currentAttributes holds it, else "[FL]",
// then the filter tokens in their fixed order.
std::string buildSourceAttributes(const std::string &currentAttributes, TaskOptions &fields);

} // namespace tarnwick
