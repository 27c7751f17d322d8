// Transmitter settings file "tx.ini". Read once at start-up after the
// hardware file, written back whenever the settings changed. Unlike the
// model file every key is always written.
#include "config/tx.h"

#include <strings.h>

#include "config/hardware.h"
#include "config/ini.h"
#include "config/model.h"
#include "config/safe_file.h"
#include "config/voice.h"

// Loads the handset's settings into the global Transmitter and writes them back as text. Loading
// layers defaults, the hardware file, the parsed tx.ini and the voice table, in that order, then
// records a CRC of the whole struct. Saving compares a fresh CRC with the recorded one and goes
// through a temporary file, so a failed write keeps the old settings. The keys above the first
// section are driven by one table that the parser callback and the writer share; the sectioned
// keys are spelled out in both and must be kept in step by hand.
static const char TX_FILE[] = "tx.ini";
static const char SECTION_CALIBRATE[] = "calibrate";
static const char SECTION_AUTODIMMER[] = "autodimmer";
static const char SECTION_COUNTDOWN[] = "countdowntimersettings";
static const char SECTION_TELEMETRY[] = "telemetry";

// CRC-32 of Transmitter after the last load or successful save.
static u32 crc32;

// Width of the field behind a key; it must match the member's real size, because set_field and
// get_field copy exactly that many bytes at its offset.
enum { KIND_U8, KIND_U16, KIND_U32 };

// A key with a range (min <= max): a value outside it is replaced by
// `fallback`, or held to the range when `fallback` is CLAMP.
enum { NO_RANGE_MIN = 1, NO_RANGE_MAX = 0, CLAMP = -1 };
// One row ties a key to a Transmitter member by byte offset. Without a range, min is 1 and max is
// 0, so the test min <= max fails and the value goes unchecked.
struct tx_key {
    const char *name;
    u16 offset;
    u8 kind;
    s32 min, max, fallback;
};

#define TXKEY(name, field, kind) \
    {name, (u16)offsetof(struct Transmitter, field), kind, NO_RANGE_MIN, NO_RANGE_MAX, 0}
#define TXKEY_RANGE(name, field, kind, min, max, fallback) \
    {name, (u16)offsetof(struct Transmitter, field), kind, min, max, fallback}
// Row order is the order of the lines in the written file. A new row is both read and written
// without further code.
static const struct tx_key global_keys[] = {
    // Model 0 is the default model that a reset loads: never the working one.
    TXKEY_RANGE("current_model", current_model, KIND_U8, 1, MAX_MODELS, 1),
    TXKEY("language", language, KIND_U8),
    TXKEY("music_shutdown", music_shutdown, KIND_U8),
    TXKEY_RANGE("mode", mode, KIND_U8, MODE_1, MODE_4, MODE_2),
    TXKEY("brightness", backlight, KIND_U8),
    TXKEY("contrast", contrast, KIND_U8),
    TXKEY_RANGE("volume", volume, KIND_U8, 0, 10, CLAMP),
    TXKEY("audio_vol", audio_vol, KIND_U8),
    TXKEY("vibration", vibration_state, KIND_U8),
    TXKEY("power_alarm", power_alarm, KIND_U8),
    TXKEY("batt_alarm", batt_alarm, KIND_U16),
    TXKEY("batt_critical", batt_critical, KIND_U16),
    TXKEY("batt_warning_interval", batt_warning_interval, KIND_U16),
    TXKEY("splash_delay", splash_delay, KIND_U8),
};
#undef TXKEY
#undef TXKEY_RANGE

// atoi, but defined for any input: the number is cut to the field's width
// by the caller's cast.
static long long read_number(const char *value)
{
    // Parsing stops at the first non-digit, so "12abc" gives 12, and text without a number gives
    // 0. Overlong numbers saturate instead of overflowing.
    return strtoll(value, NULL, 10);
}

// Stores one table key. With the rows above, volume=15 is held to 10, while current_model=0 falls
// back to 1.
static void set_field(struct Transmitter *t, const struct tx_key *key, const char *value)
{
    u8 *p = (u8 *)t + key->offset;
    long long v = read_number(value);
    // The range is tested on the full-width number, before the cast. Otherwise volume=256 would
    // wrap to 0 and pass as valid.
    if (key->min <= key->max && (v < key->min || v > key->max)) {
        if (key->fallback == CLAMP)
            v = v < key->min ? key->min : key->max;
        else
            v = key->fallback;
        // Reports the original text together with v, which by now holds the replacement. The
        // section is empty because table keys stand above any section.
        CONFIG_IniProblem("", key->name, "%s is outside %d..%d, %d is used", value, (int)key->min,
                          (int)key->max, (int)v);
    }
    // Without a range the cast alone bounds the value: brightness=300 is stored as 44 (300 - 256).
    switch (key->kind) {
    case KIND_U8: { u8 x = (u8)v; memcpy(p, &x, sizeof(x)); break; }
    case KIND_U16: { u16 x = (u16)v; memcpy(p, &x, sizeof(x)); break; }
    default: { u32 x = (u32)v; memcpy(p, &x, sizeof(x)); break; }
    }
}

// Counterpart of set_field: reads the member at its own width and zero-extends it. memcpy avoids
// any alignment or aliasing assumption about the offset.
static unsigned get_field(const struct Transmitter *t, const struct tx_key *key)
{
    const u8 *p = (const u8 *)t + key->offset;
    switch (key->kind) {
    case KIND_U8: return *p;
    case KIND_U16: { u16 x; memcpy(&x, p, sizeof(x)); return x; }
    default: { u32 x; memcpy(&x, p, sizeof(x)); return x; }
    }
}

// Called by the INI parser for each key. Returns 1 when the line is accepted, 0 when it is
// rejected; an unknown key in a known section falls through to the message at the end.
static int tx_ini_handler(void *user, const char *section, const char *name, const char *value)
{
    struct Transmitter *t = (struct Transmitter *)user;
    if (section[0] == '\0') {
        for (unsigned i = 0; i < NUM_ELEMS(global_keys); i++) {
            if (strcasecmp(name, global_keys[i].name) == 0) {
                set_field(t, &global_keys[i], value);
                return 1;
            }
        }
    }
    size_t calib_len = sizeof(SECTION_CALIBRATE) - 1;
    // Matches the prefix and requires something after it, so a bare "calibrate" is not taken.
    // "calibrate3" gives idx 3 and fills calibration[2].
    if (strncasecmp(section, SECTION_CALIBRATE, calib_len) == 0 && strlen(section) > calib_len) {
        int idx = atoi(section + calib_len);
        if (idx < 1) {
            tfp_printf("%s: Unknown Calibration\n", section);
            return 0;
        }
        // Sections beyond this handset's inputs are reported but accepted, unlike a number below
        // 1. Both checks must precede the array access.
        if (idx > NUM_STICK_INPUTS) {
            tfp_printf("%s: Only %d calibrations are supported\n", section, NUM_STICK_INPUTS);
            return 1;
        }
        struct StickCalibration *c = &t->calibration[idx - 1];
        if (strcasecmp(name, "max") == 0) { c->max = (u16)read_number(value); return 1; }
        if (strcasecmp(name, "min") == 0) { c->min = (u16)read_number(value); return 1; }
        if (strcasecmp(name, "zero") == 0) { c->zero = (u16)read_number(value); return 1; }
    }
    if (strcasecmp(section, SECTION_AUTODIMMER) == 0) {
        if (strcasecmp(name, "timer") == 0) {
            t->auto_dimmer.timer = (u32)read_number(value);
            return 1;
        }
        if (strcasecmp(name, "dimvalue") == 0) {
            t->auto_dimmer.backlight_dim_value = (u8)read_number(value);
            return 1;
        }
    }
    if (strcasecmp(section, SECTION_COUNTDOWN) == 0) {
        struct CountDownTimerSettings *c = &t->countdown_timer_settings;
        if (strcasecmp(name, "prealerttime") == 0) { c->prealert_time = (u32)read_number(value); return 1; }
        if (strcasecmp(name, "prealertinterval") == 0) { c->prealert_interval = (u16)read_number(value); return 1; }
        if (strcasecmp(name, "timeupinterval") == 0) { c->timeup_interval = (u16)read_number(value); return 1; }
    }
    if (strcasecmp(section, SECTION_TELEMETRY) == 0) {
        if (strcasecmp(name, "temp") == 0) {
            // Only this word sets the bit; any other text leaves the unit as it was before the
            // line.
            if (strcasecmp(value, "farenheit") == 0)
                t->telem |= TELEMUNIT_FAREN;
            return 1;
        }
        if (strcasecmp(name, "length") == 0) {
            if (strcasecmp(value, "feet") == 0)
                t->telem |= TELEMUNIT_FEET;
            return 1;
        }
        if (strcasecmp(name, "alertinterval") == 0) {
            t->telem_alert_interval = (u16)read_number(value);
            return 1;
        }
    }
    tfp_printf("Unknown values section: %s key: %s\n", section, name);
    return 0;
}

// Each step overrides the one before, so the order matters: a key absent from tx.ini keeps its
// default or hardware value.
void CONFIG_LoadTx(void)
{
    TX_SetDefaults();
    CHAN_SetSwitchCfg("");
    Transmitter.audio_player = AUDIO_NONE;
    Transmitter.audio_vol = 10;
    MCU_InitModules();
    CONFIG_LoadHardware();
    // A missing file or damaged lines leave what was set so far.
    CONFIG_IniParseWith(TX_FILE, tx_ini_handler, &Transmitter, INI_REPORT_LINES);
    // The voice table can switch the voice player off; take the CRC after
    // it, so that an unedited tx.ini is never rewritten.
    CONFIG_VoiceParse();
    crc32 = Crc(&Transmitter, sizeof(Transmitter));
}

// Writes unconditionally and leaves crc32 alone, so after a direct call CONFIG_IsTxChanged still
// compares with the earlier load or save.
u8 CONFIG_WriteTx(void)
{
    struct SafeFile sf;
    FILE *fh = SAFEFILE_Open(&sf, TX_FILE);
    if (!fh) {
        tfp_printf("Couldn't open %s\n", TX_FILE);
        return 0;
    }
    // Switched off only once the file is open, so the early return above needs no restore. Any
    // return added between here and the matching call with 1 would leave it off.
    CONFIG_EnableLanguage(0);
    const struct Transmitter *t = &Transmitter;
    // These lines must come before the first section header, since the reader looks them up only
    // while the section name is empty.
    for (unsigned i = 0; i < NUM_ELEMS(global_keys); i++)
        tfp_fprintf(fh, "%s=%d\n", global_keys[i].name, (int)get_field(t, &global_keys[i]));
    for (unsigned i = 0; i < NUM_STICK_INPUTS; i++) {
        // Sections are numbered from 1, matching the idx - 1 in the reader.
        tfp_fprintf(fh, "[%s%d]\n", SECTION_CALIBRATE, i + 1);
        tfp_fprintf(fh, "  %s=%d\n", "max", t->calibration[i].max);
        tfp_fprintf(fh, "  %s=%d\n", "min", t->calibration[i].min);
        tfp_fprintf(fh, "  %s=%d\n", "zero", t->calibration[i].zero);
    }
    tfp_fprintf(fh, "[%s]\n", SECTION_AUTODIMMER);
    tfp_fprintf(fh, "%s=%u\n", "timer", (unsigned)t->auto_dimmer.timer);
    tfp_fprintf(fh, "%s=%u\n", "dimvalue", (unsigned)t->auto_dimmer.backlight_dim_value);
    tfp_fprintf(fh, "[%s]\n", SECTION_COUNTDOWN);
    tfp_fprintf(fh, "%s=%u\n", "prealerttime", (unsigned)t->countdown_timer_settings.prealert_time);
    tfp_fprintf(fh, "%s=%u\n", "prealertinterval",
                (unsigned)t->countdown_timer_settings.prealert_interval);
    tfp_fprintf(fh, "%s=%u\n", "timeupinterval",
                (unsigned)t->countdown_timer_settings.timeup_interval);
    tfp_fprintf(fh, "[%s]\n", SECTION_TELEMETRY);
    // The unit words must stay the ones tx_ini_handler compares with, or a saved choice would not
    // be read back.
    tfp_fprintf(fh, "%s=%s\n", "temp", (t->telem & TELEMUNIT_FAREN) ? "farenheit" : "celcius");
    tfp_fprintf(fh, "%s=%s\n", "length", (t->telem & TELEMUNIT_FEET) ? "feet" : "meters");
    tfp_fprintf(fh, "%s=%u\n", "alertinterval", (unsigned)t->telem_alert_interval);
    CONFIG_EnableLanguage(1);
    // The prints above are not checked one by one; the commit tests the stream's error flag and
    // removes the temporary file on failure.
    if (!SAFEFILE_Commit(&sf)) {
        tfp_printf("Couldn't write %s\n", TX_FILE);
        return 0;
    }
    return 1;
}

// Compares contents, not edits: a setting changed and then put back counts as unchanged.
u8 CONFIG_IsTxChanged(void)
{
    return Crc(&Transmitter, sizeof(Transmitter)) != crc32;
}

u8 CONFIG_SaveTxIfNeeded(void)
{
    // Taken before the write and reused afterwards, so a change to Transmitter during the write
    // still differs from crc32 and is saved next time.
    u32 crc = Crc(&Transmitter, sizeof(Transmitter));
    if (crc == crc32)
        return 1;
    // The CRC is taken only once the file is safely written, so a failed
    // save is retried at the next opportunity.
    if (!CONFIG_WriteTx())
        return 0;
    crc32 = crc;
    return 1;
}
