// BMP reader: any file contents are reported or drawn, never read or
// written outside a buffer.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "common.h"
#include "screen/128x64x1/lcd.h"

// The readers take paths relative to the file-system root; the fuzzer
// itself works relative to its start directory, so each run steps into the
// work directory and back.
static const char *work_dir;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char dir[] = "/tmp/ruzu7z-fuzz-bmp-XXXXXX";
    if (!mkdtemp(dir))
        abort();
    work_dir = dir;
    tfp_set_console_fd(open("/dev/null", O_WRONLY));
    return 0;
}

static void run(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int here = open(".", O_RDONLY | O_DIRECTORY);
    if (here < 0 || chdir(work_dir) != 0)
        abort();
    run(data, size);
    if (fchdir(here) != 0)
        abort();
    close(here);
    return 0;
}

static void run(const uint8_t *data, size_t size)
{
    FILE *f = fopen("f.bmp", "wb");
    if (!f)
        return;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    u16 w, h;
    LCD_ImageDimensions("f.bmp", &w, &h);
    LCD_ImageIsTransparent("f.bmp");
    LCD_DrawWindowedImageFromFile(0, 0, "f.bmp", -1, -1, 0, 0);
    // A window taken from the last bytes, as pages ask for icon parts.
    if (size >= 4) {
        const uint8_t *t = data + size - 4;
        LCD_DrawWindowedImageFromFile(t[0] & 0x7f, t[1] & 0x3f, "f.bmp", (s8)t[2], (s8)t[3], t[2] >> 4, t[3] >> 4);
    }
}
