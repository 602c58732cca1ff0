#pragma once

// Which files and sub-folders of a source take part in a run: the attribute test and the
// name, type and sub-folder lists of a task.

#include "taskentry.h"

#include <cstdint>
#include <string>

namespace tarnwick {

class Platform;

// The three attribute exclusions of a task.
struct AttributeExclusions
{
    bool system = false;
    bool hidden = false;
    bool readOnly = false;
    static AttributeExclusions from(const TaskOptions &options)
    {
        return {options.excludeSystem, options.excludeHidden, options.excludeReadOnly};
    }
};

bool PassesAttributeFilter(uint32_t attributes, const AttributeExclusions &exclusions);
bool MatchPattern(const std::string &pattern, const std::string &name, bool wholeNameOnly);
// Without a platform, an entry is never taken as naming an existing item (see BasePart).
bool MatchEntry(const std::string &entry, const std::string &name, bool isFile, bool wholeNameOnly);
bool MatchList(const std::string &list, const std::string &name, bool isFile, bool wholeNameOnly);
// The same, with the platform that tells whether an entry names an existing item.
bool MatchEntry(Platform &platform, const std::string &entry, const std::string &name, bool isFile,
                bool wholeNameOnly);
bool MatchList(Platform &platform, const std::string &list, const std::string &name, bool isFile,
               bool wholeNameOnly);
// The decision for one file (isFile) or sub-folder; platform lower-cases the type key.
bool PassesNameFilters(Platform &platform, const std::string &name, bool isFile,
                       const TaskOptions &options);

// Base part: last path component of an existing item, then cut before the last ".".
std::string BasePart(Platform &platform, const std::string &text);
// Extension part: from the last "." of the last component to the end ("" when none).
std::string extensionPart(const std::string &text);

} // namespace tarnwick
