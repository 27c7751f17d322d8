// The message boxes that can appear over any page: the start-up safety
// warning, binding progress, low battery, missing RF modules and the
// permanent-timer reset confirmation. At most one is open at a time; it
// lives in the dialog slot of the page's GUI object storage.
#include "pages/128x64x1/pages.h"

#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "timer.h"

enum DialogKind { DLG_NONE = 0, DLG_SAFETY, DLG_BINDING, DLG_WARNING, DLG_TIMER };

static guiObject_t *dialog;
static enum DialogKind dialog_kind;
static u32 dialogcrc;
static u64 safety_enabled = ~(u64)0;
static int reset_timer;
static const s8 safeval[4] = {0, -100, 0, 100};

// The open box keeps its text here rather than in the shared scratch string:
// every label callback of the page below writes into that one, and a full
// redraw draws the page's labels before the box.
static char dlg_text[TEMPSTRINGLENGTH];

static const struct ProtoDialogs proto_dialogs = {
    PAGE_DialogVisible, PAGE_ShowSafetyDialog, PAGE_ShowBindingDialog,
    PAGE_CloseBindingDialog, PAGE_ShowModuleDialog,
};

void PAGE_RegisterDialogs(void)
{
    PROTOCOL_SetDialogs(&proto_dialogs);
}

// The box is gone when its object left the GUI (page storage cleared).
static guiObject_t *open_dialog(void)
{
    if (dialog && !(dialog->flags & OBJF_CONNECTED)) {
        dialog = NULL;
        dialog_kind = DLG_NONE;
    }
    return dialog;
}

u8 PAGE_DialogVisible(void)
{
    return open_dialog() ? 1 : 0;
}

static void forget_dialog(void)
{
    dialog = NULL;
    dialog_kind = DLG_NONE;
}

static u32 text_crc(void)
{
    return Crc(dlg_text, (u32)strlen(dlg_text));
}

// ---- Safety ----------------------------------------------------------------

static u64 unsafe_mask(void)
{
    return PROTOCOL_CheckSafe() & safety_enabled;
}

static int lowest_bit(u64 mask)
{
    for (int i = 0; i < 64; i++)
        if (mask & ((u64)1 << i))
            return i;
    return -1;
}

// Names the first source that is off its safe value.
static void safety_text(void)
{
    dlg_text[0] = 0;
    int i = lowest_bit(unsafe_mask());
    if (i < 0 || i > MAX_SOURCE_NUMBER)
        return;
    int c = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, NUM_INPUTS + 2) : i - 1;
    s32 v;
    if (c < NUM_INPUTS)
        v = MIXER_GetInputs()[c + 1] / 100;
    else if (c - NUM_INPUTS < NUM_MIXER_DESTS)
        v = MIXER_GetChannel((unsigned)(c - NUM_INPUTS), APPLY_SAFETY) / 100;
    else
        v = MIXER_GetInputs()[c + 1] / 100;
    u8 safety = Model.safety[i];
    char name[32];
    INPUT_SourceName(name, (unsigned)(c + 1));
    tfp_snprintf(dlg_text, sizeof(dlg_text), "%s is %d%%,\nsafe value = %d%%", name, (int)v,
                 safety < 4 ? safeval[safety] : 0);
}

static const char *safety_string_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    (void)data;
    safety_text();
    return dlg_text;
}

static void safety_ok_cb(u8 state, void *data)
{
    (void)state;
    (void)data;
    forget_dialog();
    u64 mask = unsafe_mask();
    int i = lowest_bit(mask);
    if (i >= 0)
        safety_enabled &= ~((u64)1 << i);
    if (!unsafe_mask()) {
        PROTOCOL_Init(1);
        safety_enabled = ~(u64)0;
    }
}

void PAGE_ShowSafetyDialog(void)
{
    if (open_dialog()) {
        // Another kind of box keeps its text; the safety box comes once it
        // is closed.
        if (dialog_kind != DLG_SAFETY)
            return;
        if (!unsafe_mask()) {
            DialogClose(dialog, 0);
            return;
        }
        safety_text();
        u32 crc = text_crc();
        if (crc != dialogcrc) {
            GUI_Redraw(dialog);
            dialogcrc = crc;
        }
        return;
    }
    dlg_text[0] = 0;
    dialogcrc = 0;
    dialog_kind = DLG_SAFETY;
    dialog = GUI_CreateDialog(&gui_objs.dialog, 2, 5, 124, 54, NULL, safety_string_cb,
                              safety_ok_cb, dtOk, NULL);
}

// ---- Binding ---------------------------------------------------------------

static void binding_ok_cb(u8 state, void *data)
{
    (void)state;
    (void)data;
    PROTOCOL_SetBindState(0);
    forget_dialog();
}

void PAGE_ShowBindingDialog(u8 update)
{
    if (update && !open_dialog())
        return;
    if (open_dialog() && dialog_kind != DLG_BINDING)
        return;
    char name[10];
    strlcpy(name, Model.name, sizeof(name));
    tfp_snprintf(dlg_text, sizeof(dlg_text), "Binding %s...\nPress ENT to stop", name);
    u32 left = PROTOCOL_Binding();
    if (left != 0xFFFFFFFF) {
        size_t len = strlen(dlg_text);
        tfp_snprintf(dlg_text + len, (int)(sizeof(dlg_text) - len), "\n%d seconds left",
                     (int)(left / 1000));
    }
    u32 crc = text_crc();
    if (open_dialog()) {
        if (crc != dialogcrc)
            GUI_Redraw(dialog);
    } else {
        dialog_kind = DLG_BINDING;
        dialog = GUI_CreateDialog(&gui_objs.dialog, 2, 2, 124, 60, NULL, NULL, binding_ok_cb,
                                  dtOk, dlg_text);
    }
    dialogcrc = crc;
}

void PAGE_CloseBindingDialog(void)
{
    if (open_dialog() && dialog_kind == DLG_BINDING)
        DialogClose(dialog, 0);
}

// ---- Warnings --------------------------------------------------------------

static void warning_ok_cb(u8 state, void *data)
{
    (void)state;
    (void)data;
    forget_dialog();
}

void PAGE_ShowWarning(const char *title, const char *str)
{
    (void)title;
    if (open_dialog())
        return;
    if (str != dlg_text)
        strlcpy(dlg_text, str ? str : "", sizeof(dlg_text));
    dialog_kind = DLG_WARNING;
    dialog = GUI_CreateDialog(&gui_objs.dialog, 5, 5, 118, 54, NULL, NULL, warning_ok_cb, dtOk,
                              dlg_text);
}

void PAGE_ShowLowBattDialog(void)
{
    PAGE_ShowWarning(NULL, "Battery too low,\ncan't save!");
}

void PAGE_ShowModuleDialog(const char **missing)
{
    if (open_dialog())
        return;
    strlcpy(dlg_text, "Missing Modules:\n", sizeof(dlg_text));
    size_t len = strlen(dlg_text);
    if (missing && missing[TX_MODULE_COUNT - 1]) {
        strlcpy(dlg_text + len, missing[TX_MODULE_COUNT - 1], sizeof(dlg_text) - len);
    } else if (missing) {
        int count = 0;
        for (int i = 0; i < TX_MODULE_COUNT - 1; i++) {
            if (!missing[i])
                continue;
            len = strlen(dlg_text);
            if (count == 0)
                tfp_snprintf(dlg_text + len, (int)(sizeof(dlg_text) - len), " %s", missing[i]);
            else if (count == 1)
                strlcpy(dlg_text + len, " ...", sizeof(dlg_text) - len);
            count++;
        }
    }
    dialogcrc = 0;
    PAGE_ShowWarning(NULL, dlg_text);
}

// ---- Permanent timer reset ----------------------------------------------------

// "Ok" clears that permanent timer only: the other timers (a countdown
// running in flight, say) keep counting where they are.
static void reset_timer_cb(u8 state, void *data)
{
    (void)data;
    forget_dialog();
    if (state == 1 && reset_timer >= 0 && reset_timer < NUM_TIMERS) {
        Model.timer[reset_timer].val = 0;
        TIMER_Reset((unsigned)reset_timer);
    }
}

void PAGE_ShowResetPermTimerDialog(const void *guiObj, int data)
{
    (void)guiObj;
    if (open_dialog() || data < 0 || data >= NUM_TIMERS)
        return;
    reset_timer = data;
    tfp_snprintf(dlg_text, sizeof(dlg_text),
                 "Do you really want\nto reset the\n permanent timer %d?", data + 1);
    dialog_kind = DLG_TIMER;
    dialog = GUI_CreateDialog(&gui_objs.dialog, 2, 2, 124, 60, NULL, NULL, reset_timer_cb,
                              dtOkCancel, dlg_text);
}

void PAGE_DialogResetState(void)
{
    dialog = NULL;
    dialog_kind = DLG_NONE;
    dialogcrc = 0;
    safety_enabled = ~(u64)0;
    reset_timer = 0;
    dlg_text[0] = 0;
}
