#pragma once

// The status calls of many entries of open folders at once: each entry gets its own statx
// call. (Batches handed to the kernel through io_uring were tried and dropped: the kernel
// hands each statx in a ring to a worker thread of its own, which cost twice the system time
// of the plain calls on the machines measured; bench/RESULTS.md.)

#include <cstddef>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>

namespace tarnwick::posix {

// The fields a listing fills a DirEntry from: kind and permissions, size, access and
// last-write times, owner and identity (the device comes with every answer).
inline constexpr unsigned kListingStatxMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME |
                                              STATX_MTIME | STATX_UID | STATX_GID | STATX_INO |
                                              STATX_NLINK;

// One entry to describe: the name in the open folder folderFd, never following a link.
struct StatusRequest
{
    int folderFd = -1;
    const char *name = nullptr;
    struct statx answer = {};
    int error = 0; // 0, or the errno value of the call
};

// Describes every request (answer or error set for each).
void describeAll(std::span<StatusRequest> requests);

// The stat record a statx answer stands for (the fields of kListingStatxMask).
struct stat statOf(const struct statx &answer);

} // namespace tarnwick::posix
