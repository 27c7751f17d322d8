// Font reader: any font file is refused or drawn and measured, never read
// or written outside a buffer.
#include <initializer_list>

#include "common.h"
#include "fuzz_support.h"
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::make_work_dir("font", {"media"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInWorkDir in_work_dir;
    fuzz::write_file("media/fuzz.fon", data, size);
    // A font file is read once and then kept: start from nothing known so
    // that this input's file is the one read.
    LCD_StringReset();
    LCD_SetFont(FONT_GetFromString("fuzz"));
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
    return 0;
}
