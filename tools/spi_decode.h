// The SPI log decoder of spi-decode (tools/spi_decode.cpp) as a function,
// for its fuzz target.
#pragma once

#include <stdio.h>

// Decodes the log read from `in` into the events of each chip written to
// `out`, starting from power-on state; the lines that were not log lines.
int SPIDECODE_Stream(FILE *in, FILE *out);
