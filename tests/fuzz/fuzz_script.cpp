// Fuzz target for the headless board's script reader: arbitrary bytes as a
// script. Besides what the sanitizers catch, the reader must either accept
// the script with no message, or refuse it with one message that names the
// script and a line that exists.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "common.h"
#include "fuzz_support.h"
#include "script.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    SCRIPT_SetQuiet(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int ok = SCRIPT_LoadText((const char *)data, size, "fuzz.txt", "/tmp");
    const char *err = SCRIPT_Error();
    if (ok) {
        if (err[0])
            abort();
        return 0;
    }
    if (SCRIPT_Active() || strncmp(err, "fuzz.txt:", 9) != 0 || !strchr(err, '\n'))
        abort();
    // The line named is one of the script's lines.
    long line = strtol(err + 9, NULL, 10);
    if (line < 1 || (size_t)line > fuzz::count_lines(data, size))
        abort();
    return 0;
}
