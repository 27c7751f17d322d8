// Support routines shared by the whole firmware: CRC-32, the LFSR random
// source, bounded string helpers, a strict number parser, a file test, and
// the ENTER-button waits.
#include <errno.h>
#include <limits.h>

#include "common.h"
#include "buttons.h"
#include "emu_clock.h"
#include "power_off.h"

char tempstring[TEMPSTRINGLENGTH];

u32 rand_seed = 0xb2c54a2f;

// CRC-32 as used by zlib and Ethernet: reflected, polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final complement.
static constexpr struct CrcTable {
    u32 v[256];
    constexpr CrcTable() : v()
    {
        for (u32 i = 0; i < 256; i++) {
            u32 c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            v[i] = c;
        }
    }
} crc_table;

u32 Crc(const void *buffer, u32 size)
{
    const u8 *p = (const u8 *)buffer;
    u32 crc = 0xFFFFFFFFu;
    for (u32 i = 0; i < size; i++)
        crc = crc_table.v[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

// One step of the generator per bit of b, least significant bit first.
void update_lfsr(uint32_t *lfsr, uint8_t b)
{
    for (int i = 0; i < 8; i++) {
        u32 bit = (b >> i) & 1;
        *lfsr = (*lfsr >> 1) ^ ((*lfsr & 1) ? LFSR_FEEDBACK : 0) ^ ~(bit << LFSR_INTAP);
    }
}

u32 rand32_r(u32 *seed, u8 update)
{
    if (!seed)
        seed = &rand_seed;
    update_lfsr(seed, update);
    return *seed;
}

u32 rand32(void) { return rand32_r(NULL, 0); }

size_t strlcpy(char *dst, const char *src, size_t bufsize)
{
    size_t srclen = strlen(src);
    if (bufsize) {
        size_t n = srclen < bufsize - 1 ? srclen : bufsize - 1;
        memcpy(dst, src, n);
        dst[n] = 0;
    }
    return srclen;
}

void tempstring_cpy(const char *src) { strlcpy(tempstring, src, TEMPSTRINGLENGTH); }

int exact_atoi(const char *str)
{
    char *end;
    errno = 0;
    long v = strtol(str, &end, 10);
    if (end == str || *end != 0)
        return 0;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return (int)v;
}

int fexists(const char *file)
{
    FILE *fh = fopen(file, "r");
    if (!fh)
        return 0;
    fclose(fh);
    return 1;
}

// ---- Button waits and USB mode (board services) ---------------------------

static void wait_enter(int held, const char *word)
{
    tfp_printf("Wait %s\n", word);
    for (;;) {
        CLOCK_ResetWatchdog();
        if (PWR_CheckPowerSwitch())
            POWER_Off();  // the whole power-off path, saving included
        int pressed = (ScanButtons() & (1u << (BUT_ENTER - 1))) != 0;
        if (pressed == held)
            break;
        EMU_Idle();
    }
    tfp_printf("%sed\n", word);
}

void wait_press(void) { wait_enter(1, "Press"); }

void wait_release(void) { wait_enter(0, "Release"); }
