// Model file writer: emits every key the reader understands, in a fixed
// order, leaving out values that equal their default, and replaces the
// file atomically.
#include "config/ini.h"
#include "config/model_file.h"
#include "config/safe_file.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "telemetry.h"

using namespace modelfile;

// Walks a key table and fetches each field through get_int by offset and kind, the same table
// layout assign_int uses for storing. A field equal to its default is left out, so the file is
// complete only for a reader that starts from those same defaults.
static void write_int(FILE *fh, const void *rec, const struct struct_map *map, int count)
{
    char str[NAME_BUF];
    for (int i = 0; i < count; i++) {
        // An entry marked NO_DEFAULT is never emitted here; if such a key must reach the file, the
        // caller has to write it itself.
        if (map[i].def == NO_DEFAULT)
            continue;
        // get_int returns s32, so a u32 field above 2147483647 turns negative here: 4294967295 is
        // written as -1. fit_number accepts that signed form for KIND_U32 and casts it back to the
        // same bits.
        s32 v = get_int(rec, &map[i]);
        if (v == map[i].def)
            continue;
        if (map[i].kind == KIND_SRC)
            tfp_fprintf(fh, "%s=%s\n", map[i].str, INPUT_SourceNameReal(str, (unsigned)v));
        else if (map[i].kind == KIND_BUT)
            tfp_fprintf(fh, "%s=%s\n", map[i].str, INPUT_ButtonName((unsigned)v));
        else
            tfp_fprintf(fh, "%s=%d\n", map[i].str, (int)v);
    }
}

// The section header carries no number, so the dest key alone ties a mixer to its channel. That is
// why src and dest are written unconditionally, while the other keys appear only when they differ
// from the usual value.
static void write_mixer(FILE *fh, const struct Mixer *mix)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_MIXER);
    tfp_fprintf(fh, "%s=%s\n", "src", INPUT_SourceNameReal(str, mix->src));
    // dest counts from 0 and source numbers do not: dest 0 is written as the name of source
    // SOURCE_FIRST_CHANNEL.
    tfp_fprintf(fh, "%s=%s\n", "dest", INPUT_SourceNameReal(str, mix->dest + SOURCE_FIRST_CHANNEL));
    write_int(fh, mix, _secmixer, (int)NUM_ELEMS(_secmixer));
    if (!MIXER_TRIM_APPLIED(mix))
        tfp_fprintf(fh, "%s=%d\n", "usetrim", 0);
    unsigned mux = MIXER_MUX(mix);
    // MUX_REPLACE counts as the default and is left out. A number from MUX_LAST up has no word and
    // is left out too, so it would read back like the default.
    if (mux != MUX_REPLACE && mux < MUX_LAST)
        tfp_fprintf(fh, "%s=%s\n", "muxtype", MUX_VAL[mux]);
    struct Curve curve = mix->curve;
    unsigned ctype = CURVE_TYPE(&curve);
    if (ctype != CURVE_NONE && ctype <= CURVE_MAX) {
        tfp_fprintf(fh, "%s=%s\n", "curvetype", CURVE_VAL[ctype]);
        // The point count follows from the curve type. The cap keeps the loop inside the points
        // array, and a type with no points writes no points key at all.
        unsigned n = CURVE_NumPoints(&curve);
        if (n > MAX_CURVE_POINTS)
            n = MAX_CURVE_POINTS;
        if (n > 0) {
            tfp_fprintf(fh, "%s=", "points");
            // Only the first point goes without a comma, so three points -100, 0 and 100 give
            // "points=-100,0,100".
            for (unsigned i = 0; i < n; i++)
                tfp_fprintf(fh, i ? ",%d" : "%d", curve.points[i]);
            tfp_fprintf(fh, "\n");
        }
        if (CURVE_SMOOTHED(&curve))
            tfp_fprintf(fh, "%s=%d\n", "smooth", 1);
    }
}

// Writes the mixers of destination `dest`; returns how many.
static int write_mixers(FILE *fh, unsigned dest)
{
    int count = 0;
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        const struct Mixer *mix = &Model.mixers[i];
        // Used slots must be packed from slot 0: the first one without a source ends the list, and
        // a mixer behind such a gap would not be written. Mixers of one destination keep their
        // slot order.
        if (mix->src == 0)
            break;
        if (mix->dest != dest)
            continue;
        write_mixer(fh, mix);
        count++;
    }
    return count;
}

static const char *template_word(u8 t)
{
    // A number past the table falls back to the first word, so the lookup stays in bounds.
    return t < NUM_ELEMS(TEMPLATE_VAL) ? TEMPLATE_VAL[t] : TEMPLATE_VAL[0];
}

// Goes through the destinations in order, outputs first and then virtual channels, and puts the
// mixers of each one directly after its own section.
static void write_channels(FILE *fh)
{
    struct Limit default_limit;
    // The comparison below is a memcmp over the whole struct, padding included, so bytes that
    // MIXER_SetDefaultLimit leaves untouched must be zero rather than stack contents.
    memset(&default_limit, 0, sizeof(default_limit));
    MIXER_SetDefaultLimit(&default_limit);
    for (unsigned ch = 0; ch < NUM_OUTPUT_CHANNELS; ch++) {
        const struct Limit *limit = &Model.limits[ch];
        if (memcmp(limit, &default_limit, sizeof(default_limit)) == 0 &&
            Model.templates[ch] == MIXERTEMPLATE_NONE) {
            // A channel with default limits and no template gets no section, yet its mixers still
            // have to be saved. The blank line follows only if something was written.
            if (write_mixers(fh, ch))
                tfp_fprintf(fh, "\n");
            continue;
        }
        tfp_fprintf(fh, "[%s%d]\n", SECTION_CHANNEL, ch + 1);
        if (limit->flags & CH_REVERSE)
            tfp_fprintf(fh, "%s=%d\n", "reverse", 1);
        write_int(fh, limit, _seclimit, (int)NUM_ELEMS(_seclimit));
        // The flag decides, not the number: an enabled failsafe of 0 is still written, because the
        // presence of the key is the only trace of the flag.
        if (limit->flags & CH_FAILSAFE_EN)
            tfp_fprintf(fh, "%s=%d\n", "failsafe", limit->failsafe);
        // The lower limit is held with its sign turned round, so a stored 100 is written as
        // "min=-100".
        if (limit->min != default_limit.min)
            tfp_fprintf(fh, "%s=%d\n", "min", -(int)limit->min);
        if (Model.templates[ch] != MIXERTEMPLATE_NONE)
            tfp_fprintf(fh, "%s=%s\n", "template", template_word(Model.templates[ch]));
        write_mixers(fh, ch);
        tfp_fprintf(fh, "\n");
    }
    for (unsigned v = 0; v < NUM_VIRTUAL_CHANNELS; v++) {
        // Virtual channels continue the destination numbers after the outputs, while their section
        // numbers start again at 1.
        unsigned dest = NUM_OUTPUT_CHANNELS + v;
        char name[sizeof(Model.virtname[0]) + 1];
        // The stored name may fill its array without a terminator, hence the copy that is one byte
        // longer.
        memcpy(name, Model.virtname[v], sizeof(Model.virtname[0]));
        name[sizeof(Model.virtname[0])] = '\0';
        if (name[0] || Model.templates[dest] != MIXERTEMPLATE_NONE) {
            tfp_fprintf(fh, "[%s%d]\n", SECTION_VIRTUAL, v + 1);
            if (name[0])
                tfp_fprintf(fh, "%s=%s\n", "name", name);
            if (Model.templates[dest] != MIXERTEMPLATE_NONE)
                tfp_fprintf(fh, "%s=%s\n", "template", template_word(Model.templates[dest]));
        }
        if (write_mixers(fh, dest))
            tfp_fprintf(fh, "\n");
    }
}

static void write_ppmin(FILE *fh)
{
    char str[NAME_BUF];
    // num_ppmin packs two values: the mode from bit 6 up and the channel count in the low six
    // bits. For example 0x48 is mode 1 with 8 channels.
    unsigned mode = Model.num_ppmin >> 6;
    int maps = 0;
    // -1 marks an unmapped input; 0 is a real entry and counts as set.
    for (unsigned i = 0; i < NUM_PPM_INPUTS; i++)
        maps += Model.ppm_map[i] != -1;
    // With the trainer off the section is written only when something in it
    // was set, so that turning the mode off and on again loses nothing.
    if (mode == PPM_IN_OFF && (Model.num_ppmin & 0x3f) == 0 && Model.train_sw == 0 && maps == 0 &&
        Model.ppmin_centerpw == 1500 && Model.ppmin_deltapw == 400)
        return;
    tfp_fprintf(fh, "[%s]\n", SECTION_PPMIN);
    tfp_fprintf(fh, "%s=%s\n", "mode", PPM_MODE_VAL[mode]);
    tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_ppmin & 0x3f);
    // Extend mode does not use the switch and the map; they are written only
    // when set.
    if (mode != PPM_IN_SOURCE || Model.train_sw)
        tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameReal(str, Model.train_sw));
    write_int(fh, &Model, _secppm, (int)NUM_ELEMS(_secppm));
    for (unsigned i = 0; i < NUM_PPM_INPUTS; i++) {
        s8 v = Model.ppm_map[i];
        if (v == -1)
            continue;
        unsigned src;
        // In this mode the map holds output channels counted from 0 and must be shifted to source
        // numbers; in the others it holds source numbers already. Negative entries are dropped
        // before the cast to unsigned.
        if (mode == PPM_IN_TRAIN1) {
            if (v < 0 || v >= NUM_OUTPUT_CHANNELS)
                continue;
            src = (unsigned)v + SOURCE_FIRST_CHANNEL;
        } else {
            if (v < 0)
                continue;
            src = (unsigned)v;
        }
        tfp_fprintf(fh, "%s%d=%s\n", "map", i + 1, INPUT_SourceNameReal(str, src));
    }
    tfp_fprintf(fh, "\n");
}

static void write_trims(FILE *fh)
{
    char str[NAME_BUF];
    for (unsigned i = 0; i < NUM_TRIM_SLOTS; i++) {
        const struct Trim *t = &Model.trims[i];
        // Unlike mixers, trims may have gaps. The section number is the slot number plus one, so a
        // trim in the third slot stays number 3 even if the first two are empty.
        if (t->src == 0)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", SECTION_TRIM, i + 1);
        // Sticks are written by their physical names, which find_source also accepts: source 1 is
        // tx_stick_names[0]. Masking removes the inversion bit, so it has to be written back as a
        // leading '!'.
        unsigned n = t->src & SOURCE_NUMBER_MASK;
        if (n >= 1 && n <= NUM_STICK_INPUTS)
            tfp_fprintf(fh, "%s=%s%s\n", "src", (t->src & SOURCE_INVERTED) ? "!" : "",
                        tx_stick_names[n - 1]);
        else
            tfp_fprintf(fh, "%s=%s\n", "src", INPUT_SourceNameReal(str, t->src));
        write_int(fh, t, _sectrim, (int)NUM_ELEMS(_sectrim));
        // This is the abbreviated form that find_abbrev_source compares with; when sources share
        // an abbreviation, that lookup returns the lowest number.
        if (t->sw)
            tfp_fprintf(fh, "%s=%s\n", "switch", INPUT_SourceNameAbbrevSwitchReal(str, t->sw));
        // The values are told apart by position, so one nonzero value brings out all three: 0, 0,
        // 5 is written as "0,0,5".
        if (t->value[0] || t->value[1] || t->value[2])
            tfp_fprintf(fh, "%s=%d,%d,%d\n", "value", t->value[0], t->value[1], t->value[2]);
        tfp_fprintf(fh, "\n");
    }
}

static void write_swash(FILE *fh)
{
    // Without a swash type the section is written only when its mix or
    // inversion was set.
    if (Model.swash_type == SWASH_TYPE_NONE && Model.swash_invert == 0 && Model.swashmix[0] == 60 &&
        Model.swashmix[1] == 60 && Model.swashmix[2] == 60)
        return;
    tfp_fprintf(fh, "[%s]\n", SECTION_SWASH);
    tfp_fprintf(fh, "%s=%s\n", "type",
                Model.swash_type < SWASH_TYPE_LAST ? SWASH_VAL[Model.swash_type] : SWASH_VAL[0]);
    // Each inversion has its own bit, so a swash_invert of 5 writes ele_inv and col_inv but not
    // ail_inv.
    if (Model.swash_invert & 1)
        tfp_fprintf(fh, "%s=1\n", "ele_inv");
    if (Model.swash_invert & 2)
        tfp_fprintf(fh, "%s=1\n", "ail_inv");
    if (Model.swash_invert & 4)
        tfp_fprintf(fh, "%s=1\n", "col_inv");
    write_int(fh, &Model, _secswash, (int)NUM_ELEMS(_secswash));
    tfp_fprintf(fh, "\n");
}

static void write_timers(FILE *fh)
{
    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        const struct Timer *t = &Model.timer[i];
        // A timer is written when any of its fields was set: a stopwatch
        // started from the screen keeps its reset switch.
        if (t->src == 0 && t->resetsrc == 0 && t->type == TIMER_STOPWATCH && t->timer == 0 &&
            t->val == 0)
            continue;
        tfp_fprintf(fh, "[%s%d]\n", SECTION_TIMER, i + 1);
        if (t->type != TIMER_STOPWATCH && t->type < TIMER_LAST)
            tfp_fprintf(fh, "%s=%s\n", "type", TIMER_VAL[t->type]);
        write_int(fh, t, _sectimer, (int)NUM_ELEMS(_sectimer));
        // Start time and permanent value are kept whatever the type, so a
        // type changed back and forth loses neither.
        if (t->timer)
            tfp_fprintf(fh, "%s=%d\n", "time", t->timer);
        if (t->val)
            tfp_fprintf(fh, "%s=%d\n", "val", (int)t->val);
        tfp_fprintf(fh, "\n");
    }
}

static void write_telemalarms(FILE *fh)
{
    char str[NAME_BUF];
    // Alarms are named in the telemetry family of the model's protocol, as
    // the reader resolves them.
    int family = alarm_family();
    for (unsigned i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        const char *source;
        if (Model.telem_alarm[i] != 0)
            source = TELEMETRY_ShortNameInFamily(str, family, Model.telem_alarm[i]);
        else if (kept_alarm_source[i][0])
            source = kept_alarm_source[i];  // not resolved when read: as written
        else
            continue;
        tfp_fprintf(fh, "[%s%d]\n", SECTION_TELEMALARM, i + 1);
        tfp_fprintf(fh, "%s=%s\n", "source", source);
        // One bit per alarm, counted from 0: the third alarm uses bit value 4.
        if (Model.telem_flags & (1 << i))
            tfp_fprintf(fh, "%s=%d\n", "above", 1);
        tfp_fprintf(fh, "%s=%d\n", "value", (int)Model.telem_alarm_val[i]);
        tfp_fprintf(fh, "%s=%d\n", "threshold", Model.telem_alarm_th[i]);
        tfp_fprintf(fh, "\n");
    }
}

static void write_safety(FILE *fh)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_SAFETY);
    for (unsigned i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        u8 s = Model.safety[i];
        if (s == 0 || s >= NUM_ELEMS(SAFETY_VAL))
            continue;
        // Entry 0 belongs to no real source and is written under the key "Auto".
        tfp_fprintf(fh, "%s=%s\n", i == 0 ? "Auto" : INPUT_SourceNameReal(str, i), SAFETY_VAL[s]);
    }
    tfp_fprintf(fh, "\n");
}

static void write_voice(FILE *fh)
{
    char str[NAME_BUF];
    tfp_fprintf(fh, "[%s]\n", SECTION_VOICE);
    // Four kinds of entry share this section and are told apart by key alone: switch names,
    // timerN, telemalarmN and channel names. Entries without music are left out.
    for (unsigned i = 0; i < NUM_SWITCH_POSITIONS; i++) {
        if (Model.voice.switches[i].music)
            tfp_fprintf(fh, "%s=%d\n", INPUT_SourceNameReal(str, i + SOURCE_FIRST_SWITCH),
                        Model.voice.switches[i].music);
    }
    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        if (Model.voice.timer[i].music)
            tfp_fprintf(fh, "timer%d=%d\n", i + 1, Model.voice.timer[i].music);
    }
    for (unsigned i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        if (Model.voice.telemetry[i].music)
            tfp_fprintf(fh, "telemalarm%d=%d\n", i + 1, Model.voice.telemetry[i].music);
    }
    for (unsigned i = 0; i < NUM_MIXER_DESTS; i++) {
        if (Model.voice.mixer[i].music)
            tfp_fprintf(fh, "%s=%d\n", INPUT_SourceNameReal(str, i + SOURCE_FIRST_CHANNEL),
                        Model.voice.mixer[i].music);
    }
}

// The general keys must stay ahead of the first section header, since a key in an ini file belongs
// to the header above it.
static void write_model(FILE *fh)
{
    char name[sizeof(Model.name) + 1];
    memcpy(name, Model.name, sizeof(Model.name));
    name[sizeof(Model.name)] = '\0';
    tfp_fprintf(fh, "%s=%s\n", "name", name);
    if (Model.permanent_timer)
        tfp_fprintf(fh, "%s=%d\n", "permanent_timer", (int)Model.permanent_timer);
    tfp_fprintf(fh, "%s=%s\n", "mixermode", STDMIXER_ModeName(Model.mixer_mode));
    if (Model.icon[0]) {
        char icon[sizeof(Model.icon) + 1];
        memcpy(icon, Model.icon, sizeof(Model.icon));
        icon[sizeof(Model.icon)] = '\0';
        // The directory prefix of 9 characters is cut off, so "modelico/plane.bmp" becomes
        // "plane.bmp". CONFIG_ParseIconName adds it again and rejects any value containing a
        // slash.
        const char *file = strncmp(icon, "modelico/", 9) == 0 ? icon + 9 : icon;
        tfp_fprintf(fh, "%s=%s\n", "icon", file);
    }
    if (Model.type != MODELTYPE_HELI && Model.type < MODELTYPE_LAST)
        tfp_fprintf(fh, "%s=%s\n", "type", MODEL_TYPE_VAL[Model.type]);

    tfp_fprintf(fh, "[%s]\n", SECTION_RADIO);
    tfp_fprintf(fh, "%s=%s\n", "protocol",
                Model.protocol < PROTOCOL_COUNT ? ProtocolNames[Model.protocol] : ProtocolNames[0]);
    if (Model.num_channels)
        tfp_fprintf(fh, "%s=%d\n", "num_channels", Model.num_channels);
    if (Model.fixed_id)
        tfp_fprintf(fh, "%s=%d\n", "fixed_id", (int)Model.fixed_id);
    tfp_fprintf(fh, "%s=%s\n", "tx_power",
                RADIO_TX_POWER_VAL[Model.tx_power < TXPOWER_LAST ? (unsigned)Model.tx_power : (unsigned)TXPOWER_150mW]);
    tfp_fprintf(fh, "\n");

    ProtoOptions opts = PROTOCOL_OptionTable(Model.protocol);
    struct ProtoOption opt;
    // Parsing option 0 first shows whether the protocol has options at all, so no empty section is
    // written.
    if (opts && PROTOCOL_OptionParse(opts, 0, &opt)) {
        tfp_fprintf(fh, "[%s]\n", SECTION_PROTO_OPTS);
        for (int idx = 0; idx < NUM_PROTOCOL_OPTIONS && PROTOCOL_OptionParse(opts, idx, &opt);
             idx++) {
            s16 v = Model.proto_opts[idx];
            // A range option stores the number itself; any other option stores an index into its
            // value names, and the name is what goes into the file.
            if (opt.is_range) {
                tfp_fprintf(fh, "%s=%d\n", opt.name, v);
            } else {
                // A stored index beyond the list would name no value.
                if (v < 0 || v >= opt.count)
                    v = 0;
                tfp_fprintf(fh, "%s=%s\n", opt.name, opt.values[v]);
            }
        }
        tfp_fprintf(fh, "\n");
    }
    write_channels(fh);
    write_ppmin(fh);
    write_trims(fh);
    write_swash(fh);
    write_timers(fh);
    write_telemalarms(fh);
    write_safety(fh);
    write_layout(fh);
    write_voice(fh);
}

u8 CONFIG_WriteModel(u8 model_num)
{
    char file[MODEL_FILE_NAME_LEN];
    struct SafeFile sf;
    get_model_file(file, model_num);
    CLOCK_ResetWatchdog();
    FILE *fh = SAFEFILE_Open(&sf, file);
    if (!fh) {
        tfp_printf("Couldn't open file: %s\n", file);
        return 0;
    }
    // The language is switched back on before the commit is checked, so the failure return below
    // cannot leave it off.
    CONFIG_EnableLanguage(0);
    write_model(fh);
    CONFIG_EnableLanguage(1);
    if (!SAFEFILE_Commit(&sf)) {
        tfp_printf("Couldn't write file: %s\n", file);
        return 0;
    }
    return 1;
}

// Returns 1 both when nothing changed and when the save worked. crc32 stands for the model as the
// file holds it; CONFIG_ResetModel sets it to a value that cannot match, which forces the next
// call to write.
u8 CONFIG_SaveModelIfNeeded(void)
{
    u32 crc = Crc(&Model, sizeof(Model));
    if (crc == crc32)
        return 1;
    // The CRC is taken only after the file is safely written, so a failed
    // save is retried at the next opportunity.
    if (!CONFIG_WriteModel(Transmitter.current_model))
        return 0;
    crc32 = crc;
    return 1;
}
