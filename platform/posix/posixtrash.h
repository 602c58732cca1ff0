#pragma once

// The freedesktop trash, written by the program itself relative to open folders: the item is
// renamed from the folder the caller holds open into files/ of the trash of its own volume,
// and every folder of the trash is opened from the one above it, never through a link. No
// step goes through a path that could name something else a moment later.

#include "platform.h"

#include <string>

#include <sys/stat.h>

namespace tarnwick::posix {

// Moves the item name of the open folder folderFd into the trash of its volume, from where the
// desktop can put it back. item is the item's status as the caller just checked it (its
// identity); shown names it in messages. The .trashinfo file (original path and deletion time)
// is written whole and flushed first; the item is moved only then. When the trash cannot take
// the item whole (no trash on that volume or one that is not safe to use, no room for the
// information file) the call fails with TrashRefused and the item stays where it is.
OpResult moveToTrash(int folderFd, const std::string &name, const struct stat &item,
                     const std::string &shown);

} // namespace tarnwick::posix
