/*
 * Makes one statx call per request, in order, keeping a failure in its own request so the rest
 * still run, and converts answers to struct stat.
 */
#include "posixbatch.h"

#include <cerrno>
#include <sys/sysmacros.h>

namespace tarnwick::posix {

void describeAll(std::span<StatusRequest> requests)
{
    for (StatusRequest &request : requests) {
        // A reused request would otherwise keep its old error after a call that succeeds.
        request.error = 0;
        if (statx(request.folderFd, request.name, AT_SYMLINK_NOFOLLOW, kListingStatxMask,
                  &request.answer) != 0)
            request.error = errno;
    }
}

struct stat statOf(const struct statx &answer)
{
    // Fields not copied below, such as st_ctim and st_blocks, stay 0.
    struct stat st = {};
    st.st_dev = makedev(answer.stx_dev_major, answer.stx_dev_minor);
    st.st_ino = answer.stx_ino;
    st.st_mode = answer.stx_mode;
    st.st_uid = answer.stx_uid;
    st.st_gid = answer.stx_gid;
    st.st_nlink = answer.stx_nlink;
    st.st_size = static_cast<off_t>(answer.stx_size);
    st.st_atim = {answer.stx_atime.tv_sec, answer.stx_atime.tv_nsec};
    st.st_mtim = {answer.stx_mtime.tv_sec, answer.stx_mtime.tv_nsec};
    return st;
}

} // namespace tarnwick::posix
