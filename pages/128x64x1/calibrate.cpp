// The stick calibration page. The transmission stops while it is open (the
// sticks are moved to their ends) and starts again, behind the start-up
// safety check, when the page is left. ENTER and EXIT act on release; their
// presses and long presses are taken here too, so a held EXIT does not leave
// for the main page.
#include "pages/128x64x1/calibrate.h"

#include "config/display.h"
#include "protocol/interface.h"

#define mp (PAGE_Memory<calibrate_page>())
#define gui (&PAGE_Objects<calibrate_obj>())

static enum calibrateState calibrate_state;

u16 CALIB_RawToStored(s32 reading)
{
    if (reading <= CHAN_MIN_VALUE)
        return 0;
    if (reading >= CHAN_MAX_VALUE)
        return CALIB_RAW_MAX;
    const s32 span = CHAN_MAX_VALUE - CHAN_MIN_VALUE;
    return (u16)(((reading - CHAN_MIN_VALUE) * CALIB_RAW_MAX + span / 2) / span);
}

enum calibrateState PAGE_CalibState(void)
{
    return calibrate_state;
}

static const char *msg_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    (void)data;
    switch (calibrate_state) {
    case CALI_CENTER: return "Center all \nsticks and knobs\nthen press ENT";
    case CALI_MAXMIN: return "Move sticks and knobs\nto max & min positions\nthen press ENT";
    default: return "Calibration done.\n \nPress ENT.";
    }
}

// The message is sized to its text: a new text clears the whole screen.
static void set_state(enum calibrateState state)
{
    calibrate_state = state;
    GUI_Redraw(&gui->msg);
    GUI_RedrawAllObjects();
}

static void measure(void)
{
    for (int i = 0; i < NUM_STICK_INPUTS; i++) {
        s32 r = CHAN_ReadRawInput(i + 1);
        if (r > mp.max[i])
            mp.max[i] = r;
        if (r < mp.min[i])
            mp.min[i] = r;
    }
}

static void start_measuring(void)
{
    for (int i = 0; i < NUM_STICK_INPUTS; i++) {
        s32 r = CHAN_ReadRawInput(i + 1);
        mp.zero[i] = mp.max[i] = mp.min[i] = r;
    }
    set_state(CALI_MAXMIN);
}

// The measurement becomes the transmitter's calibration.
static void finish_measuring(void)
{
    measure();
    for (int i = 0; i < NUM_STICK_INPUTS; i++) {
        struct StickCalibration *c = &Transmitter.calibration[i];
        c->max = CALIB_RawToStored(mp.max[i]);
        c->min = CALIB_RawToStored(mp.min[i]);
        c->zero = CALIB_RawToStored(mp.zero[i]);
        tfp_printf("Input %d: Max: %d Min: %d Zero: %d\n", i + 1, c->max, c->min, c->zero);
    }
    set_state(CALI_SUCCESS);
}

static void leave(enum calibrateState state)
{
    calibrate_state = state;
    PAGE_Pop();
}

static unsigned action_cb(u32 button, unsigned flags, void *data)
{
    (void)data;
    const int enter = (button & BUTTON_BIT(BUT_ENTER)) != 0;
    const int exit = (button & BUTTON_BIT(BUT_EXIT)) != 0;
    if (!enter && !exit)
        return 0;
    if (!(flags & BUTTON_RELEASE))
        return 1;
    if (exit) {
        leave(calibrate_state == CALI_SUCCESS ? CALI_SUCCESSEXIT : CALI_EXIT);
        return 1;
    }
    switch (calibrate_state) {
    case CALI_CENTER: start_measuring(); break;
    case CALI_MAXMIN: finish_measuring(); break;
    case CALI_SUCCESS: leave(CALI_SUCCESSEXIT); break;
    default: break;
    }
    return 1;
}

void PAGE_CalibInit(int page)
{
    (void)page;
    PROTOCOL_DeInit();
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    PAGE_SetActionCB(action_cb);
    memset(&mp, 0, sizeof(mp));
    calibrate_state = CALI_CENTER;
    GUI_CreateLabelBox(&gui->msg, 1, 0, 0, 0, &DEFAULT_FONT, msg_cb, NULL, NULL);
}

void PAGE_CalibEvent(void)
{
    if (calibrate_state == CALI_MAXMIN)
        measure();
}

// However the page is left, the radio comes back; with a stick left off its
// safe position the safety box holds it until the pilot puts it back.
void PAGE_CalibExit(void)
{
    if (calibrate_state != CALI_SUCCESSEXIT)
        calibrate_state = CALI_EXIT;
    PROTOCOL_Init(0);
}

void PAGE_CalibResetState(void)
{
    calibrate_state = CALI_CENTER;
}
