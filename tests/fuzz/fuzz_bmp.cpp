// BMP reader: any file contents are reported or drawn, never read or
// written outside a buffer.
#include "common.h"
#include "fuzz_support.h"
#include "screen/128x64x1/lcd.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::make_work_dir("bmp");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInWorkDir in_work_dir;
    fuzz::write_file("f.bmp", data, size);
    u16 w, h;
    LCD_ImageDimensions("f.bmp", &w, &h);
    LCD_ImageIsTransparent("f.bmp");
    LCD_DrawWindowedImageFromFile(0, 0, "f.bmp", -1, -1, 0, 0);
    // A window taken from the last bytes, as pages ask for icon parts.
    if (size >= 4) {
        const uint8_t *t = data + size - 4;
        LCD_DrawWindowedImageFromFile(t[0] & 0x7f, t[1] & 0x3f, "f.bmp", (s8)t[2], (s8)t[3], t[2] >> 4, t[3] >> 4);
    }
    return 0;
}
