#include "taskdescription.h"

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
        if (text.empty())
            text = "exclude: " + *exclude;
        else
            text += "; exclude: " + *exclude;
    }
    return text;
}

// The value of the first of the two tokens present, with the whole-name note after the
// first one when asked for.
std::optional<std::string> tokenPart(const std::string &options, const char *wholeToken,
                                     const char *token, bool noteWholeName)
{
    if (wholeToken && HasToken(options, wholeToken))
        return TokenValue(options, wholeToken) + (noteWholeName ? "(whole name only)" : "");
    if (HasToken(options, token))
        return TokenValue(options, token);
    return std::nullopt;
}

} // namespace

std::vector<TaskDetail> describeTask(const TaskEntry &task)
{
    const std::string &options = task.options;
    std::vector<TaskDetail> rows;

    std::string name = task.name;
    const std::string word = taskStateWord(task.state);
    if (!word.empty())
        name += " (" + word + ")";
    rows.push_back({"Task Name  ", name});
    rows.push_back({HasToken(options, "[FL]") ? "Source File " : "Source Folder ", task.source});
    rows.push_back({"Target Folder ", task.target});
    rows.push_back({"Last run time ", task.lastRun});

    std::string copyType;
    std::string optionText;
    if (HasToken(options, "[Syn]")) {
        copyType = "Synchronize target with source";
        if (HasToken(options, "[Rem]"))
            optionText = "Remove target  files or folder if no same filename in source folder";
    } else if (HasToken(options, "[Cop]")) {
        copyType = " Copy source file or folder to target  folder";
        if (HasToken(options, "[Ren]"))
            optionText = " Rename automatically if a filename is existing";
    } else if (HasToken(options, "[Mov]")) {
        copyType = "Move source file or folder to target folder";
        if (HasToken(options, "[Ren]"))
            optionText = " Rename automatically if a filename is existing";
    } else if (HasToken(options, "[Mut]")) {
        copyType = " Mutual synchronize";
    }
    rows.push_back({"Copy Type", copyType});
    rows.push_back({"Options", optionText.empty() ? std::string("no special option") : optionText});

    if (!HasToken(options, "[FD]"))
        return rows;

    const auto addIfAny = [&rows](const char *label, const std::string &text) {
        if (!text.empty())
            rows.push_back({label, text});
    };
    addIfAny("File name filter", filterText(tokenPart(options, "[Liw]", "[Li]", true),
                                            tokenPart(options, "[Lew]", "[Le]", true)));
    addIfAny("File type filter", filterText(tokenPart(options, nullptr, "[Ti]", false),
                                            tokenPart(options, nullptr, "[Te]", false)));
    addIfAny("Subfolder filter", filterText(tokenPart(options, "[Diw]", "[Di]", false),
                                            tokenPart(options, "[Dew]", "[De]", true)));

    std::string excluded;
    const auto exclude = [&excluded](const char *word) {
        excluded += excluded.empty() ? word : std::string("; ") + word;
    };
    if (HasToken(options, "[Es]"))
        exclude("System");
    if (HasToken(options, "[Eh]"))
        exclude("Hidden");
    if (HasToken(options, "[Er]"))
        exclude("Readonly");
    addIfAny("Exclude file or folder", excluded);
    return rows;
}

} // namespace tarnwick
