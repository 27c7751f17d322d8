// The splash page shown at start-up: the splash image and the version line,
// until the configured delay has passed or any key is pressed.
#include "pages/128x64x1/splash_page.h"

#include "config/display.h"
#include "screen/128x64x1/lcd.h"

const char OrvantileVersion[] = "Orvantile v1.0";

static const char SPLASH_FILE[] = "media/splash.bmp";

static u32 deadline;
// Separate flag, because 0 is also a possible deadline.
static u8 deadline_set;

#define gui (&PAGE_Objects<splash_obj>())

static unsigned splash_action_cb(u32 button, unsigned flags, void *data)
{
    (void)button;
    (void)flags;
    (void)data;
    PAGE_ChangeByID(PAGEID_MAIN, 0);
    return 1;
}

void PAGE_SplashInit(int page)
{
    (void)page;
    // With no delay the page is left before any object is built.
    if (Transmitter.splash_delay == 0) {
        PAGE_ChangeByID(PAGEID_MAIN, 0);
        return;
    }
    PAGE_SetActionCB(splash_action_cb);
    u16 lh = Display.metrics.line_height;
    u16 w, h;
    // The image must leave room for the version line: with a line height of 8 it may be up to 52
    // high, as 52 + 8 is below 61.
    if (fexists(SPLASH_FILE) && LCD_ImageDimensions(SPLASH_FILE, &w, &h) && w <= 126 &&
        h + lh < 61) {
        GUI_CreateImage(&gui->image, (LCD_WIDTH - w) / 2, (LCD_HEIGHT - h - lh) / 2, w, h,
                        SPLASH_FILE);
    }
    GUI_CreateLabelBox(&gui->version, 0, 63 - lh, LCD_WIDTH, lh, &TINY_FONT, NULL, NULL,
                       OrvantileVersion);
}

void PAGE_SplashEvent(void)
{
    // An open dialog holds the page, but a deadline already set keeps running.
    if (PAGE_DialogVisible())
        return;
    u32 now = CLOCK_getms();
    // The first event without a dialog starts the delay, which counts tenths of a second: 30 gives
    // 3000 ms.
    if (!deadline_set) {
        deadline = now + Transmitter.splash_delay * 100u;
        deadline_set = 1;
    }
    if (CLOCK_Reached(now, deadline))
        PAGE_ChangeByID(PAGEID_MAIN, 0);
}

void PAGE_SplashResetState(void)
{
    deadline = 0;
    deadline_set = 0;
}
