#include "taskdetails.h"

#include <QStringList>
#include <optional>

namespace tarnwick {

namespace {

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

// "include: a; exclude: b" from an inclusion and an exclusion part, either may be absent.
QString filterText(const std::optional<QString> &include, const std::optional<QString> &exclude)
{
    QString text;
    if (include)
        text = "include: " + *include;
    if (exclude) {
        if (text.isEmpty())
            text = "exclude: " + *exclude;
        else
            text += "; exclude: " + *exclude;
    }
    return text;
}

// The value of the first of the two tokens present, with the whole-name note after the
// first one when asked for.
std::optional<QString> tokenPart(const std::string &options, const char *wholeToken,
                                 const char *token, bool noteWholeName)
{
    if (wholeToken && HasToken(options, wholeToken))
        return q(TokenValue(options, wholeToken)) + (noteWholeName ? "(whole name only)" : "");
    if (HasToken(options, token))
        return q(TokenValue(options, token));
    return std::nullopt;
}

} // namespace

std::vector<TaskDetailsRow> taskDetailsRows(const TaskEntry &task)
{
    const std::string &options = task.options;
    std::vector<TaskDetailsRow> rows;

    QString name = q(task.name);
    const std::string word = taskStateWord(task.state);
    if (!word.empty())
        name += " (" + q(word) + ")";
    rows.push_back({"Task Name  ", name});
    rows.push_back({HasToken(options, "[FL]") ? "Source File " : "Source Folder ", q(task.source)});
    rows.push_back({"Target Folder ", q(task.target)});
    rows.push_back({"Last run time ", q(task.lastRun)});

    QString copyType;
    QString optionText;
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
    rows.push_back({"Options", optionText.isEmpty() ? QString("no special option") : optionText});

    if (!HasToken(options, "[FD]"))
        return rows;

    const auto addIfAny = [&rows](const char *label, const QString &text) {
        if (!text.isEmpty())
            rows.push_back({label, text});
    };
    addIfAny("File name filter", filterText(tokenPart(options, "[Liw]", "[Li]", true),
                                            tokenPart(options, "[Lew]", "[Le]", true)));
    addIfAny("File type filter", filterText(tokenPart(options, nullptr, "[Ti]", false),
                                            tokenPart(options, nullptr, "[Te]", false)));
    addIfAny("Subfolder filter", filterText(tokenPart(options, "[Diw]", "[Di]", false),
                                            tokenPart(options, "[Dew]", "[De]", true)));

    QStringList excluded;
    if (HasToken(options, "[Es]"))
        excluded << "System";
    if (HasToken(options, "[Eh]"))
        excluded << "Hidden";
    if (HasToken(options, "[Er]"))
        excluded << "Readonly";
    addIfAny("Exclude file or folder", excluded.join("; "));
    return rows;
}

} // namespace tarnwick
