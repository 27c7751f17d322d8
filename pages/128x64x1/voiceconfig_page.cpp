// The voice configuration page. A row's value is a voice message number:
// 0 for none, else a custom message 200, 201, ... shown as 1, 2, ... (the
// stored number less 199). Only numbers of custom messages that exist in
// the voice table are ever stored.
#include "pages/128x64x1/voiceconfig_page.h"

#include "config/display.h"
#include "extended_audio.h"
#include "inputs.h"
#include "music.h"

// PAGE_VoiceconfigEntry() maps a list row to its u16 in Model.voice, and the callbacks go through
// it with the row number they carry as data, so no copy of the value is kept in the page.
// voice_cb() steps the entry in place with step_voice(), then updates whether the selector can be
// pressed and redraws the label below it. voice_press_cb() and voicelbl_cb() read the same entry
// when they run. Without external voice the page shows just a message and builds no list.
#define mp (PAGE_Memory<voiceconfig_page>())
#define gui (&PAGE_Objects<voiceconfig_obj>())

enum {
    CAPTION_W = 55,
    SELECT_X = 55, SELECT_W = 65,
    VOICELBL_W = 120,
    MSG_X = 20, MSG_Y = 10,
    VOICE_BASE = CUSTOM_ALARM_ID - 1,  // 199: shown number = value - 199
    LONG_STEP = 10,
};

static u16 current_selected;

// The rows run through four arrays in turn, each indexed from its own first row: row 12 is
// timer[2], row 25 is mixer[5]. A row out of range falls back to row 0, so the pointer returned is
// valid for reading and writing.
u16 *PAGE_VoiceconfigEntry(int row)
{
    if (row < 0 || row >= VOICECFG_ROWS)
        row = 0;
    if (row < VOICECFG_FIRST_TIMER)
        return &Model.voice.switches[row].music;
    if (row < VOICECFG_FIRST_TELEM)
        return &Model.voice.timer[row - VOICECFG_FIRST_TIMER].music;
    if (row < VOICECFG_FIRST_CHANNEL)
        return &Model.voice.telemetry[row - VOICECFG_FIRST_TELEM].music;
    return &Model.voice.mixer[row - VOICECFG_FIRST_CHANNEL].music;
}

static int custom_voices(void)
{
    // Custom messages start at table index CUSTOM_ALARM_ID, so 203 entries mean three of them, 200
    // to 202. The comparison keeps a shorter table from giving a negative or wrapped count.
    return voice_map_entries > CUSTOM_ALARM_ID ? voice_map_entries - CUSTOM_ALARM_ID : 0;
}

// One step of a voice number: up from none gives the first custom voice,
// down from the first gives none; without any custom voice none stays.
static u16 step_voice(u16 v, int dir)
{
    const int n = custom_voices();
    // A number left in the model while the table has no custom voices stays on a step up and is
    // cleared by a step down.
    if (n == 0)
        return dir < 0 ? 0 : v;
    if (v == 0) {
        if (dir < 0)
            return 0;
        // Stands one below the first custom voice, so the shown number starts at 0 and the step up
        // lands in 1 .. n. With n = 3, one step gives shown 1, stored as 200.
        v = VOICE_BASE;
    } else if (v == CUSTOM_ALARM_ID && dir < 0) {
        return 0;
    }
    s32 shown = v > VOICE_BASE ? v - VOICE_BASE : 0;
    shown = GUI_TextSelectHelper(shown, 1, n, (s8)dir, 1, LONG_STEP, NULL);
    return (u16)(shown + VOICE_BASE);
}

// Valid only for objects that are elements of gui->voice, as the slot number comes from pointer
// subtraction.
static int visible_row(const void *obj) { return (int)((const guiTextSelect_t *)obj - gui->voice); }

static const char *voice_cb(guiObject_t *obj, int dir, void *data)
{
    u16 *v = PAGE_VoiceconfigEntry((int)(intptr_t)data);
    if (dir) {
        u16 nv = step_voice(*v, dir);
        if (nv != *v) {
            *v = nv;
            // "None" has nothing to play, so pressing is allowed only for a nonzero number. The
            // label is a separate object and would keep showing the previous message's text
            // without the redraw.
            GUI_TextSelectEnablePress((guiTextSelect_t *)obj, nv != 0);
            GUI_Redraw(&gui->voicelbl[visible_row(obj)]);
        }
    }
    if (*v == 0)
        return "None";
    tfp_snprintf(tempstring, TEMPSTRINGLENGTH, "%d", (int)*v - VOICE_BASE);
    return tempstring;
}

static void voice_press_cb(guiObject_t *obj, void *data)
{
    (void)obj;
    u16 v = *PAGE_VoiceconfigEntry((int)(intptr_t)data);
    if (v)
        MUSIC_Play(v);
}

static const char *voicelbl_cb(guiObject_t *obj, const void *data)
{
    (void)obj;
    u16 v = *PAGE_VoiceconfigEntry((int)(intptr_t)data);
    // Numbers beyond the loaded entries or the array's size get an empty label instead of a read
    // outside voice_map.
    if (v == 0 || v >= voice_map_entries || v >= MAX_VOICEMAP_ENTRIES)
        return "";
    return voice_map[v].label;
}

static int row_cb(int absrow, int relrow, int y, void *data)
{
    (void)data;
    if (absrow < 0 || absrow >= VOICECFG_ROWS || relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return 0;
    // The caption is built in page memory, one buffer per window slot, because the label is used
    // after this call returns; `name` is only scratch space for the source name functions.
    char *caption = mp.caption[relrow];
    char name[16];
    if (absrow < VOICECFG_FIRST_TIMER)
        strlcpy(caption, INPUT_SourceName(name, (unsigned)(SOURCE_FIRST_SWITCH + absrow)), 16);
    else if (absrow < VOICECFG_FIRST_TELEM)
        tfp_snprintf(caption, 16, "Timer %d", absrow - VOICECFG_FIRST_TIMER + 1);
    else if (absrow < VOICECFG_FIRST_CHANNEL)
        tfp_snprintf(caption, 16, "Telem %d", absrow - VOICECFG_FIRST_TELEM + 1);
    else
        strlcpy(caption,
                INPUT_SourceNameReal(name, (unsigned)(SOURCE_FIRST_CHANNEL + absrow - VOICECFG_FIRST_CHANNEL)),
                16);
    void *row = (void *)(intptr_t)absrow;
    const u16 lh = Display.metrics.line_height;
    GUI_CreateLabelBox(&gui->name[relrow], 0, y, CAPTION_W, lh, &LABEL_FONT, NULL, NULL, caption);
    GUI_CreateTextSelectPlate(&gui->voice[relrow], SELECT_X, y, SELECT_W, lh, &TEXTSEL_FONT,
                              voice_press_cb, voice_cb, row);
    // Sets the same rule as voice_cb() for the value the row starts with.
    GUI_TextSelectEnablePress(&gui->voice[relrow], *PAGE_VoiceconfigEntry(absrow) != 0);
    GUI_CreateLabelBox(&gui->voicelbl[relrow], 0, y + Display.metrics.line_space, VOICELBL_W, lh,
                       &TINY_FONT, voicelbl_cb, NULL, row);
    return 1;
}

static guiObject_t *getobj_cb(int relrow, int col, void *data)
{
    (void)col;
    (void)data;
    if (relrow < 0 || relrow >= SCROLLABLE_MAX_ROWS)
        return NULL;
    return &gui->voice[relrow].header;
}

void PAGE_VoiceconfigInit(int page)
{
    (void)page;
    PAGE_SetModal(0);
    PAGE_RemoveAllObjects();
    // Returns before a scrollable is created or registered, so the row callbacks do not run in
    // this case.
    if (!AUDIO_VoiceAvailable()) {
        GUI_CreateLabelBox(&gui->msg, MSG_X, MSG_Y, 0, 0, &LABEL_FONT, NULL, NULL,
                           "External voice\ncurrently not\navailable");
        return;
    }
    PAGE_ShowHeader(PAGE_GetName(PAGEID_VOICECFG));
    const u8 hh = Display.metrics.header_height;
    // Every row is two lines high, the caption with its selector and the message label under them,
    // so no size callback is needed.
    GUI_CreateScrollable(&gui->scrollable, 0, hh, LCD_WIDTH, LCD_HEIGHT - hh,
                         (u8)(2 * Display.metrics.line_space), VOICECFG_ROWS, row_cb, getobj_cb,
                         NULL, NULL);
    PAGE_SetScrollable(&gui->scrollable, &current_selected);
}

void PAGE_VoiceconfigResetState(void)
{
    current_selected = 0;
}
