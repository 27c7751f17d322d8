// The range test page. While a test runs, Model.tx_power holds the lowest
// power and `old_power` the pilot's setting; every way off the page (EXIT,
// long EXIT, a page change, PAGE_Test before a save) restores it.
#include "pages/128x64x1/range_page.h"

#include "config/display.h"
#include "config/model.h"
#include "protocol/interface.h"

#define mp (PAGE_Memory<range_page>())
#define gui (&PAGE_Objects<range_obj>())

static int test_possible(void)
{
    return PROTOCOL_HasPowerAmp(Model.protocol) && mp.old_power != TXPOWER_100uW;
}

static const char *power_name(unsigned p)
{
    return p < TXPOWER_LAST ? RADIO_TX_POWER_VAL[p] : "";
}

static const char *text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    if (!test_possible())
        return "No range test possible.";
    if (!mp.testing)
        return "Press ENT to start test.";
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s %s\n%s %s\n%s", "Power reduced to",
                 power_name(Model.tx_power), "from", power_name(mp.old_power),
                 "Press ENT to stop test.");
    return tempstring;
}

static void stop_test(void)
{
    if (!mp.testing)
        return;
    Model.tx_power = mp.old_power;
    mp.testing = 0;
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    if (!(button & BUTTON_BIT(BUT_ENTER)))
        return default_button_action_cb(button, flags, data);
    if (flags & BUTTON_RELEASE) {
        if (mp.testing) {
            stop_test();
        } else {
            mp.old_power = Model.tx_power;
            Model.tx_power = TXPOWER_100uW;
            mp.testing = 1;
        }
        GUI_Redraw(&gui->label);
    }
    return 1;
}

void PAGE_RangeInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    mp.testing = 0;
    mp.old_power = Model.tx_power;
    PAGE_ShowHeader(PAGE_GetName(PAGEID_RANGE));
    // Also rebuilt by PAGE_Test outside a page change: set the keys anew.
    PAGE_SetActionCB(test_possible() ? action_cb : default_button_action_cb);
    GUI_CreateLabelBox(&gui->label, 0, 15, LCD_WIDTH, LCD_HEIGHT - 15, &DEFAULT_FONT, text_cb,
                       NULL, NULL);
}

void PAGE_RangeExit(void)
{
    stop_test();
}
