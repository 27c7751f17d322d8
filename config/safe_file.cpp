// Atomic replacement of a configuration file (see safe_file.h).
#include "config/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *SAFEFILE_Open(struct SafeFile *sf, const char *path)
{
    memset(sf, 0, sizeof(*sf));
    size_t len = strlen(path);
    if (len == 0 || len >= sizeof(sf->path))
        return NULL;
    // The drive's names are case-insensitive: a file found as "MODEL1.INI"
    // is replaced under that name, not shadowed by a new "model1.ini".
    FS_RealName(path, sf->path, sizeof(sf->path));
    // A file without any write permission is a read-only file of the
    // drive (the FAT read-only attribute): it is not replaced.
    struct stat st;
    if (stat(sf->path, &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)))
        return NULL;
    len = strlen(sf->path);
    memcpy(sf->tmp, sf->path, len);
    memcpy(sf->tmp + len, ".tmp", 5);
    // The temporary file is created under exactly this name, past the
    // case-insensitive lookup, so a leftover "MODEL1.INI.TMP" (or anything
    // else found ignoring case) is never written or renamed in its place.
    unlink(sf->tmp);
    int fd = open(sf->tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return NULL;
    sf->fh = fdopen(fd, "w");
    if (!sf->fh) {
        close(fd);
        unlink(sf->tmp);
    }
    return sf->fh;
}

// Makes the rename itself durable: sync the directory that holds the file.
static void sync_parent_dir(const char *path)
{
    char dir[SAFEFILE_PATH_LEN];
    const char *slash = strrchr(path, '/');
    if (slash) {
        size_t n = (size_t)(slash - path);
        memcpy(dir, path, n);
        dir[n] = '\0';
    } else {
        dir[0] = '.';
        dir[1] = '\0';
    }
    int fd = open(dir[0] ? dir : "/", O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

int SAFEFILE_Commit(struct SafeFile *sf)
{
    if (!sf->fh)
        return 0;
    int ok = !ferror(sf->fh);
    if (fflush(sf->fh) != 0)
        ok = 0;
    if (ok && fsync(fileno(sf->fh)) != 0)
        ok = 0;
    if (fclose(sf->fh) != 0)
        ok = 0;
    sf->fh = NULL;
    if (ok && rename(sf->tmp, sf->path) != 0)
        ok = 0;
    if (!ok) {
        unlink(sf->tmp);
        return 0;
    }
    sync_parent_dir(sf->path);
    return 1;
}

void SAFEFILE_Abort(struct SafeFile *sf)
{
    if (sf->fh) {
        fclose(sf->fh);
        sf->fh = NULL;
        unlink(sf->tmp);
    }
}
