// Model file reader: one handler per section fills the Model record from
// the keys it knows. Everything it cannot take as written (an unknown
// section, key or word, a value that is no number or does not fit, an
// entry that is dropped) is named on one problem line "FILE:LINE: section
// key: what" (CONFIG_IniProblem), the same lines the model-file checker
// lists. Models ("models/modelN.ini", "models/default.ini") start from the
// default record; templates reuse the same handler on top of the loaded
// model.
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

// Fills the global Model from an INI file and reports what it cannot use. The parser calls
// ini_handler for section headers and keys; a header goes to start_section, which sets
// section_state and may open a mixer slot, and a key goes to the handler for its section. Work
// that needs the whole file waits: mixers are checked when their section ends, alarm sources and
// trims after the last line. load_model_file wraps this with defaults before and layout, mixer,
// timer and audio setup after, and takes crc32 last, so CONFIG_IsModelChanged compares against the
// finished record.
u32 modelfile::crc32;
// Set by the automap key and acted on in load_model_file once the file is read. It lives outside
// Model, so it does not take part in the checksum.
u8 modelfile::auto_map;

// ---- State of the file being read --------------------------------------------

static const char *reading_file = "";
// What the current section header said about its keys.
enum SectionState {
    SECTION_OK,       // keys are read
    SECTION_UNKNOWN,  // no such section: every key is an error line (named at the header)
    SECTION_IGNORED,  // a number above the supported ones: keys are accepted, not read
};
// Set by start_section at a header and read by ini_handler at the keys that follow. It starts as
// SECTION_OK so that keys before the first header are taken as global ones.
static u8 section_state;

// The mixer slot of the current mixer section (opened at its header), with
// what the section gave, checked when it ends.
static struct Mixer *cur_mixer;
// Line of the section header, or of the src key when a further src opened the mixer. Problems
// found at the end of the section are reported here, since the parser has moved on by then.
static int mixer_line;
static int mixer_points_line;  // line of the points key (0: none)
// Compared with what the curve needs when the section closes, because points and curvetype may
// come in either order.
static int mixer_points;       // number of points given
// A separate flag is needed because dest 0 is a real target, the first channel, and so cannot mean
// that no dest was given.
static u8 mixer_has_dest;
// The line that opened each mixer slot, for mixers dropped after the read.
static int mixer_slot_line[NUM_MIXER_SLOTS];

// Telemetry alarm sources as written: resolved once the whole file is read,
// against the telemetry family of the model's own protocol (the protocol
// may come later in the file, and its module need not be fitted).
struct PendingAlarm {
    // Holds at most NAME_BUF - 1 characters of the source; a longer word is cut before it is
    // compared.
    char name[NAME_BUF];
    int line;
    // Tells a source key with an empty value from a section that had no source key. The first is
    // resolved and reported as no telemetry value, the second as an alarm without source.
    u8 set;
};
// Indexed from 0, so section number 1 uses entry 0. A repeated source key overwrites the entry and
// the last one counts.
static struct PendingAlarm pending_alarm[NUM_TELEMETRY_ALARMS];
// Line of the first key of each telemetry alarm and trim section (0: none),
// to name a section whose settings cannot be kept.
static int alarm_line[NUM_TELEMETRY_ALARMS];
// Filled by start_section with the line of the first header carrying that number; a repeated
// section does not move it.
static int trim_line[NUM_TRIM_SLOTS];
// Sources that named no value of the protocol's family: kept as written
// (the alarm is inactive), so that the next save writes them back.
char modelfile::kept_alarm_source[NUM_TELEMETRY_ALARMS][NAME_BUF];

// For problems at the line being parsed. Checks that run after a section or the file has ended
// call CONFIG_FileProblem instead and pass the line they remembered.
#define PROBLEM(section, key, ...) CONFIG_IniProblem(section, key, __VA_ARGS__)

// The default is full scale (100) with trim applied. Clearing src to 0 is also what marks the slot
// free for open_mixer_slot.
static void reset_mixer_slot(struct Mixer *mix)
{
    memset(mix, 0, sizeof(*mix));
    mix->scalar = 100;
    mix->flags = MIXER_APPLY_TRIM;
}

// Returns 0, which marks the line as an error for the parser. Handlers that report a bad value but
// still recognise the key mostly return 1 instead.
static int unknown_key(const char *section, const char *name)
{
    if (name[0])
        PROBLEM(section, name, "unknown key, ignored");
    else
        PROBLEM(section, NULL, "line without a key, ignored");
    return 0;
}

// Index of `value` among `names`; an unknown word is named with what is
// used instead (`keep`: the word that stays) and gives -1.
static int word_or_report(const char *section, const char *key, const char *value,
                          const char *const *names, int count, const char *keep)
{
    // The index found here is usually stored directly as the setting, so the order of the word
    // tables must match the order of the enum values.
    int w = find_word(value, names, count);
    if (w < 0)
        PROBLEM(section, key, "unknown value '%s', %s", value, keep);
    return w;
}

// Copies a name, naming a cut.
static void read_name(const char *section, const char *key, char *dst, size_t dst_size,
                      const char *value, size_t max_chars)
{
    if (strlen(value) > max_chars)
        PROBLEM(section, key, "longer than %d characters, cut", (int)max_chars);
    copy_name(dst, dst_size, value, max_chars);
}

// ---- Sections ------------------------------------------------------------------

static int handle_global(struct Model *m, const char *name, const char *value)
{
    if (strcasecmp(name, "name") == 0) {
        read_name("", name, m->name, sizeof(m->name), value, MODEL_NAME_MAX);
        return 1;
    }
    if (strcasecmp(name, "permanent_timer") == 0) {
        store_number(&m->permanent_timer, KIND_U32, "", name, value);
        return 1;
    }
    if (strcasecmp(name, "mixermode") == 0) {
        // The two words stand for consecutive modes beginning at MIXER_ADVANCED, so word 0 becomes
        // MIXER_ADVANCED and word 1 the mode after it.
        int mode = word_or_report("", name, value, MIXER_MODE_VAL, 2, "the mode stays");
        if (mode >= 0)
            m->mixer_mode = (u8)(mode + MIXER_ADVANCED);
        return 1;
    }
    if (strcasecmp(name, "icon") == 0) {
        // The name becomes a path: it may not leave the icon directory.
        if (strchr(value, '/') || strchr(value, '\\') || strstr(value, "..")) {
            PROBLEM("", name, "'%s' may not name another folder, no icon is used", value);
            memset(m->icon, 0, sizeof(m->icon));
            return 1;
        }
        // The limit is smaller than the field by 10 bytes, which leaves room for what
        // CONFIG_ParseIconName puts around the name. The cut is reported here from the raw length,
        // before the name is converted.
        if (strlen(value) > sizeof(m->icon) - 10)
            PROBLEM("", name, "longer than %d characters, cut", (int)(sizeof(m->icon) - 10));
        CONFIG_ParseIconName(m->icon, value);
        return 1;
    }
    if (strcasecmp(name, "type") == 0) {
        int t = word_or_report("", name, value, MODEL_TYPE_VAL, MODELTYPE_LAST, "heli is used");
        if (t < 0)
            return 0;
        m->type = (u8)t;
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return 1;  // the display name of a template file: only listed
    if (strcasecmp(name, "automap") == 0) {
        // Just remembered here. Channels are remapped after the parse, when mixers and limits from
        // later sections are present too.
        auto_map = (u8)read_flag("", name, value);
        return 1;
    }
    return unknown_key("", name);
}

static int handle_radio(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "protocol") == 0) {
        // Uses find_word directly because the message has to name the protocol that stays, which
        // is known only at run time.
        int p = find_word(value, ProtocolNames, PROTOCOL_COUNT);
        if (p < 0) {
            PROBLEM(section, name, "unknown protocol '%s', the protocol stays %s", value,
                    ProtocolNames[m->protocol < PROTOCOL_COUNT ? m->protocol : 0]);
            return 1;
        }
        // Must be stored before PROTOCOL_Load, which takes no protocol argument. handle_proto_opts
        // then finds the option table through this same field, so the radio section has to come
        // before the protocol options in the file.
        m->protocol = (u8)p;
        // The protocol's options are needed for the next section.
        PROTOCOL_Load(1);
        return 1;
    }
    if (strcasecmp(name, "num_channels") == 0) {
        m->num_channels = (u8)number_in(section, name, value, 0, NUM_OUTPUT_CHANNELS);
        return 1;
    }
    if (strcasecmp(name, "fixed_id") == 0) {
        store_number(&m->fixed_id, KIND_U32, section, name, value);
        return 1;
    }
    if (strcasecmp(name, "tx_power") == 0) {
        int p = word_or_report(section, name, value, RADIO_TX_POWER_VAL, TXPOWER_LAST,
                               "the power stays");
        if (p >= 0)
            m->tx_power = (u8)p;
        return 1;
    }
    return unknown_key(section, name);
}

static int handle_proto_opts(struct Model *m, const char *section, const char *name,
                             const char *value)
{
    // The table belongs to the protocol in force at this line. If the protocol key came later,
    // these names would be matched against the options of the wrong protocol.
    ProtoOptions opts = PROTOCOL_OptionTable(m->protocol);
    const char *proto = ProtocolNames[m->protocol < PROTOCOL_COUNT ? m->protocol : 0];
    if (!opts) {
        // Read after the protocol: a protocol without options has nothing here.
        PROBLEM(section, name, "protocol %s has no options, ignored", proto);
        return 1;
    }
    struct ProtoOption opt;
    // The position in the option table is also the index in proto_opts: a name matching the second
    // option is stored in proto_opts[1]. The scan ends at the first index the protocol has no
    // option for.
    for (int idx = 0; idx < NUM_PROTOCOL_OPTIONS && PROTOCOL_OptionParse(opts, idx, &opt); idx++) {
        if (mapstrcasecmp(name, opt.name) != 0)
            continue;
        if (opt.is_range) {
            // Stored as written (cut to the field): for some protocols 0
            // means "never set, fill in the defaults". The protocol holds
            // the value to its range where it uses it (PROTOCOL_OptionValue).
            long long v = fit_number(KIND_S16, section, name, number_value(section, name, value));
            // Reports but does not correct. With a range of 10..50 and a value of 70, the message
            // says the protocol uses 50 while 70 is what gets stored. A 0 is exempt because it can
            // mean that the option was never set.
            if (v != 0 && (v < opt.min || v > opt.max))
                PROBLEM(section, name, "%ld is outside %ld..%ld, the protocol uses %ld", (long)v,
                        (long)opt.min, (long)opt.max, (long)(v < opt.min ? opt.min : opt.max));
            m->proto_opts[idx] = (s16)v;
            return 1;
        }
        // For a list option the position of the word is stored, not the word: the third value
        // gives 2.
        for (int j = 0; j < opt.count; j++) {
            if (mapstrcasecmp(value, opt.values[j]) == 0) {
                m->proto_opts[idx] = (s16)j;
                return 1;
            }
        }
        // The stored choice is left alone. The message names it, or the first word when the stored
        // index lies outside the list, so the lookup cannot run past the values.
        PROBLEM(section, name, "unknown value '%s', %s is used", value,
                opt.values[m->proto_opts[idx] >= 0 && m->proto_opts[idx] < opt.count
                               ? m->proto_opts[idx] : 0]);
        return 1;
    }
    PROBLEM(section, name, "no option of protocol %s, ignored", proto);
    return 0;
}

// Takes the first free mixer slot (source 0) as the current mixer, in its
// default state; null when all are used.
static struct Mixer *open_mixer_slot(struct Model *m)
{
    // A slot counts as free until its src is set. A section that ends without one therefore leaves
    // its slot to the next mixer, and mixers fill the lowest free slots first, also when a
    // template is read on top of a loaded model.
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        if (m->mixers[i].src == 0) {
            reset_mixer_slot(&m->mixers[i]);
            // Recorded per slot because report_dropped_mixers runs after the parse, when the
            // parser's own line number no longer says where the mixer came from.
            mixer_slot_line[i] = CONFIG_IniLine();
            return &m->mixers[i];
        }
    }
    return NULL;
}

// Called at a mixer header and again for a further src in the same section. When no slot is free
// cur_mixer becomes null, and nothing is reported until a src key shows that a mixer is really
// being lost.
static void start_mixer(struct Model *m)
{
    cur_mixer = open_mixer_slot(m);
    mixer_line = CONFIG_IniLine();
    // The bookkeeping belongs to one mixer. Left over from the previous one, it would produce
    // false messages about points or a missing dest.
    mixer_points_line = 0;
    mixer_points = 0;
    mixer_has_dest = 0;
}

// The end of a mixer section: a slot that never got a source is given back
// in its default state, so the section sets nothing; what the section gave
// that the next save would not keep is named.
static void close_mixer_section(void)
{
    // Cleared first, so a second call finds nothing to do. That lets start_section call this at
    // any header, handle_mixer at a further src and parse_model_file at the end, without checking
    // whether a mixer is open.
    struct Mixer *mix = cur_mixer;
    cur_mixer = NULL;
    if (!mix)
        return;
    // Reached when the header opened a slot but no src key followed. A src that named nothing has
    // already been reported and has set cur_mixer to null, so it does not give a second message
    // here.
    if (mix->src == 0) {
        reset_mixer_slot(mix);
        CONFIG_FileProblem(reading_file, mixer_line, SECTION_MIXER, NULL,
                           "section without a usable src, ignored");
        return;
    }
    if (!mixer_has_dest)
        CONFIG_FileProblem(reading_file, mixer_line, SECTION_MIXER, NULL, "no dest, Ch1 is used");
    // The curve type is held to the known kinds because it indexes CURVE_VAL below.
    unsigned kind = CURVE_TYPE(&mix->curve);
    if (kind > CURVE_MAX)
        kind = CURVE_NONE;
    // The check waits until the section ends because the number of points depends on the curve
    // type, which may be given after the points.
    int used = (int)CURVE_NumPoints(&mix->curve);
    const char *curve = CURVE_VAL[kind];
    if (mixer_points_line && mixer_points > used) {
        if (used == 0)
            CONFIG_FileProblem(reading_file, mixer_points_line, SECTION_MIXER, "points",
                               "curve %s has no points, not kept", curve);
        else
            CONFIG_FileProblem(reading_file, mixer_points_line, SECTION_MIXER, "points",
                               "curve %s has %d points, the rest is not kept", curve, used);
    } else if (used > mixer_points) {
        // For a curve with 5 points where the key gave 3, the message reads 5 points, 3 given; the
        // other two are 0 from reset_mixer_slot. Without a points key the line where the mixer
        // began is named instead.
        CONFIG_FileProblem(reading_file, mixer_points_line ? mixer_points_line : mixer_line,
                           SECTION_MIXER, "points", "curve %s has %d points, %d given (the rest are 0)",
                           curve, used, mixer_points);
    }
}

static int handle_mixer(struct Model *m, const char *section, const char *name, const char *value)
{
    // The header has normally opened a slot already, and the first src fills it. A null cur_mixer
    // here means that the slots were full or that an earlier src or dest dropped the mixer, so
    // another slot is tried.
    if (strcasecmp(name, "src") == 0) {
        // A second src in one section starts another mixer.
        if (!cur_mixer || cur_mixer->src != 0) {
            // Closing comes before opening, so the finished mixer is checked against its own
            // points and lines before start_mixer resets them.
            close_mixer_section();
            start_mixer(m);
        }
        if (!cur_mixer) {
            // This is where a full mixer table is reported: start_mixer has just failed again.
            // Later keys of the section go to a scratch record and change nothing in the model.
            PROBLEM(section, name, "only %d mixers are supported, this one is dropped", NUM_MIXER_SLOTS);
            return 1;
        }
        cur_mixer->src = get_source(section, name, value);
        if (cur_mixer->src == 0) {
            // A source that names nothing: the section sets nothing.
            reset_mixer_slot(cur_mixer);
            // Dropping the pointer sends the remaining keys of the section to the scratch record.
            // The slot is free again and the next mixer can take it.
            cur_mixer = NULL;
        }
        return 1;
    }
    if (strcasecmp(name, "dest") == 0) {
        if (!cur_mixer)
            return 1;
        int dest = find_source(value);
        // The accepted range runs from the first channel up to, but not including, the first PPM
        // source, so it covers output and virtual channels. An unknown name gives a number below
        // it and is refused by the same test.
        if (dest < SOURCE_FIRST_CHANNEL || dest >= SOURCE_FIRST_PPM) {
            // Not an output or virtual channel: the mixer is dropped.
            PROBLEM(section, name, "'%s' is no channel, the mixer is dropped", value);
            reset_mixer_slot(cur_mixer);
            cur_mixer = NULL;
            return 0;
        }
        // Stored as an offset from the first channel: the source SOURCE_FIRST_CHANNEL + 2 is saved
        // as 2, the third channel. Code that needs the source again has to add
        // SOURCE_FIRST_CHANNEL back.
        cur_mixer->dest = (u8)(dest - SOURCE_FIRST_CHANNEL);
        mixer_has_dest = 1;
        return 1;
    }
    struct Mixer scratch;
    // Keys of a dropped mixer still pass through the parsing below, so unknown keys and bad values
    // in it are named as usual.
    struct Mixer *mix = cur_mixer ? cur_mixer : &scratch;  // without a mixer the key sets nothing
    // Plain number keys are described by the _secmixer table. A nonzero result means the key was
    // found there, and the comparisons below handle keys that need a word, a flag or a list.
    if (assign_int(mix, _secmixer, (int)NUM_ELEMS(_secmixer), section, name, value))
        return 1;
    if (strcasecmp(name, "usetrim") == 0) {
        MIXER_SET_APPLY_TRIM(mix, read_flag(section, name, value));
        return 1;
    }
    if (strcasecmp(name, "muxtype") == 0) {
        int mux = word_or_report(section, name, value, MUX_VAL, MUX_LAST, "replace is used");
        if (mux >= 0)
            MIXER_SET_MUX(mix, mux);
        return 1;
    }
    if (strcasecmp(name, "curvetype") == 0) {
        int t = word_or_report(section, name, value, CURVE_VAL, CURVE_MAX + 1, "none is used");
        if (t >= 0)
            CURVE_SET_TYPE(&mix->curve, (u32)t);
        return 1;
    }
    if (strcasecmp(name, "points") == 0) {
        // The whole s8 range: a deadband of 12.8 % is the byte -128.
        int kept = check_int_list(section, name, value, MAX_CURVE_POINTS, -128, 127);
        parse_int_list(value, mix->curve.points, MAX_CURVE_POINTS, LIST_S8_FULL);
        // Points of a dropped mixer are not recorded, since no later check looks at them.
        if (mix == cur_mixer) {
            mixer_points_line = CONFIG_IniLine();
            mixer_points = kept;
        }
        return 1;
    }
    if (strcasecmp(name, "smooth") == 0) {
        CURVE_SET_SMOOTHING(&mix->curve, read_flag(section, name, value));
        return 1;
    }
    return unknown_key(section, name);
}

// Shared by output and virtual channels; the caller passes the address of the entry, so the two
// index rules stay in their own handlers. An unknown word leaves the entry as it was.
static int read_template_word(const char *section, const char *name, const char *value, u8 *tmpl)
{
    int t = word_or_report(section, name, value, TEMPLATE_VAL, (int)NUM_ELEMS(TEMPLATE_VAL),
                           "the template stays");
    if (t >= 0)
        *tmpl = (u8)t;
    return 1;
}

static int handle_channel(struct Model *m, const char *section, const char *name,
                          const char *value)
{
    // Counts from 1. It is used as an array index without a check here, because start_section has
    // already refused 0 and numbers above the supported ones; new callers must keep to that.
    int idx = section_number(section, sizeof(SECTION_CHANNEL) - 1);
    struct Limit *limit = &m->limits[idx - 1];
    if (strcasecmp(name, "reverse") == 0) {
        if (read_flag(section, name, value))
            limit->flags |= CH_REVERSE;
        else
            limit->flags &= (u8)~CH_REVERSE;
        return 1;
    }
    if (assign_int(limit, _seclimit, (int)NUM_ELEMS(_seclimit), section, name, value))
        return 1;
    if (strcasecmp(name, "failsafe") == 0) {
        // The word off clears just the enable flag and leaves the stored value. A number sets
        // value and flag together, so a failsafe of 0 stays distinct from no failsafe.
        if (strcasecmp(value, "off") == 0) {
            limit->flags &= (u8)~CH_FAILSAFE_EN;
        } else {
            store_number(&limit->failsafe, KIND_S8, section, name, value);
            limit->flags |= CH_FAILSAFE_EN;
        }
        return 1;
    }
    if (strcasecmp(name, "min") == 0) {
        // The lower limit as a negative percent, stored negated.
        long long v = number_value(section, name, value);
        if (v > 0 || v < -255)
            PROBLEM(section, name, "%ld is outside -255..0, stored as %d", (long)v,
                    -(int)(u8)(-v));
        // For example -150 is stored as 150. Outside -255..0 the byte wraps: -300 becomes 300, of
        // which the low byte 44 is kept, and the message above reports it as -44.
        limit->min = (u8)(-v);
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return read_template_word(section, name, value, &m->templates[idx - 1]);
    return unknown_key(section, name);
}

static int handle_virtchan(struct Model *m, const char *section, const char *name,
                           const char *value)
{
    // In range for the same reason as in handle_channel: start_section lets keys through for
    // numbers 1 to NUM_VIRTUAL_CHANNELS.
    int idx = section_number(section, sizeof(SECTION_VIRTUAL) - 1);
    if (strcasecmp(name, "name") == 0) {
        read_name(section, name, m->virtname[idx - 1], sizeof(m->virtname[0]), value, VIRTNAME_MAX);
        return 1;
    }
    if (strcasecmp(name, "template") == 0)
        return read_template_word(section, name, value,
                                  &m->templates[NUM_OUTPUT_CHANNELS + idx - 1]);
    return unknown_key(section, name);
}

static int handle_trim(struct Model *m, const char *section, const char *name, const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TRIM) - 1);
    struct Trim *trim = &m->trims[idx - 1];
    if (assign_int(trim, _sectrim, (int)NUM_ELEMS(_sectrim), section, name, value))
        return 1;
    if (strcasecmp(name, "switch") == 0) {
        // A result of 0 is a valid answer here and clears the switch; a negative one means that
        // the word is unknown, and then the old switch stays.
        int sw = find_abbrev_source(value);
        if (sw >= 0)
            trim->sw = (u8)sw;
        else
            PROBLEM(section, name, "unknown switch '%s', ignored", value);
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        // This call reports what does not fit and the next one stores the list. Both must be given
        // the same length and range, or the messages would not describe what is kept.
        check_int_list(section, name, value, 3, -127, 127);
        parse_int_list(value, trim->value, 3, LIST_S8);
        return 1;
    }
    return unknown_key(section, name);
}

static int handle_swash(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "type") == 0) {
        int t = word_or_report(section, name, value, SWASH_VAL, SWASH_TYPE_LAST, "the type stays");
        if (t >= 0)
            m->swash_type = (u8)t;
        return 1;
    }
    // The position in this list is the bit in swash_invert: ele_inv sets 1, ail_inv 2 and col_inv
    // 4. Reordering the names would change the meaning of the stored byte.
    static const char *const inv_keys[3] = {"ele_inv", "ail_inv", "col_inv"};
    for (int i = 0; i < 3; i++) {
        if (strcasecmp(name, inv_keys[i]) == 0) {
            if (read_flag(section, name, value))
                m->swash_invert |= (u8)(1 << i);
            return 1;
        }
    }
    // The swash settings are fields of the model itself, so the table is applied to m and not to a
    // record of its own as for mixers, limits or trims.
    if (assign_int(m, _secswash, (int)NUM_ELEMS(_secswash), section, name, value))
        return 1;
    return unknown_key(section, name);
}

static int handle_timer(struct Model *m, const char *section, const char *name, const char *value)
{
    int idx = section_number(section, sizeof(SECTION_TIMER) - 1);
    struct Timer *timer = &m->timer[idx - 1];
    if (strcasecmp(name, "type") == 0) {
        int t = word_or_report(section, name, value, TIMER_VAL, TIMER_LAST, "the type stays");
        if (t >= 0)
            timer->type = (u8)t;
        return 1;
    }
    if (assign_int(timer, _sectimer, (int)NUM_ELEMS(_sectimer), section, name, value))
        return 1;
    return unknown_key(section, name);
}

static int handle_telemalarm(struct Model *m, const char *section, const char *name,
                             const char *value)
{
    // Turned into a 0-based index at once, unlike in the other numbered handlers, because it is
    // used for several arrays and as a bit number.
    int idx = section_number(section, sizeof(SECTION_TELEMALARM) - 1) - 1;
    if (strcasecmp(name, "source") == 0) {
        struct PendingAlarm *p = &pending_alarm[idx];
        copy_name(p->name, sizeof(p->name), value, sizeof(p->name) - 1);
        p->line = CONFIG_IniLine();
        p->set = 1;
        // Cleared so that resolve_alarms can take a remaining 0 as a source that matched nothing.
        // Without this, a template read on top of a model would leave the old alarm in force under
        // a new name.
        m->telem_alarm[idx] = 0;
        return 1;
    }
    if (strcasecmp(name, "above") == 0) {
        // One bit per alarm: the third alarm has idx 2 and uses bit value 4. Both branches are
        // needed, as the bit may already be set by the defaults or a loaded model.
        if (read_flag(section, name, value))
            m->telem_flags |= (u8)(1 << idx);
        else
            m->telem_flags &= (u8)~(1 << idx);
        return 1;
    }
    if (strcasecmp(name, "value") == 0) {
        store_number(&m->telem_alarm_val[idx], KIND_S32, section, name, value);
        return 1;
    }
    if (strcasecmp(name, "threshold") == 0) {
        store_number(&m->telem_alarm_th[idx], KIND_U8, section, name, value);
        return 1;
    }
    return unknown_key(section, name);
}

static int handle_safety(struct Model *m, const char *section, const char *name,
                         const char *value)
{
    int src;
    if (strcasecmp(name, "auto") == 0) {
        // Entry 0 belongs to auto. Named sources use their own source number, which is above 0, so
        // the two cannot collide.
        src = 0;
    } else {
        // An inverted name is refused before the lookup because the safety array is indexed by the
        // plain source number.
        src = name[0] == '!' ? -1 : find_source(name);
        if (src <= 0) {
            PROBLEM(section, name, "not a source that can have a safety value, ignored");
            return 0;
        }
    }
    int val = find_word(value, SAFETY_VAL, (int)NUM_ELEMS(SAFETY_VAL));
    if (val < 0) {
        PROBLEM(section, name, "unknown value '%s' (none, min, zero, max), ignored", value);
        return 0;
    }
    // The position of the word in SAFETY_VAL is the stored value, so the order of that table is
    // part of the model's meaning.
    m->safety[src] = (u8)val;
    return 1;
}

static int handle_ppmin(struct Model *m, const char *section, const char *name, const char *value)
{
    if (strcasecmp(name, "num_channels") == 0) {
        // The trainer input has at most 8 channels.
        long long n = number_in(section, name, value, 0, NUM_PPM_INPUTS);
        // One byte holds two settings: the mode in the top two bits and the channel count in the
        // low six. Mode 2 with 8 channels is 0x88. This key replaces the count and leaves the
        // mode; the mode key does the opposite.
        m->num_ppmin = (u8)((m->num_ppmin & 0xc0) | n);
        return 1;
    }
    if (strcasecmp(name, "mode") == 0) {
        int mode = word_or_report(section, name, value, PPM_MODE_VAL, (int)NUM_ELEMS(PPM_MODE_VAL),
                                  "the mode stays");
        if (mode >= 0)
            m->num_ppmin = (u8)((m->num_ppmin & 0x3f) | (mode << 6));
        return 1;
    }
    if (assign_int(m, _secppm, (int)NUM_ELEMS(_secppm), section, name, value))
        return 1;
    if (starts_with(name, "map") && name[3]) {
        // A suffix that is no number becomes 0 and is refused with the numbers out of range. Map
        // keys count from 1, so map1 fills ppm_map[0].
        long long k = is_number(name + 3) ? read_number(name + 3) : 0;
        if (k < 1 || k > NUM_PPM_INPUTS)
            return unknown_key(section, name);
        u8 src = get_source(section, name, value);
        // The mode decides what a map entry means, and it is read from the value stored so far.
        // The mode key therefore has to come before the map keys of the section.
        if ((m->num_ppmin >> 6) == PPM_IN_TRAIN1) {
            unsigned n = src & SOURCE_NUMBER_MASK;
            if (n >= SOURCE_FIRST_CHANNEL && n < SOURCE_FIRST_VIRTUAL) {
                // Channel mode stores an offset from the first output channel, so the source
                // SOURCE_FIRST_CHANNEL + 2 becomes 2. Since 0 is the first channel, -1 stands for
                // no channel.
                m->ppm_map[k - 1] = (s8)(n - SOURCE_FIRST_CHANNEL);
            } else {
                if (n)
                    PROBLEM(section, name, "'%s' is no output channel (channel mode), ignored",
                            value);
                m->ppm_map[k - 1] = -1;
            }
        } else {
            // In the other modes the entry is the source number itself, with the inversion bit
            // removed; here 0 means no source.
            m->ppm_map[k - 1] = (s8)(src & SOURCE_NUMBER_MASK);
        }
        return 1;
    }
    return unknown_key(section, name);
}

static int handle_voice(struct Model *m, const char *section, const char *name, const char *value)
{
    long long music = read_number(value);
    // The number must lie from CUSTOM_ALARM_ID to MAX_VOICEMAP_ENTRIES - 1. This check has to
    // precede the voice_map lookup below, which uses the number as an index.
    if (!is_number(value) || music < CUSTOM_ALARM_ID || music >= MAX_VOICEMAP_ENTRIES) {
        PROBLEM(section, name, "'%s' is no announcement number %d..%d, ignored", value,
                CUSTOM_ALARM_ID, MAX_VOICEMAP_ENTRIES - 1);
        return 0;
    }
    // The number is kept even when the voice table lacks it (or was not
    // read): whether it can be spoken is decided when it plays.
    if (CONFIG_VoiceTableRead() && !voice_map[music].duration)
        PROBLEM(section, name, "announcement %s is not in media/voice.ini (kept, not spoken)", value);
    char str[NAME_BUF];
    // The key is matched against switch positions, then timers, alarms and channels, and the first
    // match takes the announcement. If two groups shared a name, the earlier group would win.
    for (unsigned i = SOURCE_FIRST_SWITCH; i <= SOURCE_LAST_SWITCH; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i), name) == 0) {
            m->voice.switches[i - SOURCE_FIRST_SWITCH].music = (u16)music;
            return 1;
        }
    }
    for (int i = 0; i < NUM_TIMERS; i++) {
        // Timers and alarms are matched by their fixed English names, built here with numbers from
        // 1, and not through the name mapping used for switches and channels.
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
    // Covers output and virtual channels in one run; the index is the same offset from the first
    // channel that a mixer's dest uses.
    for (unsigned i = 0; i < NUM_MIXER_DESTS; i++) {
        if (mapstrcasecmp(INPUT_SourceNameReal(str, i + SOURCE_FIRST_CHANNEL), name) == 0) {
            m->voice.mixer[i].music = (u16)music;
            return 1;
        }
    }
    PROBLEM(section, name, "no switch position, timer, alarm or channel of that name, ignored");
    return 0;
}

// ---- Section headers -------------------------------------------------------------

struct NumberedSection {
    // Its length also tells start_section where the number begins in the section name.
    const char *prefix;
    // Highest number accepted. It has to match the size of the arrays the handler of that section
    // writes, because the handlers rely on this check.
    int count;
    const char *what;
};
// A new numbered section needs an entry here as well as a match in section_kind; without the entry
// its number would reach the handler unchecked.
static const struct NumberedSection numbered[] = {
    {SECTION_CHANNEL, NUM_OUTPUT_CHANNELS, "channels"},
    {SECTION_VIRTUAL, NUM_VIRTUAL_CHANNELS, "virtual channels"},
    {SECTION_TRIM, NUM_TRIM_SLOTS, "trims"},
    {SECTION_TIMER, NUM_TIMERS, "timers"},
    {SECTION_TELEMALARM, NUM_TELEMETRY_ALARMS, "telemetry alarms"},
};

// The kinds of section, in the order the names are matched.
enum SectionKind {
    SEC_GLOBAL, SEC_RADIO, SEC_PROTO_OPTS, SEC_MIXER, SEC_CHANNEL, SEC_VIRTUAL, SEC_TRIM,
    SEC_SWASH, SEC_TIMER, SEC_TELEMALARM, SEC_SAFETY, SEC_GUI, SEC_PPMIN, SEC_VOICE, SEC_UNKNOWN,
};

// Keeps no state, so ini_handler can call it again for the keys. Sections with a number or other
// suffix are matched by prefix, the rest as whole names; a prefix match alone does not mean that
// the section is usable, which start_section decides.
static enum SectionKind section_kind(const char *section)
{
    if (section[0] == '\0')
        return SEC_GLOBAL;
    if (strcasecmp(section, SECTION_RADIO) == 0)
        return SEC_RADIO;
    if (strcasecmp(section, SECTION_PROTO_OPTS) == 0)
        return SEC_PROTO_OPTS;
    if (starts_with(section, SECTION_MIXER))
        return SEC_MIXER;
    if (starts_with(section, SECTION_CHANNEL))
        return SEC_CHANNEL;
    if (starts_with(section, SECTION_VIRTUAL))
        return SEC_VIRTUAL;
    if (starts_with(section, SECTION_TRIM))
        return SEC_TRIM;
    if (strcasecmp(section, SECTION_SWASH) == 0)
        return SEC_SWASH;
    if (starts_with(section, SECTION_TIMER))
        return SEC_TIMER;
    if (starts_with(section, SECTION_TELEMALARM))
        return SEC_TELEMALARM;
    if (starts_with(section, SECTION_SAFETY))
        return SEC_SAFETY;
    if (starts_with(section, SECTION_GUI_PREFIX))
        return SEC_GUI;
    if (strcasecmp(section, SECTION_PPMIN) == 0)
        return SEC_PPMIN;
    if (strcasecmp(section, SECTION_VOICE) == 0)
        return SEC_VOICE;
    return SEC_UNKNOWN;
}

// Checks a section header once: unknown names and numbers outside the
// supported ones are named here, not at every key.
static void start_section(struct Model *m, const char *section)
{
    // Any header ends the mixer before it, so this must run before the early returns below.
    // Otherwise keys of an unknown section could follow with the old mixer still open.
    close_mixer_section();
    section_state = SECTION_OK;
    enum SectionKind kind = section_kind(section);
    if (kind == SEC_UNKNOWN) {
        PROBLEM(section, NULL, "unknown section, its keys are ignored");
        section_state = SECTION_UNKNOWN;
        return;
    }
    // The prefix match also takes layouts for other screens. Their keys are accepted without being
    // read, so they do not count as errors.
    if (kind == SEC_GUI && strcasecmp(section, SECTION_GUI) != 0) {
        PROBLEM(section, NULL, "layout of another screen, ignored");
        section_state = SECTION_IGNORED;
        return;
    }
    if (kind == SEC_MIXER) {
        // The slot is opened at the header and not at src, because keys such as dest or scalar may
        // stand before src and need somewhere to go.
        start_mixer(m);
        return;
    }
    for (const struct NumberedSection &n : numbered) {
        if (!starts_with(section, n.prefix))
            continue;
        int idx = section_number(section, strlen(n.prefix));
        // Both tests are needed because the number must be above 0 and the text after the prefix
        // must itself be a number.
        if (idx == 0 || !is_number(section + strlen(n.prefix))) {
            PROBLEM(section, NULL, "no such section (%s are numbered 1..%d), its keys are ignored",
                    n.what, n.count);
            section_state = SECTION_UNKNOWN;
        } else if (idx > n.count) {
            PROBLEM(section, NULL, "only %d %s are supported, its keys are ignored", n.count, n.what);
            // Keys of such a section return 1, so a file with more channels or timers than are
            // supported is not treated as faulty for that reason.
            section_state = SECTION_IGNORED;
        } else if (kind == SEC_TELEMALARM && !alarm_line[idx - 1]) {
            // Just the first header is remembered. It lets resolve_alarms name a section that
            // turns out to have no source.
            alarm_line[idx - 1] = CONFIG_IniLine();
        } else if (kind == SEC_TRIM && !trim_line[idx - 1]) {
            trim_line[idx - 1] = CONFIG_IniLine();
        }
        return;
    }
}

static int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    struct Model *m = (struct Model *)user;
    CLOCK_ResetWatchdog();
    // A call without a key name announces a section header; it comes because parse_model_file asks
    // for INI_SECTION_CALLS.
    if (!name) {
        start_section(m, section);
        return 1;
    }
    // Returning 0 marks the keys as error lines without another message, since the header has
    // already been named.
    if (section_state == SECTION_UNKNOWN)
        return 0;
    if (section_state == SECTION_IGNORED)
        return 1;
    switch (section_kind(section)) {
    case SEC_GLOBAL: return handle_global(m, name, value);
    case SEC_RADIO: return handle_radio(m, section, name, value);
    case SEC_PROTO_OPTS: return handle_proto_opts(m, section, name, value);
    case SEC_MIXER: return handle_mixer(m, section, name, value);
    case SEC_CHANNEL: return handle_channel(m, section, name, value);
    case SEC_VIRTUAL: return handle_virtchan(m, section, name, value);
    case SEC_TRIM: return handle_trim(m, section, name, value);
    case SEC_SWASH: return handle_swash(m, section, name, value);
    case SEC_TIMER: return handle_timer(m, section, name, value);
    case SEC_TELEMALARM: return handle_telemalarm(m, section, name, value);
    case SEC_SAFETY: return handle_safety(m, section, name, value);
    // The layout reader takes the same user pointer, so elements and quick pages land in the model
    // being filled.
    case SEC_GUI: return layout_ini_handler(user, section, name, value);
    case SEC_PPMIN: return handle_ppmin(m, section, name, value);
    case SEC_VOICE: return handle_voice(m, section, name, value);
    default: return 0;
    }
}

// ---- After the file ------------------------------------------------------------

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
    // Looked up once after the whole file, when the protocol in Model is final.
    int family = alarm_family();
    int ok = 1;
    char str[NAME_BUF];
    for (unsigned a = 0; a < NUM_TELEMETRY_ALARMS; a++) {
        struct PendingAlarm *p = &pending_alarm[a];
        if (!p->set) {
            // An alarm section without a source is named only if nothing else supplies one:
            // neither a source already in the model nor a kept name from an earlier read.
            if (alarm_line[a] && Model.telem_alarm[a] == 0 && !kept_alarm_source[a][0]) {
                char section[16];
                tfp_snprintf(section, sizeof(section), "%s%d", SECTION_TELEMALARM, a + 1);
                CONFIG_FileProblem(reading_file, alarm_line[a], section, NULL,
                                   "alarm without source, not kept");
            }
            continue;
        }
        // A source key in this file replaces any earlier kept name, whether or not the new one can
        // be resolved.
        kept_alarm_source[a][0] = '\0';
        int n = TELEMETRY_NumTelemSrcInFamily(family);
        // Telemetry sources count from 1 because 0 in telem_alarm means that the alarm is off.
        for (int i = 1; i <= n; i++) {
            if (mapstrcasecmp(TELEMETRY_ShortNameInFamily(str, family, i), p->name) == 0) {
                Model.telem_alarm[a] = (u8)i;
                break;
            }
        }
        if (Model.telem_alarm[a] == 0) {
            // Both buffers are NAME_BUF long and copy_name filled the first, so the whole block
            // can be copied. With telem_alarm at 0 the alarm stays off, but its name is not lost.
            memcpy(kept_alarm_source[a], p->name, sizeof(p->name));
            char section[16];
            tfp_snprintf(section, sizeof(section), "%s%d", SECTION_TELEMALARM, a + 1);
            CONFIG_FileProblem(reading_file, p->line, section, "source",
                               "'%s' is no telemetry value of protocol %s (kept, alarm off)",
                               p->name, Model.protocol < PROTOCOL_COUNT
                                            ? ProtocolNames[Model.protocol] : "?");
            // One unresolved name is enough to make the whole read count as not clean; the loop
            // goes on so the other alarms are still resolved.
            ok = 0;
        }
    }
    return ok;
}

// Runs after the file because src may stand anywhere in the trim section. A src that came from the
// defaults or the loaded model also counts, so a section that changes just the step is not
// reported.
static void report_unkept_trims(void)
{
    for (unsigned i = 0; i < NUM_TRIM_SLOTS; i++) {
        if (trim_line[i] && Model.trims[i].src == 0) {
            char section[16];
            tfp_snprintf(section, sizeof(section), "%s%d", SECTION_TRIM, i + 1);
            CONFIG_FileProblem(reading_file, trim_line[i], section, NULL, "trim without src, not kept");
        }
    }
}

// Clears what belongs to a single read. The kept alarm names are left alone, so a template read on
// top of a loaded model does not lose them; loading a model clears them separately.
static void reset_read_state(void)
{
    cur_mixer = NULL;
    section_state = SECTION_OK;
    memset(pending_alarm, 0, sizeof(pending_alarm));
    memset(alarm_line, 0, sizeof(alarm_line));
    memset(trim_line, 0, sizeof(trim_line));
    memset(mixer_slot_line, 0, sizeof(mixer_slot_line));
}

int modelfile::parse_model_file(const char *file)
{
    // Needed before every read: lines remembered from another file would otherwise be reported
    // under the name of this one.
    reset_read_state();
    reading_file = file;
    int res = CONFIG_IniParseWith(file, ini_handler, &Model, INI_SECTION_CALLS | INI_REPORT_LINES);
    // No header follows the last section, so a mixer at the end of the file would otherwise stay
    // unchecked and could keep a slot without a source.
    close_mixer_section();
    // A negative result means that the file could not be read, and then there is nothing to
    // resolve or report.
    if (res >= 0) {
        // An unresolved alarm turns a result of 0 into 1, so the caller sees a problem; a result
        // that already tells of an error is kept.
        if (!resolve_alarms() && res == 0)
            res = 1;
        report_unkept_trims();
    }
    // The name belongs to the caller and may be a local buffer, as in CONFIG_ReadModel, so the
    // pointer must not be kept after the return.
    reading_file = "";
    cur_mixer = NULL;
    return res;
}

// Has to run while the mixers still lie in the slots they were read into, since mixer_slot_line is
// indexed by slot. load_model_file therefore calls it before MIXER_SetMixers.
void modelfile::report_dropped_mixers(const char *file)
{
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        const struct Mixer *mix = &Model.mixers[i];
        // The inversion bit is masked off, so the test looks at the source number alone; 0 is an
        // empty slot.
        if ((mix->src & SOURCE_NUMBER_MASK) == 0)
            continue;
        // Templates can come after the mixers in the file, which is why this is checked after the
        // read and not when the mixer section closes.
        unsigned t = MIXER_GetTemplate(mix->dest);
        if (t != MIXERTEMPLATE_NONE && t != MIXERTEMPLATE_CYC1 && t != MIXERTEMPLATE_CYC2 &&
            t != MIXERTEMPLATE_CYC3)
            continue;
        char str[NAME_BUF];
        CONFIG_FileProblem(file, mixer_slot_line[i], SECTION_MIXER, NULL,
                           "%s has %s template, its mixers are dropped (simple, expo_dr or complex "
                           "keep them)",
                           INPUT_SourceNameReal(str, mix->dest + SOURCE_FIRST_CHANNEL),
                           t == MIXERTEMPLATE_NONE ? "no" : "a cyclic");
    }
}

// Loads `file` as model `model_num` (which names it when the file has no
// name).
static void load_model_file(const char *file, u8 model_num)
{
    crc32 = 0;
    // Defaults go in before the parse, so a setting the file does not mention keeps its default
    // and not the value of the model loaded before.
    MODEL_SetDefaults();
    memset(kept_alarm_source, 0, sizeof(kept_alarm_source));
    // Cleared for each load; without this an automap from the previous file would remap a model
    // that did not ask for it.
    auto_map = 0;
    // A failed parse is logged and loading goes on, so a missing or damaged file leaves the
    // defaults plus whatever could be read.
    if (parse_model_file(file) != 0)
        tfp_printf("Failed to parse Model file: %s\n", file);
    // Looking at the first element is enough: the reader fills the first free slot, so an empty
    // slot 0 means that the model has no elements.
    if (!ELEM_USED(&Model.pagecfg2.elem[0])) {
        for (unsigned i = 0; i < NUM_QUICK_PAGE_SLOTS; i++) {
            if (Model.pagecfg2.quickpage[i]) {
                CONFIG_FileProblem(file, 0, SECTION_GUI, NULL,
                                   "no layout elements: layout/default.ini replaces the quick pages");
                break;
            }
        }
        CONFIG_ReadLayout("layout/default.ini");
    }
    // Checked after the parse, when the protocol is final, so a tx_power from the file does not
    // remain for a protocol without a power amplifier.
    if (!PROTOCOL_HasPowerAmp(Model.protocol))
        Model.tx_power = TXPOWER_150mW;
    report_dropped_mixers(file);
    MIXER_SetMixers(NULL, 0);
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    TIMER_Init();
    MIXER_RegisterTrimButtons();
    // The name is filled in before the checksum is taken. Model number 7 without a name becomes
    // Model7 and still counts as unchanged.
    if (Model.name[0] == '\0')
        tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    // The top two bits of num_ppmin are the trainer mode. Stopping is done explicitly because the
    // previous model may have left the input running.
    if ((Model.num_ppmin >> 6) != PPM_IN_OFF)
        PPMin_Start();
    else
        PPMin_Stop();
    AUDIO_Init();
    STDMIXER_Preset();
    // Taken after every load step (default name, standard-mode presets), so
    // an unedited model never counts as changed.
    crc32 = Crc(&Model, sizeof(Model));
}

u8 CONFIG_ReadModel(u8 model_num)
{
    char file[MODEL_FILE_NAME_LEN];
    // Set before loading, so code called during the load already sees the new model number.
    Transmitter.current_model = model_num;
    get_model_file(file, model_num);
    load_model_file(file, model_num);
    // The result does not tell whether the file was parsed well; problems go to the log and the
    // problem lines.
    return 1;
}

u8 CONFIG_ReadModelFile(const char *file)
{
    if (!file || !file[0])
        return 0;
    // The number 1 serves only as the default name, Model1. The current model of the transmitter
    // stays as it was.
    load_model_file(file, 1);
    return 1;
}

u8 CONFIG_IsModelChanged(void)
{
    // Compares the whole record with the state at the end of the last load, so an edit that is
    // undone by hand counts as no change.
    return Crc(&Model, sizeof(Model)) != crc32;
}

u32 CONFIG_ModelCrc(void)
{
    // The value stored at the last load, not a checksum of Model as it is now.
    return crc32;
}

void CONFIG_ResetModelState(void)
{
    // Resets just the reader's own state; Model itself is not touched.
    crc32 = 0;
    auto_map = 0;
    reset_read_state();
    memset(kept_alarm_source, 0, sizeof(kept_alarm_source));
}
