/*
 * Decides whether a file or folder name, or a set of attributes, passes the filters of a task.
 * PassesNameFilters is the entry for names and branches to a folder or a file decision. Name lists
 * go through MatchList, which tries their entries one by one, down to MatchPattern on single
 * texts. Type lists skip the patterns and look up a lower-cased extension as a delimited key. The
 * overloads without a Platform run the same matching but look nothing up on disk. No state is kept
 * between calls.
 */
#include "filters.h"

#include "platform.h"

namespace tarnwick {

namespace {

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// Cuts a text from its last "." on; with cutToName, first down to its last path component.
std::string basePartOf(const std::string &text, bool cutToName)
{
    std::string base = cutToName ? baseNameOf(text) : text;
    const auto dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return base;
}

bool matchEntryWith(Platform *platform, const std::string &entry, const std::string &name,
                    bool isFile, bool wholeNameOnly)
{
    // A folder name is matched whole, so a dot in it has no special role. For a file, base and
    // extension must both match: "*.txt" against "notes.txt" compares "*" with "notes" and ".txt"
    // with ".txt". An entry "notes" has an empty extension part, which fits every extension,
    // except under wholeNameOnly, where "" differs from ".txt".
    if (!isFile)
        return MatchPattern(entry, name, wholeNameOnly);
    const std::string entryBase = platform ? BasePart(*platform, entry) : basePartOf(entry, false);
    const std::string nameBase = platform ? BasePart(*platform, name) : basePartOf(name, false);
    return MatchPattern(entryBase, nameBase, wholeNameOnly) &&
           MatchPattern(extensionPart(entry), extensionPart(name), wholeNameOnly);
}

bool matchListWith(Platform *platform, const std::string &list, const std::string &name,
                   bool isFile, bool wholeNameOnly)
{
    size_t start = 0;
    while (true) {
        const auto end = list.find(';', start);
        // Entries are taken as written, blanks included. An empty list, or a closing ";", yields
        // an empty entry, and that matches every name unless wholeNameOnly is set. After a closing
        // ";" start equals the list's size, which substr still accepts.
        const std::string entry =
            list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (matchEntryWith(platform, entry, name, isFile, wholeNameOnly))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

bool matchFilter(Platform &platform, const NameFilter &filter, const std::string &name, bool isFile)
{
    return MatchList(platform, filter.list, name, isFile, filter.wholeNameOnly);
}

// ";" + lower-cased extension + ";" for an extension longer than the bare "."; otherwise the
// extension part itself ("" or ".").
std::string typeKey(Platform &platform, const std::string &name)
{
    std::string extension = extensionPart(name);
    if (extension.size() > 1)
        return ";" + platform.toLower(extension.substr(1)) + ";";
    return extension;
}

// An empty key (a name without extension) is found in no list.
bool typeListHolds(Platform &platform, const std::string &list, const std::string &key)
{
    // The added semicolons make the comparison one of whole extensions: ";txt;" is found in
    // ";doc;txt;" but not in ";txtx;". Both sides are lower-cased, so case does not count here,
    // unlike in MatchPattern.
    return !key.empty() && contains(";" + platform.toLower(list) + ";", key);
}

bool folderPasses(Platform &platform, const std::string &name, const TaskOptions &options)
{
    const NameFilter &include = options.folderInclude;
    const NameFilter &exclude = options.folderExclude;
    if (!include.isOn() && !exclude.isOn())
        return true;
    if (include.isOn()) {
        // An include hit wins even when the exclude list names the folder too. With both lists on,
        // a miss is not yet a refusal: the exclude list then decides.
        if (matchFilter(platform, include, name, false))
            return true;
        if (!exclude.isOn())
            return false;
    }
    return !matchFilter(platform, exclude, name, false);
}

// The four file tests in their order; the first decisive one ends the decision.
bool filePasses(Platform &platform, const std::string &name, const TaskOptions &options)
{
    const bool nameIncludeOn = options.nameInclude.isOn();
    const bool nameExcludeOn = options.nameExclude.isOn();
    const bool typeIncludeOn = !options.typeInclude.empty();
    const bool typeExcludeOn = !options.typeExclude.empty();
    if (!nameIncludeOn && !nameExcludeOn && !typeIncludeOn && !typeExcludeOn)
        return true;

    // A hit here passes the file whatever the type lists say. A miss refuses it only when no other
    // filter is on: with "report" as name include and "txt" as type include, "notes.txt" misses
    // here and still passes by its type.
    if (nameIncludeOn) {
        if (matchFilter(platform, options.nameInclude, name, true))
            return true;
        if (!nameExcludeOn && !typeIncludeOn && !typeExcludeOn)
            return false;
    }
    if (nameExcludeOn) {
        if (matchFilter(platform, options.nameExclude, name, true))
            return false;
        if (!typeIncludeOn && !typeExcludeOn)
            return true;
    }
    const std::string key = typeKey(platform, name);
    if (typeIncludeOn) {
        if (typeListHolds(platform, options.typeInclude, key))
            return true;
        if (!typeExcludeOn)
            return false;
    }
    // Reached only with a type exclude list on, since the other combinations have returned by now.
    // A file without extension has an empty key and so passes.
    return !typeListHolds(platform, options.typeExclude, key);
}

} // namespace

bool PassesAttributeFilter(uint32_t attributes, const AttributeExclusions &exclusions)
{
    if (exclusions.system && (attributes & attr::System))
        return false;
    if (exclusions.hidden && (attributes & attr::Hidden))
        return false;
    if (exclusions.readOnly && (attributes & attr::ReadOnly))
        return false;
    return true;
}

// Matching is case-sensitive and not anchored: without a star, "port" matches "report". Under
// wholeNameOnly only equality counts, and a star is an ordinary character.
bool MatchPattern(const std::string &pattern, const std::string &name, bool wholeNameOnly)
{
    if (pattern == name)
        return true;
    if (wholeNameOnly)
        return false;
    if (pattern.empty() || pattern == "*" || pattern == ".*")
        return true;
    if (!contains(pattern, "*"))
        return contains(name, pattern);

    std::string p = pattern;
    std::string n = name;
    if (p.front() == '*') {
        p.erase(0, 1);
        if (!contains(p, "*"))
            return contains(n, p);
        if (p.front() == '*')
            return false;
    }
    // A chain of segments, each found at its first occurrence after the previous one.
    for (auto star = p.find('*'); star != std::string::npos && star > 0; star = p.find('*')) {
        const std::string segment = p.substr(0, star);
        const auto at = n.find(segment);
        if (at == std::string::npos)
            return false;
        // A closing star accepts whatever follows the segment, so the rest of the name need not be
        // looked at.
        if (star == p.size() - 1)
            return true;
        // Dropping the name up to the segment's end keeps the order of the segments: "re*t" on
        // "report" leaves "port", which holds "t", while "port*re" leaves nothing to find "re" in.
        n.erase(0, at + segment.size());
        p.erase(0, star + 1);
        if (!contains(p, "*"))
            return contains(n, p);
        if (p.front() == '*')
            return false;
    }
    return false;
}

bool MatchEntry(const std::string &entry, const std::string &name, bool isFile, bool wholeNameOnly)
{
    return matchEntryWith(nullptr, entry, name, isFile, wholeNameOnly);
}

bool MatchList(const std::string &list, const std::string &name, bool isFile, bool wholeNameOnly)
{
    return matchListWith(nullptr, list, name, isFile, wholeNameOnly);
}

bool MatchEntry(Platform &platform, const std::string &entry, const std::string &name, bool isFile,
                bool wholeNameOnly)
{
    return matchEntryWith(&platform, entry, name, isFile, wholeNameOnly);
}

bool MatchList(Platform &platform, const std::string &list, const std::string &name, bool isFile,
               bool wholeNameOnly)
{
    return matchListWith(&platform, list, name, isFile, wholeNameOnly);
}

bool PassesNameFilters(Platform &platform, const std::string &name, bool isFile,
                       const TaskOptions &options)
{
    return isFile ? filePasses(platform, name, options) : folderPasses(platform, name, options);
}

std::string BasePart(Platform &platform, const std::string &text)
{
    if (text.empty())
        return text;
    // Only a text with a separator can be cut down to a name; a bare name needs no look-up.
    const bool hasSeparator = contains(text, std::string(1, kPathSeparator));
    // The look-up runs only for a text with a separator; if nothing is found there, the text keeps
    // its path and loses only what follows its last dot.
    return basePartOf(text, hasSeparator && platform.lookUp(text).has_value());
}

std::string extensionPart(const std::string &text)
{
    // Unlike a file's extension, a leading dot counts here: ".txt" as a filter entry is one.
    const std::string name = baseNameOf(text);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

} // namespace tarnwick
