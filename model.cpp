// Storage and defaults of the Model and Transmitter records.
#include "common.h"

// Holds the global model and transmitter records and the channel arrays, fills the records with
// defaults, and gives bounds-checked access to limits and templates by channel number. The pointer
// getters hand out addresses inside Model, so a write through them changes the live model at once.
struct Model Model;
struct Transmitter Transmitter;
volatile s32 Channels[NUM_OUTPUT_CHANNELS];
volatile s32 ppmChannels[NUM_PPM_INPUTS];
volatile u8 ppmSync;

// Sets just these four fields; the safety switch, safety value and the rest keep what the record
// held, so zero it first for a full reset.
void MIXER_SetDefaultLimit(struct Limit *limit)
{
    limit->max = 150;
    limit->min = 150;
    limit->servoscale = 100;
    limit->servoscale_neg = 0;
}

void MODEL_SetDefaults(void)
{
    memset(&Model, 0, sizeof(Model));
    MODEL_ApplyDefaults();
}

// Does no clearing: fields not assigned here, such as a mixer's src and dest, survive a call on a
// filled record. MODEL_SetDefaults zeroes the model first for that reason.
void MODEL_ApplyDefaults(void)
{
    Model.mixer_mode = MIXER_ADVANCED;
    Model.swashmix[0] = Model.swashmix[1] = Model.swashmix[2] = 60;
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        Model.mixers[i].scalar = 100;
        // Overwrites the whole flags byte, so the mux bits drop to zero too.
        Model.mixers[i].flags = MIXER_APPLY_TRIM;
    }
    for (unsigned i = 0; i < NUM_OUTPUT_CHANNELS; i++)
        MIXER_SetDefaultLimit(&Model.limits[i]);
    for (unsigned i = 0; i < NUM_TRIM_SLOTS; i++)
        Model.trims[i].step = 1;
    for (unsigned i = 0; i < NUM_PPM_INPUTS; i++)
        Model.ppm_map[i] = -1;
    Model.ppmin_centerpw = 1500;
    Model.ppmin_deltapw = 400;
}

void TX_SetDefaults(void)
{
    memset(&Transmitter, 0, sizeof(Transmitter));
    Transmitter.current_model = 1;
    Transmitter.backlight = 5;
    Transmitter.contrast = 5;
    Transmitter.audio_player = AUDIO_NONE;
    Transmitter.audio_vol = 10;
    Transmitter.mode = MODE_2;
    Transmitter.batt_alarm = 4100;
    Transmitter.batt_critical = 3900;
    Transmitter.batt_warning_interval = 30;
    Transmitter.telem_alert_interval = 15;
    Transmitter.splash_delay = 35;
    Transmitter.volume = 10;
    Transmitter.auto_dimmer.timer = 20000;
    Transmitter.auto_dimmer.backlight_dim_value = 0;
    Transmitter.countdown_timer_settings.prealert_time = 30000;
    Transmitter.countdown_timer_settings.prealert_interval = 10000;
    Transmitter.countdown_timer_settings.timeup_interval = 10000;
}

struct Mixer *MIXER_GetAllMixers(void) { return Model.mixers; }
struct Trim *MIXER_GetAllTrims(void) { return Model.trims; }

// Virtual destinations have no limit record: channel 11 gives a pointer, 12 gives NULL, so callers
// must check.
struct Limit *MIXER_GetLimit(int ch)
{
    if (ch < 0 || ch >= NUM_OUTPUT_CHANNELS)
        return NULL;
    return &Model.limits[ch];
}

void MIXER_SetLimit(int ch, struct Limit *limit)
{
    if (ch < 0 || ch >= NUM_OUTPUT_CHANNELS || !limit)
        return;
    memcpy(&Model.limits[ch], limit, sizeof(*limit));
}

// Unlike limits, templates also cover the virtual destinations, so 12 to 21 are valid here.
enum TemplateType MIXER_GetTemplate(int ch)
{
    if (ch < 0 || ch >= NUM_MIXER_DESTS)
        return MIXERTEMPLATE_NONE;
    return (enum TemplateType)Model.templates[ch];
}

void MIXER_SetTemplate(int ch, enum TemplateType value)
{
    if (ch < 0 || ch >= NUM_MIXER_DESTS)
        return;
    Model.templates[ch] = (u8)value;
}

u8 CONFIG_GetCurrentModel(void) { return Transmitter.current_model; }
