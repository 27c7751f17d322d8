// Source numbering, source names, switch grouping, stick-mode mapping, the
// source steppers and the input-change detector.
#include "common.h"
#include "inputs.h"
#include "gui/gui.h"
#include "music.h"

const char *const tx_stick_names[NUM_STICK_INPUTS] = {
    "RIGHT_H", "LEFT_V", "RIGHT_V", "LEFT_H",
};

// Base names and position indexes of inputs 1..14 (index -1: a stick).
struct InputName {
    const char *name;
    s8 pos;
};
static constexpr InputName input_names[NUM_INPUTS] = {
    {"AIL", -1}, {"ELE", -1}, {"THR", -1}, {"RUD", -1},
    {"HOLD", 0}, {"HOLD", 1},
    {"FMODE", 0}, {"FMODE", 1},
    {"SW A", 0}, {"SW A", 1}, {"SW A", 2},
    {"SW B", 0}, {"SW B", 1}, {"SW B", 2},
};

// Base name of input `src` (1..14) and its position index (-1 for sticks
// and every other number, which gets "").
static const char *get_input_str(unsigned src, int *pos)
{
    if (src >= 1 && src <= NUM_INPUTS) {
        *pos = input_names[src - 1].pos;
        return input_names[src - 1].name;
    }
    *pos = -1;
    return "";
}

static int source_ignored(int src)
{
    return src >= 0 && src < 32 && (Transmitter.ignore_src & (1u << src));
}

// Appends `text` at `p`; returns the new end.
static char *put_text(char *p, const char *text)
{
    while (*text)
        *p++ = *text++;
    return p;
}

// Appends the decimal digits of `n` (at most 2 here) at `p`.
static char *put_number(char *p, unsigned n)
{
    if (n >= 10)
        p = put_number(p, n / 10);
    *p++ = (char)('0' + n % 10);
    return p;
}

// Names are built into `str`; callers give at least 12 bytes (the longest
// is "!" and a virtual channel name filling its 10-byte field). Names are
// looked up by every source key of a model file, so they are assembled
// directly instead of through the formatter.
static const char *_get_source_name(char *str, unsigned src, int switchname, int ignore_rename)
{
    unsigned n = src & SOURCE_NUMBER_MASK;
    if (n == 0) {
        strcpy(str, "None");
        return str;
    }
    char *p = str;
    if (src & SOURCE_INVERTED)
        *p++ = '!';
    if (n <= NUM_INPUTS) {
        int pos;
        p = put_text(p, get_input_str(n, &pos));
        if (pos >= 0 && switchname)
            p = put_number(p, (unsigned)pos);
    } else if (n < SOURCE_FIRST_VIRTUAL) {
        p = put_number(put_text(p, "Ch"), n - NUM_INPUTS);
    } else if (n >= SOURCE_FIRST_PPM) {
        p = put_number(put_text(p, "PPM"), n - (SOURCE_FIRST_PPM - 1));
    } else {
        const char *vname = Model.virtname[n - SOURCE_FIRST_VIRTUAL];
        if (!ignore_rename && vname[0]) {
            // The stored name may lack its terminator in a damaged record.
            for (unsigned i = 0; i < sizeof(Model.virtname[0]) && vname[i]; i++)
                *p++ = vname[i];
        } else {
            p = put_number(put_text(p, "Virt"), n - (SOURCE_FIRST_VIRTUAL - 1));
        }
    }
    *p = 0;
    return str;
}

const char *INPUT_SourceName(char *str, unsigned src) { return _get_source_name(str, src, 1, 0); }
const char *INPUT_SourceNameReal(char *str, unsigned src) { return _get_source_name(str, src, 1, 1); }
const char *INPUT_SourceNameAbbrevSwitch(char *str, unsigned src) { return _get_source_name(str, src, 0, 0); }
const char *INPUT_SourceNameAbbrevSwitchReal(char *str, unsigned src) { return _get_source_name(str, src, 0, 1); }

int INPUT_SwitchPos(unsigned src)
{
    int pos;
    get_input_str(src & SOURCE_NUMBER_MASK, &pos);
    return pos;
}

int INPUT_NumSwitchPos(unsigned src)
{
    src &= SOURCE_NUMBER_MASK;
    int i;
    const char *base = get_input_str(src, &i);
    if (i < 0)
        return 0;
    while (src + 1 <= NUM_INPUTS) {
        int next_pos;
        const char *next = get_input_str(src + 1, &next_pos);
        if (strcmp(next, base) != 0)
            break;
        i = next_pos;
        src++;
        while (src + 1 <= NUM_INPUTS && source_ignored((int)src + 1))
            src++;
    }
    return i + 1;
}

int INPUT_GetFirstSwitch(int sw)
{
    int pos = INPUT_SwitchPos((unsigned)sw);
    return pos > 0 ? sw - pos : sw;
}

int INPUT_GetAbbrevSource(int origval, int newval, int dir)
{
    if (newval == origval || newval == 0)
        return newval;
    // A zero direction could never leave an absent source.
    if (dir == 0)
        dir = -1;
    while (1) {
        int pos = INPUT_SwitchPos((unsigned)newval);
        int cnt = INPUT_NumSwitchPos((unsigned)newval);
        if (pos > 0 && cnt) {
            if (dir > 0)
                newval += cnt - pos;
            else
                newval -= pos;
        }
        if (!source_ignored(newval) || newval <= 0)
            break;
        newval += dir;
    }
    return newval;
}

struct SourceAlias {
    const char *name;
    u8 src;
};
static constexpr SourceAlias source_aliases[] = {
    {"DR", INP_HOLD1},      {"RUD DR", INP_HOLD1},  {"ELE_DR", INP_HOLD1},  {"AIL_DR", INP_HOLD1},
    {"GEAR", INP_HOLD1},    {"RUD DR0", INP_HOLD0}, {"RUD DR1", INP_HOLD1}, {"ELE DR0", INP_HOLD0},
    {"ELE DR1", INP_HOLD1}, {"AIL DR0", INP_HOLD0}, {"AIL DR1", INP_HOLD1}, {"FMODE2", INP_FMOD1},
    {"MIX0", INP_FMOD0},    {"MIX1", INP_FMOD1},    {"GEAR0", INP_HOLD0},   {"GEAR1", INP_HOLD1},
    {"MIX2", INP_FMOD1},
};

const char *INPUT_MapSourceName(unsigned idx, unsigned *val)
{
    if (idx >= NUM_ELEMS(source_aliases))
        return NULL;
    if (val)
        *val = source_aliases[idx].src;
    return source_aliases[idx].name;
}

static constexpr const char *button_names[] = {
    "None",    "TRIMLV-", "TRIMLV+", "TRIMRV-", "TRIMRV+", "TRIMLH-", "TRIMLH+", "TRIMRH-",
    "TRIMRH+", "Left",    "Right",   "Down",    "Up",      "Enter",   "Exit",
};

const char *INPUT_ButtonName(unsigned button)
{
    if (button >= NUM_ELEMS(button_names))
        return "";
    return button_names[button];
}

int INPUT_SelectInput(int src, int new_source, u8 *changed)
{
    if (changed)
        *changed = (src & SOURCE_NUMBER_MASK) != new_source;
    return new_source | (src & SOURCE_INVERTED);
}

// Steps past absent inputs in `dir` (non-zero).
static int skip_ignored(int n, int dir)
{
    while (n >= 1 && n <= NUM_INPUTS && source_ignored(n))
        n += dir;
    return n;
}

int INPUT_SelectSource(int src, int dir, u8 *changed)
{
    int n = GUI_TextSelectHelper(src & SOURCE_NUMBER_MASK, 0, NUM_SOURCES, (s8)dir, 1, 1, changed);
    int direction = dir == 0 ? -1 : dir;
    n = skip_ignored(n, direction);
    return n | (src & SOURCE_INVERTED);
}

int INPUT_SelectAbbrevSource(int src, int dir)
{
    int n = GUI_TextSelectHelper(src, 0, NUM_SOURCES, (s8)dir, 1, 1, NULL);
    int direction = dir == 0 ? -1 : dir;
    n = skip_ignored(n, direction);
    return INPUT_GetAbbrevSource(src, n, direction);
}

// Input-change detector state: stick readings >> 7 at the last reported
// change, and which switch positions were on at the last pass.
static s8 last_analogs[NUM_STICK_INPUTS + 1];
static u32 last_switches;

void INPUT_ResetChanges(void)
{
    memset(last_analogs, 0, sizeof(last_analogs));
    last_switches = 0;
}

void INPUT_CheckChanges(void)
{
    unsigned changed = 0;
    s32 value = 0;
    for (unsigned i = 1; i <= NUM_INPUTS; i++) {
        s32 reading = CHAN_ReadInput((int)i);
        if (i <= NUM_STICK_INPUTS) {
            s8 q = (s8)(reading >> 7);
            int diff = q - last_analogs[i];
            if (!changed && (diff > 35 || diff < -35)) {
                changed = MIXER_MapChannel(i);
                value = reading;
                last_analogs[i] = q;
            }
        } else {
            u32 bit = 1u << (i - SOURCE_FIRST_SWITCH);
            int on = reading > 0;
            if (!changed && on && !(last_switches & bit)) {
                changed = i;
                value = FULL_SCALE_VALUE;
            }
            if (on)
                last_switches |= bit;
            else
                last_switches &= ~bit;
        }
    }
    if (!changed)
        return;
    GUI_HandleInput((int)changed, value);
    if (changed >= SOURCE_FIRST_SWITCH && changed <= SOURCE_LAST_SWITCH) {
        u16 music_id = Model.voice.switches[changed - SOURCE_FIRST_SWITCH].music;
        if (music_id)
            MUSIC_Play(music_id);
    }
}
