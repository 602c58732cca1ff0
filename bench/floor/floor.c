/*
 * The floor: the least a task needs, done with the system's calls on two threads, as the
 * physical reference the benchmark sets tarnwick-cli against.
 *
 *   floor sync SRC TGT      copy what the target lacks or has with another size or
 *                           last-write time (copy_file_range), folders made as met
 *   floor remove SRC TGT    the same, and remove what only the target holds
 *   floor compare SRC TGT   describe both sides and count the files that differ
 *
 * Both sides' folders are read relative to open folder descriptors; each entry is
 * described with one fstatat without following links. A folder pair is one unit of work
 * for whichever of the two threads takes it. No checks beyond that, no temporary names,
 * no owner, no folder times: what any real tool does on top of this is its cost.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum mode { SYNC, REMOVE, COMPARE };

struct entry {
    char *name;
    struct stat st;
};

struct listing {
    struct entry *entries;
    size_t count, room;
    char *names; /* every name, one after another */
    size_t used, namesRoom;
};

struct job {
    char *rel; /* folder path below both roots, "" for the roots */
    struct job *next;
};

static enum mode g_mode;
static int g_sourceRoot, g_targetRoot;
static struct job *g_jobs;
static int g_busy;
static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static long g_files, g_copied, g_different, g_removed, g_errors;

static void fail(const char *what, const char *rel, const char *name)
{
    fprintf(stderr, "floor: %s %s/%s: %s\n", what, rel, name, strerror(errno));
    __atomic_add_fetch(&g_errors, 1, __ATOMIC_RELAXED);
}

static void push(char *rel)
{
    struct job *job = malloc(sizeof *job);
    job->rel = rel;
    pthread_mutex_lock(&g_lock);
    job->next = g_jobs;
    g_jobs = job;
    pthread_cond_signal(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static int openFolder(int root, const char *rel)
{
    return openat(root, *rel ? rel : ".", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

/* Every entry of the folder fd, described; names kept in one buffer. */
static void list(int fd, struct listing *out)
{
    memset(out, 0, sizeof *out);
    DIR *dir = fdopendir(dup(fd));
    if (!dir)
        return;
    struct dirent *d;
    size_t *offsets = NULL;
    while ((d = readdir(dir)) != NULL) {
        if (d->d_name[0] == '.' && (!d->d_name[1] || (d->d_name[1] == '.' && !d->d_name[2])))
            continue;
        size_t length = strlen(d->d_name) + 1;
        if (out->used + length > out->namesRoom) {
            out->namesRoom = (out->namesRoom + length) * 2;
            out->names = realloc(out->names, out->namesRoom);
        }
        if (out->count == out->room) {
            out->room = out->room ? out->room * 2 : 64;
            out->entries = realloc(out->entries, out->room * sizeof *out->entries);
            offsets = realloc(offsets, out->room * sizeof *offsets);
        }
        memcpy(out->names + out->used, d->d_name, length);
        offsets[out->count] = out->used;
        out->used += length;
        if (fstatat(fd, d->d_name, &out->entries[out->count].st, AT_SYMLINK_NOFOLLOW) == 0)
            ++out->count;
        else
            out->used -= length;
    }
    closedir(dir);
    for (size_t i = 0; i < out->count; ++i)
        out->entries[i].name = out->names + offsets[i];
    free(offsets);
}

struct side {
    int fd;
    struct listing *out;
};

static void *listSide(void *arg)
{
    struct side *side = arg;
    list(side->fd, side->out);
    return NULL;
}

static int byName(const void *a, const void *b)
{
    return strcmp(((const struct entry *)a)->name, ((const struct entry *)b)->name);
}

static struct entry *find(struct listing *in, const char *name)
{
    struct entry key = {.name = (char *)name};
    return bsearch(&key, in->entries, in->count, sizeof key, byName);
}

static void copyFile(int from, int to, const char *rel, const struct entry *e)
{
    int in = openat(from, e->name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return fail("open", rel, e->name);
    int out = openat(to, e->name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                     e->st.st_mode & 07777);
    if (out < 0) {
        close(in);
        return fail("create", rel, e->name);
    }
    off_t left = e->st.st_size;
    while (left > 0) {
        ssize_t n = copy_file_range(in, NULL, out, NULL, (size_t)left, 0);
        if (n <= 0) {
            fail("copy", rel, e->name);
            break;
        }
        left -= n;
    }
    const struct timespec times[2] = {e->st.st_atim, e->st.st_mtim};
    futimens(out, times);
    close(in);
    close(out);
    __atomic_add_fetch(&g_copied, 1, __ATOMIC_RELAXED);
}

static void removeTree(int folder, const char *name);

static void removeEntry(int folder, const char *rel, const struct entry *e)
{
    if (S_ISDIR(e->st.st_mode))
        removeTree(folder, e->name);
    else if (unlinkat(folder, e->name, 0) != 0)
        return fail("remove", rel, e->name);
    __atomic_add_fetch(&g_removed, 1, __ATOMIC_RELAXED);
}

static void removeTree(int folder, const char *name)
{
    int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct listing inside;
        list(fd, &inside);
        for (size_t i = 0; i < inside.count; ++i)
            removeEntry(fd, name, &inside.entries[i]);
        free(inside.entries);
        free(inside.names);
        close(fd);
    }
    if (unlinkat(folder, name, AT_REMOVEDIR) != 0)
        fail("remove", "", name);
}

static char *childPath(const char *rel, const char *name)
{
    char *path = malloc(strlen(rel) + strlen(name) + 2);
    sprintf(path, "%s%s%s", rel, *rel ? "/" : "", name);
    return path;
}

static void walkPair(const char *rel)
{
    int from = openFolder(g_sourceRoot, rel);
    if (from < 0)
        return fail("open", rel, "");
    int to = openFolder(g_targetRoot, rel);
    if (to < 0 && g_mode != COMPARE) {
        struct stat st;
        fstat(from, &st);
        if (mkdirat(g_targetRoot, rel, (st.st_mode & 07777) | 0700) != 0 && errno != EEXIST)
            fail("create", rel, "");
        to = openFolder(g_targetRoot, rel);
    }
    struct listing source, target = {0};
    struct stat folder;
    struct side other = {to, &target};
    pthread_t helper;
    /* A large folder (many blocks of entries): its twin is listed on a thread of its own
     * meanwhile, so that one huge folder has both cores too. */
    const int together = to >= 0 && fstat(from, &folder) == 0 && folder.st_size > 65536 &&
                         pthread_create(&helper, NULL, listSide, &other) == 0;
    list(from, &source);
    if (together)
        pthread_join(helper, NULL);
    else if (to >= 0)
        list(to, &target);
    if (to >= 0)
        qsort(target.entries, target.count, sizeof *target.entries, byName);
    long files = 0, different = 0;
    for (size_t i = 0; i < source.count; ++i) {
        struct entry *e = &source.entries[i];
        struct entry *twin = target.count ? find(&target, e->name) : NULL;
        if (S_ISDIR(e->st.st_mode)) {
            if (twin && !S_ISDIR(twin->st.st_mode) && g_mode != COMPARE)
                removeEntry(to, rel, twin);
            push(childPath(rel, e->name));
            continue;
        }
        if (!S_ISREG(e->st.st_mode))
            continue;
        ++files;
        if (twin && twin->st.st_size == e->st.st_size &&
            twin->st.st_mtim.tv_sec == e->st.st_mtim.tv_sec &&
            twin->st.st_mtim.tv_nsec == e->st.st_mtim.tv_nsec)
            continue;
        ++different;
        if (g_mode != COMPARE && to >= 0)
            copyFile(from, to, rel, e);
    }
    if (g_mode == REMOVE && to >= 0) {
        qsort(source.entries, source.count, sizeof *source.entries, byName);
        for (size_t i = 0; i < target.count; ++i) {
            if (!find(&source, target.entries[i].name))
                removeEntry(to, rel, &target.entries[i]);
        }
    }
    __atomic_add_fetch(&g_files, files, __ATOMIC_RELAXED);
    __atomic_add_fetch(&g_different, different, __ATOMIC_RELAXED);
    free(source.entries);
    free(source.names);
    free(target.entries);
    free(target.names);
    close(from);
    if (to >= 0)
        close(to);
}

static void *worker(void *unused)
{
    (void)unused;
    for (;;) {
        pthread_mutex_lock(&g_lock);
        while (!g_jobs && g_busy > 0)
            pthread_cond_wait(&g_changed, &g_lock);
        if (!g_jobs) {
            pthread_cond_broadcast(&g_changed);
            pthread_mutex_unlock(&g_lock);
            return NULL;
        }
        struct job *job = g_jobs;
        g_jobs = job->next;
        ++g_busy;
        pthread_mutex_unlock(&g_lock);
        walkPair(job->rel);
        free(job->rel);
        free(job);
        pthread_mutex_lock(&g_lock);
        if (--g_busy == 0 && !g_jobs)
            pthread_cond_broadcast(&g_changed);
        pthread_mutex_unlock(&g_lock);
    }
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: floor sync|remove|compare SRC TGT\n");
        return 2;
    }
    if (!strcmp(argv[1], "sync"))
        g_mode = SYNC;
    else if (!strcmp(argv[1], "remove"))
        g_mode = REMOVE;
    else if (!strcmp(argv[1], "compare"))
        g_mode = COMPARE;
    else
        return fprintf(stderr, "floor: unknown mode %s\n", argv[1]), 2;
    g_sourceRoot = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    g_targetRoot = open(argv[3], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_sourceRoot < 0 || g_targetRoot < 0)
        return perror("floor: open"), 2;
    push(strdup(""));
    pthread_t threads[2];
    for (int i = 0; i < 2; ++i)
        pthread_create(&threads[i], NULL, worker, NULL);
    for (int i = 0; i < 2; ++i)
        pthread_join(threads[i], NULL);
    printf("files %ld, different %ld, copied %ld, removed %ld, errors %ld\n", g_files,
           g_different, g_copied, g_removed, g_errors);
    return g_errors ? 1 : 0;
}
