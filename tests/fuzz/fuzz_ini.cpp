// Fuzz target for the INI reader: arbitrary bytes as a configuration file.
// The handler checks what it is given, so an unterminated or oversized
// field shows up as a failure, not only as a sanitizer report.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common.h"
#include "config/ini.h"

static int check_handler(void *user, const char *section, const char *name, const char *value)
{
    int *calls = (int *)user;
    size_t s = strlen(section), n = strlen(name), v = strlen(value);
    if (s >= INI_MAX_SECTION || n + v >= INI_MAX_LINE)
        abort();
    (*calls)++;
    // Exercise every handler result: accept, error, stop.
    if (n && name[0] == '!')
        return 0;
    if (n && name[0] == '~')
        return -1;
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *fh = size ? fmemopen((void *)data, size, "r") : fopen("/dev/null", "r");
    if (!fh)
        return 0;
    int calls = 0;
    int res = ini_parse_file(fh, check_handler, &calls);
    fclose(fh);
    if (res < 0)
        abort();
    return 0;
}
