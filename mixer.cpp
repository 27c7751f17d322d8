// The mixer engine, trim values and trim buttons, and the maintenance of
// the mixer list.
//
// Evaluation order: the mixers run in Model.mixers order, which
// MIXER_SetMixers keeps grouped by destination (output channels 1..12, then
// virtual channels 1..10). A mixer that reads a destination evaluated later
// in the list sees that destination's value from the previous pass (5 ms
// earlier). Model files and users rely on this one-pass delay, so the list
// is deliberately not reordered by data dependency.
#include "common.h"
#include "mixer.h"
#include "buttons.h"
#include "music.h"

// Indexed by source number: 1..14 inputs of this pass, 15..26 output channel
// mixer results, 27..36 virtual channel results, 37..44 PPM sources. Mixer
// results persist from pass to pass. The main thread reads the array while
// the tick may write it, so everything but the pass goes through the
// volatile view `raw`; the pass (in the tick, with the main thread held)
// works on a local copy and stores it back.
static s32 raw_store[NUM_SOURCES + 1];
static volatile s32 *const raw = raw_store;

static buttonAction_t button_action;
static u32 last_trim_music_time;

static inline s32 clamp16(s64 v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return (s32)v;
}

// A source number past the end of the raw array (only possible from a
// damaged record) reads as 0, so it is never on and adds nothing.
template <typename Raw>
static inline s32 read_raw(Raw *r, unsigned n)
{
    return n <= NUM_SOURCES ? r[n] : 0;
}

template <typename Raw>
static inline unsigned switch_on(unsigned sw, Raw *r)
{
    if (sw == 0)
        return 1;
    s32 v = read_raw(r, sw & SOURCE_NUMBER_MASK);
    if (sw & SOURCE_INVERTED)
        v = -v;
    return v > 0;
}

static inline int template_is_cyclic(unsigned t)
{
    return t == MIXERTEMPLATE_CYC1 || t == MIXERTEMPLATE_CYC2 || t == MIXERTEMPLATE_CYC3;
}

void MIXER_Init(void)
{
    for (unsigned i = 0; i < NUM_OUT_CHANNELS; i++)
        Channels[i] = 0;
    for (unsigned i = 0; i <= NUM_SOURCES; i++)
        raw[i] = 0;
}

volatile s32 *MIXER_GetInputs(void) { return raw; }

unsigned switch_is_on(unsigned sw, volatile s32 *r) { return switch_on(sw, r); }

// The trainer switch is read from the handset itself: the trainer may
// replace that very input (and with no PPM frames it would freeze on).
template <typename Raw>
static int trainer_active(Raw *r)
{
    unsigned sw = Model.train_sw;
    if (sw == 0)
        return 0;
    unsigned n = sw & SOURCE_NUMBER_MASK;
    if (n == 0 || n > NUM_INPUTS)
        return switch_on(sw, r);
    s32 v = CHAN_ReadInput((int)MIXER_MapChannel(n));
    if (sw & SOURCE_INVERTED)
        v = -v;
    return v > 0;
}

// First PPM channel whose map entry names `idx`, or -1.
static int map_ppm_channels(int idx)
{
    for (int j = 0; j < NUM_PPM_INPUTS; j++)
        if (Model.ppm_map[j] == idx)
            return j;
    return -1;
}

template <typename Raw>
static void update_raw_inputs(Raw *r)
{
    unsigned mode = Model.num_ppmin >> 6;
    int replace_inputs = mode == PPM_IN_TRAIN2 && trainer_active(r);
    // The stick mode maps only the sticks.
    unsigned stick[NUM_STICK_INPUTS + 1];
    for (unsigned i = 1; i <= NUM_STICK_INPUTS; i++)
        stick[i] = MIXER_MapChannel(i);
    for (unsigned i = 1; i <= NUM_INPUTS; i++) {
        int j = replace_inputs ? map_ppm_channels((int)i) : -1;
        if (j >= 0) {
            // Without a PPM frame the input keeps its last value.
            if (ppmSync)
                r[i] = ppmChannels[j];
        } else {
            r[i] = CHAN_ReadInput((int)(i <= NUM_STICK_INPUTS ? stick[i] : i));
        }
    }
    if (mode == PPM_IN_SOURCE && ppmSync) {
        unsigned count = Model.num_ppmin & 0x3f;
        if (count > NUM_PPM_INPUTS)
            count = NUM_PPM_INPUTS;
        for (unsigned k = 0; k < count; k++)
            r[SOURCE_FIRST_PPM + k] = ppmChannels[k];
    }
}

void MIXER_UpdateRawInputs(void) { update_raw_inputs(raw); }

// ---- Trim values -------------------------------------------------------------

template <typename Raw>
static s8 *trim_in_use(unsigned i, Raw *r)
{
    struct Trim *t = &Model.trims[i];
    unsigned sw = t->sw;
    if (sw == 0)
        return &t->value[0];
    // The switch's positions 0, 1, 2 select the three values.
    for (unsigned j = 0; j < 3; j++)
        if (read_raw(r, sw + j) > 0)
            return &t->value[j];
    return &t->value[0];
}

s8 *MIXER_GetTrim(unsigned i)
{
    if (i >= NUM_TRIMS)
        return NULL;
    return trim_in_use(i, raw);
}

template <typename Raw>
static s32 trim_value(unsigned i, Raw *r)
{
    s32 value = *trim_in_use(i, r);
    unsigned step = Model.trims[i].step;
    if (step < 10)
        return value * (s32)step * 100 / 10;  // tenths of a percent per count
    return value * 100;                       // one percent per count
}

s32 MIXER_GetTrimValue(int i)
{
    if (i < 0 || i >= NUM_TRIMS)
        return 0;
    return trim_value((unsigned)i, raw);
}

// The first trim slot acting on `src`: its source, mapped by the stick
// mode, equals `src`. The mapping is its own inverse, so the source is
// mapped once instead of every slot's.
static int find_trim(unsigned src)
{
    unsigned physical = MIXER_MapChannel(src);
    for (int i = 0; i < NUM_TRIMS; i++) {
        unsigned tsrc = Model.trims[i].src;
        if (tsrc && tsrc == physical)
            return i;
    }
    return -1;
}

s32 get_trim(unsigned src)
{
    int i = find_trim(src);
    return i < 0 ? 0 : MIXER_GetTrimValue(i);
}

unsigned MIXER_SourceHasTrim(unsigned src) { return find_trim(src) >= 0; }

// ---- Mixers ------------------------------------------------------------------

// Trim slot acting on each source number (-1: none), built once per list
// evaluation; the trim slots do not change during one.
typedef s8 TrimSlots[SOURCE_NUMBER_MASK + 1];

static void map_trim_slots(TrimSlots slots)
{
    memset(slots, -1, sizeof(TrimSlots));
    // Backwards, so that the first slot acting on a source wins.
    for (int i = NUM_TRIMS - 1; i >= 0; i--) {
        unsigned tsrc = Model.trims[i].src;
        if (tsrc) {
            unsigned n = MIXER_MapChannel(tsrc);
            if (n <= (unsigned)SOURCE_NUMBER_MASK)
                slots[n] = (s8)i;
        }
    }
}

// The trims of one list evaluation: which slot acts on each source, and
// each slot's value. A slot's value depends on its switch; while no trim
// switch reads a mixer destination (15..36, which change during the list)
// the values are taken once, before the first mixer, and `value_of` (when
// given) holds them by source number.
template <typename Raw>
struct PassTrims {
    const s8 *slot;
    s32 value[NUM_TRIMS];
    const s32 *value_of;
    int fixed;  // values taken once
    Raw *r;

    void init(Raw *raw_values, const s8 *slots)
    {
        r = raw_values;
        slot = slots;
        value_of = NULL;
        fixed = 1;
        for (unsigned i = 0; i < NUM_TRIMS; i++) {
            unsigned sw = Model.trims[i].sw;
            if (sw && sw + 2 >= SOURCE_FIRST_CHANNEL && sw < SOURCE_FIRST_PPM)
                fixed = 0;
        }
        if (fixed)
            for (unsigned i = 0; i < NUM_TRIMS; i++)
                value[i] = trim_value(i, r);
    }
    s32 of(unsigned src) const
    {
        if (value_of)
            return value_of[src & SOURCE_NUMBER_MASK];
        s8 i = slot[src & SOURCE_NUMBER_MASK];
        if (i < 0)
            return 0;
        return fixed ? value[i] : trim_value((unsigned)i, r);
    }
};

// Combines the shaped and scaled value v of a mixer with the value dv of
// its destination `dest` by the mux type; `orig_value` is the destination's
// value before the pass or null.
static inline s64 combine(unsigned mux, unsigned dest, s64 v, s64 dv, const s32 *orig_value)
{
    switch (mux) {
    case MUX_REPLACE:
        return v;
    case MUX_MULTIPLY:
        // Two values near full scale: the product needs more than 32 bits.
        return dv * v / 10000;
    case MUX_ADD:
        return dv + v;
    case MUX_MAX:
        return v > dv ? v : dv;
    case MUX_MIN:
        return v < dv ? v : dv;
    case MUX_DELAY: {
        if (v == 0 || !orig_value)
            return dv;
        s64 p = v / 100;
        if (p < 0)
            p = -p;
        if (p == 0)
            return dv;
        s64 rate = 50000 / (p * 50);
        s64 o = *orig_value;
        if (dv > o + rate)
            return o + rate;
        if (dv < o - rate)
            return o - rate;
        return dv;
    }
    case MUX_BEEP:
    case MUX_VOICE:
        // Sounds when the destination has just reached the mixer's value.
        if (orig_value && *orig_value / 10 != v / 10 && dv / 10 == v / 10) {
            if (mux == MUX_BEEP) {
                MUSIC_Play(MUSIC_SAVING);
            } else {
                u16 music_id = Model.voice.mixer[dest].music;
                if (music_id)
                    MUSIC_Play(music_id);
            }
        }
        return dv;
    default:  // 8..15 act as replace
        return v;
    }
}

// One mixer into r. `shape` gives the curve's output for the source value;
// `trim` the trim of a source number.
template <typename Raw, typename Shape, typename Trim>
static inline void apply_mixer(const struct Mixer *mixer, Raw *r, const s32 *orig_value, Shape shape,
                               Trim trim)
{
    unsigned src = mixer->src;
    unsigned n = src & SOURCE_NUMBER_MASK;
    unsigned dest = mixer->dest;
    // A destination outside the channels would write past the raw array.
    if (n == 0 || dest >= NUM_CHANNELS)
        return;
    if (!switch_on(mixer->sw, r))
        return;
    Raw *d = &r[SOURCE_FIRST_CHANNEL + dest];

    s32 x = read_raw(r, n);
    if (src & SOURCE_INVERTED)
        x = -x;
    // 64 bits: an unshaped input times a scalar can exceed 32 bits only for
    // out-of-scale PPM values, but the products below use the same width.
    s64 v = shape(x);
    v = v * mixer->scalar / 100 + (s64)mixer->offset * 100;
    v = combine(mixer->flags & MIXER_MUX_MASK, dest, v, *d, orig_value);
    if (mixer->flags & MIXER_APPLY_TRIM) {
        s32 t = trim(n);
        v = (src & SOURCE_INVERTED) ? v - t : v + t;
    }
    *d = clamp16(v);
}

void MIXER_ApplyMixer(struct Mixer *mixer, volatile s32 *r, s32 *orig_value)
{
    apply_mixer(
        mixer, r, orig_value, [mixer](s32 x) { return CURVE_Evaluate(x, &mixer->curve); },
        [](unsigned n) { return get_trim(n); });
}

void MIXER_EvalMixers(volatile s32 *r)
{
    // The destinations' values before this pass, for delay, beep and voice.
    s32 orig[NUM_CHANNELS];
    for (unsigned i = 0; i < NUM_CHANNELS; i++)
        orig[i] = r[SOURCE_FIRST_CHANNEL + i];
    // The trims read their switches from the mixer's own array, as
    // MIXER_GetTrimValue does.
    TrimSlots slots;
    map_trim_slots(slots);
    PassTrims<volatile s32> trims;
    trims.init(raw, slots);
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        struct Mixer *m = &Model.mixers[i];
        if ((m->src & SOURCE_NUMBER_MASK) == 0)
            break;
        unsigned dest = m->dest;
        if (dest >= NUM_CHANNELS)
            continue;
        apply_mixer(
            m, r, &orig[dest], [m](s32 x) { return CURVE_Evaluate(x, &m->curve); },
            [&trims](unsigned n) { return trims.of(n); });
    }
}

// ---- The pass ------------------------------------------------------------------
// MIXER_CalcChannels makes the same list evaluation as MIXER_EvalMixers,
// but from a plan of the list, made again whenever the mixer records differ
// from the copy it was made from (a model was loaded, a mixer or its curve
// edited, the list reordered): one comparison of the used part of the list
// per pass finds that, so the records are still read afresh on every pass.
// The plan holds, for every mixer that runs, its fields decoded; for every
// slot, the segments of a smoothed curve and the last input with the value
// it gave (shaped by the curve, scaled and offset). That value is a
// function of the input and the record alone, so a slot whose input did not
// change since the last pass (a switch, a stick at rest) reuses it.
//
// The pass works on a local copy of raw with room for every 7-bit source
// number (those past the array read as 0 without a test) and one more
// entry, PASS_ON, that holds +1: the switch of a mixer without one.
enum { PASS_ON = SOURCE_NUMBER_MASK + 1 };
typedef s32 PassRaw[PASS_ON + 1];

// One mixer of the plan.
struct MixOp {
    u8 slot;       // index in Model.mixers
    u8 src;        // source number without the inversion bit
    u8 sw;         // switch source number without the inversion bit, PASS_ON if none
    u8 mux;        // mux type
    s8 src_sign;   // -1 when the source is inverted
    s8 sw_sign;    // -1 when the switch is inverted
    s8 trim_sign;  // the source's trim is added times this (0: no trim)
    u8 dest;       // destination 0..21
};

// What a slot keeps from pass to pass: its last input and value (read
// every pass, so kept together), and a smoothed point curve's segments.
struct SlotLast {
    s64 x;  // the last input (outside the s32 range: none)
    s64 v;  // its value
};

static struct {
    struct Mixer copy[NUM_MIXERS];  // the records the plan was made from
    unsigned compared;              // slots of `copy` that decide the list
    unsigned count;                 // mixers in `op`
    u8 valid;
    u8 sounds;                      // a beep or voice mixer runs
    struct MixOp op[NUM_MIXERS];
    struct SlotLast last[NUM_MIXERS];
    struct CurveSpline spline[NUM_MIXERS];
} plan;

static void make_plan(void)
{
    unsigned count = 0, i = 0;
    plan.sounds = 0;
    for (; i < NUM_MIXERS; i++) {
        const struct Mixer *m = &Model.mixers[i];
        // A slot whose record changed forgets its curve and last value.
        if (!plan.valid || i >= plan.compared || memcmp(&plan.copy[i], m, sizeof(*m)) != 0) {
            memcpy(&plan.copy[i], m, sizeof(*m));
            CURVE_SplinePrepare(&plan.spline[i], &m->curve);
            plan.last[i].x = INT64_MIN;
        }
        unsigned n = m->src & SOURCE_NUMBER_MASK;
        if (n == 0) {
            i++;  // the free slot that ends the list is part of it
            break;
        }
        if (m->dest >= NUM_CHANNELS)
            continue;
        struct MixOp *op = &plan.op[count++];
        op->slot = (u8)i;
        op->src = (u8)n;
        op->src_sign = (m->src & SOURCE_INVERTED) ? -1 : 1;
        op->sw = m->sw ? (u8)(m->sw & SOURCE_NUMBER_MASK) : (u8)PASS_ON;
        op->sw_sign = (m->sw & SOURCE_INVERTED) ? -1 : 1;
        op->mux = m->flags & MIXER_MUX_MASK;
        if (op->mux == MUX_BEEP || op->mux == MUX_VOICE)
            plan.sounds = 1;
        op->trim_sign = (m->flags & MIXER_APPLY_TRIM) ? op->src_sign : 0;
        op->dest = m->dest;
    }
    plan.compared = i;
    plan.count = count;
    plan.valid = 1;
}

// The mixer's curve output for x, scaled and offset (step 3 of a mixer).
static inline s64 value_in_pass(s32 x, unsigned slot)
{
    struct SlotLast *last = &plan.last[slot];
    if (x == last->x)
        return last->v;
    const struct Mixer *m = &plan.copy[slot];
    const struct Curve *c = &m->curve;
    s64 v;
    if (CURVE_IsSpline(c))
        v = CURVE_SplineEvaluate(x, &plan.spline[slot]);
    else if ((c->type & 0x7f) == CURVE_NONE)
        v = x;
    else
        v = CURVE_Evaluate(x, (struct Curve *)c);
    v = v * m->scalar / 100 + (s64)m->offset * 100;
    last->x = x;
    last->v = v;
    return v;
}

// The pass's trim slot table, made again when a trim's source or the stick
// mode (which maps the stick sources) changed, and the values by source
// number (0 for the sources no trim acts on).
static struct {
    TrimSlots slot;
    s32 value_of[SOURCE_NUMBER_MASK + 1];
    u8 src[NUM_TRIMS];
    u8 mode;
    u8 valid;
} pass_trims;

static void trims_in_pass(PassTrims<s32> &trims, s32 *r)
{
    int same = pass_trims.valid && pass_trims.mode == Transmitter.mode;
    for (unsigned i = 0; i < NUM_TRIMS; i++)
        same &= pass_trims.src[i] == Model.trims[i].src;
    if (!same) {
        map_trim_slots(pass_trims.slot);
        memset(pass_trims.value_of, 0, sizeof(pass_trims.value_of));
        for (unsigned i = 0; i < NUM_TRIMS; i++)
            pass_trims.src[i] = Model.trims[i].src;
        pass_trims.mode = Transmitter.mode;
        pass_trims.valid = 1;
    }
    trims.init(r, pass_trims.slot);
    if (!trims.fixed)
        return;
    // Backwards, so that the first slot acting on a source wins.
    for (int i = NUM_TRIMS - 1; i >= 0; i--) {
        unsigned n = pass_trims.src[i] ? MIXER_MapChannel(pass_trims.src[i]) : 0;
        if (n && n <= (unsigned)SOURCE_NUMBER_MASK)
            pass_trims.value_of[n] = trims.value[i];
    }
    trims.value_of = pass_trims.value_of;
}

// Makes the plan again if the mixer records changed; 1 if they had not.
static int plan_still_valid(void)
{
    if (plan.valid && memcmp(plan.copy, Model.mixers, plan.compared * sizeof(struct Mixer)) == 0)
        return 1;
    make_plan();
    return 0;
}

static void eval_mixers_in_pass(PassRaw r, const PassTrims<s32> &trims)
{
    s32 orig[NUM_CHANNELS];
    memcpy(orig, &r[SOURCE_FIRST_CHANNEL], sizeof(orig));
    r[PASS_ON] = 1;
    for (unsigned k = 0; k < plan.count; k++) {
        const struct MixOp *op = &plan.op[k];
        if (r[op->sw] * op->sw_sign <= 0)
            continue;
        s64 v = value_in_pass(r[op->src] * op->src_sign, op->slot);
        s32 *d = &r[SOURCE_FIRST_CHANNEL + op->dest];
        v = combine(op->mux, op->dest, v, *d, &orig[op->dest]);
        if (op->trim_sign)
            v += op->trim_sign * trims.of(op->src);
        *d = clamp16(v);
    }
}

// The three swash-plate outputs; 0 when there is no swash mixing (each
// output is then its virtual channel).
template <typename Raw>
static int cyclic_outputs(Raw *r, s32 out[3])
{
    unsigned type = Model.swash_type;
    if (type == SWASH_TYPE_NONE || type >= SWASH_TYPE_LAST) {
        for (unsigned k = 0; k < 3; k++)
            out[k] = r[SOURCE_FIRST_VIRTUAL + k];
        return 0;
    }
    s32 a = r[SWASH_SRC_AILERON];
    s32 e = r[SWASH_SRC_ELEVATOR];
    s32 c = r[SWASH_SRC_COLLECTIVE];
    unsigned inv = Model.swash_invert;
    if (inv & SWASH_INV_ELEVATOR_MASK)
        e = -e;
    if (inv & SWASH_INV_AILERON_MASK)
        a = -a;
    if (inv & SWASH_INV_COLLECTIVE_MASK)
        c = -c;
    a = Model.swashmix[0] * a / 100;
    e = Model.swashmix[1] * e / 100;
    c = Model.swashmix[2] * c / 100;
    switch (type) {
    case SWASH_TYPE_120:
        out[0] = c - e;
        out[1] = c + e / 2 + a;
        out[2] = c + e / 2 - a;
        break;
    case SWASH_TYPE_120X:
        out[0] = c - a;
        out[1] = c + a / 2 + e;
        out[2] = c + a / 2 - e;
        break;
    case SWASH_TYPE_140:
        out[0] = c - e;
        out[1] = c + e + a;
        out[2] = c + e - a;
        break;
    default:  // SWASH_TYPE_90
        out[0] = c - e;
        out[1] = c + a;
        out[2] = c - a;
        break;
    }
    return 1;
}

s32 MIXER_CreateCyclicOutput(volatile s32 *r, unsigned cycnum)
{
    if (cycnum < 1 || cycnum > 3)
        return 0;
    s32 out[3];
    cyclic_outputs(r, out);
    return out[cycnum - 1];
}

// ---- Outputs -----------------------------------------------------------------

// Output steps 2..8 of output channel `channel` (0..11) from v, its mixer
// result with the channel's trim; `safety_on` tells whether the limit's
// safety switch is on.
static inline s32 limit_output(unsigned channel, const struct Limit *limit, s32 v, int safety_on,
                               volatile s32 *values, unsigned flags)
{
    int safety = 0;
    if ((flags & APPLY_SAFETY) && limit->safetysw && safety_on) {
        v = limit->safetyval * 100;
        safety = 1;
    }
    if (flags & APPLY_SCALAR) {
        s32 s = (v < 0 && limit->servoscale_neg) ? limit->servoscale_neg : limit->servoscale;
        v = v * s / 100;
    }
    if ((flags & APPLY_REVERSE) && (limit->flags & CH_REVERSE))
        v = -v;
    if (flags & APPLY_SUBTRIM)
        v += limit->subtrim * 10;
    if (!safety && values && (flags & APPLY_SPEED) && limit->speed) {
        // Change per 5 ms pass: 10000 in about 6 / speed seconds.
        s32 rate = (s32)((((u32)limit->speed * 10000) / 60 * 5) / 100);
        s32 prev = values[channel];
        if (v > prev + rate)
            v = prev + rate;
        else if (v < prev - rate)
            v = prev - rate;
    }
    if (flags & APPLY_LIMITS) {
        if (v > limit->max * 100)
            v = limit->max * 100;
        else if (v < -limit->min * 100)
            v = -limit->min * 100;
    } else {
        v = clamp16(v);
    }
    return v;
}

s32 MIXER_ApplyLimits(unsigned channel, struct Limit *limit, volatile s32 *r, volatile s32 *values,
                      enum LimitMask flags)
{
    if (channel >= NUM_CHANNELS)
        return 0;
    s32 v = r[SOURCE_FIRST_CHANNEL + channel] + get_trim(SOURCE_FIRST_CHANNEL + channel);
    if (channel >= NUM_OUT_CHANNELS || !limit)
        return v;
    int safety_on = limit->safetysw && switch_is_on(limit->safetysw, r);
    return limit_output(channel, limit, v, safety_on, values, flags);
}

// The channel replaced by a PPM input in trainer mode 1 (-1: none).
static int trainer_channel(unsigned channel, int trainer_on)
{
    if (channel >= NUM_OUT_CHANNELS || !trainer_on)
        return -1;
    return map_ppm_channels((int)channel);
}

static int trainer_replaces_channels(volatile s32 *r)
{
    return (Model.num_ppmin >> 6) == PPM_IN_TRAIN1 && trainer_active(r);
}

s32 MIXER_GetChannel(unsigned channel, enum LimitMask flags)
{
    if (channel >= NUM_CHANNELS)
        return 0;
    int j = trainer_channel(channel, channel < NUM_OUT_CHANNELS && trainer_replaces_channels(raw));
    if (j >= 0)
        return ppmSync ? ppmChannels[j] : Channels[channel];
    struct Limit *limit = channel < NUM_OUT_CHANNELS ? &Model.limits[channel] : NULL;
    return MIXER_ApplyLimits(channel, limit, raw, Channels, flags);
}

// Everything besides the mixer list and the inputs that a pass reads.
struct PassParams {
    struct Trim trims[NUM_TRIMS];
    struct Limit limits[NUM_OUT_CHANNELS];
    u8 templates[NUM_OUT_CHANNELS];
    s8 ppm_map[NUM_PPM_INPUTS];
    s32 ppm[NUM_PPM_INPUTS];
    u8 num_ppmin, train_sw, swash_type, swash_invert, swashmix[3], mode, ppm_sync;
    u8 unused[3];  // set: no stray padding bytes in the comparison
};
static_assert(sizeof(struct PassParams) == 256, "no padding in PassParams");

static void take_params(struct PassParams *p)
{
    memcpy(p->trims, Model.trims, sizeof(p->trims));
    memcpy(p->limits, Model.limits, sizeof(p->limits));
    memcpy(p->templates, Model.templates, sizeof(p->templates));
    memcpy(p->ppm_map, Model.ppm_map, sizeof(p->ppm_map));
    for (unsigned j = 0; j < NUM_PPM_INPUTS; j++)
        p->ppm[j] = ppmChannels[j];
    p->num_ppmin = Model.num_ppmin;
    p->train_sw = Model.train_sw;
    p->swash_type = Model.swash_type;
    p->swash_invert = Model.swash_invert;
    memcpy(p->swashmix, Model.swashmix, sizeof(p->swashmix));
    p->mode = Transmitter.mode;
    p->ppm_sync = ppmSync;
    p->unused[0] = p->unused[1] = p->unused[2] = 0;
}

// The last pass: what it read and what it left, and whether that was a
// fixed point (its results were the state it started from).
static struct {
    struct PassParams params;
    s32 raw[NUM_SOURCES + 1];      // raw after the pass
    s32 channels[NUM_OUT_CHANNELS];
    s32 inputs[NUM_INPUTS + 1];    // the inputs it read (1..14)
    u8 fixed_point;
    u32 reused;  // passes not worked out since power-on
} last_pass;

u32 MIXER_PassesReused(void) { return last_pass.reused; }

// One pass on a local copy of raw: the tick is the only writer of the array
// and the main thread is held while it runs, so the copy is stored back
// before the outputs are worked out and nobody sees the difference; the
// compiler, though, may keep the copy's values in registers.
//
// A pass is a function of the state it starts from (raw with this pass's
// inputs, Channels) and of the records it reads. When the last pass
// started from the state it left (a model at rest: sticks and switches
// still, slew limits and delays settled) and this one starts from that
// same state with the same records, it would give that state again, so it
// is not worked out. Beep and voice mixers can sound in such a pass, so
// with them every pass is worked out.
void MIXER_CalcChannels(void)
{
    PassRaw r;
    memcpy(r, raw_store, sizeof(raw_store));
    update_raw_inputs(r);
    // While the sticks move, no pass can be a fixed point worth keeping.
    int at_rest = 1;
    for (unsigned i = 1; i <= NUM_INPUTS; i++) {
        at_rest &= r[i] == last_pass.inputs[i];
        last_pass.inputs[i] = r[i];
    }
    int same_list = plan_still_valid();
    if (at_rest && last_pass.fixed_point && same_list && !plan.sounds &&
        memcmp(r, last_pass.raw, sizeof(last_pass.raw)) == 0 &&
        memcmp((const void *)Channels, last_pass.channels, sizeof(last_pass.channels)) == 0) {
        struct PassParams params;
        take_params(&params);
        if (memcmp(&params, &last_pass.params, sizeof(params)) == 0) {
            memcpy(raw_store, r, sizeof(raw_store));
            last_pass.reused++;
            return;
        }
    }
    s32 in_raw[NUM_SOURCES + 1];
    s32 in_channels[NUM_OUT_CHANNELS];
    if (at_rest) {
        memcpy(in_raw, r, sizeof(in_raw));
        for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++)
            in_channels[ch] = Channels[ch];
    }
    memset(&r[NUM_SOURCES + 1], 0, sizeof(r) - sizeof(raw_store));
    PassTrims<s32> trims;
    trims_in_pass(trims, r);
    eval_mixers_in_pass(r, trims);
    // The swash plate's outputs, worked out once (from the virtual
    // channels, which this loop does not change).
    s32 cyc[3];
    int have_cyc = 0;
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        unsigned t = Model.templates[ch];
        if (template_is_cyclic(t)) {
            if (!have_cyc)
                have_cyc = (cyclic_outputs(r, cyc), 1);
            r[SOURCE_FIRST_CHANNEL + ch] = clamp16(cyc[t - MIXERTEMPLATE_CYC1]);
        }
    }
    memcpy(raw_store, r, sizeof(raw_store));
    int trainer_on = trainer_replaces_channels(r);
    for (unsigned ch = 0; ch < NUM_OUT_CHANNELS; ch++) {
        int j = trainer_channel(ch, trainer_on);
        if (j >= 0) {
            Channels[ch] = ppmSync ? ppmChannels[j] : Channels[ch];
            continue;
        }
        const struct Limit *limit = &Model.limits[ch];
        s32 v = r[SOURCE_FIRST_CHANNEL + ch] + trims.of(SOURCE_FIRST_CHANNEL + ch);
        int safety_on = limit->safetysw && switch_on(limit->safetysw, r);
        Channels[ch] = limit_output(ch, limit, v, safety_on, Channels, APPLY_ALL);
    }
    // A fixed point is kept with what the pass read; nothing else needs
    // keeping (the next pass is worked out anyway).
    int fixed = at_rest && memcmp(in_raw, r, sizeof(in_raw)) == 0;
    for (unsigned ch = 0; fixed && ch < NUM_OUT_CHANNELS; ch++)
        fixed = in_channels[ch] == Channels[ch];
    last_pass.fixed_point = (u8)fixed;
    if (fixed) {
        memcpy(last_pass.raw, r, sizeof(last_pass.raw));
        memcpy(last_pass.channels, in_channels, sizeof(last_pass.channels));
        take_params(&last_pass.params);
    }
}

int MIXER_GetCachedInputs(s32 *cache, unsigned threshold)
{
    int changed = 0;
    for (unsigned i = 1; i <= NUM_INPUTS; i++) {
        s32 v = raw[i];
        s64 diff = (s64)v - cache[i];
        if (diff < 0)
            diff = -diff;
        if (diff > threshold) {
            cache[i] = v;
            changed = 1;
        }
    }
    return changed;
}

int MIXER_GetSourceVal(int idx, u32 opts)
{
    if (idx >= SOURCE_FIRST_CHANNEL && idx < SOURCE_FIRST_PPM)
        return MIXER_GetChannel((unsigned)(idx - SOURCE_FIRST_CHANNEL), (enum LimitMask)opts);
    if (idx < 0)
        return 0;
    return read_raw(raw, (unsigned)idx);
}

int MIXER_SourceAsBoolean(unsigned src)
{
    if (src == 0)
        return 0;
    s32 v = MIXER_GetSourceVal((int)(src & SOURCE_NUMBER_MASK), APPLY_SAFETY);
    if (src & SOURCE_INVERTED)
        v = -v;
    return v + 10000 > 1000;
}

// ---- Trim buttons ------------------------------------------------------------

void MIXER_RegisterTrimButtons(void)
{
    BUTTON_UnregisterCallback(&button_action);
    u32 mask = 0;
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        unsigned pos = Model.trims[i].pos, neg = Model.trims[i].neg;
        if (pos && pos <= 32)
            mask |= 1u << (pos - 1);
        if (neg && neg <= 32)
            mask |= 1u << (neg - 1);
    }
    BUTTON_RegisterCallback(&button_action, mask, BUTTON_PRESS | BUTTON_RELEASE | BUTTON_LONGPRESS,
                            MIXER_UpdateTrim, NULL);
}

static int button_in(u32 buttons, unsigned b)
{
    return b && b <= 32 && (buttons & (1u << (b - 1)));
}

static void announce(unsigned button, int on)
{
    if (button == 0 || button > NUM_BUTTON_VOICES)
        return;
    struct ButtonVoice *bv = &Model.voice.buttons[button - 1];
    u16 music_id = on ? bv->on : bv->off;
    if (music_id)
        MUSIC_Play(music_id);
}

// Trim buttons acting as a switch (step codes 191..194).
static void trim_as_switch(s8 *value, unsigned step, int decrease, unsigned button, unsigned flags)
{
    int press = (flags & BUTTON_PRESS) != 0;
    int release = (flags & BUTTON_RELEASE) != 0;
    switch (step) {
    case TRIM_ONOFF:
        if (press) {
            *value = decrease ? -100 : 100;
            announce(button, 1);
        }
        break;
    case TRIM_TOGGLE:
        if (press) {
            *value = *value == -100 ? 100 : -100;
            if (*value != -100)
                announce(button, 1);
        }
        break;
    case TRIM_MOMENTARY:
        if (press) {
            *value = 100;
            announce(button, 1);
        } else if (release) {
            *value = -100;
            announce(button, 0);
        }
        break;
    case TRIM_3POS:
        if (press) {
            *value = decrease ? -100 : 100;
            announce(button, 1);
        } else if (release) {
            *value = 0;
            announce(button, 0);
        }
        break;
    default:
        break;
    }
}

unsigned MIXER_UpdateTrim(u32 buttons, unsigned flags, void *data)
{
    (void)data;
    int longpress = (flags & BUTTON_LONGPRESS) != 0;
    s32 base = longpress ? 9 : 1;
    unsigned volume = Transmitter.volume * 10;
    for (unsigned i = 0; i < NUM_TRIMS; i++) {
        struct Trim *t = &Model.trims[i];
        int decrease;
        unsigned button;
        if (button_in(buttons, t->neg)) {
            decrease = 1;
            button = t->neg;
        } else if (button_in(buttons, t->pos)) {
            decrease = 0;
            button = t->pos;
        } else {
            continue;
        }
        s8 *value = MIXER_GetTrim(i);
        unsigned step = t->step;
        if (step >= TRIM_ONOFF) {
            trim_as_switch(value, step, decrease, button, flags);
            continue;
        }
        if (flags & BUTTON_RELEASE)
            continue;
        s32 s;
        if (step >= 100)
            s = (s32)step - 90;
        else if (step > 10)
            s = (s32)step * base / 10;
        else
            s = base;
        if (decrease)
            s = -s;
        s32 old = *value;
        s32 n = old + s;
        s32 v;
        int at_end = 1;
        if ((old > 0 && n <= 0) || (old < 0 && n >= 0))
            v = 0;  // the trim stops at the centre
        else if (n > 100)
            v = 100;
        else if (n < -100)
            v = -100;
        else {
            v = n;
            at_end = 0;
        }
        *value = (s8)v;
        if (at_end && longpress)
            BUTTON_InterruptLongPress();
        if (v == 0) {
            SOUND_SetFrequency(3951, volume);
            SOUND_StartWithoutVibrating(100, NULL);
        } else {
            u32 now = CLOCK_getms();
            if (now - last_trim_music_time > 150) {
                last_trim_music_time = now;
                unsigned freq;
                s32 as = s < 0 ? -s : s;
                s32 av = v < 0 ? -v : v;
                s32 aold = old < 0 ? -old : old;
                if (as <= 8)
                    freq = av > aold ? 1300 : 1000;
                else
                    freq = (unsigned)(av * 10 + 1000);
                SOUND_SetFrequency(freq, volume);
                SOUND_StartWithoutVibrating(100, NULL);
            }
        }
    }
    return 1;
}

// ---- Mixer list --------------------------------------------------------------

static inline int slot_used(const struct Mixer *m) { return (m->src & SOURCE_NUMBER_MASK) != 0; }

int MIXER_GetMixers(int ch, struct Mixer *mixers, int count)
{
    int n = 0;
    for (unsigned i = 0; i < NUM_MIXERS && n < count; i++) {
        struct Mixer *m = &Model.mixers[i];
        if (slot_used(m) && m->dest == ch)
            memcpy(&mixers[n++], m, sizeof(*m));
    }
    return n;
}

// Removes free slots and the mixers of destinations whose template has no
// mixers (none, cyclic); keeps the order. Returns the number of slots kept.
static unsigned compact_mixers(void)
{
    unsigned p = 0;
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        struct Mixer *m = &Model.mixers[i];
        if (!slot_used(m))
            continue;
        unsigned t = MIXER_GetTemplate(m->dest);
        if (t == MIXERTEMPLATE_NONE || template_is_cyclic(t))
            continue;
        if (p != i)
            memcpy(&Model.mixers[p], m, sizeof(*m));
        p++;
    }
    if (p < NUM_MIXERS)
        memset(&Model.mixers[p], 0, (NUM_MIXERS - p) * sizeof(struct Mixer));
    return p;
}

// Orders the list by destination, stable within a destination; drops slots
// whose destination is not a channel. One counting pass and one placing
// pass (every model load and every edit commit comes here).
static void regroup_mixers(void)
{
    static struct Mixer sorted[NUM_MIXERS];
    unsigned start[NUM_CHANNELS + 1] = {0};
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer *m = &Model.mixers[i];
        if (slot_used(m) && m->dest < NUM_CHANNELS)
            start[m->dest + 1]++;
    }
    for (int ch = 0; ch < NUM_CHANNELS; ch++)
        start[ch + 1] += start[ch];
    unsigned used = start[NUM_CHANNELS];
    for (unsigned i = 0; i < NUM_MIXERS; i++) {
        const struct Mixer *m = &Model.mixers[i];
        if (slot_used(m) && m->dest < NUM_CHANNELS)
            memcpy(&sorted[start[m->dest]++], m, sizeof(*m));
    }
    memset(&sorted[used], 0, (NUM_MIXERS - used) * sizeof(struct Mixer));
    memcpy(Model.mixers, sorted, sizeof(sorted));
}

int MIXER_SetMixers(struct Mixer *mixers, int count)
{
    if (!mixers || count < 0)
        count = 0;
    if (count > 0) {
        unsigned d = mixers[0].dest;
        int k = 0;
        for (unsigned i = 0; i < NUM_MIXERS; i++)
            if (slot_used(&Model.mixers[i]) && Model.mixers[i].dest != d)
                k++;
        if (count + k > NUM_MIXERS) {
            tfp_printf("Need %d free mixers, but only %d are available\n", count, NUM_MIXERS - k);
            return 0;
        }
        for (unsigned i = 0; i < NUM_MIXERS; i++)
            if (slot_used(&Model.mixers[i]) && Model.mixers[i].dest == d)
                Model.mixers[i].src = 0;
    }
    unsigned p = compact_mixers();
    for (int i = 0; i < count && p < NUM_MIXERS; i++) {
        struct Mixer m;
        memcpy(&m, &mixers[i], sizeof(m));
        // A fixed curve needs no input but must occupy a slot.
        if ((m.src & SOURCE_NUMBER_MASK) == 0 && CURVE_TYPE(&m.curve) == CURVE_FIXED)
            m.src = INP_AILERON;
        if ((m.src & SOURCE_NUMBER_MASK) == 0)
            continue;
        if (MIXER_GetTemplate(m.dest) != MIXERTEMPLATE_COMPLEX)
            m.flags |= MIXER_APPLY_TRIM;
        memcpy(&Model.mixers[p++], &m, sizeof(m));
    }
    regroup_mixers();
    return 1;
}

void MIXER_InitMixer(struct Mixer *mixer, unsigned ch)
{
    mixer->src = (u8)(ch + 1);
    mixer->dest = (u8)ch;
    mixer->scalar = 100;
    mixer->offset = 0;
    mixer->sw = 0;
    mixer->curve.type = (mixer->curve.type & CURVE_SMOOTHING) | CURVE_EXPO;
    memset(mixer->curve.points, 0, sizeof(mixer->curve.points));
}

const char *MIXER_TemplateName(enum TemplateType tmpl)
{
    switch (tmpl) {
    case MIXERTEMPLATE_NONE: return "None";
    case MIXERTEMPLATE_SIMPLE: return "Simple";
    case MIXERTEMPLATE_EXPO_DR: return "Expo&DR";
    case MIXERTEMPLATE_COMPLEX: return "Complex";
    case MIXERTEMPLATE_CYC1: return "Cyclic1";
    case MIXERTEMPLATE_CYC2: return "Cyclic2";
    case MIXERTEMPLATE_CYC3: return "Cyclic3";
    }
    return "Unknown";
}

const char *MIXER_SwashType(enum SwashType swash_type)
{
    switch (swash_type) {
    case SWASH_TYPE_NONE: return "None";
    case SWASH_TYPE_120: return "120";
    case SWASH_TYPE_120X: return "120X";
    case SWASH_TYPE_140: return "140";
    case SWASH_TYPE_90: return "90";
    default: return "";
    }
}

// Power-on state of the mixer's private data (tests).
void MIXER_Reset(void)
{
    MIXER_Init();
    memset(&plan, 0, sizeof(plan));
    memset(&pass_trims, 0, sizeof(pass_trims));
    memset(&last_pass, 0, sizeof(last_pass));
    BUTTON_UnregisterCallback(&button_action);
    memset(&button_action, 0, sizeof(button_action));
    last_trim_music_time = 0;
}
