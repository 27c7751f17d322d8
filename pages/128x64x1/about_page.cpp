// The About page: three lines under the title.
#include "pages/128x64x1/about_page.h"

#include "config/display.h"

// Puts a header and three fixed-text labels on the screen, using label objects that PAGE_Objects
// supplies as an about_obj.
#define gui (&PAGE_Objects<about_obj>())

const char OrvantileWebAddress[] = "orvantile.example";

void PAGE_AboutInit(int page)
{
    (void)page;
    PAGE_ShowHeader(PAGE_GetName(PAGEID_ABOUT));
    // Only the height follows the display metrics; the tops stay at 15, 30 and 45, so a
    // line_height above 15 would make neighbouring labels overlap.
    const u16 lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->label[0], 0, 15, LCD_WIDTH, lh, &DEFAULT_FONT, NULL, NULL,
                       OrvantileWebAddress);
    GUI_CreateLabelBox(&gui->label[1], 0, 30, LCD_WIDTH, lh, &DEFAULT_FONT, NULL, NULL,
                       "Orvantile FW version:");
    GUI_CreateLabelBox(&gui->label[2], 0, 45, LCD_WIDTH, lh, &TINY_FONT, NULL, NULL,
                       OrvantileVersion);
}
