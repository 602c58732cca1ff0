/*
 * Translates between a task's option string and TaskOptions, and between a task state and its
 * digit, row image and word. Decoding and encoding walk the same token tables, whose entries point
 * at the TaskOptions member they belong to, so a new filter entry in an existing table is read and
 * written without a change here. Encoding comes in two halves, one for the copy type and one for
 * the source kind with its filters; the decoder looks for tokens anywhere, so it can read both
 * from one string.
 */
#include "taskentry.h"

#include "optiontokens.h"

namespace tarnwick {

namespace {

// Decodes one name filter from its pair of tokens; the whole-name variant wins.
NameFilter decodeNameFilter(const std::string &options, const tokens::NameFilterToken &pair)
{
    const std::string whole(pair.wholeNameToken);
    // "[Li]" does not occur inside "[Liw]", because the closing bracket is part of the token. The
    // order of the two tests therefore matters only when a string holds both.
    if (HasToken(options, whole))
        return {TokenValue(options, whole), true};
    const std::string plain(pair.plainToken);
    if (HasToken(options, plain))
        return {TokenValue(options, plain), false};
    return {};
}

void appendNameFilter(std::string &out, const NameFilter &filter,
                      const tokens::NameFilterToken &pair)
{
    // A filter with an empty list is written as nothing, even if wholeNameOnly is set, so that
    // flag is lost when the text is decoded again.
    if (!filter.isOn())
        return;
    out += filter.wholeNameOnly ? pair.wholeNameToken : pair.plainToken;
    out += filter.list;
}

} // namespace

namespace tokens {

std::string_view copyTypeToken(CopyType type)
{
    for (const CopyTypeToken &entry : kCopyTypes)
        if (entry.type == type)
            return entry.token;
    return {};
}

} // namespace tokens

bool HasToken(const std::string &options, const std::string &token)
{
    // find() reports an empty text at position 0, so without the first test an empty token would
    // count as present in every string.
    return !token.empty() && options.find(token) != std::string::npos;
}

std::string TokenValue(const std::string &options, const std::string &token)
{
    if (token.empty())
        return {};
    const auto at = options.find(token);
    if (at == std::string::npos)
        return {};
    // In "[Syn][Ti]mp3;wav[Eh]" the token "[Ti]" is at 5, so the value starts at 9, the next "["
    // is at 16 and the result is the 7 characters "mp3;wav". A value thus ends at its first "[".
    const auto start = at + token.size();
    const auto end = options.find('[', start);
    return options.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TaskOptions DecodeTaskOptions(const std::string &options)
{
    TaskOptions decoded;
    // The table's order decides, not the string's: "[Mov][Cop]" decodes as Copy.
    for (const tokens::CopyTypeToken &entry : tokens::kCopyTypes) {
        if (HasToken(options, std::string(entry.token))) {
            decoded.copyType = entry.type;
            break;
        }
    }

    // The modifiers only mean something with their own copy types.
    if (decoded.copyType == CopyType::Synchronize)
        decoded.removeExtras = HasToken(options, std::string(tokens::kRemoveExtras));
    if (decoded.copyType == CopyType::Copy || decoded.copyType == CopyType::Move)
        decoded.renameOnCollision = HasToken(options, std::string(tokens::kRename));

    // "[FL]" wins when both source tokens occur, and a string with neither counts as a folder
    // source.
    decoded.sourceKind =
        HasToken(options, std::string(tokens::kFileSource)) ? SourceKind::File : SourceKind::Folder;
    for (const auto &pair : tokens::kFileNameFilters)
        decoded.*pair.field = decodeNameFilter(options, pair);
    for (const auto &list : tokens::kTypeLists)
        decoded.*list.field = TokenValue(options, std::string(list.token));
    for (const auto &pair : tokens::kFolderFilters)
        decoded.*pair.field = decodeNameFilter(options, pair);
    for (const auto &exclusion : tokens::kExclusions)
        decoded.*exclusion.field = HasToken(options, std::string(exclusion.token));
    return decoded;
}

std::string EncodeCopyTypeTokens(const TaskOptions &options)
{
    std::string text(tokens::copyTypeToken(options.copyType));
    // The flags are checked against the copy type, as in decoding: removeExtras set together with
    // Copy still gives just "[Cop]".
    if (options.copyType == CopyType::Synchronize && options.removeExtras)
        text += tokens::kRemoveExtras;
    if ((options.copyType == CopyType::Copy || options.copyType == CopyType::Move) &&
        options.renameOnCollision)
        text += tokens::kRename;
    return text;
}

std::string EncodeSourceAttributeText(const TaskOptions &options)
{
    // "[FD]" is written out although decoding would assume a folder without it.
    std::string text(options.sourceKind == SourceKind::File ? tokens::kFileSource
                                                            : tokens::kFolderSource);
    for (const auto &pair : tokens::kFileNameFilters)
        appendNameFilter(text, options.*pair.field, pair);
    for (const auto &list : tokens::kTypeLists) {
        if (!(options.*list.field).empty()) {
            text += list.token;
            text += options.*list.field;
        }
    }
    for (const auto &pair : tokens::kFolderFilters)
        appendNameFilter(text, options.*pair.field, pair);
    for (const auto &exclusion : tokens::kExclusions)
        if (options.*exclusion.field)
            text += exclusion.token;
    return text;
}

TaskState taskStateFromDigit(int digit)
{
    // The enum has int as its fixed underlying type, so a digit without a named state, such as 7,
    // is a valid value and survives until it is saved again.
    return static_cast<TaskState>(digit);
}

int taskStateDigit(TaskState state)
{
    const int digit = static_cast<int>(state);
    // The call to itself ends after one step, since New is 4: a state of 12 or -1 is saved as 4.
    return digit >= 0 && digit <= 9 ? digit : taskStateDigit(TaskState::New);
}

RowImage rowImageOf(TaskState state)
{
    // The cast holds because each named TaskState takes its number from the RowImage of the same
    // name.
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
    // Reached by states that have no name in the enum, which a list file may hold.
    return {};
}

} // namespace tarnwick
