// Standard mixer mode: the model is a conventional helicopter set-up whose
// mixers follow a fixed scheme. This unit records which destination plays
// which role, rebuilds the per-switch mixers of every role from the switch
// assignments, and moves the roles when the protocol's channel order
// changes. In advanced mode nothing here runs.
#include "mixer_standard.h"

#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "timer.h"

struct MappedSimpleChannels mapped_std_channels;

enum { PITCH_DEST = NUM_OUTPUT_CHANNELS + 2, AILE_DEST = NUM_OUTPUT_CHANNELS,
       ELEV_DEST = NUM_OUTPUT_CHANNELS + 1, LAST_VIRTUAL_DEST = NUM_MIXER_DESTS - 1 };

const char *STDMIXER_ModeName(int mode)
{
    return mode == MIXER_ADVANCED ? "Advanced" : "Standard";
}

void STDMIXER_Reset(void)
{
    memset(&mapped_std_channels, 0, sizeof(mapped_std_channels));
}

// The protocol's order of the first five channels; the default order when
// the protocol has none.
static const u8 *channel_order(void)
{
    const u8 *map = Model.protocol < PROTOCOL_COUNT ? ProtocolChannelMap[Model.protocol] : NULL;
    return map ? map : EATRG;
}

void STDMIXER_InitSwitches(void)
{
    struct MappedSimpleChannels *m = &mapped_std_channels;
    const struct Limit *thr = MIXER_GetLimit(m->throttle);
    if (thr && thr->safetysw)
        m->switches[SWITCHFUNC_HOLD] = thr->safetysw & SOURCE_NUMBER_MASK;

    // A role is its switch, not a position of it: an inverted switch in the
    // file (switch=!FMODE0) must not turn the rebuilt mixers around.
    u8 found_gyro = 0, found_rud = 0, found_ail = 0, found_ele = 0, found_fly = 0;
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        const struct Mixer *mix = &Model.mixers[i];
        if (mix->src == 0)
            break;
        if (MIXER_MUX(mix) != MUX_REPLACE || mix->sw == 0)
            continue;
        if (mix->dest == m->gear || mix->dest == m->aux2) {
            if (!found_gyro) {
                m->switches[SWITCHFUNC_GYROSENSE] = mix->sw & SOURCE_NUMBER_MASK;
                found_gyro = 1;
            }
        } else if (mix->dest == m->rudd) {
            if (!found_rud) {
                m->switches[SWITCHFUNC_DREXP_RUD] = mix->sw & SOURCE_NUMBER_MASK;
                found_rud = 1;
            }
        } else if (mix->dest == m->aile) {
            if (!found_ail) {
                m->switches[SWITCHFUNC_DREXP_AIL] = mix->sw & SOURCE_NUMBER_MASK;
                found_ail = 1;
            }
        } else if (mix->dest == m->elev) {
            if (!found_ele) {
                m->switches[SWITCHFUNC_DREXP_ELE] = mix->sw & SOURCE_NUMBER_MASK;
                found_ele = 1;
            }
        } else if (mix->dest == PITCH_DEST) {
            if (!found_fly) {
                m->switches[SWITCHFUNC_FLYMODE] = mix->sw & SOURCE_NUMBER_MASK;
                found_fly = 1;
            }
        }
        if (found_gyro && found_rud && found_ail && found_ele && found_fly)
            break;
    }
}

// Rebuilds the mixers of `dest` so that each position of the role's switch
// selects its own mixer (later mixers replace earlier ones), plus an
// optional hold mixer that overrides all of them while the hold switch is
// away from its first position.
static void save_switch(unsigned dest, enum FunctionSwitch type, unsigned thold_sw)
{
    struct Mixer mix[NUM_MIXER_SLOTS / NUM_MIXER_DESTS + 1];
    struct Mixer hold;
    int first = INPUT_GetFirstSwitch(mapped_std_channels.switches[type]);
    int count = MIXER_GetMixers((int)dest, mix, NUM_MIXER_SLOTS / NUM_MIXER_DESTS);
    if (count <= 0)
        return;
    int has_hold = 0;
    if (thold_sw && count > 2 && mix[1].sw != mix[count - 1].sw) {
        memcpy(&hold, &mix[count - 1], sizeof(hold));
        has_hold = 1;
    }
    mix[0].sw = 0;
    int positions = INPUT_NumSwitchPos((unsigned)first);
    if (positions > NUM_MIXER_SLOTS / NUM_MIXER_DESTS - 1)
        positions = NUM_MIXER_SLOTS / NUM_MIXER_DESTS - 1;
    int n = 1;
    for (; n < positions; n++) {
        if (n >= count)
            memcpy(&mix[n], &mix[n - 1], sizeof(mix[n]));
        mix[n].sw = (u8)(first + n);
    }
    if (has_hold) {
        memcpy(&mix[n], &hold, sizeof(hold));
        mix[n].sw = (u8)(thold_sw | SOURCE_INVERTED);
        n++;
    }
    MIXER_SetMixers(mix, n);
}

void STDMIXER_SaveSwitches(void)
{
    struct MappedSimpleChannels *m = &mapped_std_channels;
    save_switch(m->gear, SWITCHFUNC_GYROSENSE, 0);
    save_switch(m->aux2, SWITCHFUNC_GYROSENSE, 0);
    save_switch(m->aile, SWITCHFUNC_DREXP_AIL, 0);
    save_switch(m->elev, SWITCHFUNC_DREXP_ELE, 0);
    save_switch(m->rudd, SWITCHFUNC_DREXP_RUD, 0);
    save_switch(m->throttle, SWITCHFUNC_FLYMODE, 0);
    save_switch(m->pitch, SWITCHFUNC_FLYMODE,
                (unsigned)INPUT_GetFirstSwitch(m->switches[SWITCHFUNC_HOLD]));
}

void STDMIXER_Preset(void)
{
    if (Model.mixer_mode != MIXER_STANDARD)
        return;
    struct MappedSimpleChannels *m = &mapped_std_channels;
    m->pitch = PITCH_DEST;
    m->rudd = 3;
    m->gear = GYROOUTPUT_GEAR;
    m->aux2 = GYROOUTPUT_AUX2;
    m->switches[SWITCHFUNC_FLYMODE] = INP_FMOD0;
    m->switches[SWITCHFUNC_HOLD] = INP_HOLD0;
    m->switches[SWITCHFUNC_GYROSENSE] = INP_FMOD0;
    m->switches[SWITCHFUNC_DREXP_AIL] = INP_HOLD0;
    m->switches[SWITCHFUNC_DREXP_ELE] = INP_HOLD0;
    m->switches[SWITCHFUNC_DREXP_RUD] = INP_FMOD0;
    const u8 *map = channel_order();
    for (u8 i = 0; i < 3; i++) {
        if (map[i] == INP_THROTTLE) {
            m->throttle = i;
            break;
        }
    }
    m->aile = AILE_DEST;
    m->elev = ELEV_DEST;
    STDMIXER_InitSwitches();
    STDMIXER_SaveSwitches();
}

void STDMIXER_SetChannelOrderByProtocol(void)
{
    if (Model.mixer_mode != MIXER_STANDARD)
        return;
    struct MappedSimpleChannels *m = &mapped_std_channels;
    CLOCK_ResetWatchdog();
    const u8 *map = channel_order();

    // The throttle's safety switch moves with the throttle channel.
    u8 safetysw = 0;
    s8 safetyval = 0;
    for (unsigned i = 0; i < 3; i++) {
        if (Model.limits[i].safetysw) {
            safetysw = Model.limits[i].safetysw;
            safetyval = (s8)Model.limits[i].safetyval;
        }
    }
    for (u8 i = 0; i < 3; i++) {
        if (map[i] == INP_THROTTLE) {
            m->throttle = i;
        } else if (map[i] == INP_AILERON) {
            m->aile = m->actual_aile = i;
        } else if (map[i] == INP_ELEVATOR) {
            m->elev = m->actual_elev = i;
        }
    }
    Model.limits[m->throttle].safetysw = safetysw;
    Model.limits[m->throttle].safetyval = safetyval;
    Model.limits[m->actual_aile].safetysw = 0;
    Model.limits[m->actual_aile].safetyval = 0;
    Model.limits[m->actual_elev].safetysw = 0;
    Model.limits[m->actual_elev].safetyval = 0;

    Model.templates[m->throttle] = MIXERTEMPLATE_COMPLEX;
    Model.templates[m->actual_aile] = MIXERTEMPLATE_CYC1;
    Model.templates[m->actual_elev] = MIXERTEMPLATE_CYC2;

    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        struct Mixer *mix = &Model.mixers[i];
        if (mix->src == 0)
            continue;
        if (mix->dest == LAST_VIRTUAL_DEST)
            mix->src = 0;
        else if (MIXER_MUX(mix) == MUX_REPLACE && mix->src == INP_THROTTLE &&
                 mix->dest < NUM_OUTPUT_CHANNELS)
            mix->dest = m->throttle;
    }
    Model.templates[LAST_VIRTUAL_DEST] = MIXERTEMPLATE_NONE;
    MIXER_SetMixers(NULL, 0);

    m->aile = AILE_DEST;
    m->elev = ELEV_DEST;

    for (unsigned t = 0; t < NUM_MODEL_TIMERS; t++) {
        if (Model.timer[t].src)
            Model.timer[t].src = (u8)(m->throttle + SOURCE_FIRST_CHANNEL);
        TIMER_Reset(t);
    }
    CLOCK_ResetWatchdog();
}
