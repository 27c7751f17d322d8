// The Model and Transmitter records: everything the control logic, the
// screens and the radio protocols share. Both are plain fixed-size records
// without pointers. They are cleared with memset and copied with memcpy so
// that padding bytes stay zero: change detection is a CRC-32 over the whole
// record. Enumerated fields are stored as fixed-width integers.
#pragma once

#include <stdint.h>

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;

enum {
    NUM_STICK_INPUTS = 4,
    NUM_HANDSET_INPUTS = 14,
    NUM_OUT_CHANNELS = 12,
    NUM_OUTPUT_CHANNELS = 12,
    NUM_VIRTUAL_CHANNELS = 10,
    NUM_MIXER_DESTS = 22,
    NUM_PPM_INPUTS = 8,
    MAX_SOURCE_NUMBER = 44,
    NUM_SOURCES = MAX_SOURCE_NUMBER,
    NUM_MIXER_SLOTS = 88,
    NUM_MIXERS = NUM_MIXER_SLOTS,
    NUM_TRIM_SLOTS = 6,
    NUM_TRIMS = NUM_TRIM_SLOTS,
    NUM_MODEL_TIMERS = 4,
    NUM_TIMERS = NUM_MODEL_TIMERS,
    NUM_TELEMETRY_ALARMS = 6,
    NUM_PROTOCOL_OPTIONS = 6,
    NUM_PROTO_OPTS = NUM_PROTOCOL_OPTIONS,
    NUM_SWITCH_POSITIONS = 10,
    MAX_CURVE_POINTS = 13,
    NUM_LAYOUT_ELEMS = 27,
    NUM_QUICK_PAGE_SLOTS = 4,
    NUM_QUICKPAGES = NUM_QUICK_PAGE_SLOTS,
    NUM_BUTTON_VOICES = 14,
    TX_MODULE_COUNT = 5,
};

#define FULL_SCALE_VALUE 10000
#define CHAN_MAX_VALUE FULL_SCALE_VALUE
#define CHAN_MIN_VALUE (-FULL_SCALE_VALUE)
#define CHAN_MULTIPLIER 100
#define PCT_TO_RANGE(x) ((s32)(x) * CHAN_MULTIPLIER)
#define RANGE_TO_PCT(x) ((s32)(x) / CHAN_MULTIPLIER)

enum ModelType { MODELTYPE_HELI = 0, MODELTYPE_PLANE = 1, MODELTYPE_MULTI = 2, MODELTYPE_LAST };

enum TxPower {
    TXPOWER_100uW = 0, TXPOWER_300uW, TXPOWER_1mW, TXPOWER_3mW, TXPOWER_10mW,
    TXPOWER_30mW, TXPOWER_100mW, TXPOWER_150mW, TXPOWER_LAST
};

enum SwashType {
    SWASH_TYPE_NONE = 0, SWASH_TYPE_120, SWASH_TYPE_120X, SWASH_TYPE_140, SWASH_TYPE_90,
    SWASH_TYPE_LAST
};

enum MixerMode { MIXER_ADVANCED = 1, MIXER_STANDARD = 2 };

enum TemplateType {
    MIXERTEMPLATE_NONE = 0, MIXERTEMPLATE_SIMPLE, MIXERTEMPLATE_EXPO_DR, MIXERTEMPLATE_COMPLEX,
    MIXERTEMPLATE_CYC1, MIXERTEMPLATE_CYC2, MIXERTEMPLATE_CYC3,
};

enum MuxType {
    MUX_REPLACE = 0, MUX_MULTIPLY, MUX_ADD, MUX_MAX, MUX_MIN, MUX_DELAY, MUX_BEEP, MUX_VOICE,
    MUX_LAST
};

enum LimitMask {
    APPLY_REVERSE = 1, APPLY_LIMITS = 2, APPLY_SAFETY = 4, APPLY_SUBTRIM = 8, APPLY_SCALAR = 16,
    APPLY_SPEED = 128, APPLY_ALL = 255
};

enum LimitFlags { CH_REVERSE = 1, CH_FAILSAFE_EN = 2 };

enum PPMInMode { PPM_IN_OFF = 0, PPM_IN_TRAIN1 = 1, PPM_IN_TRAIN2 = 2, PPM_IN_SOURCE = 3 };

enum TimerType {
    TIMER_STOPWATCH = 0, TIMER_STOPWATCH_PROP, TIMER_COUNTDOWN, TIMER_COUNTDOWN_PROP,
    TIMER_PERMANENT, TIMER_LAST
};

// Trim step codes 191..194 turn the trim buttons into a switch.
enum {
    TRIM_ONOFF = 191, TRIM_TOGGLE = 192, TRIM_MOMENTARY = 193, TRIM_3POS = 194,
    TRIM_SWITCH_TYPES = 4,
};

enum Mode { MODE_1 = 1, MODE_2 = 2, MODE_3 = 3, MODE_4 = 4 };

enum AudioPlayers {
    AUDIO_NONE = 0, AUDIO_AUDIOFX = 1, AUDIO_DF_PLAYER = 2, AUDIO_LAST = 3, AUDIO_DISABLED = 4
};

enum ExtraHardware { VIBRATING_MOTOR = 1, FORCE_MODULES = 2 };

enum TelemUnits { TELEMUNIT_FEET = 64, TELEMUNIT_FAREN = 128 };

// RF modules (board enumeration).
enum TxModule { CYRF6936 = 0, A7105 = 1, CC2500 = 2, NRF24L01 = 3, MULTIMOD = 4, TX_MODULE_LAST = 5 };

// Main-page layout element types (bits 21..18 of elem.blob).
enum {
    ELEM_SMALLBOX = 0, ELEM_BIGBOX, ELEM_TOGGLE, ELEM_BAR, ELEM_VTRIM, ELEM_HTRIM,
    ELEM_MODELICO, ELEM_BATTERY, ELEM_TXPOWER, ELEM_LAST
};

struct Curve {
    u32 type;                    // enum CurveType in bits 6..0, bit 7 smoothing
    s8 points[MAX_CURVE_POINTS]; // percent, -100..100
};

struct Mixer {
    struct Curve curve;
    u8 src;     // source number, bit 7 inverted; 0 = slot free
    u8 dest;    // destination 0..21
    u8 sw;      // enabling switch, bit 7 inverted; 0 = always on
    s8 scalar;  // percent
    s8 offset;  // percent
    u8 flags;   // bits 3..0 enum MuxType, bit 4 apply trim
};

enum { MIXER_APPLY_TRIM = 0x10, MIXER_MUX_MASK = 0x0f };

struct Limit {
    u8 flags;           // enum LimitFlags
    u8 safetysw;        // source number, bit 7 inverted; 0 = none
    s16 safetyval;      // percent
    u8 max;             // percent
    u8 min;             // positive percent, the limit is -min
    u8 servoscale;      // percent
    u8 servoscale_neg;  // percent, 0 = use servoscale
    s8 failsafe;        // percent
    u8 speed;           // 0 = none
    s16 subtrim;        // tenths of a percent
};

struct Trim {
    u8 src;
    u8 pos;
    u8 neg;
    u8 step;
    u8 sw;
    s8 value[3];
};

struct Timer {
    u8 src;
    u8 resetsrc;
    u16 timer;  // countdown start in seconds
    u32 val;    // permanent timer value in ms
    u8 type;    // enum TimerType
};

struct elem {
    u8 blob[3];  // bits 8..0 x, bits 17..9 y, bits 21..18 type
    u8 src;
    u8 extra[3];
};

struct PageCfg2 {
    struct elem elem[NUM_LAYOUT_ELEMS];
    u8 quickpage[NUM_QUICK_PAGE_SLOTS];
};

struct CustomVoice {
    u16 music;
};

struct ButtonVoice {
    u16 on;
    u16 off;
    u16 music;
};

struct Voice {
    struct CustomVoice switches[NUM_SWITCH_POSITIONS];
    struct CustomVoice telemetry[NUM_TELEMETRY_ALARMS];
    struct CustomVoice timer[NUM_MODEL_TIMERS];
    struct CustomVoice mixer[NUM_MIXER_DESTS];
    struct ButtonVoice buttons[NUM_BUTTON_VOICES];
};

struct Model {
    u32 fixed_id;
    u8 type;          // enum ModelType
    u8 protocol;      // enum Protocols
    s16 proto_opts[NUM_PROTOCOL_OPTIONS];
    u8 num_channels;
    u8 num_ppmin;     // bits 7..6 enum PPMInMode, bits 5..0 count
    u16 ppmin_centerpw;
    u16 ppmin_deltapw;
    u8 train_sw;
    u8 tx_power;      // enum TxPower
    u8 swash_type;    // enum SwashType
    u8 swash_invert;
    u8 swashmix[3];
    char name[24];
    char icon[24];
    char virtname[NUM_VIRTUAL_CHANNELS][10];
    u8 templates[NUM_MIXER_DESTS];
    u8 safety[MAX_SOURCE_NUMBER + 1];
    u8 telem_alarm[NUM_TELEMETRY_ALARMS];
    s32 telem_alarm_val[NUM_TELEMETRY_ALARMS];
    u8 telem_alarm_th[NUM_TELEMETRY_ALARMS];
    u8 telem_flags;
    u8 mixer_mode;    // MixerMode
    s8 ppm_map[NUM_PPM_INPUTS];
    u32 permanent_timer;
    struct Trim trims[NUM_TRIM_SLOTS];
    struct Mixer mixers[NUM_MIXER_SLOTS];
    struct Limit limits[NUM_OUTPUT_CHANNELS];
    struct Timer timer[NUM_MODEL_TIMERS];
    struct PageCfg2 pagecfg2;
    struct Voice voice;
};

struct mcu_pin {
    u32 port;
    u16 pin;
};

struct StickCalibration {
    u16 max;
    u16 min;
    u16 zero;
};

struct TouchCalibration {
    s32 xscale;
    s32 yscale;
    s32 xoffset;
    s32 yoffset;
};

struct AutoDimmer {
    u32 timer;
    u8 backlight_dim_value;
};

struct CountDownTimerSettings {
    u32 prealert_time;
    u16 prealert_interval;
    u16 timeup_interval;
};

struct Transmitter {
    u8 current_model;
    u8 language;
    u8 backlight;
    u8 contrast;
    u8 telem;           // enum TelemUnits bits
    u8 music_shutdown;
    u8 extra_hardware;  // enum ExtraHardware bits
    u8 audio_player;    // enum AudioPlayers
    u8 audio_vol;
    u8 mode;            // enum Mode
    u16 batt_alarm;
    u16 batt_critical;
    u16 batt_warning_interval;
    u16 telem_alert_interval;
    u8 power_alarm;
    u8 splash_delay;
    u8 volume;
    u8 module_poweramp;
    u8 vibration_state;
    u32 ignore_src;
    u32 ignore_buttons;
    struct mcu_pin module_enable[TX_MODULE_COUNT];
    u8 module_config[TX_MODULE_COUNT];
    u32 txid;
    struct StickCalibration calibration[NUM_STICK_INPUTS];
    struct TouchCalibration touch;
    struct AutoDimmer auto_dimmer;
    struct CountDownTimerSettings countdown_timer_settings;
};

extern struct Model Model;
extern struct Transmitter Transmitter;
extern volatile s32 Channels[NUM_OUTPUT_CHANNELS];
extern volatile s32 ppmChannels[NUM_PPM_INPUTS];
extern volatile u8 ppmSync;

// Clears Model (padding included) and applies the record defaults.
void MODEL_SetDefaults(void);
// Applies the record defaults (mixer mode, swash mix, free mixer slots,
// limit ranges, trim steps, PPM settings) without clearing anything else.
void MODEL_ApplyDefaults(void);
// Clears Transmitter (padding included) and applies the record defaults.
void TX_SetDefaults(void);

struct Mixer *MIXER_GetAllMixers(void);
struct Trim *MIXER_GetAllTrims(void);
struct Limit *MIXER_GetLimit(int ch);
void MIXER_SetLimit(int ch, struct Limit *limit);
void MIXER_SetDefaultLimit(struct Limit *limit);
enum TemplateType MIXER_GetTemplate(int ch);
void MIXER_SetTemplate(int ch, enum TemplateType value);
u8 CONFIG_GetCurrentModel(void);
