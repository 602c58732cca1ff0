#pragma once

// Open folders and files on POSIX: every call relative to a folder's descriptor, never
// following a link at the name it is given.

#include "platform.h"
#include "posixfs.h"

#include <memory>
#include <string>

namespace tarnwick::posix {

// The failure kind of an errno value.
FailKind failKindOf(int err);
// A failure with its kind, "what: path: reason" and the reason alone.
OpResult failureOf(const std::string &what, const std::string &path, int err);

// The permission bits an attribute word asks for, given the item's current mode.
mode_t modeForAttributes(uint32_t attributes, mode_t current, bool isFolder);

// A DirEntry with everything a stat record tells.
DirEntry describedEntry(const std::string &name, const struct stat &st);

// Opens the folder at path (links in the path followed) as a Folder.
Opened<Folder> openFolderAt(const std::string &path, CopyMemory &memory);

} // namespace tarnwick::posix
