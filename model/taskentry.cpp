#include "taskentry.h"

namespace tarnwick {

namespace {

// Decodes one name filter from its pair of tokens; the w-variant wins when both occur.
NameFilter decodeNameFilter(const std::string &options, const char *wholeToken,
                            const char *plainToken)
{
    if (HasToken(options, wholeToken))
        return {TokenValue(options, wholeToken), true};
    if (HasToken(options, plainToken))
        return {TokenValue(options, plainToken), false};
    return {};
}

void appendNameFilter(std::string &out, const NameFilter &filter, const char *wholeToken,
                      const char *plainToken)
{
    if (!filter.isOn())
        return;
    out += filter.wholeNameOnly ? wholeToken : plainToken;
    out += filter.list;
}

void appendList(std::string &out, const std::string &list, const char *token)
{
    if (list.empty())
        return;
    out += token;
    out += list;
}

} // namespace

bool HasToken(const std::string &options, const std::string &token)
{
    return !token.empty() && options.find(token) != std::string::npos;
}

std::string TokenValue(const std::string &options, const std::string &token)
{
    if (token.empty())
        return {};
    const auto at = options.find(token);
    if (at == std::string::npos)
        return {};
    const auto start = at + token.size();
    const auto end = options.find('[', start);
    return options.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TaskOptions DecodeTaskOptions(const std::string &options)
{
    TaskOptions decoded;
    if (HasToken(options, "[Syn]"))
        decoded.copyType = CopyType::Synchronize;
    else if (HasToken(options, "[Mut]"))
        decoded.copyType = CopyType::MutualSynchronize;
    else if (HasToken(options, "[Cop]"))
        decoded.copyType = CopyType::Copy;
    else if (HasToken(options, "[Mov]"))
        decoded.copyType = CopyType::Move;

    // The modifiers only mean something with their own copy types.
    if (decoded.copyType == CopyType::Synchronize)
        decoded.removeExtras = HasToken(options, "[Rem]");
    if (decoded.copyType == CopyType::Copy || decoded.copyType == CopyType::Move)
        decoded.renameOnCollision = HasToken(options, "[Ren]");

    decoded.sourceKind = HasToken(options, "[FL]") ? SourceKind::File : SourceKind::Folder;
    decoded.nameInclude = decodeNameFilter(options, "[Liw]", "[Li]");
    decoded.nameExclude = decodeNameFilter(options, "[Lew]", "[Le]");
    decoded.typeInclude = TokenValue(options, "[Ti]");
    decoded.typeExclude = TokenValue(options, "[Te]");
    decoded.folderInclude = decodeNameFilter(options, "[Diw]", "[Di]");
    decoded.folderExclude = decodeNameFilter(options, "[Dew]", "[De]");
    decoded.excludeSystem = HasToken(options, "[Es]");
    decoded.excludeHidden = HasToken(options, "[Eh]");
    decoded.excludeReadOnly = HasToken(options, "[Er]");
    return decoded;
}

std::string EncodeCopyTypeTokens(const TaskOptions &options)
{
    switch (options.copyType) {
    case CopyType::Synchronize:
        return options.removeExtras ? "[Syn][Rem]" : "[Syn]";
    case CopyType::MutualSynchronize:
        return "[Mut]";
    case CopyType::Copy:
        return options.renameOnCollision ? "[Cop][Ren]" : "[Cop]";
    case CopyType::Move:
        return options.renameOnCollision ? "[Mov][Ren]" : "[Mov]";
    case CopyType::None:
        break;
    }
    return {};
}

std::string EncodeSourceAttributeText(const TaskOptions &options)
{
    std::string text = options.sourceKind == SourceKind::File ? "[FL]" : "[FD]";
    appendNameFilter(text, options.nameInclude, "[Liw]", "[Li]");
    appendNameFilter(text, options.nameExclude, "[Lew]", "[Le]");
    appendList(text, options.typeInclude, "[Ti]");
    appendList(text, options.typeExclude, "[Te]");
    appendNameFilter(text, options.folderInclude, "[Diw]", "[Di]");
    appendNameFilter(text, options.folderExclude, "[Dew]", "[De]");
    if (options.excludeSystem)
        text += "[Es]";
    if (options.excludeHidden)
        text += "[Eh]";
    if (options.excludeReadOnly)
        text += "[Er]";
    return text;
}

TaskState taskStateFromDigit(int digit)
{
    return static_cast<TaskState>(digit);
}

int taskStateDigit(TaskState state)
{
    const int digit = static_cast<int>(state);
    return digit >= 0 && digit <= 9 ? digit : taskStateDigit(TaskState::New);
}

RowImage rowImageOf(TaskState state)
{
    return static_cast<RowImage>(state);
}

std::string taskStateWord(TaskState state)
{
    switch (state) {
    case TaskState::Running:
        return "running";
    case TaskState::Stopped:
        return "stopped";
    case TaskState::New:
        return "new";
    case TaskState::RanOver:
        return "ran over";
    }
    return {};
}

} // namespace tarnwick
