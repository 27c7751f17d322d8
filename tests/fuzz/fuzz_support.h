// Shared set-up of the file-based fuzz targets. The firmware's readers
// take paths relative to the file-system root (the current directory);
// libFuzzer's corpus paths are relative to where it started. So each target
// makes a private work directory once, and every run steps into it and
// back (FuzzInWorkDir).
#pragma once

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "common.h"

namespace fuzz {

inline int start_dir = -1;
inline int work_dir = -1;

// Makes the work directory (in memory under /dev/shm when possible: some
// readers sync what they save), creates the named subfolders in it, and
// turns the console off. Call from LLVMFuzzerInitialize.
inline void make_work_dir(const char *name, std::initializer_list<const char *> subdirs = {})
{
    char shm[64], tmp[64];
    snprintf(shm, sizeof(shm), "/dev/shm/ruzu7z-fuzz-%s-XXXXXX", name);
    snprintf(tmp, sizeof(tmp), "/tmp/ruzu7z-fuzz-%s-XXXXXX", name);
    start_dir = open(".", O_RDONLY | O_DIRECTORY);
    const char *dir = mkdtemp(shm);
    if (!dir)
        dir = mkdtemp(tmp);
    if (start_dir < 0 || !dir || chdir(dir) != 0)
        abort();
    work_dir = open(".", O_RDONLY | O_DIRECTORY);
    for (const char *sub : subdirs)
        if (mkdir(sub, 0755) != 0)
            abort();
    tfp_set_console_fd(-1);  // messages are formatted, then dropped
    if (work_dir < 0 || fchdir(start_dir) != 0)
        abort();
}

// In the work directory for the lifetime of the object.
struct FuzzInWorkDir {
    FuzzInWorkDir()
    {
        if (fchdir(work_dir) != 0)
            abort();
    }
    ~FuzzInWorkDir()
    {
        if (fchdir(start_dir) != 0)
            abort();
    }
};

inline void write_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        abort();
    if (size)
        fwrite(data, 1, size, fh);
    fclose(fh);
}

// The lines of an input: one, and one more after each line feed that is not
// the last byte.
inline size_t count_lines(const uint8_t *data, size_t size)
{
    size_t lines = 1;
    for (size_t i = 0; i + 1 < size; i++)
        lines += data[i] == '\n';
    return lines;
}

}  // namespace fuzz
