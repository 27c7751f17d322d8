// The USB page. The drive mode is a blocking wait: ENT released, pressed
// and released again. The board keeps running under it (the tick, the
// radio, a headless script), and the power key takes the whole power-off
// path. The model is saved before the drive is shown and read back after it
// with the sequence of loading a model, so the radio and the mixer start
// over on what the file now says.
#include "pages/128x64x1/usb_page.h"

#include "buttons.h"
#include "config/display.h"
#include "config/model.h"
#include "config/tx.h"
#include "mixer.h"
#include "protocol/interface.h"

#define mp (PAGE_Memory<usb_page>())
#define gui (&PAGE_Objects<usb_obj>())

static const char *state_text;

static void draw(int drive_on)
{
    state_text = drive_on ? "Off" : "On";
    GUI_Redraw(&gui->label);
}

static const char *text_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%s %s", "Press ENT to turn \nUSB drive",
                 state_text ? state_text : "On");
    return tempstring;
}

// The model as it is on the drive now, started like a loaded model.
static void reload_model(void)
{
    PROTOCOL_DeInit();
    CONFIG_ReadModel(Transmitter.current_model);
    CONFIG_SaveTxIfNeeded();
    MIXER_Init();
    MIXER_CalcChannels();
    PROTOCOL_Init(0);
}

static unsigned usb_cb(u32 button, unsigned flags, void *data)
{
    (void)button;
    (void)data;
    if (GUI_IsModal())
        return 0;  // a dialog takes ENT
    if (!(flags & BUTTON_RELEASE))
        return 1;
    draw(1);
    GUI_RefreshScreen();
    CONFIG_SaveModelIfNeeded();
    USB_Enable(1, 1);
    wait_release();
    wait_press();
    wait_release();
    USB_Disable();
    reload_model();
    draw(0);
    return 1;
}

void PAGE_USBInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_ShowHeader(PAGE_GetName(PAGEID_USB));
    state_text = "On";
    GUI_CreateLabelBox(&gui->label, 0, 15, LCD_WIDTH, 40, &DEFAULT_FONT, text_cb, NULL, NULL);
    BUTTON_RegisterCallback(&mp.action, BUTTON_BIT(BUT_ENTER),
                            BUTTON_PRESS | BUTTON_RELEASE | BUTTON_PRIORITY, usb_cb, NULL);
}

void PAGE_USBEvent(void) {}

void PAGE_USBExit(void)
{
    BUTTON_UnregisterCallback(&mp.action);
}
