// Firmware-wide basics: fixed-width types, the support library and the
// headers every firmware unit needs. Board code includes this too.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;
typedef uint64_t u64;
typedef int64_t s64;

#ifndef NULL
#define NULL 0
#endif

#define NUM_ELEMS(x) (sizeof(x) / sizeof((x)[0]))

#include "target.h"   // board services (clock, LCD, keys, SPI, file system)
#include "misc.h"     // support library: formatter, CRC, LFSR, strings
#include "model.h"    // Model and Transmitter records
