// The handset's flash drive: a directory of the host. FS_Mount makes it the
// current directory, so every relative file name of the firmware lands in it.
// The flash drive is a FAT volume, where names are case-insensitive: a
// relative name that does not exist as written is looked up again ignoring
// letter case, path element by path element (hand-edited models name their
// icons and fonts in any case). That lookup sits in front of fopen, so every
// reader and writer of the firmware gets it. Files opened for reading by a
// relative name must be regular files.
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common.h"
#include "emu.h"

static char fs_root[1024] = "filesystem/ruzu7z";
static DIR *dh;

const char *FS_Root(void) { return fs_root; }

void FS_SetRoot(const char *dir)
{
    strlcpy(fs_root, dir, sizeof(fs_root));
}

int FS_Mount(void *FAT, const char *drive)
{
    (void)FAT;
    (void)drive;
    tfp_printf("Changing directory to: '%s'\n", fs_root);
    return chdir(fs_root) == 0 ? 1 : 0;
}

int FS_OpenDir(const char *path)
{
    if (dh)
        closedir(dh);
    dh = opendir(path);
    return dh ? 1 : 0;
}

int FS_ReadDir(char *path)
{
    if (!dh)
        return 0;
    for (;;) {
        struct dirent *de = readdir(dh);
        if (!de)
            return 0;
        if (strcmp(de->d_name, ".") == 0 || strcmp(de->d_name, "..") == 0)
            continue;
        // 8.3 names on the handset: at most 12 characters. A link is never
        // followed (it could lead out of the drive).
        strlcpy(path, de->d_name, FS_NAME_LEN + 1);
        struct stat st;
        if (strlen(de->d_name) > FS_NAME_LEN ||
            fstatat(dirfd(dh), de->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            return FS_ENTRY_OTHER;
        return FS_ENTRY_FILE;
    }
}

void FS_CloseDir(void)
{
    if (dh)
        closedir(dh);
    dh = NULL;
}

// Finds `name` in directory `dir` ignoring case; copies the real name into
// `out`. Returns 1 when found.
static int match_nocase(const char *dir, const char *name, char *out, size_t outlen)
{
    DIR *d = opendir(dir[0] ? dir : ".");
    if (!d)
        return 0;
    int found = 0;
    struct dirent *de;
    while ((de = readdir(d)) != NULL) {
        if (strcasecmp(de->d_name, name) == 0) {
            strlcpy(out, de->d_name, outlen);
            found = 1;
            break;
        }
    }
    closedir(d);
    return found;
}

// Resolves a relative path element by element ignoring case. The result
// keeps every element that exists as written; the last element may be
// missing (a file about to be created). Returns 1 when `out` differs from
// `path` and names an existing directory chain.
static int resolve_nocase(const char *path, char *out, size_t outlen)
{
    char resolved[1024] = "";
    const char *p = path;
    size_t rlen = 0;
    while (*p) {
        const char *slash = strchr(p, '/');
        size_t n = slash ? (size_t)(slash - p) : strlen(p);
        char elem[256];
        if (n >= sizeof(elem))
            return 0;
        memcpy(elem, p, n);
        elem[n] = 0;
        char probe[1024];
        if (rlen + n + 2 >= sizeof(resolved))
            return 0;
        memcpy(probe, resolved, rlen);
        memcpy(probe + rlen, elem, n + 1);
        struct stat st;
        char real[256];
        if (n == 0 || strcmp(elem, ".") == 0 || strcmp(elem, "..") == 0 || stat(probe, &st) == 0) {
            strlcpy(real, elem, sizeof(real));
        } else {
            char dir[1024];
            strlcpy(dir, resolved, sizeof(dir));
            if (!match_nocase(dir, elem, real, sizeof(real))) {
                if (slash)
                    return 0;  // a directory on the way does not exist at all
                strlcpy(real, elem, sizeof(real));
            }
        }
        size_t m = strlen(real);
        memcpy(resolved + rlen, real, m);
        rlen += m;
        if (slash) {
            resolved[rlen++] = '/';
            p = slash + 1;
        } else {
            p += n;
        }
        resolved[rlen] = 0;
    }
    if (strcmp(resolved, path) == 0)
        return 0;
    strlcpy(out, resolved, outlen);
    return 1;
}

typedef FILE *(*fopen_fn)(const char *, const char *);

static FILE *real_fopen(const char *path, const char *mode)
{
    static fopen_fn next;
    if (!next)
        next = (fopen_fn)dlsym(RTLD_NEXT, "fopen");
    return next(path, mode);
}

int FS_RealName(const char *path, char *out, unsigned len)
{
    if (!path || !out || len == 0)
        return 0;
    if (path[0] != '/' && access(path, F_OK) != 0 && resolve_nocase(path, out, len))
        return 1;
    strlcpy(out, path, len);
    return 0;
}

// Reading a firmware file: only a regular file is opened. A FIFO or a
// device in its place (which would block or never end) and a directory
// count as a file that cannot be opened.
static FILE *open_regular(const char *path, const char *mode)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        close(fd);
        errno = err;
        return NULL;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0)
        fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    FILE *fh = fdopen(fd, mode);
    if (!fh)
        close(fd);
    return fh;
}

static int is_read_only_mode(const char *mode)
{
    return mode[0] == 'r' && !strchr(mode, '+');
}

FILE *FS_Open(const char *path, const char *mode)
{
    if (!path || !mode)
        return NULL;
    if (path[0] == '/')
        return real_fopen(path, mode);
    char alt[1024];
    const char *name = path;
    if (access(path, F_OK) != 0 && resolve_nocase(path, alt, sizeof(alt)))
        name = alt;
    if (is_read_only_mode(mode))
        return open_regular(name, mode);
    return real_fopen(name, mode);
}

// Every fopen of the program goes through the case-insensitive lookup;
// absolute names (toolkit, system files) are passed straight on.
extern "C" FILE *fopen(const char *path, const char *mode)
{
    int saved = errno;
    FILE *fh = FS_Open(path, mode);
    if (fh)
        errno = saved;
    return fh;
}
