// PPM output: the mixer outputs as a pulse train on the trainer port, one
// frame every 3000 us. Each channel is a pulse of "Center PW" + value x
// "Delta PW" / 100 % microseconds, separated by "Notch PW" low pulses; the
// number of channels that fit a frame of "Frame Size" at full deflection is
// what the protocol reports as its channel count.
#include "protocol/interface.h"

enum { CENTER_PW = 0, DELTA_PW = 1, NOTCH_PW = 2, PERIOD_PW = 3 };
enum {
    PPMOUT_PERIOD = 3000,
    PPMOUT_DEFAULT_CHANNELS = 6,
    PPMOUT_UNSET_CHANNELS = 10,
};

// Table ranges and defaults of the four options, in the order of ppm_opts.
struct PpmOptRange {
    s16 min, max, def;
};
static const PpmOptRange ppm_ranges[4] = {
    {1000, 1800, 1100},   // Center PW
    {100, 700, 400},      // Delta PW
    {100, 500, 400},      // Notch PW
    {10000, 30000, 22500},  // Frame Size
};

// Up to 12 pulse widths and the 0 that ends the list.
static volatile u16 pulses[NUM_OUT_CHANNELS + 1];
static u8 num_channels;

// A model that never had PPM options gets the defaults.
static void fill_defaults(void)
{
    if (Model.proto_opts[CENTER_PW] != 0)
        return;
    for (int i = 0; i < 4; i++)
        Model.proto_opts[i] = ppm_ranges[i].def;
}

// An option as used: the model's value held to the table's range (a value
// edited into the file by hand cannot make a width or the channel count
// absurd).
static s32 opt(int i)
{
    s32 v = Model.proto_opts[i];
    if (v < ppm_ranges[i].min)
        return ppm_ranges[i].min;
    if (v > ppm_ranges[i].max)
        return ppm_ranges[i].max;
    return v;
}

// Channels at full deflection, each with its notch, that fit into the frame
// after one notch; 10 while the options are unset.
static int max_channels(void)
{
    if (Model.proto_opts[CENTER_PW] == 0)
        return PPMOUT_UNSET_CHANNELS;
    int n = (int)((opt(PERIOD_PW) - opt(NOTCH_PW)) / (opt(CENTER_PW) + opt(DELTA_PW) + opt(NOTCH_PW)));
    return n > NUM_OUT_CHANNELS ? NUM_OUT_CHANNELS : n;
}

static u16 ppmout_cb(void)
{
    s32 center = opt(CENTER_PW), delta = opt(DELTA_PW);
    for (int i = 0; i < num_channels; i++) {
        s64 w = center + (s64)Channels[i] * delta / 10000;
        // 0 would end the list early and drop the channels after it.
        if (w < 1)
            w = 1;
        else if (w > 65535)
            w = 65535;
        pulses[i] = (u16)w;
    }
    pulses[num_channels] = 0;
    PPM_Enable((unsigned)opt(NOTCH_PW), pulses);
    return PPMOUT_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    if (Model.num_ppmin >> 6)
        return;  // the port is a trainer input
    PWM_Initialize();
    fill_defaults();
    int n = Model.num_channels;
    int max = max_channels();
    if (n > max)
        n = max;
    num_channels = (u8)n;
    CLOCK_StartTimer(1000, ppmout_cb);
}

proto_result_t PPMOUT_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        PWM_Stop();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
        return max_channels();
    case PROTOCMD_DEFAULT_NUMCHAN:
        return PPMOUT_DEFAULT_CHANNELS;
    case PROTOCMD_GETOPTIONS:
        fill_defaults();
        return (proto_result_t)ppm_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
