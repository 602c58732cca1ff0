#pragma once

// The tokens of a task's option string, each in one place. Decoding, encoding, the details
// text, `tarnwick-cli list` and the editor all read these tables, so a string is understood
// one way everywhere.

#include "taskentry.h"

#include <array>
#include <string_view>

namespace tarnwick::tokens {

struct CopyTypeToken
{
    CopyType type;
    std::string_view token;
};

// In decoding order: when a string holds more than one copy type, the first one listed
// here is the one that runs (and the one every view shows).
inline constexpr std::array<CopyTypeToken, 4> kCopyTypes{{
    {CopyType::Synchronize, "[Syn]"},
    {CopyType::MutualSynchronize, "[Mut]"},
    {CopyType::Copy, "[Cop]"},
    {CopyType::Move, "[Mov]"},
}};

// Modifiers, each meaningful only with its own copy types.
inline constexpr std::string_view kRemoveExtras = "[Rem]"; // with synchronize
inline constexpr std::string_view kRename = "[Ren]";       // with copy and move

inline constexpr std::string_view kFolderSource = "[FD]";
inline constexpr std::string_view kFileSource = "[FL]";

// A name filter kept as a pair of tokens: the whole-name variant wins when both occur.
struct NameFilterToken
{
    NameFilter TaskOptions::*field;
    std::string_view wholeNameToken;
    std::string_view plainToken;
};

// In the order the source attribute text writes them.
inline constexpr std::array<NameFilterToken, 2> kFileNameFilters{{
    {&TaskOptions::nameInclude, "[Liw]", "[Li]"},
    {&TaskOptions::nameExclude, "[Lew]", "[Le]"},
}};
inline constexpr std::array<NameFilterToken, 2> kFolderFilters{{
    {&TaskOptions::folderInclude, "[Diw]", "[Di]"},
    {&TaskOptions::folderExclude, "[Dew]", "[De]"},
}};

// A file type list ("mp3;wav").
struct TypeListToken
{
    std::string TaskOptions::*field;
    std::string_view token;
};
inline constexpr std::array<TypeListToken, 2> kTypeLists{{
    {&TaskOptions::typeInclude, "[Ti]"},
    {&TaskOptions::typeExclude, "[Te]"},
}};

// An attribute exclusion and the word the details text uses for it.
struct ExclusionToken
{
    bool TaskOptions::*field;
    std::string_view token;
    std::string_view detailWord;
};
inline constexpr std::array<ExclusionToken, 3> kExclusions{{
    {&TaskOptions::excludeSystem, "[Es]", "System"},
    {&TaskOptions::excludeHidden, "[Eh]", "Hidden"},
    {&TaskOptions::excludeReadOnly, "[Er]", "Readonly"},
}};

// The copy-type token of type; empty for CopyType::None.
std::string_view copyTypeToken(CopyType type);

} // namespace tarnwick::tokens
