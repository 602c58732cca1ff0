/*
 * Keeps the state behind the task editor and turns it into task entries. An opener, prepareForNew
 * or fillFromTask, sets the state; next turns the copy type into token text; the add and remove
 * calls change the two lists; done checks the result and pairs each source with each target.
 * Because done reads the tokens that next built, not the choice on page one, next has to run after
 * the last change there. Both lists stay sorted by pathTextLess, which the insertions depend on.
 * The last functions clean filter fields and encode them as the attribute text a source row holds.
 */
#include "taskeditormodel.h"

#include "optiontokens.h"
#include "platform.h"
#include "volumetag.h"

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// Replaces every occurrence of from by to, left to right without overlap, as long as from
// occurs (each round over the whole text).
void replaceWhileFound(std::string &text, const std::string &from, const std::string &to)
{
    // Replacing can form a new match, hence the rounds: with ";;" to ";", "a;;;;b" becomes "a;;b"
    // and then "a;b". The loop ends only if to does not itself contain from.
    while (text.find(from) != std::string::npos) {
        std::string out;
        out.reserve(text.size());
        size_t at = 0;
        for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
            out.append(text, at, hit - at);
            out += to;
            at = hit + from.size();
        }
        out.append(text, at, std::string::npos);
        text = std::move(out);
    }
}

void removeEvery(std::string &text, const std::string &token)
{
    // The search resumes at the same position because the erase has moved the following text
    // there.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at))
        text.erase(at, token.size());
}

bool isBlankOrControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as blank, so accented letters at the ends of a field would be trimmed.
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F;
}

template <typename Row, typename PathOf>
int indexOfPath(const std::vector<Row> &rows, const std::string &path, PathOf pathOf)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (pathOf(rows[i]) == path)
            return static_cast<int>(i);
    return -1;
}

template <typename Row> void removeIndexes(std::vector<Row> &rows, std::vector<int> indexes)
{
    // Highest index first, so an erase never shifts a row still to be removed. Duplicates must go
    // as well, or the second erase would hit the row that moved up: {1, 3, 1} on A B C D becomes
    // 3, 1 and leaves A C.
    std::sort(indexes.begin(), indexes.end(), std::greater<>());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (int index : indexes)
        if (index >= 0 && index < static_cast<int>(rows.size()))
            rows.erase(rows.begin() + index);
}

} // namespace

namespace {

// The editor's four choices and the copy types they stand for.
constexpr std::pair<CopyTypeChoice, CopyType> kChoiceTypes[] = {
    {CopyTypeChoice::Synchronize, CopyType::Synchronize},
    {CopyTypeChoice::MutualSynchronize, CopyType::MutualSynchronize},
    {CopyTypeChoice::Copy, CopyType::Copy},
    {CopyTypeChoice::Move, CopyType::Move},
};

CopyType copyTypeOf(CopyTypeChoice choice)
{
    for (const auto &[each, type] : kChoiceTypes)
        if (each == choice)
            return type;
    return CopyType::None;
}

// The reverse lookup of copyTypeOf; a type outside the table, such as CopyType::None, gives no
// value.
std::optional<CopyTypeChoice> choiceOf(CopyType type)
{
    for (const auto &[choice, each] : kChoiceTypes)
        if (each == type)
            return choice;
    return std::nullopt;
}

} // namespace

std::string buildCopyTypeTokens(const CopyTypePage &page)
{
    TaskOptions options;
    options.copyType = copyTypeOf(page.choice);
    options.removeExtras = page.removeExtras;
    // Synchronize and mutual synchronize also pass through here with the move box's state, and
    // removeExtras is set for every choice; leaving out what does not belong to the type is up to
    // EncodeCopyTypeTokens.
    options.renameOnCollision =
        page.choice == CopyTypeChoice::Copy ? page.renameOnCopy : page.renameOnMove;
    return EncodeCopyTypeTokens(options);
}

std::string lastPathComponent(const std::string &path)
{
    return baseNameOf(path);
}

std::string taskNameFromPath(const std::string &path)
{
    // A root has no last component: it names the task by its first character ("C", "/").
    const std::string name = baseNameOf(path);
    // substr(0, 1) is valid on an empty path too and then gives an empty name.
    return name.empty() ? path.substr(0, 1) : name;
}

bool holdsLineBreak(const std::string &path)
{
    return path.find_first_of("\r\n") != std::string::npos;
}

bool pathsOverlap(const std::string &a, const std::string &b)
{
    if (a.empty() || b.empty())
        return false;
    return areSameOrNested(normalPath(a), normalPath(b));
}

bool pathTextLess(const std::string &a, const std::string &b)
{
    auto fold = [](char c) {
        // Letters fold to upper case, so "_" (0x5F) sorts after every letter. The unsigned values
        // put bytes above 0x7F after all ASCII.
        return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A')
                                      : static_cast<unsigned char>(c);
    };
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i)
        if (fold(a[i]) != fold(b[i]))
            return fold(a[i]) < fold(b[i]);
    if (a.size() != b.size())
        return a.size() < b.size();
    // "Docs" and "docs" are different entries, and this puts "Docs" first.
    return a < b; // equal but for case: a fixed order all the same
}

// ---------------------------------------------------------------------------------------

void TaskEditorModel::prepareForNew()
{
    m_editInPlace = false;
    m_copyType.choice = CopyTypeChoice::Synchronize;
    setTaskName({});
    // Set explicitly because setTaskName returns early when the name is already empty, which would
    // leave automatic naming off if it had been switched off.
    m_nameFromPath = true;
    m_sources.clear();
    m_targets.clear();
}

void TaskEditorModel::fillFromTask(const TaskEntry &task)
{
    setTaskName(task.name);
    // Needed when the task's name equals the one already in the model: setTaskName then changes
    // nothing and automatic naming could still be on.
    if (!task.name.empty())
        m_nameFromPath = false;

    // The copy type as a run decodes it, so the editor never shows another one.
    const std::string &options = task.options;
    const TaskOptions decoded = DecodeTaskOptions(options);
    m_copyType.removeExtras = decoded.removeExtras;
    if (const auto choice = choiceOf(decoded.copyType)) {
        m_copyType.choice = *choice;
        // Only the chosen type's rename box is written, so the other one keeps its state.
        if (*choice == CopyTypeChoice::Copy)
            m_copyType.renameOnCopy = decoded.renameOnCollision;
        if (*choice == CopyTypeChoice::Move)
            m_copyType.renameOnMove = decoded.renameOnCollision;
    }

    // A row holds only the source part of the options, since done puts the copy-type tokens in
    // front again. "[Syn][Rem][FD]" is therefore cut down to "[FD]"; leaving the first two in
    // would store them twice.
    std::string attributes(tokens::kFileSource);
    if (decoded.sourceKind == SourceKind::Folder) {
        attributes = options;
        for (const auto &entry : tokens::kCopyTypes)
            removeEvery(attributes, std::string(entry.token));
        removeEvery(attributes, std::string(tokens::kRemoveExtras));
        removeEvery(attributes, std::string(tokens::kRename));
    }
    m_sources = {SourceRow{StripVolumeTag(task.source), attributes}};
    // The lists show plain paths, so the tag survives only as this flag, read from the source
    // alone; done uses it to tag both paths again. The empty test protects front().
    m_addVolumeTag = !task.source.empty() && task.source.front() == '[';
    m_targets = {StripVolumeTag(task.target)};
}

void TaskEditorModel::next()
{
    // A snapshot: later changes to page one do not reach done until next runs again.
    m_copyTypeTokens = buildCopyTypeTokens(m_copyType);
    m_onPathsPage = true;
}

void TaskEditorModel::previous()
{
    m_copyTypeTokens.clear();
    m_onPathsPage = false;
}

void TaskEditorModel::showCopyTypePage()
{
    m_onPathsPage = false;
}

void TaskEditorModel::setTaskName(const std::string &name)
{
    if (name == m_taskName)
        return; // the box's change rule acts on changes only
    m_taskName = name;
    m_nameFromPath = name.empty();
}

AddOutcome TaskEditorModel::addSource(const std::string &path, const char *attributes)
{
    if (path.empty())
        return AddOutcome::Empty;
    if (holdsLineBreak(path))
        return AddOutcome::RefusedLineBreak;
    // The comparison is exact, so paths that differ only in case can both be listed.
    if (sourceIndex(path) >= 0)
        return AddOutcome::AlreadyListed;
    SourceRow row{path, attributes};
    // The binary search needs the list already sorted. An insertion shifts the rows after it, so
    // an index taken earlier may be stale; sourceIndex finds the row again.
    const auto at = std::upper_bound(
        m_sources.begin(), m_sources.end(), row,
        [](const SourceRow &a, const SourceRow &b) { return pathTextLess(a.path, b.path); });
    m_sources.insert(at, std::move(row));
    // Filling the name also turns automatic naming off, through setTaskName, so later sources do
    // not change it and all pairs share it. For "/" the component is empty, nothing changes, and
    // done names the task "/".
    if (m_nameFromPath && m_taskName.empty())
        setTaskName(lastPathComponent(path)); // a folder's or a file's own name
    return AddOutcome::Added;
}

AddOutcome TaskEditorModel::addSourceFolder(const std::string &path)
{
    return addSource(path, "[FD]");
}

AddOutcome TaskEditorModel::addSourceFile(const std::string &path)
{
    return addSource(path, "[FL]");
}

AddOutcome TaskEditorModel::addTarget(const std::string &path)
{
    if (path.empty())
        return AddOutcome::Empty;
    if (holdsLineBreak(path))
        return AddOutcome::RefusedLineBreak;
    if (targetIndex(path) >= 0)
        return AddOutcome::AlreadyListed;
    m_targets.insert(std::upper_bound(m_targets.begin(), m_targets.end(), path, pathTextLess),
                     path);
    return AddOutcome::Added;
}

int TaskEditorModel::sourceIndex(const std::string &path) const
{
    return indexOfPath(m_sources, path, [](const SourceRow &row) { return row.path; });
}

int TaskEditorModel::targetIndex(const std::string &path) const
{
    return indexOfPath(m_targets, path, [](const std::string &row) { return row; });
}

void TaskEditorModel::removeSources(std::vector<int> indexes)
{
    removeIndexes(m_sources, std::move(indexes));
}

void TaskEditorModel::removeTargets(std::vector<int> indexes)
{
    removeIndexes(m_targets, std::move(indexes));
}

void TaskEditorModel::setSourceAttributes(int index, const std::string &attributes)
{
    if (index >= 0 && index < static_cast<int>(m_sources.size()))
        m_sources[static_cast<size_t>(index)].attributes = attributes;
}

DoneResult TaskEditorModel::done(Platform &platform, const std::string &editedLastRun) const
{
    DoneResult result;
    if (!m_nameFromPath && m_taskName.empty()) {
        result.check = DoneCheck::NameEmpty;
        return result;
    }
    if (m_sources.empty()) {
        result.check = DoneCheck::NoSource;
        return result;
    }
    if (m_targets.empty()) {
        result.check = DoneCheck::NoTarget;
        return result;
    }
    // All pairs are checked before any task is built, so a failed result carries no tasks. The
    // comparison uses the plain paths, before volume tags are added.
    for (const SourceRow &source : m_sources) {
        for (const std::string &target : m_targets) {
            if (!pathsOverlap(source.path, target))
                continue;
            result.check = DoneCheck::SourceTargetOverlap;
            result.overlapSource = source.path;
            result.overlapTarget = target;
            return result;
        }
    }

    result.firstReplacesEdited = m_editInPlace;
    // Sources A, B and targets X, Y give A-X, A-Y, B-X, B-Y. This order decides which task is
    // tasks[0], the one that replaces the edited task.
    for (const SourceRow &source : m_sources) {
        for (const std::string &target : m_targets) {
            TaskEntry task;
            task.state = TaskState::New;
            task.checked = true;
            task.name = m_nameFromPath ? taskNameFromPath(source.path) : m_taskName;
            task.source = m_addVolumeTag ? AddVolumeTag(platform, source.path) : source.path;
            task.target = m_addVolumeTag ? AddVolumeTag(platform, target) : target;
            // tasks is empty only while the first pair is being built, so just the replacing task
            // keeps the old run time.
            task.lastRun = m_editInPlace && result.tasks.empty() ? editedLastRun : std::string();
            task.options = m_copyTypeTokens + source.attributes;
            result.tasks.push_back(std::move(task));
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------

std::string NormalizeNameList(const std::string &text)
{
    if (text.empty())
        return {};
    const auto first = std::find_if_not(text.begin(), text.end(), isBlankOrControl);
    // For text that is all blank, first is the end and last the beginning; the comparison below
    // catches that reversed range.
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlankOrControl).base();
    std::string result = first < last ? std::string(first, last) : std::string();

    // Runs of dots shrink to one here, so removing a single leading dot below is enough: "...txt"
    // becomes ".txt" and then "txt".
    replaceWhileFound(result, "..", ".");
    if (!result.empty() && result.front() == '.') {
        if (result == ".")
            return {};
        result.erase(0, 1);
    }
    // Commas go first so that the separator rules after it have only semicolons to handle. "*.txt,
    // .doc;;" becomes "*.txt; .doc;;", "*.txt; .doc;", "*.txt;.doc;" and finally "*.txt;doc;",
    // keeping its last semicolon.
    replaceWhileFound(result, ",", ";");
    replaceWhileFound(result, ";;", ";");
    replaceWhileFound(result, " ;", ";");
    replaceWhileFound(result, "; ", ";");
    replaceWhileFound(result, ".;", ";");
    replaceWhileFound(result, ";.", ";");
    replaceWhileFound(result, "**", "*");
    return result;
}

TaskOptions sourceOptionsFromAttributes(const std::string &attributes)
{
    return DecodeTaskOptions(attributes);
}

std::string buildSourceAttributes(const std::string &currentAttributes, TaskOptions &fields)
{
    // The pointers lead into the caller's fields, which is how the cleaned texts get back to it.
    for (std::string *list :
         {&fields.nameInclude.list, &fields.nameExclude.list, &fields.typeInclude,
          &fields.typeExclude, &fields.folderInclude.list, &fields.folderExclude.list})
        *list = NormalizeNameList(*list);
    // Encoding works on a copy, so the caller's sourceKind stays as it was; the kind comes from
    // currentAttributes, whatever fields says.
    TaskOptions encoded = fields;
    encoded.sourceKind =
        HasToken(currentAttributes, "[FD]") ? SourceKind::Folder : SourceKind::File;
    return EncodeSourceAttributeText(encoded);
}

} // namespace tarnwick
