// Shared by the model-file units (config/model_*.cpp) and by nothing else:
// the names the file uses for sections, keys and values, the key tables
// that map keys to record fields, and the value readers both directions
// need. The reader (model_read.cpp), the writer (model_write.cpp), the
// template reader (model_template.cpp) and the main-page layout
// (model_layout.cpp) each own one job; this header is what they share.
#pragma once

#include <cstddef>
#include <cstdio>

#include "common.h"
#include "config/model.h"
#include "curves.h"
#include "mixer.h"

namespace modelfile {

// ---- Names used in the file ------------------------------------------------

inline constexpr char SECTION_RADIO[] = "radio";
inline constexpr char SECTION_PROTO_OPTS[] = "protocol_opts";
inline constexpr char SECTION_MIXER[] = "mixer";
inline constexpr char SECTION_CHANNEL[] = "channel";
inline constexpr char SECTION_VIRTUAL[] = "virtchan";
inline constexpr char SECTION_TRIM[] = "trim";
inline constexpr char SECTION_SWASH[] = "swash";
inline constexpr char SECTION_TIMER[] = "timer";
inline constexpr char SECTION_TELEMALARM[] = "telemalarm";
inline constexpr char SECTION_SAFETY[] = "safety";
inline constexpr char SECTION_GUI_PREFIX[] = "gui-";
inline constexpr char SECTION_GUI[] = "gui-128x64";
inline constexpr char SECTION_PPMIN[] = "ppm-in";
inline constexpr char SECTION_VOICE[] = "voice";

inline constexpr const char *MODEL_TYPE_VAL[MODELTYPE_LAST] = {"heli", "plane", "multi"};
inline constexpr const char *MIXER_MODE_VAL[] = {"Advanced", "Standard"};  // 1, 2
inline constexpr const char *MUX_VAL[MUX_LAST] = {"replace", "multiply", "add", "max",
                                                  "min", "delay", "beep", "voice"};
inline constexpr const char *CURVE_VAL[CURVE_MAX + 1] = {
    "none", "fixed", "min/max", "zero/max", "greater-than-0", "less-than-0", "absval",
    "expo", "deadband", "3point", "5point", "7point", "9point", "11point", "13point"};
inline constexpr const char *TEMPLATE_VAL[] = {"none", "simple", "expo_dr", "complex",
                                               "cyclic1", "cyclic2", "cyclic3"};
inline constexpr const char *SWASH_VAL[SWASH_TYPE_LAST] = {"None", "120", "120X", "140", "90"};
inline constexpr const char *TIMER_VAL[TIMER_LAST] = {"stopwatch", "stop-prop", "countdown",
                                                      "cntdn-prop", "permanent"};
inline constexpr const char *PPM_MODE_VAL[] = {"none", "channel", "stick", "extend"};
inline constexpr const char *SAFETY_VAL[] = {"none", "min", "zero", "max"};

enum { MODEL_NAME_MAX = 22, VIRTNAME_MAX = 9 };

// Name buffers: source names are at most 10 characters, telemetry names
// at most 29.
enum { NAME_BUF = 32 };

// ---- Key tables ------------------------------------------------------------

enum ValueKind { KIND_U8, KIND_U16, KIND_U32, KIND_S8, KIND_S16, KIND_S32, KIND_SRC, KIND_BUT };
// Keys whose default is this value are written by dedicated code.
#define NO_DEFAULT ((s32)0x7fffffff)

struct struct_map {
    const char *str;
    u16 offset;
    u8 kind;
    s32 def;
};

#define MAPENTRY(name, type, field, kind, def) {name, (u16)offsetof(type, field), kind, def}
inline constexpr struct struct_map _secmixer[] = {
    MAPENTRY("src", struct Mixer, src, KIND_SRC, NO_DEFAULT),
    MAPENTRY("dest", struct Mixer, dest, KIND_U8, NO_DEFAULT),
    MAPENTRY("switch", struct Mixer, sw, KIND_SRC, 0),
    MAPENTRY("scalar", struct Mixer, scalar, KIND_S8, 100),
    MAPENTRY("offset", struct Mixer, offset, KIND_S8, 0),
};
inline constexpr struct struct_map _seclimit[] = {
    MAPENTRY("safetysw", struct Limit, safetysw, KIND_SRC, 0),
    MAPENTRY("safetyval", struct Limit, safetyval, KIND_S16, 0),
    MAPENTRY("max", struct Limit, max, KIND_U8, 150),
    MAPENTRY("speed", struct Limit, speed, KIND_U8, 0),
    MAPENTRY("scalar", struct Limit, servoscale, KIND_U8, 100),
    MAPENTRY("scalar-", struct Limit, servoscale_neg, KIND_U8, 0),
    MAPENTRY("subtrim", struct Limit, subtrim, KIND_S16, 0),
};
inline constexpr struct struct_map _sectrim[] = {
    MAPENTRY("src", struct Trim, src, KIND_SRC, NO_DEFAULT),
    MAPENTRY("pos", struct Trim, pos, KIND_BUT, 0),
    MAPENTRY("neg", struct Trim, neg, KIND_BUT, 0),
    MAPENTRY("step", struct Trim, step, KIND_U8, 1),
};
inline constexpr struct struct_map _secswash[] = {
    MAPENTRY("ail_mix", struct Model, swashmix[0], KIND_U8, 60),
    MAPENTRY("ele_mix", struct Model, swashmix[1], KIND_U8, 60),
    MAPENTRY("col_mix", struct Model, swashmix[2], KIND_U8, 60),
};
inline constexpr struct struct_map _sectimer[] = {
    MAPENTRY("src", struct Timer, src, KIND_SRC, 0),
    MAPENTRY("resetsrc", struct Timer, resetsrc, KIND_SRC, 0),
    MAPENTRY("time", struct Timer, timer, KIND_U16, NO_DEFAULT),
    MAPENTRY("val", struct Timer, val, KIND_U32, NO_DEFAULT),
};
inline constexpr struct struct_map _secppm[] = {
    MAPENTRY("switch", struct Model, train_sw, KIND_SRC, NO_DEFAULT),
    MAPENTRY("centerpw", struct Model, ppmin_centerpw, KIND_U16, 0),
    MAPENTRY("deltapw", struct Model, ppmin_deltapw, KIND_U16, 0),
};
#undef MAPENTRY

// ---- State of the file being read -----------------------------------------

// CRC-32 of Model after the last load or successful save.
extern u32 crc32;
// Set by the global key automap while a file is read.
extern u8 auto_map;
// Telemetry alarm sources that named no value of the model's protocol,
// as written (empty when the alarm resolved); written back by the writer.
extern char kept_alarm_source[NUM_TELEMETRY_ALARMS][NAME_BUF];

// ---- Value readers and writers (model_values.cpp) --------------------------

// atoi for any input (no overflow): the caller cuts the result to its field.
long long read_number(const char *value);
// Index of `value` in `names` (compared ignoring case), or -1.
int find_word(const char *value, const char *const *names, int count);
// Number after a section prefix; anything below 1 counts as 0 (no such
// section), so it is never used as an index.
int section_number(const char *section, size_t prefix_len);
int starts_with(const char *str, const char *prefix);
// Bounded copy that keeps at most `max_chars` characters.
void copy_name(char *dst, size_t dst_size, const char *src, size_t max_chars);
// Source number of `value` without any message (-1 when nothing matches);
// a leading '!' inverts.
int find_source(const char *value);
// Source of `value`, 0 with a problem line when it names none.
u8 get_source(const char *section, const char *key, const char *value);
u8 get_button(const char *section, const char *key, const char *value);

// Checked numbers. Every problem goes to the problem line of the file
// being read (CONFIG_IniProblem) as "FILE:LINE: section key: what".
// 1 when `value` is a decimal number and nothing else.
int is_number(const char *value);
// The number as atoi reads it; text that is not exactly a number is named.
long long number_value(const char *section, const char *key, const char *value);
// The same, held to min..max (named when outside).
long long number_in(const char *section, const char *key, const char *value, long long min,
                    long long max);
// A 0/1 switch: any other number counts as 1 and is named.
int read_flag(const char *section, const char *key, const char *value);
// `v` cut to the width of a field of `kind` (KIND_U8 ..), named when it
// does not fit.
long long fit_number(int kind, const char *section, const char *key, long long v);
// Stores `value` into a number field of `kind` as the two above.
void store_number(void *field, int kind, const char *section, const char *key, const char *value);
// Names the problems of a comma-separated list of up to `max_count`
// numbers in min..max; returns the number of values that are kept.
int check_int_list(const char *section, const char *key, const char *value, int max_count,
                   long long min, long long max);
// First source 0..44 whose abbreviated name is `value`; -1 if none.
int find_abbrev_source(const char *value);

// LIST_S8 holds values to -127..127; LIST_S8_FULL keeps the whole s8 range
// (curve points: a deadband of 12.8 % is stored as the byte -128).
enum ListType { LIST_S8, LIST_U8, LIST_S16, LIST_S8_FULL };
const char *parse_partial_int_list(const char *ptr, void *vals, int *max_count,
                                   enum ListType type);
int parse_int_list(const char *ptr, void *vals, int max_count, enum ListType type);
// Assigns `value` to the table key `name` of record `rec`: 1 if the key is
// in the table.
int assign_int(void *rec, const struct struct_map *map, int count, const char *section,
               const char *name, const char *value);
s32 get_int(const void *rec, const struct struct_map *m);

// ---- Model reader (model_read.cpp) -----------------------------------------

// Reads `file` on top of Model with the model-file handler; the INI
// reader's result (0 when the whole file was read).
int parse_model_file(const char *file);
// Telemetry family that names the model's alarms in its file: that of the
// model's protocol, or the one in force for a protocol without telemetry.
int alarm_family(void);
// Names the mixers that the tidy-up after a load drops (their channel has
// no template with mixers), with the line of their section.
void report_dropped_mixers(const char *file);

// ---- Main-page layout (model_layout.cpp) -----------------------------------

// Handler for the layout section (and the quick pages) of a model or
// layout file.
int layout_ini_handler(void *user, const char *section, const char *name, const char *value);
// Writes the layout section of Model.
void write_layout(FILE *fh);

}  // namespace modelfile
