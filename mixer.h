// The mixer engine: every 5 ms MIXER_CalcChannels turns the stick, switch
// and PPM-input readings into the twelve output channels in `Channels`.
// Stages: raw inputs (stick mode, trainer), the mixer list (curve, scale,
// combine into a destination), swash-plate mixing of cyclic channels, and
// per-channel output processing (safety, scale, reverse, subtrim, speed,
// end points). Also the trim values, the trim buttons and the maintenance
// of the mixer list in its canonical form (grouped by destination).
//
// Record accessors (MIXER_GetAllMixers, MIXER_GetLimit, MIXER_GetTemplate
// and friends) are declared in model.h.
#pragma once

#include "common.h"
#include "curves.h"
#include "inputs.h"

// Source numbers of the swash-plate inputs: virtual channels 1..3.
constexpr int SWASH_SRC_AILERON = SOURCE_FIRST_VIRTUAL;
constexpr int SWASH_SRC_ELEVATOR = SOURCE_FIRST_VIRTUAL + 1;
constexpr int SWASH_SRC_COLLECTIVE = SOURCE_FIRST_VIRTUAL + 2;
// Model.swash_invert bits.
constexpr int SWASH_INV_ELEVATOR_MASK = 1;
constexpr int SWASH_INV_AILERON_MASK = 2;
constexpr int SWASH_INV_COLLECTIVE_MASK = 4;

#define MIXER_MUX(m) ((enum MuxType)((m)->flags & MIXER_MUX_MASK))
#define MIXER_SET_MUX(m, mux) ((m)->flags = ((m)->flags & ~MIXER_MUX_MASK) | ((mux) & MIXER_MUX_MASK))
#define MIXER_TRIM_APPLIED(m) (((m)->flags & MIXER_APPLY_TRIM) != 0)
#define MIXER_SET_APPLY_TRIM(m, on) \
    ((m)->flags = ((m)->flags & ~MIXER_APPLY_TRIM) | ((on) ? MIXER_APPLY_TRIM : 0))
#define MIXER_SRC(x) ((x) & SOURCE_NUMBER_MASK)
#define MIXER_SRC_IS_INV(x) (((x) & SOURCE_INVERTED) != 0)
#define MIXER_SET_SRC_INV(x, on) ((x) = ((x) & SOURCE_NUMBER_MASK) | ((on) ? SOURCE_INVERTED : 0))

// ---- Engine ----------------------------------------------------------------
// Zeroes Channels and the raw input array (start-up, after the model is read).
void MIXER_Init(void);
// One full pass: raw inputs, mixers, swash plate, outputs into Channels.
void MIXER_CalcChannels(void);
// Passes since power-on that gave the state they started from again and
// so were not worked out (a model at rest; tests and benchmarks).
u32 MIXER_PassesReused(void);
// Stage 1: inputs 1..14 (stick mode, trainer replacing inputs) and the PPM
// sources.
void MIXER_UpdateRawInputs(void);
// Stage 2: Model.mixers in list order into `raw`.
void MIXER_EvalMixers(volatile s32 *raw);
// One mixer into `raw`; `orig_value` is the destination's value before the
// pass (null from the screens, which disables delay, beep and voice).
void MIXER_ApplyMixer(struct Mixer *mixer, volatile s32 *raw, s32 *orig_value);
// Swash-plate output 1..3 from virtual channels 1..3.
s32 MIXER_CreateCyclicOutput(volatile s32 *raw, unsigned cycnum);
// Channel 0..21 after the output steps selected by `flags`.
s32 MIXER_GetChannel(unsigned channel, enum LimitMask flags);
// Output processing of one channel; `values` holds the previous outputs for
// the slew limit, or null.
s32 MIXER_ApplyLimits(unsigned channel, struct Limit *limit, volatile s32 *raw,
                      volatile s32 *values, enum LimitMask flags);
// The raw input array, indexed by source number (45 entries).
volatile s32 *MIXER_GetInputs(void);
// Copies each input 1..14 that differs from cache[i] by more than
// `threshold` into cache[i] (cache has NUM_INPUTS + 1 entries, indexed by
// input number); 1 if any was copied.
int MIXER_GetCachedInputs(s32 *cache, unsigned threshold);
// Value of source number `idx` (no inversion bit); channels through
// MIXER_GetChannel(idx - 15, opts).
int MIXER_GetSourceVal(int idx, u32 opts);
// A source read as a switch: true when above -90 %. False for source 0.
int MIXER_SourceAsBoolean(unsigned src);
// True for switch 0; else true when the (possibly inverted) value is > 0.
unsigned switch_is_on(unsigned sw, volatile s32 *raw);

// ---- Trims -----------------------------------------------------------------
// The trim value in use for slot i (chosen by the slot's switch).
s8 *MIXER_GetTrim(unsigned i);
// The trim value of slot i in the channel scale.
s32 MIXER_GetTrimValue(int i);
// The trim that applies to source number `src` (0 if none).
s32 get_trim(unsigned src);
// True if a trim slot acts on `src` (stick sources mapped by stick mode).
unsigned MIXER_SourceHasTrim(unsigned src);
// (Re)registers the trim handler for the buttons of all six trim slots.
void MIXER_RegisterTrimButtons(void);
// The trim button callback; always returns 1 (event consumed).
unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data);

// ---- Mixer list ------------------------------------------------------------
// Replaces the mixers of destination mixers[0].dest by `count` records;
// `count` 0 only tidies the list. 1 on success, 0 when there is no room.
int MIXER_SetMixers(struct Mixer *mixers, int count);
// Copies up to `count` used mixers of destination `ch`, in list order.
int MIXER_GetMixers(int ch, struct Mixer *mixers, int count);
// Defaults of a new mixer for destination `ch`.
void MIXER_InitMixer(struct Mixer *mixer, unsigned ch);
const char *MIXER_TemplateName(enum TemplateType tmpl);
const char *MIXER_SwashType(enum SwashType swash_type);
// Power-on state of the mixer's private data and trim registration (tests).
void MIXER_Reset(void);
