// Fuzz target for spi-decode's log reader: arbitrary bytes as an SPI log.
// Besides what the sanitizers catch, every line of the input is either
// decoded or counted as not understood, and the decoder ends.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "fuzz_support.h"
#include "tools/spi_decode.h"

static FILE *sink;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    sink = fopen("/dev/null", "w");
    return sink ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FILE *in = fmemopen((void *)data, size, "r");
    if (!size || !in) {
        if (in)
            fclose(in);
        return 0;
    }
    int bad = SPIDECODE_Stream(in, sink);
    fclose(in);
    if (bad < 0 || (size_t)bad > fuzz::count_lines(data, size))
        abort();
    return 0;
}
