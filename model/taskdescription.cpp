/*
 * Turns a task into label and value rows for display. describeTask decodes the option string once
 * and adds the rows in a fixed order: name, source, target, last run, copy type and options come
 * for every task, filter rows only for a folder source. The helpers pass an absent filter on as
 * nullopt, filterText joins what is left, and an empty text in the end means that no row is added.
 */
#include "taskdescription.h"

#include "optiontokens.h"

#include <optional>

namespace tarnwick {

namespace {

// "include: a; exclude: b" from an inclusion and an exclusion part, either may be absent.
std::string filterText(const std::optional<std::string> &include,
                       const std::optional<std::string> &exclude)
{
    std::string text;
    if (include)
        text = "include: " + *include;
    if (exclude) {
        // An inclusion starts with its own label and so is never empty text; empty here means
        // there was no inclusion and no "; " is needed.
        if (text.empty())
            text = "exclude: " + *exclude;
        else
            text += "; exclude: " + *exclude;
    }
    return text;
}

// A filter's list as the details show it, with the whole-name note where asked for.
std::optional<std::string> filterPart(const NameFilter &filter, bool noteWholeName)
{
    // An unused filter is absent rather than an empty string, which filterText would show as a
    // label with nothing after it.
    if (!filter.isOn())
        return std::nullopt;
    // The list "a;b" with whole names only becomes "a;b(whole name only)".
    return filter.list + (noteWholeName && filter.wholeNameOnly ? "(whole name only)" : "");
}

std::optional<std::string> listPart(const std::string &list)
{
    if (list.empty())
        return std::nullopt;
    return list;
}

// The copy type's words and the words of its one option, when that option is on.
struct CopyTypeText
{
    CopyType type;
    const char *copyType;
    // Empty for a copy type without an option; describeTask then shows "no special option".
    const char *option;
};
// The texts are shown exactly as they stand, blanks included. CopyType::None has no entry.
constexpr CopyTypeText kCopyTypeTexts[] = {
    {CopyType::Synchronize, "Synchronize target with source",
     "Remove target  files or folder if no same filename in source folder"},
    {CopyType::Copy, " Copy source file or folder to target  folder",
     " Rename automatically if a filename is existing"},
    {CopyType::Move, "Move source file or folder to target folder",
     " Rename automatically if a filename is existing"},
    {CopyType::MutualSynchronize, " Mutual synchronize", ""},
};

} // namespace

std::vector<TaskDetail> describeTask(const TaskEntry &task)
{
    // The words follow the decoded options, so they always name what a run does.
    const TaskOptions decoded = DecodeTaskOptions(task.options);
    std::vector<TaskDetail> rows;

    std::string name = task.name;
    // A state without a word leaves the name alone; a new task "Backup" shows as "Backup (new)".
    const std::string word = taskStateWord(task.state);
    if (!word.empty())
        name += " (" + word + ")";
    rows.push_back({"Task Name  ", name});
    rows.push_back(
        {decoded.sourceKind == SourceKind::File ? "Source File " : "Source Folder ", task.source});
    rows.push_back({"Target Folder ", task.target});
    rows.push_back({"Last run time ", task.lastRun});

    std::string copyType;
    std::string optionText;
    // CopyType::None matches no entry, so the copy type row stays empty and the options row falls
    // back to its default words.
    for (const CopyTypeText &text : kCopyTypeTexts) {
        if (text.type != decoded.copyType)
            continue;
        copyType = text.copyType;
        // One test serves both flags, because decoding sets removeExtras only with Synchronize and
        // renameOnCollision only with Copy or Move. Whichever is on belongs to the type matched
        // here.
        if (decoded.removeExtras || decoded.renameOnCollision)
            optionText = text.option;
    }
    rows.push_back({"Copy Type", copyType});
    rows.push_back({"Options", optionText.empty() ? std::string("no special option") : optionText});

    // Decoding fills the filters for a file source too, so it is this check that keeps their rows
    // out.
    if (decoded.sourceKind != SourceKind::Folder)
        return rows;

    const auto addIfAny = [&rows](const char *label, const std::string &text) {
        if (!text.empty())
            rows.push_back({label, text});
    };
    addIfAny("File name filter", filterText(filterPart(decoded.nameInclude, true),
                                            filterPart(decoded.nameExclude, true)));
    addIfAny("File type filter",
             filterText(listPart(decoded.typeInclude), listPart(decoded.typeExclude)));
    // Only the exclusion carries the whole-name note here; an inclusion shows just its list.
    addIfAny("Subfolder filter", filterText(filterPart(decoded.folderInclude, false),
                                            filterPart(decoded.folderExclude, true)));

    std::string excluded;
    for (const auto &exclusion : tokens::kExclusions) {
        if (!(decoded.*exclusion.field))
            continue;
        // The separator goes in only between words, as in "System; Readonly".
        if (!excluded.empty())
            excluded += "; ";
        excluded += exclusion.detailWord;
    }
    addIfAny("Exclude file or folder", excluded);
    return rows;
}

} // namespace tarnwick
