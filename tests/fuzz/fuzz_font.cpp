// Font reader: any font file is refused or drawn and measured, never read
// or written outside a buffer.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

#include "common.h"
#include "screen/128x64x1/lcd.h"

static u8 font_idx;
// Font files are found relative to the file-system root; the fuzzer itself
// works relative to its start directory, so each run steps into the work
// directory and back.
static const char *work_dir;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static char dir[] = "/tmp/ruzu7z-fuzz-font-XXXXXX";
    if (!mkdtemp(dir))
        abort();
    work_dir = dir;
    std::string media = std::string(dir) + "/media";
    if (mkdir(media.c_str(), 0755) != 0)
        abort();
    tfp_set_console_fd(open("/dev/null", O_WRONLY));
    font_idx = FONT_GetFromString("fuzz");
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
    FILE *f = fopen("media/fuzz.fon", "wb");
    if (!f)
        return;
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    LCD_SetFont(font_idx);
    // Text from the end of the input (also exercises the UTF-8 decoder on
    // cut and invalid sequences), plus fixed samples.
    char text[17] = {0};
    size_t n = size < 16 ? size : 16;
    memcpy(text, data + size - n, n);
    u16 w, h;
    const char *samples[] = {text, "Model 1\nAB", "\xc3\xa9\xe2\x82\xac\xff", "\xe2\x82"};
    for (const char *s : samples) {
        LCD_GetStringDimensions((const u8 *)s, &w, &h);
        LCD_PrintStringXY(0, 0, s);
    }
    for (u32 c : {0u, 9u, 32u, 65u, 255u, 0x20acu, 0x10ffffu})
        LCD_GetCharDimensions(c, &w, &h);
    LCD_SetFont(0);
}
