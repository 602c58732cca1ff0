/* A FUSE file system for the tests that passes every call through to a folder, except one
 * chosen call that it refuses, as FUSE drivers and network shares do:
 *
 *   tarnwick-refusefs BACKING MOUNTPOINT REFUSAL [fuse options]
 *
 * REFUSAL: utimens-enosys, utimens-eperm, chmod-enosys, chmod-eperm, noreplace-einval (a
 * rename with RENAME_NOREPLACE), or none. It goes to the background once mounted. */

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

/* Set once in main to the absolute path realpath gives, so it normally has no slash at its end.
   FUSE paths start with one, so joining needs no separator: "/tmp/b" and "/a/c" give "/tmp/b/a/c".
   Being absolute, it also stays right after libfuse goes to the background and changes the working
   folder. */
static char backing[PATH_MAX];
/* Compared as text in the handlers that can refuse. A word that matches none of them refuses
   nothing, just as "none" does. */
static const char *refusal = "none";

/* snprintf returns the length the whole path would have had, so a result of PATH_MAX or more means
   it was cut. Failing then keeps a call from reaching a different, shorter path. */
static int full(char *out, const char *path)
{
    if (snprintf(out, PATH_MAX, "%s%s", backing, path) >= PATH_MAX)
        return -ENAMETOOLONG;
    return 0;
}

/* Declares the buffer in the calling handler and may return from that handler, so it has to stand
   as a statement of its own in the function's block, never as the body of an unbraced if. */
#define FULL(name, path)                                                                       \
    char name[PATH_MAX];                                                                       \
    if (full(name, path) != 0)                                                                 \
        return -ENAMETOOLONG;

/* Turns the C convention (-1 and errno) into the one FUSE expects, a negative error number. Zero
   and positive results pass through, which lets reads and writes return their byte counts. The
   call must be made directly in the argument, before anything else can change errno. */
static int result(int rc) { return rc < 0 ? -errno : rc; }

static int fs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    /* With an open file the descriptor is used, so the answer does not depend on the path still
       leading to it. */
    if (fi != NULL)
        return result(fstat((int)fi->fh, st));
    FULL(p, path);
    /* Describes a link itself and not its target, or links would not show up as links in the
       mount. */
    return result(lstat(p, st));
}

static int fs_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                      struct fuse_file_info *fi, enum fuse_readdir_flags flags)
{
    (void)offset, (void)fi, (void)flags;
    FULL(p, path);
    DIR *dir = opendir(p);
    if (dir == NULL)
        return -errno;
    struct dirent *entry;
    /* Passing offset 0 to fill hands over the whole listing in one call, which is why the offset
       argument can be ignored. The null stat means only names are given. */
    while ((entry = readdir(dir)) != NULL)
        fill(buf, entry->d_name, NULL, 0, 0);
    closedir(dir);
    return 0;
}

static int fs_mkdir(const char *path, mode_t mode)
{
    FULL(p, path);
    return result(mkdir(p, mode));
}

static int fs_rmdir(const char *path)
{
    FULL(p, path);
    return result(rmdir(p));
}

static int fs_unlink(const char *path)
{
    FULL(p, path);
    return result(unlink(p));
}

static int fs_symlink(const char *text, const char *path)
{
    FULL(p, path);
    /* The link text is stored as given, without the backing folder in front, so that fs_readlink
       returns the same text. */
    return result(symlink(text, p));
}

static int fs_readlink(const char *path, char *buf, size_t size)
{
    FULL(p, path);
    /* readlink adds no terminator, so one byte is held back for it. With a size of 5, a target
       "abcdefg" is returned as "abcd". */
    const ssize_t n = readlink(p, buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

static int fs_rename(const char *from, const char *to, unsigned int flags)
{
    /* Only a rename that carries the flag is refused; a plain one still works, so a caller can
       fall back to it. The check comes before any path is touched. */
    if ((flags & RENAME_NOREPLACE) != 0 && strcmp(refusal, "noreplace-einval") == 0)
        return -EINVAL;
    FULL(a, from);
    FULL(b, to);
    return result(renameat2(AT_FDCWD, a, AT_FDCWD, b, flags));
}

static int fs_link(const char *from, const char *to)
{
    FULL(a, from);
    FULL(b, to);
    return result(link(a, b));
}

static int fs_chmod(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    /* Tested before the choice between descriptor and path, so a chmod is refused both ways. */
    if (strcmp(refusal, "chmod-enosys") == 0)
        return -ENOSYS;
    if (strcmp(refusal, "chmod-eperm") == 0)
        return -EPERM;
    if (fi != NULL)
        return result(fchmod((int)fi->fh, mode));
    FULL(p, path);
    return result(chmod(p, mode));
}

static int fs_chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi)
{
    if (fi != NULL)
        return result(fchown((int)fi->fh, uid, gid));
    FULL(p, path);
    return result(lchown(p, uid, gid));
}

static int fs_truncate(const char *path, off_t size, struct fuse_file_info *fi)
{
    if (fi != NULL)
        return result(ftruncate((int)fi->fh, size));
    FULL(p, path);
    return result(truncate(p, size));
}

static int fs_utimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi)
{
    /* As in fs_chmod, the refusal covers open files and paths alike. */
    if (strcmp(refusal, "utimens-enosys") == 0)
        return -ENOSYS;
    if (strcmp(refusal, "utimens-eperm") == 0)
        return -EPERM;
    if (fi != NULL)
        return result(futimens((int)fi->fh, tv));
    FULL(p, path);
    /* Sets the times of a link itself, in keeping with the lstat in fs_getattr. */
    return result(utimensat(AT_FDCWD, p, tv, AT_SYMLINK_NOFOLLOW));
}

static int fs_create(const char *path, mode_t mode, struct fuse_file_info *fi)
{
    FULL(p, path);
    const int fd = open(p, fi->flags, mode);
    if (fd < 0)
        return -errno;
    /* The descriptor travels in fh from here or fs_open through the later calls on the open file,
       until fs_release closes it. */
    fi->fh = (uint64_t)fd;
    return 0;
}

static int fs_open(const char *path, struct fuse_file_info *fi)
{
    FULL(p, path);
    const int fd = open(p, fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int fs_read(const char *path, char *buf, size_t size, off_t offset,
                   struct fuse_file_info *fi)
{
    (void)path;
    /* Reads at the given offset without using the descriptor's own position, so calls need no seek
       first. At the end of the file the result is 0. */
    return result((int)pread((int)fi->fh, buf, size, offset));
}

static int fs_write(const char *path, const char *buf, size_t size, off_t offset,
                    struct fuse_file_info *fi)
{
    (void)path;
    return result((int)pwrite((int)fi->fh, buf, size, offset));
}

static int fs_statfs(const char *path, struct statvfs *st)
{
    FULL(p, path);
    return result(statvfs(p, st));
}

static int fs_release(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static int fs_fsync(const char *path, int dataOnly, struct fuse_file_info *fi)
{
    (void)path;
    return result(dataOnly ? fdatasync((int)fi->fh) : fsync((int)fi->fh));
}

/* Operations not named here stay null, and libfuse gives its own default answer for them. */
static const struct fuse_operations operations = {
    .getattr = fs_getattr,
    .readlink = fs_readlink,
    .mkdir = fs_mkdir,
    .unlink = fs_unlink,
    .rmdir = fs_rmdir,
    .symlink = fs_symlink,
    .rename = fs_rename,
    .link = fs_link,
    .chmod = fs_chmod,
    .chown = fs_chown,
    .truncate = fs_truncate,
    .open = fs_open,
    .read = fs_read,
    .write = fs_write,
    .statfs = fs_statfs,
    .release = fs_release,
    .fsync = fs_fsync,
    .readdir = fs_readdir,
    .create = fs_create,
    .utimens = fs_utimens,
};

int main(int argc, char *argv[])
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s BACKING MOUNTPOINT REFUSAL [fuse options]\n", argv[0]);
        return 2;
    }
    /* Resolved before fuse_main, while a relative argument still refers to the caller's working
       folder. It also fails for a folder that does not exist. */
    if (realpath(argv[1], backing) == NULL) {
        perror(argv[1]);
        return 2;
    }
    refusal = argv[3];
    /* The driver's own arguments: the mount point, single-threaded, then what was given. */
    char *args[64];
    /* Three entries are fixed and the loop stops at 63, which leaves the last slot for the closing
       null. At most 60 options are passed on. */
    int count = 0;
    args[count++] = argv[0];
    args[count++] = argv[2];
    args[count++] = "-s";
    for (int i = 4; i < argc && count < 63; ++i)
        args[count++] = argv[i];
    args[count] = NULL;
    return fuse_main(count, args, &operations, NULL);
}
