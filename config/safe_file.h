// Writing a configuration file so that a crash, a full disk or a power-off
// in the middle never leaves a truncated file: the text goes to a temporary
// file beside the old one, which is flushed to the disk and then renamed
// over the old file in one step.
#pragma once

#include "common.h"

enum { SAFEFILE_PATH_LEN = 64 };

struct SafeFile {
    FILE *fh;
    char path[SAFEFILE_PATH_LEN];
    char tmp[SAFEFILE_PATH_LEN + 4];
};

// Creates the temporary file for `path`; null if it cannot be created, the
// path is too long, or `path` is a read-only file (no write permission
// bits). The caller writes to the returned stream.
FILE *SAFEFILE_Open(struct SafeFile *sf, const char *path);
// Finishes the file: checks that every write succeeded, flushes and syncs
// it, and renames it over `path`. 1 on success; 0 on any failure, in which
// case the temporary file is removed and the old file is left as it was.
int SAFEFILE_Commit(struct SafeFile *sf);
// Drops the temporary file without touching the old one.
void SAFEFILE_Abort(struct SafeFile *sf);
