// Model file reader: one handler per section fills the Model record from
// the keys it knows, with a console line for every key or value it refuses.
// Models ("models/modelN.ini", "models/default.ini") start from the default
// record; templates reuse the same handler on top of the loaded model.
#include <strings.h>

#include "config/ini.h"
#include "config/model_file.h"
#include "config/voice.h"
#include "extended_audio.h"
#include "inputs.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"
#include "telemetry.h"
#include "timer.h"

using namespace modelfile;

u32 modelfile::crc32;
u8 modelfile::auto_map;
// The mixer slot of the current mixer section (opened at its header).
static struct Mixer *cur_mixer;
// Line of the current mixer section's header, and the file being read.
static int mixer_line;
static const char *reading_file = "";

// Telemetry alarm sources as written: resolved once the whole file is read,
// against the telemetry family of the model's own protocol (the protocol
// may come later in the file, and its module need not be fitted).
struct PendingAlarm {
    char name[NAME_BUF];
    int line;
    u8 set;
};
static struct PendingAlarm pending_alarm[NUM_TELEMETRY_ALARMS];
// Sources that named no value of the protocol's family: kept as written
// (the alarm is inactive), so that the next save writes them back.
char modelfile::kept_alarm_source[NUM_TELEMETRY_ALARMS][NAME_BUF];

static void reset_mixer_slot(struct Mixer *mix)
{
    memset(mix, 0, sizeof(*mix));
    mix->scalar = 100;
    mix->flags = MIXER_APPLY_TRIM;
}

static int unknown_section(const char *section)
{
    tfp_printf("Unknown Section: '%s'\n", section);
    return 0;
}

static int handle_global(struct Model *m, const char *name, const char *value)
{
    if (strcasecmp(name, "name") == 0) {
        copy_name(m->name, sizeof(m->name), value, MODEL_NAME_MAX);
        return 1;
    }
    if (strcasecmp(name, "permanent_timer") == 0) {
        m->permanent_timer = (u32)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "mixermode") == 0) {
        int mode = find_word(value, MIXER_MODE_VAL, 2);
        if (mode >= 0)
            m->mixer_mode = (u8)(mode + MIXER_ADVANCED);
        return 1;
    }
    if (strcasecmp(name, "icon") == 0) {
        CONFIG_ParseIconName(m->icon, value);
        return 1;
    }
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(value, MODEL_TYPE_VAL, MODELTYPE_LAST);
        if (t < 0)
            return 0;
        m->type = (u8)t;
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return 1;  // the display name of a template file: only listed
    if (strcasecmp(name, "automap") == 0) {
        auto_map = read_number(value) != 0;
        return 1;
    }
    return unknown_section("");
}

static int handle_radio(struct Model *m, const char *name, const char *value)
{
    if (strcasecmp(name, "protocol") == 0) {
        int p = find_word(value, ProtocolNames, PROTOCOL_COUNT);
        if (p < 0) {
            tfp_printf("Unknown protocol: %s\n", value);
            return 1;
        }
        m->protocol = (u8)p;
        // The protocol's options are needed for the next section.
        PROTOCOL_Load(1);
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        m->num_channels = (u8)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "fixed_id") == 0) {
        m->fixed_id = (u32)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "tx_power") == 0) {
        int p = find_word(value, RADIO_TX_POWER_VAL, TXPOWER_LAST);
        if (p < 0)
            tfp_printf("Unknown Tx power: %s\n", value);
        else
            m->tx_power = (u8)p;
        return 1;
    }
    tfp_printf("Unknown Radio Key: %s\n", name);
    return 0;
}

static int handle_proto_opts(struct Model *m, const char *name, const char *value)
{
    ProtoOptions opts = PROTOCOL_OptionTable(m->protocol);
    if (!opts)
        return 1;  // the protocol has no options: nothing to read
    struct ProtoOption opt;
    for (int idx = 0; idx < NUM_PROTOCOL_OPTIONS && PROTOCOL_OptionParse(opts, idx, &opt); idx++) {
        if (mapstrcasecmp(name, opt.name) != 0)
            continue;
        if (opt.is_range) {
            // Stored as written (cut to the field): for some protocols 0
            // means "never set, fill in the defaults". The protocol holds
            // the value to its range where it uses it (PROTOCOL_OptionValue).
            m->proto_opts[idx] = (s16)read_number(value);
            return 1;
        }
        for (int j = 0; j < opt.count; j++) {
            if (mapstrcasecmp(value, opt.values[j]) == 0) {
                m->proto_opts[idx] = (s16)j;
                return 1;
            }
        }
        tfp_printf("Unknown protocol option '%s' for '%s'\n", value, name);
        return 1;
    }
    return 0;
}

// Takes the first free mixer slot (source 0) as the current mixer, in its
// default state; null when all are used.
static struct Mixer *open_mixer_slot(struct Model *m)
{
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        if (m->mixers[i].src == 0) {
            reset_mixer_slot(&m->mixers[i]);
            return &m->mixers[i];
        }
    }
    return NULL;
}

// The end of a mixer section: a slot that never got a source is given back
// in its default state, so the section sets nothing.
static void close_mixer_section(void)
{
    if (cur_mixer && cur_mixer->src == 0) {
        reset_mixer_slot(cur_mixer);
        CONFIG_FileProblem(reading_file, mixer_line, SECTION_MIXER, NULL,
                           "section without a usable src, ignored");
    }
    cur_mixer = NULL;
}

static int handle_mixer(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "src") == 0) {
        // A second src in one section starts another mixer.
        if (!cur_mixer || cur_mixer->src != 0) {
            cur_mixer = open_mixer_slot(m);
            mixer_line = CONFIG_IniLine();
        }
        if (!cur_mixer) {
            tfp_printf("%s: Only %d mixers are supported\n", section, NUM_MIXER_SLOTS);
            return 1;
        }
        cur_mixer->src = get_source(section, value);
        if (cur_mixer->src == 0) {
            // A source that names nothing: the section sets nothing.
            reset_mixer_slot(cur_mixer);
            cur_mixer = NULL;
        }
        return 1;
    }
    if (strcasecmp(name, "dest") == 0) {
        if (!cur_mixer)
            return 1;
        int dest = find_source(value);
        if (dest < SOURCE_FIRST_CHANNEL || dest >= SOURCE_FIRST_PPM) {
            // Not an output or virtual channel: the mixer is dropped.
            tfp_printf("%s: Unknown dest: %s\n", section, value);
            reset_mixer_slot(cur_mixer);
            cur_mixer = NULL;
            return 0;
        }
        cur_mixer->dest = (u8)(dest - SOURCE_FIRST_CHANNEL);
        return 1;
    }
    struct Mixer scratch;
    struct Mixer *mix = cur_mixer ? cur_mixer : &scratch;  // without a mixer the key sets nothing
    if (assign_int(mix, _secmixer, (int)NUM_ELEMS(_secmixer), section, name, value))
        return 1;
    if (strcasecmp(name, "usetrim") == 0) {
        MIXER_SET_APPLY_TRIM(mix, read_number(value) != 0);
        return 1;
    }
    if (strcasecmp(name, "muxtype") == 0) {
        int mux = find_word(value, MUX_VAL, MUX_LAST);
        if (mux < 0)
            tfp_printf("%s: Unknown Mux type: %s\n", section, value);
        else
            MIXER_SET_MUX(mix, mux);
        return 1;
    }
    if (strcasecmp(name, "curvetype") == 0) {
        int t = find_word(value, CURVE_VAL, CURVE_MAX + 1);
        if (t < 0)
            tfp_printf("%s: Unknown Curve type: %s\n", section, value);
        else
            CURVE_SET_TYPE(&mix->curve, (u32)t);
        return 1;
    }
    if (strcasecmp(name, "points") == 0) {
        parse_int_list(value, mix->curve.points, MAX_CURVE_POINTS, LIST_S8);
        return 1;
    }
    if (strcasecmp(name, "smooth") == 0) {
        CURVE_SET_SMOOTHING(&mix->curve, read_number(value) != 0);
        return 1;
    }
    tfp_printf("%s: Couldn't parse key: %s\n", section, name);
    return 0;
}

static int read_template_word(const char *section, const char *value, u8 *tmpl)
{
    int t = find_word(value, TEMPLATE_VAL, (int)NUM_ELEMS(TEMPLATE_VAL));
    if (t < 0) {
        tfp_printf("%s: Unknown template: %s\n", section, value);
        return 1;
    }
    *tmpl = (u8)t;
    return 1;
}

static int handle_channel(struct Model *m, const char *section, const char *name,
                          const char *value)
{
    int idx = section_number(section, sizeof(SECTION_CHANNEL) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Channel: %s\n", section);
        return 0;
    }
    if (idx > NUM_OUTPUT_CHANNELS) {
        tfp_printf("%s: Only %d channels are supported\n", section, NUM_OUTPUT_CHANNELS);
        return 1;
    }
    struct Limit *limit = &m->limits[idx - 1];
    if (strcasecmp(name, "reverse") == 0) {
        if (read_number(value))
            limit->flags |= CH_REVERSE;
        else
            limit->flags &= (u8)~CH_REVERSE;
        return 1;
    }
    if (assign_int(limit, _seclimit, (int)NUM_ELEMS(_seclimit), section, name, value))
        return 1;
    if (strcasecmp(name, "failsafe") == 0) {
        if (strcasecmp(value, "off") == 0) {
            limit->flags &= (u8)~CH_FAILSAFE_EN;
        } else {
            limit->failsafe = (s8)read_number(value);
            limit->flags |= CH_FAILSAFE_EN;
        }
        return 1;
    }
    if (strcasecmp(name, "min") == 0) {
        limit->min = (u8)(-read_number(value));
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return read_template_word(section, value, &m->templates[idx - 1]);
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

static int handle_virtchan(struct Model *m, const char *section, const char *name,
                           const char *value)
{
    int idx = section_number(section, sizeof(SECTION_VIRTUAL) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Virtual Channel: %s\n", section);
        return 0;
    }
    if (idx > NUM_VIRTUAL_CHANNELS) {
        tfp_printf("%s: Only %d virtual channels are supported\n", section, NUM_VIRTUAL_CHANNELS);
        return 1;
    }
    if (strcasecmp(name, "name") == 0) {
        copy_name(m->virtname[idx - 1], sizeof(m->virtname[0]), value, VIRTNAME_MAX);
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return read_template_word(section, value, &m->templates[NUM_OUTPUT_CHANNELS + idx - 1]);
    tfp_printf("%s: Unknown key: %s\n", section, name);
    return 0;
}

static int handle_trim(struct Model *m, const char *section, const char *name, const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TRIM) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Trim: %s\n", section);
        return 0;
    }
    if (idx > NUM_TRIM_SLOTS) {
        tfp_printf("%s: Only %d trims are supported\n", section, NUM_TRIM_SLOTS);
        return 1;
    }
    struct Trim *trim = &m->trims[idx - 1];
    if (assign_int(trim, _sectrim, (int)NUM_ELEMS(_sectrim), section, name, value))
        return 1;
    if (strcasecmp(name, "switch") == 0) {
        int sw = find_abbrev_source(value);
        if (sw >= 0)
            trim->sw = (u8)sw;
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        parse_int_list(value, trim->value, 3, LIST_S8);
        return 1;
    }
    tfp_printf("%s: Unknown trim setting: %s\n", section, name);
    return 0;
}

static int handle_swash(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(value, SWASH_VAL, SWASH_TYPE_LAST);
        if (t < 0)
            tfp_printf("%s: Unknown swash_type: %s\n", section, value);
        else
            m->swash_type = (u8)t;
        return 1;
    }
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    for (int i = 0; i < 3; i++) {
        if (strcasecmp(name, inv_keys[i]) == 0) {
            if (read_number(value))
                m->swash_invert |= (u8)(1 << i);
            return 1;
        }
    }
    if (assign_int(m, _secswash, (int)NUM_ELEMS(_secswash), section, name, value))
        return 1;
    return unknown_section(section);
}

static int handle_timer(struct Model *m, const char *section, const char *name, const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TIMER) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Timer: %s\n", section);
        return 0;
    }
    if (idx > NUM_TIMERS) {
        tfp_printf("%s: Only %d timers are supported\n", section, NUM_TIMERS);
        return 1;
    }
    struct Timer *timer = &m->timer[idx - 1];
    if (strcasecmp(name, "type") == 0) {
        int t = find_word(value, TIMER_VAL, TIMER_LAST);
        if (t < 0)
            tfp_printf("%s: Unknown timer type: %s\n", section, value);
        else
            timer->type = (u8)t;
        return 1;
    }
    if (assign_int(timer, _sectimer, (int)NUM_ELEMS(_sectimer), section, name, value))
        return 1;
    return unknown_section(section);
}

static int handle_telemalarm(struct Model *m, const char *section, const char *name,
                             const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TELEMALARM) - 1);
    if (idx == 0) {
        tfp_printf("Unknown Telem-alarm: %s\n", section);
        return 0;
    }
    if (idx > NUM_TELEMETRY_ALARMS) {
        tfp_printf("%s: Only %d telemetry alarms are supported\n", section, NUM_TELEMETRY_ALARMS);
        return 1;
    }
    idx--;
    if (strcasecmp(name, "source") == 0) {
        struct PendingAlarm *p = &pending_alarm[idx];
        copy_name(p->name, sizeof(p->name), value, sizeof(p->name) - 1);
        p->line = CONFIG_IniLine();
        p->set = 1;
        m->telem_alarm[idx] = 0;
        return 1;
    }
    if (strcasecmp(name, "above") == 0) {
        if (read_number(value))
            m->telem_flags |= (u8)(1 << idx);
        else
            m->telem_flags &= (u8)~(1 << idx);
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        m->telem_alarm_val[idx] = (s32)read_number(value);
        return 1;
    }
    if (strcasecmp(name, "threshold") == 0) {
        m->telem_alarm_th[idx] = (u8)read_number(value);
        return 1;
    }
    return unknown_section(section);
}

static int handle_safety(struct Model *m, const char *section, const char *name,
                         const char *value)
{
    int src;
    if (strcasecmp(name, "auto") == 0) {
        src = 0;
    } else {
        if (name[0] == '!')
            return unknown_section(section);
        src = find_source(name);
        if (src <= 0)
            return unknown_section(section);
    }
    int val = find_word(value, SAFETY_VAL, (int)NUM_ELEMS(SAFETY_VAL));
    if (val < 0)
        return unknown_section(section);
    m->safety[src] = (u8)val;
    return 1;
}

static int handle_ppmin(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "num_channels") == 0) {
        long long n = read_number(value) & 0x3f;
        if (n > NUM_PPM_INPUTS)
            n = NUM_PPM_INPUTS;  // the trainer input has at most 8 channels
        m->num_ppmin = (u8)((m->num_ppmin & 0xc0) | n);
        return 1;
    }
    if (strcasecmp(name, "mode") == 0) {
        int mode = find_word(value, PPM_MODE_VAL, (int)NUM_ELEMS(PPM_MODE_VAL));
        if (mode >= 0)
            m->num_ppmin = (u8)((m->num_ppmin & 0x3f) | (mode << 6));
        return 1;
    }
    if (assign_int(m, _secppm, (int)NUM_ELEMS(_secppm), section, name, value))
        return 1;
    if (starts_with(name, "map") && name[3]) {
        long long k = read_number(name + 3);
        if (k < 1 || k > NUM_PPM_INPUTS)
            return unknown_section(section);
        u8 src = get_source(section, value);
        if ((m->num_ppmin >> 6) == PPM_IN_TRAIN1) {
            unsigned n = src & SOURCE_NUMBER_MASK;
            if (n >= SOURCE_FIRST_CHANNEL && n < SOURCE_FIRST_VIRTUAL)
                m->ppm_map[k - 1] = (s8)(n - SOURCE_FIRST_CHANNEL);
            else
                m->ppm_map[k - 1] = -1;
        } else {
            m->ppm_map[k - 1] = (s8)(src & SOURCE_NUMBER_MASK);
        }
        return 1;
    }
    return unknown_section(section);
}

static int handle_voice(struct Model *m, const char *section, const char *name, const char *value)
{
    long long music = read_number(value);
    if (music < CUSTOM_ALARM_ID || music >= MAX_VOICEMAP_ENTRIES) {
        tfp_printf("%s: Music %s not found in voice.ini or below ID %d\n", section, value,
                   CUSTOM_ALARM_ID);
        return 0;
    }
    // The number is kept even when the voice table lacks it (or was not
    // read): whether it can be spoken is decided when it plays.
    if (CONFIG_VoiceTableRead() && !voice_map[music].duration)
        CONFIG_IniProblem(section, name, "announcement %s is not in media/voice.ini (kept, not spoken)",
                          value);
    char str[NAME_BUF];
    for (unsigned i = SOURCE_FIRST_SWITCH; i <= SOURCE_LAST_SWITCH; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i), name) == 0) {
            m->voice.switches[i - SOURCE_FIRST_SWITCH].music = (u16)music;
            return 1;
        }
    }
    for (int i = 0; i < NUM_TIMERS; i++) {
        tfp_snprintf(str, sizeof(str), "timer%d", i + 1);
        if (strcasecmp(str, name) == 0) {
            m->voice.timer[i].music = (u16)music;
            return 1;
        }
    }
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        tfp_snprintf(str, sizeof(str), "telemalarm%d", i + 1);
        if (strcasecmp(str, name) == 0) {
            m->voice.telemetry[i].music = (u16)music;
            return 1;
        }
    }
    for (unsigned i = 0; i < NUM_MIXER_DESTS; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i + SOURCE_FIRST_CHANNEL), name) == 0) {
            m->voice.mixer[i].music = (u16)music;
            return 1;
        }
    }
    tfp_printf("%s: unknown source name '%s'\n", section, name);
    return 0;
}

static int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    struct Model *m = (struct Model *)user;
    CLOCK_ResetWatchdog();
    if (!name) {
        // A section header: every mixer section starts a new, empty slot.
        close_mixer_section();
        if (starts_with(section, SECTION_MIXER)) {
            cur_mixer = open_mixer_slot(m);
            mixer_line = CONFIG_IniLine();
        }
        return 1;
    }
    if (!starts_with(section, SECTION_MIXER))
        cur_mixer = NULL;
    if (section[0] == '\0')
        return handle_global(m, name, value);
    if (strcasecmp(section, SECTION_RADIO) == 0)
        return handle_radio(m, name, value);
    if (strcasecmp(section, SECTION_PROTO_OPTS) == 0)
        return handle_proto_opts(m, name, value);
    if (starts_with(section, SECTION_MIXER))
        return handle_mixer(m, section, name, value);
    if (starts_with(section, SECTION_CHANNEL))
        return handle_channel(m, section, name, value);
    if (starts_with(section, SECTION_VIRTUAL))
        return handle_virtchan(m, section, name, value);
    if (starts_with(section, SECTION_TRIM))
        return handle_trim(m, section, name, value);
    if (strcasecmp(section, SECTION_SWASH) == 0)
        return handle_swash(m, section, name, value);
    if (starts_with(section, SECTION_TIMER))
        return handle_timer(m, section, name, value);
    if (starts_with(section, SECTION_TELEMALARM))
        return handle_telemalarm(m, section, name, value);
    if (starts_with(section, SECTION_SAFETY))
        return handle_safety(m, section, name, value);
    if (starts_with(section, SECTION_GUI_PREFIX))
        return layout_ini_handler(user, section, name, value);
    if (strcasecmp(section, SECTION_PPMIN) == 0)
        return handle_ppmin(m, section, name, value);
    if (strcasecmp(section, SECTION_VOICE) == 0)
        return handle_voice(m, section, name, value);
    return unknown_section(section);
}


int modelfile::alarm_family(void)
{
    int family = PROTOCOL_TelemetryFamily(Model.protocol);
    // A protocol without telemetry (or not built) has no family of its
    // own: the one in force names its alarms, as it did when they were set.
    return family >= 0 ? family : TELEMETRY_Type();
}

// Resolves the alarm sources read: 1 when all named a value.
static int resolve_alarms(void)
{
    int family = modelfile::alarm_family();
    int ok = 1;
    char str[NAME_BUF];
    for (unsigned a = 0; a < NUM_TELEMETRY_ALARMS; a++) {
        struct PendingAlarm *p = &pending_alarm[a];
        if (!p->set)
            continue;
        kept_alarm_source[a][0] = '\0';
        int n = TELEMETRY_NumTelemSrcInFamily(family);
        for (int i = 1; i <= n; i++) {
            if (mapstrcasecmp(TELEMETRY_ShortNameInFamily(str, family, i), p->name) == 0) {
                Model.telem_alarm[a] = (u8)i;
                break;
            }
        }
        if (Model.telem_alarm[a] == 0) {
            memcpy(kept_alarm_source[a], p->name, sizeof(p->name));
            CONFIG_FileProblem(reading_file, p->line, "telemalarm", "source",
                               "'%s' is no telemetry value of protocol %s (kept, alarm off)",
                               p->name, Model.protocol < PROTOCOL_COUNT
                                            ? ProtocolNames[Model.protocol] : "?");
            ok = 0;
        }
    }
    memset(pending_alarm, 0, sizeof(pending_alarm));
    return ok;
}

int modelfile::parse_model_file(const char *file)
{
    cur_mixer = NULL;
    reading_file = file;
    memset(pending_alarm, 0, sizeof(pending_alarm));
    int res = CONFIG_IniParseWith(file, ini_handler, &Model, INI_SECTION_CALLS | INI_REPORT_LINES);
    close_mixer_section();
    if (!resolve_alarms() && res == 0)
        res = 1;
    reading_file = "";
    cur_mixer = NULL;
    return res;
}

u8 CONFIG_ReadModel(u8 model_num)
{
    char file[MODEL_FILE_NAME_LEN];
    Transmitter.current_model = model_num;
    crc32 = 0;
    MODEL_SetDefaults();
    memset(kept_alarm_source, 0, sizeof(kept_alarm_source));
    auto_map = 0;
    get_model_file(file, model_num);
    if (parse_model_file(file) != 0)
        tfp_printf("Failed to parse Model file: %s\n", file);
    if (!ELEM_USED(&Model.pagecfg2.elem[0]))
        CONFIG_ReadLayout("layout/default.ini");
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    MIXER_SetMixers(NULL, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    if (Model.name[0] == '\0')
        tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        PPMin_Start();
    else
        PPMin_Stop();
    AUDIO_Init();
    STDMIXER_Preset();
    // Taken after every load step (default name, standard-mode presets), so
    // an unedited model never counts as changed.
    crc32 = Crc(&Model, sizeof(Model));
    return 1;
}

u8 CONFIG_IsModelChanged(void)
{
    return Crc(&Model, sizeof(Model)) != crc32;
}

u32 CONFIG_ModelCrc(void)
{
    return crc32;
}

void CONFIG_ResetModelState(void)
{
    crc32 = 0;
    auto_map = 0;
    cur_mixer = NULL;
    memset(pending_alarm, 0, sizeof(pending_alarm));
    memset(kept_alarm_source, 0, sizeof(kept_alarm_source));
}
