// DSM2 and DSMX on the CYRF6936. One command function serves both; the code
// branches on Model.protocol.
//
// A 22 ms frame carries up to 12 channels in one packet (up to 7 channels)
// or two (A and B). Each packet goes out twice, on two RF channels, with the
// CRC seed alternating between the base seed and its complement. DSM2 keeps
// two channels picked from the quietest part of the band; DSMX hops over 23
// channels generated from the transmitter identity. With telemetry on, the
// receiver's answer is taken in a window after the second copy.
//
// Packet layouts (16 bytes, 16-bit words high byte first):
//   bind: crc(2) ~m2 ~m3+model | bytes 0-3 again | sum(2) = 0x170 + bytes 0-7 |
//         0x01 num_channels protocol 0x00 | sum(2) continued over bytes 8-13
//   data: DSMX m2 m3+model, DSM2 ~m2 ~m3+model | seven slots: 0xFFFF empty, else
//         value (11 bits DSMX, 10 bits DSM2) | channel index << 11 (or << 10);
//         slot 0 of packet B has bit 15 set.
#include "protocol/interface.h"
#include "protocol/spi/cyrf6936.h"
#include "telemetry.h"

// Runs the radio link as a timer-driven state machine. DSM2_Cmds calls initialize, which resets
// the chip, derives channels, CRC seed and code columns from the fixed identity, and starts
// dsm2_cb; each callback does one step and returns the microseconds until the next. Write steps
// send the shared packet buffer, check steps wait for the end of transmission and retune through
// set_sop_data_crc, and read steps pass received bytes to the telemetry parser, which fills
// Telemetry. The packet, the hop and CRC indices and the state are file-wide, so the timer must be
// stopped before they are set up again.
enum {
    DSM_MAX_CHANNELS = 12,
    DSM_DEFAULT_CHANNELS = 7,
    DSM_BIND_MS = 2000,
    PKT_LEN = 16,
    DSMX_CHANNELS = 23,
};

// Indices into Model.proto_opts, read through option().
enum { PROTOOPTS_TELEMETRY = 0, PROTOOPTS_ORANGERX, PROTOOPTS_HIGHSPEED, PROTOOPTS_FLOGFILTER };
enum { OPT_OFF = 0, OPT_ON = 1 };

// The numeric order matters: dsm2_cb moves on with state++, so each write step must be followed
// directly by its check step, and each CH2 check by its read step.
enum State {
    DSM2_BIND = 0,
    DSM2_BIND_CHECK = 1,
    DSM2_CHANSEL = 2,
    DSM2_CH1_WRITE_A = 3,
    DSM2_CH1_CHECK_A = 4,
    DSM2_CH2_WRITE_A = 5,
    DSM2_CH2_CHECK_A = 6,
    DSM2_CH2_READ_A = 7,
    DSM2_CH1_WRITE_B = 8,
    DSM2_CH1_CHECK_B = 9,
    DSM2_CH2_WRITE_B = 10,
    DSM2_CH2_CHECK_B = 11,
    DSM2_CH2_READ_B = 12,
};

// Rows are chosen by RF channel modulo 5 and columns by the identity. The data code takes column
// data_col and the one after it, and data_col can be 7, hence nine columns although sop_col stops
// at 7.
static const u8 pncodes[5][9][8] = {
    {
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
        {0x88, 0x17, 0x13, 0x3B, 0x2D, 0xBF, 0x06, 0xD6},
        {0xF1, 0x94, 0x30, 0x21, 0xA1, 0x1C, 0x88, 0xA9},
        {0xD0, 0xD2, 0x8E, 0xBC, 0x82, 0x2F, 0xE3, 0xB4},
        {0x8C, 0xFA, 0x47, 0x9B, 0x83, 0xA5, 0x66, 0xD0},
        {0x07, 0xBD, 0x9F, 0x26, 0xC8, 0x31, 0x0F, 0xB8},
        {0xEF, 0x03, 0x95, 0x89, 0xB4, 0x71, 0x61, 0x9D},
        {0x40, 0xBA, 0x97, 0xD5, 0x86, 0x4F, 0xCC, 0xD1},
        {0xD7, 0xA1, 0x54, 0xB1, 0x5E, 0x89, 0xAE, 0x86},
    },
    {
        {0x83, 0xF7, 0xA8, 0x2D, 0x7A, 0x44, 0x64, 0xD3},
        {0x3F, 0x2C, 0x4E, 0xAA, 0x71, 0x48, 0x7A, 0xC9},
        {0x17, 0xFF, 0x9E, 0x21, 0x36, 0x90, 0xC7, 0x82},
        {0xBC, 0x5D, 0x9A, 0x5B, 0xEE, 0x7F, 0x42, 0xEB},
        {0x24, 0xF5, 0xDD, 0xF8, 0x7A, 0x77, 0x74, 0xE7},
        {0x3D, 0x70, 0x7C, 0x94, 0xDC, 0x84, 0xAD, 0x95},
        {0x1E, 0x6A, 0xF0, 0x37, 0x52, 0x7B, 0x11, 0xD4},
        {0x62, 0xF5, 0x2B, 0xAA, 0xFC, 0x33, 0xBF, 0xAF},
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
    },
    {
        {0x40, 0x56, 0x32, 0xD9, 0x0F, 0xD9, 0x5D, 0x97},
        {0x8E, 0x4A, 0xD0, 0xA9, 0xA7, 0xFF, 0x20, 0xCA},
        {0x4C, 0x97, 0x9D, 0xBF, 0xB8, 0x3D, 0xB5, 0xBE},
        {0x0C, 0x5D, 0x24, 0x30, 0x9F, 0xCA, 0x6D, 0xBD},
        {0x50, 0x14, 0x33, 0xDE, 0xF1, 0x78, 0x95, 0xAD},
        {0x0C, 0x3C, 0xFA, 0xF9, 0xF0, 0xF2, 0x10, 0xC9},
        {0xF4, 0xDA, 0x06, 0xDB, 0xBF, 0x4E, 0x6F, 0xB3},
        {0x9E, 0x08, 0xD1, 0xAE, 0x59, 0x5E, 0xE8, 0xF0},
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
    },
    {
        {0xC0, 0x90, 0x8F, 0xBB, 0x7C, 0x8E, 0x2B, 0x8E},
        {0x80, 0x69, 0x26, 0x80, 0x08, 0xF8, 0x49, 0xE7},
        {0x7D, 0x2D, 0x49, 0x54, 0xD0, 0x80, 0x40, 0xC1},
        {0xB6, 0xF2, 0xE6, 0x1B, 0x80, 0x5A, 0x36, 0xB4},
        {0x42, 0xAE, 0x9C, 0x1C, 0xDA, 0x67, 0x05, 0xF6},
        {0x9B, 0x75, 0xF7, 0xE0, 0x14, 0x8D, 0xB5, 0x80},
        {0xBF, 0x54, 0x98, 0xB9, 0xB7, 0x30, 0x5A, 0x88},
        {0x35, 0xD1, 0xFC, 0x97, 0x23, 0xD4, 0xC9, 0x88},
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
    },
    {
        {0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40, 0x93},
        {0xDC, 0x68, 0x08, 0x99, 0x97, 0xAE, 0xAF, 0x8C},
        {0xC3, 0x0E, 0x01, 0x16, 0x0E, 0x32, 0x06, 0xBA},
        {0xE0, 0x83, 0x01, 0xFA, 0xAB, 0x3E, 0x8F, 0xAC},
        {0x5C, 0xD5, 0x9C, 0xB8, 0x46, 0x9C, 0x7D, 0x84},
        {0xF1, 0xC6, 0xFE, 0x5C, 0x9D, 0xA5, 0x4F, 0xB7},
        {0x58, 0xB5, 0xB3, 0xDD, 0x0E, 0x28, 0xF1, 0xB0},
        {0x5F, 0x30, 0x3B, 0x56, 0x96, 0x45, 0xF4, 0xA1},
        {0x03, 0xBC, 0x6E, 0x8A, 0xEF, 0xBD, 0xFE, 0xF8},
    },
};

static const u8 orangerx_code[8] = {0x88, 0xE1, 0xD6, 0x31, 0x26, 0x5F, 0xBD, 0x40};

// The transmitter identity. This protocol does not read the chip's
// manufacturing ID: every transmitter speaks with the same identity.
static const u8 cyrfmfg_id[6] = {0xF7, 0x29, 0xF0, 0xBB, 0xA4, 0xCB};

// Output channel carried by each slot; 0xFF leaves the slot empty.
static const u8 ch_map7[7] = {1, 5, 2, 3, 0, 4, 6};
// The first seven entries are packet A, the last seven packet B. Indices at or above num_channels
// are sent as empty slots, so with 8 channels 8 to 11 stay blank.
static const u8 ch_map12[14] = {1, 5, 2, 4, 6, 10, 0xFF, 0, 7, 3, 8, 9, 11, 0xFF};
// Used for 8 to 10 channels with the high speed option. Indices 1, 2, 3 and 5 stand in both halves
// and so are refreshed every 11 ms, the others every 22 ms. The highest index is 9, so 11 or 12
// channels need ch_map12.
static const u8 ch_map14[14] = {1, 5, 2, 3, 4, 6, 8, 1, 5, 2, 3, 0, 7, 9};

static const u8 init_vals[][2] = {
    {CYRF_03_TX_CFG, 0x3F},         {CYRF_06_RX_CFG, 0x4A},         {CYRF_12_DATA64_THOLD, 0x0A},
    {CYRF_1B_TX_OFFSET_LSB, 0x55},  {CYRF_1C_TX_OFFSET_MSB, 0x05},  {CYRF_32_AUTO_CAL_TIME, 0x3C},
    {CYRF_35_AUTOCAL_OFFSET, 0x14}, {CYRF_01_TX_LENGTH, 0x10},      {CYRF_28_CLK_EN, 0x02},
};
static const u8 bind_vals[][2] = {
    {CYRF_03_TX_CFG, 0x3F}, {CYRF_10_FRAMING_CFG, 0x4A}, {CYRF_1E_RX_OVERRIDE, 0x14},
    {CYRF_1F_TX_OVERRIDE, 0x04}, {CYRF_14_EOP_CTRL, 0x02},
};
// Replaces the framing and override values that bind_vals set, so it has to be written before the
// first data packet; DSM2_CHANSEL does this on the way from bind to data.
static const u8 transfer_vals[][2] = {
    {CYRF_03_TX_CFG, 0x2F}, {CYRF_10_FRAMING_CFG, 0xEA}, {CYRF_1E_RX_OVERRIDE, 0x00},
    {CYRF_1F_TX_OVERRIDE, 0x00},
};

static u16 state;
static u8 packet[PKT_LEN];
static u8 channels[DSMX_CHANNELS];
// Index of the channel to tune next, not of the one on the air: set_sop_data_crc advances it after
// tuning. crcidx runs ahead in the same way.
static u8 chidx;
static u8 crcidx;
static u16 crc;
static u8 sop_col;
static u8 data_col;
static u8 num_channels;
static u8 model;
// Set from the start of a bind until check_leave_bind ends it, so it stays set into the data phase
// and selects failsafe values there.
static u8 binding;
static u8 gps_alt_high;  // altitude high digits from the last GPS status packet

static int is_dsmx(void) { return Model.protocol == PROTOCOL_DSMX; }
static int option(int idx) { return Model.proto_opts[idx]; }

static void write_regs(const u8 (*regs)[2], unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        CYRF_WriteRegister(regs[i][0], regs[i][1]);
}

static void cyrf_startup_config(void)
{
    write_regs(init_vals, NUM_ELEMS(init_vals));
    CYRF_WritePreamble(0x333304);
}

static void cyrf_transfer_config(void)
{
    write_regs(transfer_vals, NUM_ELEMS(transfer_vals));
}

// ---- Identity and channels ------------------------------------------------------

static void calc_identity(void)
{
    // Must run before build_bind_packet and set_sop_data_crc, which use these results. With this
    // identity crc is ~0xF729 = 0x08D6; the column sum is 247 + 41 + 240 + 2 = 530, and 530 & 7
    // gives sop_col 2 and data_col 5.
    crc = (u16)~(((u16)cyrfmfg_id[0] << 8) + cyrfmfg_id[1]);
    sop_col = (u8)((cyrfmfg_id[0] + cyrfmfg_id[1] + cyrfmfg_id[2] + 2) & 0x07);
    data_col = (u8)(7 - sop_col);
}

static u32 dsmx_seed(void)
{
    return ~(((u32)cyrfmfg_id[0] << 24) | ((u32)cyrfmfg_id[1] << 16) | ((u32)cyrfmfg_id[2] << 8) |
             cyrfmfg_id[3]);
}

// The 23 DSMX channels from the identity: an LCG draws candidates in 3..75,
// of which only those of odd parity against the seed count, each once, with
// at most 8, 7 and 8 channels in the lower, middle and upper band.
static void calc_dsmx_channels(void)
{
    u32 seed = dsmx_seed();
    u32 x = seed;
    int count = 0, lo = 0, mid = 0, hi = 0;
    while (count < DSMX_CHANNELS) {
        x = x * 0x0019660D + 0x3C6EF35F;
        u8 ch = (u8)(((x >> 8) % 73) + 3);
        // The low bits must differ. The seed here is ~0xF729F0BB = 0x08D60F44, which is even, so
        // only odd channels pass.
        if (((ch ^ seed) & 0x01) == 0)
            continue;
        int dup = 0;
        for (int i = 0; i < count; i++)
            dup |= channels[i] == ch;
        if (dup)
            continue;
        // The band limits 8 + 7 + 8 add up to exactly 23, so the loop ends only when all three
        // bands are full. A candidate for a full band is dropped without being counted.
        if (ch <= 27) {
            if (lo >= 8)
                continue;
            lo++;
        } else if (ch <= 51) {
            if (mid >= 7)
                continue;
            mid++;
        } else {
            if (hi >= 8)
                continue;
            hi++;
        }
        channels[count++] = ch;
    }
}

static void calc_dsm2_channels(void)
{
    u8 list[10];
    CYRF_FindBestChannels(list, 10, 5, 3, 75);
    u8 a = (u8)(rand32() % 10);
    u8 b;
    // Draws again until the indices differ, so the two channels come from different list entries.
    do {
        b = (u8)(rand32() % 10);
    } while (b == a);
    channels[0] = list[a];
    channels[1] = list[b];
}

// Tunes the next RF channel with its SOP and data codes and the CRC seed of
// this copy.
static void set_sop_data_crc(void)
{
    u8 ch = channels[chidx];
    // The row depends on the RF channel, so the codes must be loaded again at every hop. DSMX
    // channels start at 3, so ch - 2 cannot go negative; channel 27 gives 25 % 5 = row 0.
    u8 row = is_dsmx() ? (u8)((ch - 2) % 5) : (u8)(ch % 5);
    CYRF_ConfigRFChannel(ch);
    CYRF_ConfigCRCSeed(crcidx ? (u16)~crc : crc);
    CYRF_ConfigSOPCode(pncodes[row][sop_col]);
    // The data code is loaded as two 8-byte halves, so the two calls belong together and their
    // order matters.
    CYRF_ConfigDataCode(pncodes[row][data_col], 8);
    if (row == 3 && data_col == 7 && option(PROTOOPTS_ORANGERX) == OPT_ON)
        CYRF_ConfigDataCode(orangerx_code, 8);
    else
        CYRF_ConfigDataCode(pncodes[row][data_col + 1], 8);
    // Both indices advance on each call. In DSM2 they stay in step, so channels[0] always goes
    // with the base seed and channels[1] with its complement. DSMX has an odd number of channels,
    // so each channel gets the other seed on the next round.
    if (is_dsmx())
        chidx = (u8)((chidx + 1) % DSMX_CHANNELS);
    else
        chidx = (u8)(chidx ? 0 : 1);
    crcidx = (u8)!crcidx;
}

// ---- Packets ----------------------------------------------------------------------

static void build_bind_packet(void)
{
    packet[0] = (u8)(crc >> 8);
    packet[1] = (u8)(crc & 0xFF);
    packet[2] = (u8)~cyrfmfg_id[2];
    packet[3] = (u8)((u8)~cyrfmfg_id[3] + model);
    packet[4] = packet[0];
    packet[5] = packet[1];
    packet[6] = packet[2];
    packet[7] = packet[3];
    // Example for DSM2 with 7 channels and model 0: bytes 0-3 are 08 D6 0F 44, which sum to 305,
    // so the first sum is 368 + 2 x 305 = 978 = 0x03D2.
    u16 sum = 0x170;
    for (int i = 0; i < 8; i++)
        sum = (u16)(sum + packet[i]);
    packet[8] = (u8)(sum >> 8);
    packet[9] = (u8)(sum & 0xFF);
    packet[10] = 0x01;
    packet[11] = num_channels;
    // DSMX reports 0xB2 for two packets a frame and also for one packet with telemetry on. DSM2
    // ignores the telemetry option here; its value equals the number of packets in a frame.
    if (is_dsmx())
        packet[12] = (num_channels <= 7 && option(PROTOOPTS_TELEMETRY) == OPT_OFF) ? 0xA2 : 0xB2;
    else
        packet[12] = num_channels <= 7 ? 0x01 : 0x02;
    packet[13] = 0x00;
    // The running sum is not restarted and takes in the two bytes of the first sum. In the example
    // it grows by 3 + 210 + 1 + 7 + 1 + 0 = 222 to 1200, stored as 04 B0.
    for (int i = 8; i < 14; i++)
        sum = (u16)(sum + packet[i]);
    packet[14] = (u8)(sum >> 8);
    packet[15] = (u8)(sum & 0xFF);
}

// Binding ends when the sticks move or when the bind dialog was closed (its
// OK button ends the bind state); until then failsafe values are sent.
static void check_leave_bind(void)
{
    if (!binding)
        return;
    if (PROTOCOL_SticksMoved(0) || !PROTOCOL_Binding()) {
        PROTOCOL_SetBindState(0);
        binding = 0;
    }
}

static void build_data_packet(int upper)
{
    // Comes first so that the packet in which binding ends already carries live values in all its
    // slots.
    check_leave_bind();
    const u8 *map;
    if (num_channels <= 7)
        map = ch_map7;
    else if (num_channels <= 10 && option(PROTOOPTS_HIGHSPEED) == OPT_ON)
        map = ch_map14 + (upper ? 7 : 0);
    else
        map = ch_map12 + (upper ? 7 : 0);
    const int dsmx = is_dsmx();
    packet[0] = dsmx ? cyrfmfg_id[2] : (u8)~cyrfmfg_id[2];
    packet[1] = (u8)((dsmx ? cyrfmfg_id[3] : (u8)~cyrfmfg_id[3]) + model);
    // One third of the span stands for 100 percent. In DSMX 10000 gives 1024 + 682 = 1706 and
    // -10000 gives 342; 150 percent gives 2047, the last value that fits. In DSM2 100 percent
    // gives 512 + 341 = 853.
    const s32 span = dsmx ? 2048 : 1024;
    const int bits = dsmx ? 11 : 10;
    for (int i = 0; i < 7; i++) {
        u8 idx = map[i];
        u16 word;
        // The comparison with num_channels applies only to two-packet frames. With one packet all
        // seven slots are filled, so a 6-channel model sends index 6 as well.
        if (idx == 0xFF || (num_channels > 7 && idx >= num_channels)) {
            word = 0xFFFF;
        } else {
            s32 value;
            // While binding, only channels with failsafe enabled send it; the others already
            // follow the live value. The failsafe is in percent, hence 100 here and 10000 below.
            if (binding && (Model.limits[idx].flags & CH_FAILSAFE_EN))
                value = span / 2 + (span / 3) * Model.limits[idx].failsafe / 100;
            else
                value = span / 2 + (s32)((s64)(span / 3) * Channels[idx] / 10000);
            // The clamp keeps an extreme value from spilling into the channel index bits above it.
            if (value < 0)
                value = 0;
            if (value > span - 1)
                value = span - 1;
            // Index 1 at centre in DSMX is 1024 | 1 << 11 = 0x0C00. The highest index, 11, reaches
            // only bit 14, which leaves bit 15 free for the packet B mark: the same slot then
            // reads 0x8C00.
            word = (u16)(value | (idx << bits));
            if (upper && i == 0)
                word |= 0x8000;
        }
        packet[2 + 2 * i] = (u8)(word >> 8);
        packet[3 + 2 * i] = (u8)(word & 0xFF);
    }
}

// ---- Telemetry ------------------------------------------------------------------

// The nibbles of x as decimal digits, least significant nibble first.
static u32 bcd(u32 x)
{
    // 0x1234 gives 1234. Nibbles above 9 are not rejected but counted at their value: 0x1A gives
    // 10 + 10 = 20.
    u32 v = 0, scale = 1;
    for (int i = 0; i < 8; i++) {
        v += (x & 0x0F) * scale;
        x >>= 4;
        scale *= 10;
    }
    return v;
}

// Milliseconds of arc from four BCD bytes: degrees in b3, then minutes with
// four decimals in b2 b1 b0.
static u32 coord(const u8 *b)
{
    // One minute is 60000 ms of arc, so one ten-thousandth of it is 6. Bytes 00 15 30 45 are 45
    // degrees 30.1500 minutes: 162000000 + 301500 x 6 = 163809000.
    return bcd(b[3]) * 3600000u + bcd(((u32)b[2] << 16) | ((u32)b[1] << 8) | b[0]) * 6u;
}

static void set_word(int idx, u16 w)
{
    // 0xFFFF is stored but not marked as updated, so a field without a reading does not count as
    // fresh.
    Telemetry.value[idx] = w;
    if (w != 0xFFFF)
        TELEMETRY_SetUpdated(idx);
}

// Decides whether a whole flight log packet is stored; one implausible counter drops all seven
// words. With the filter option off everything passes.
static int flog_accepted(const u16 *w)
{
    if (option(PROTOOPTS_FLOGFILTER) != OPT_ON)
        return 1;
    if (w[6] > 15)
        return 0;
    // A rise in holds, already limited to 15, is accepted at once without checking the size of the
    // jump in the other counters.
    if ((u16)Telemetry.value[TELEM_DSM_FLOG_HOLDS] < w[6])
        return 1;
    // Limits only upward jumps: with 100 stored, 610 passes and 611 does not, while a counter that
    // fell back to 0 passes. The sum is formed in 32 bits so that it cannot wrap, and a fade of
    // 0xFFFF is skipped.
    for (int i = 1; i <= 4; i++) {
        if (w[i] != 0xFFFF &&
            w[i] > (u32)(u16)Telemetry.value[TELEM_DSM_FLOG_FADESA + i - 1] + 510)
            return 0;
    }
    if (w[5] > (u32)(u16)Telemetry.value[TELEM_DSM_FLOG_FRAMELOSS] + 510)
        return 0;
    return 1;
}

static void parse_telemetry_packet(const u8 *p)
{
    // These three tables run in parallel: packet type, first telemetry index, and number of words
    // copied to consecutive indices. A new type needs an entry in each, and the telemetry indices
    // must keep the order of the words.
    static const u8 list_types[] = {0x03, 0x11, 0x12, 0x14, 0x40, 0x7F, 0xFF};
    static const u8 list_first[] = {TELEM_DSM_AMPS1,         TELEM_DSM_AIRSPEED,
                                    TELEM_DSM_ALTITUDE,      TELEM_DSM_GFORCE_X,
                                    TELEM_DSM_VARIO_ALTITUDE, TELEM_DSM_FLOG_FADESA,
                                    TELEM_DSM_FLOG_FADESA};
    static const u8 list_len[] = {1, 1, 2, 7, 7, 7, 7};
    u8 type = p[0];
    u16 w[8];  // w[1] .. w[7]
    w[0] = 0;
    // These types, the two GPS packets among them, send the low byte first; all others send the
    // high byte first. w[1] comes from bytes 2 and 3, so word i starts at byte 2 * i.
    int le = (type >= 0x15 && type <= 0x18) || type == 0x34;
    for (int i = 1; i <= 7; i++)
        w[i] = le ? (u16)(p[2 * i] | (p[2 * i + 1] << 8)) : (u16)((p[2 * i] << 8) | p[2 * i + 1]);

    for (unsigned t = 0; t < sizeof(list_types); t++) {
        if (type != list_types[t])
            continue;
        if (list_first[t] == TELEM_DSM_FLOG_FADESA && !flog_accepted(w))
            return;
        for (int i = 0; i < list_len[t]; i++)
            set_word(list_first[t] + i, w[i + 1]);
        return;
    }
    switch (type) {
    case 0x7E:
    case 0xFE:
        // The word is taken as a period in microseconds: 20000 gives 3000 rpm. Periods under 200
        // and the 0xFFFF marker yield 0, which also rules out a division by zero.
        Telemetry.value[TELEM_DSM_FLOG_RPM1] = (w[1] == 0xFFFF || w[1] < 200) ? 0 : 60000000 / w[1];
        Telemetry.value[TELEM_DSM_FLOG_VOLT2] = w[2];
        // Fahrenheit to Celsius in whole degrees: 212 gives (1060 - 160) / 9 = 100. The word is
        // read as signed, and 0x7FFF is stored as 0.
        Telemetry.value[TELEM_DSM_FLOG_TEMP1] = w[3] == 0x7FFF ? 0 : ((s32)(s16)w[3] * 5 - 160) / 9;
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_RPM1);
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_VOLT2);
        TELEMETRY_SetUpdated(TELEM_DSM_FLOG_TEMP1);
        break;
    case 0x17:  // GPS status
        // 5556 / 108 is about 51.44, the mm/s in a tenth of a knot: digits 0100 give 5144.
        Telemetry.gps.velocity = bcd(w[1]) * 5556 / 108;
        // Packs hours from bit 12, minutes from bit 6 and seconds from bit 0: 12:34:56 becomes
        // 49152 + 2176 + 56 = 51384.
        Telemetry.gps.time = ((bcd(p[7]) & 0x1F) << 12) | ((bcd(p[6]) & 0x3F) << 6) | (bcd(p[5]) & 0x3F);
        Telemetry.gps.satcount = (u8)bcd(p[8]);
        gps_alt_high = p[9];
        TELEMETRY_SetUpdated(TELEM_GPS_SPEED);
        TELEMETRY_SetUpdated(TELEM_GPS_TIME);
        TELEMETRY_SetUpdated(TELEM_GPS_SATCOUNT);
        break;
    case 0x16: {  // GPS position
        u8 flags = p[15];
        // The altitude is split over two packet types. High digits 01 from the status packet and
        // 2345 here form 0x01234500, so 1234500; the two zero digits multiply by 100. Until a
        // first status packet arrives the high digits are 0.
        s32 alt = (s32)bcd(((u32)gps_alt_high << 24) | ((u32)w[1] << 8));
        Telemetry.gps.altitude = (flags & 0x80) ? -alt : alt;
        s32 lat = (s32)coord(&p[4]);
        Telemetry.gps.latitude = (flags & 0x01) ? lat : -lat;
        u32 lon = coord(&p[8]);
        // Two BCD digits hold degrees only up to 99, so a flag adds the missing 100 degrees: 100 x
        // 3600000.
        if (flags & 0x04)
            lon += 360000000u;
        Telemetry.gps.longitude = (flags & 0x02) ? (s32)lon : -(s32)lon;
        Telemetry.gps.heading = (u16)bcd(w[6]);
        TELEMETRY_SetUpdated(TELEM_GPS_ALT);
        TELEMETRY_SetUpdated(TELEM_GPS_LAT);
        TELEMETRY_SetUpdated(TELEM_GPS_LONG);
        TELEMETRY_SetUpdated(TELEM_GPS_HEADING);
        break;
    }
    default:
        break;
    }
}

void DSM_ParseTelemetryPacket(const u8 *rx, u8 len)
{
    // Only a complete reception carries a whole packet; a shorter one would
    // leave bytes of the last packet sent in the buffer.
    if (len < PKT_LEN)
        return;
    // This overwrites the transmit buffer. It must not happen between the two copies of a data
    // packet, since the second copy is sent from the same bytes; after the read step
    // build_data_packet fills all 16 bytes again.
    memcpy(packet, rx, PKT_LEN);
    parse_telemetry_packet(packet);
}

// ---- Sequencer --------------------------------------------------------------------

static int wait_tx_done(int tries)
{
    // Polls a limited number of times and returns the last status read, whether or not the
    // transmission ended, so a caller that cares must test the bits itself.
    u8 reg = 0;
    for (int i = 0; i < tries; i++) {
        reg = CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        if (reg & 0x02)
            break;
    }
    return reg;
}

static void receive_window(void)
{
    u8 rx_state = CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    // The completion and error bits may not appear at the same moment, so when only completion is
    // seen the register is read once more and both readings are combined. Any error bit then
    // discards the reception.
    if ((rx_state & 0x03) == 0x02)
        rx_state |= CYRF_ReadRegister(CYRF_07_RX_IRQ_STATUS);
    if ((rx_state & 0x07) != 0x02)
        return;
    CYRF_WriteRegister(CYRF_07_RX_IRQ_STATUS, 0x80);
    u8 len = CYRF_ReadRegister(CYRF_09_RX_COUNT);
    // The length comes from the chip; the limit keeps the read inside rx.
    if (len > PKT_LEN)
        len = PKT_LEN;
    u8 rx[PKT_LEN];
    CYRF_ReadDataPacketLen(rx, len);
    DSM_ParseTelemetryPacket(rx, len);
}

static u16 dsm2_cb(void)
{
    // The delays of one round add up to the frame. One packet without telemetry: 1550 + 2460 +
    // 1550 + 16440 = 22000 us. Two packets: 1550 + 2460 + 1550 + 5440 = 11000 each. With telemetry
    // the last term becomes 4840 + 600, plus 11000 more in a one-packet frame. A change to one
    // delay has to be balanced in another on the same path.
    switch (state) {
    case DSM2_BIND:
        state++;
        CYRF_WriteDataPacket(packet);
        return 8500;
    case DSM2_BIND_CHECK:
        state++;
        CYRF_ReadRegister(CYRF_04_TX_IRQ_STATUS);
        return 1500;
    case DSM2_CHANSEL:
        cyrf_transfer_config();
        CYRF_SetTxRxMode(TX_EN);
        // Both indices restart here, so the first data packet goes out on channels[0] with the
        // base seed.
        chidx = 0;
        crcidx = 0;
        state = DSM2_CH1_WRITE_A;
        set_sop_data_crc();
        return 10000;
    case DSM2_CH1_WRITE_A:
    case DSM2_CH1_WRITE_B:
        build_data_packet(state == DSM2_CH1_WRITE_B);
        CYRF_WriteDataPacket(packet);
        state++;
        return 1550;
    case DSM2_CH2_WRITE_A:
    case DSM2_CH2_WRITE_B:
        // The buffer is not rebuilt, so the second copy is identical to the first and only
        // channel, codes and seed differ.
        CYRF_WriteDataPacket(packet);
        state++;
        return 1550;
    case DSM2_CH1_CHECK_A:
    case DSM2_CH1_CHECK_B: {
        u8 reg = (u8)wait_tx_done(20);
        if (option(PROTOOPTS_TELEMETRY) == OPT_ON &&
            ((reg & 0x22) == 0x20 || (CYRF_ReadRegister(CYRF_02_TX_CTRL) & 0x80))) {
            // The transmission hung: start the chip over.
            CYRF_Reset();
            // The reset loses the register setup, so both configurations are written again before
            // set_sop_data_crc below restores channel, codes and seed. The indices are untouched,
            // so the hop sequence goes on.
            cyrf_startup_config();
            cyrf_transfer_config();
            CYRF_SetTxRxMode(TX_EN);
        }
        set_sop_data_crc();
        state++;
        return 2460;
    }
    case DSM2_CH2_CHECK_A:
    case DSM2_CH2_CHECK_B:
        wait_tx_done(21);
        // Takes up a changed power setting once a frame, after the second copy of packet A. The
        // 0x28 bits are those that transfer_vals also sets in this register.
        if (state == DSM2_CH2_CHECK_A)
            CYRF_WriteRegister(CYRF_03_TX_CFG, (u8)(Model.tx_power | 0x28));
        if (option(PROTOOPTS_TELEMETRY) == OPT_ON) {
            state++;
            // No retuning before the window: the chip listens on the channel and codes of the copy
            // just sent. The read step calls set_sop_data_crc afterwards.
            CYRF_SetTxRxMode(RX_EN);
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
            return 4840;
        }
        set_sop_data_crc();
        if (state == DSM2_CH2_CHECK_A) {
            if (num_channels <= 7) {
                state = DSM2_CH1_WRITE_A;
                return 16440;
            }
            state = DSM2_CH1_WRITE_B;
            return 5440;
        }
        state = DSM2_CH1_WRITE_A;
        return 5440;
    case DSM2_CH2_READ_A:
    case DSM2_CH2_READ_B:
        receive_window();
        if (state == DSM2_CH2_READ_A && num_channels <= 7) {
            // One packet a frame: keep receiving for the rest of it.
            state = DSM2_CH2_READ_B;
            // Forces the running receive to end and waits, for at most 21 reads, until the chip
            // clears the bit; only then is the receiver started again.
            CYRF_WriteRegister(CYRF_0F_XACT_CFG, (u8)(CYRF_ReadRegister(CYRF_0F_XACT_CFG) | 0x20));
            for (int i = 0; i < 21; i++)
                if (!(CYRF_ReadRegister(CYRF_0F_XACT_CFG) & 0x20))
                    break;
            CYRF_WriteRegister(CYRF_05_RX_CTRL, 0x80);
            return 11000;
        }
        state = state == DSM2_CH2_READ_A ? DSM2_CH1_WRITE_B : DSM2_CH1_WRITE_A;
        CYRF_SetTxRxMode(TX_EN);
        set_sop_data_crc();
        return 600;
    default:
        state = DSM2_CHANSEL;
        return 10000;
    }
}

static void initialize(int bind)
{
    // The callback uses the same chip and variables, so it must not run during the setup.
    CLOCK_StopTimer();
    CYRF_Reset();
    cyrf_startup_config();
    if (is_dsmx())
        calc_dsmx_channels();
    else
        calc_dsm2_channels();
    calc_identity();
    crcidx = 0;
    chidx = 0;
    model = 0;
    u8 n = Model.num_channels;
    // Limits the channel count to 6..12. This has to precede build_bind_packet, which sends the
    // number.
    num_channels = n < 6 ? (u8)6 : n > DSM_MAX_CHANNELS ? (u8)DSM_MAX_CHANNELS : n;
    if (bind) {
        state = DSM2_BIND;
        PROTOCOL_SetBindState(DSM_BIND_MS);
        write_regs(bind_vals, NUM_ELEMS(bind_vals));
        CYRF_ConfigRFChannel(0x0D);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        CYRF_ConfigDataCode(pncodes[0][8], 8);
        build_bind_packet();
        binding = 1;
    } else {
        state = DSM2_CHANSEL;
        binding = 0;
    }
    // Bind and normal start meet here; the first callback comes 10 ms later in the state chosen
    // above.
    CYRF_SetTxRxMode(TX_EN);
    CLOCK_StartTimer(10000, dsm2_cb);
}

proto_result_t DSM2_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
        initialize(0);
        return 0;
    case PROTOCMD_BIND:
        initialize(1);
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        // The timer stops before the reset, or a pending callback would go on driving the chip.
        CLOCK_StopTimer();
        return CYRF_Reset() ? 1 : -1;
    case PROTOCMD_CHECK_AUTOBIND:
        return 0;
    case PROTOCMD_NUMCHAN:
        return DSM_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return DSM_DEFAULT_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        // The air identity is the same for every transmitter and no fixed ID
        // changes it, so there is no user ID in use to report.
        return 0;
    case PROTOCMD_GETOPTIONS:
        return (proto_result_t)dsm_opts;
    case PROTOCMD_TELEMETRYSTATE:
        return option(PROTOOPTS_TELEMETRY) == OPT_ON ? PROTO_TELEM_ON : PROTO_TELEM_OFF;
    case PROTOCMD_TELEMETRYTYPE:
        return TELEM_DSM;
    default:
        return 0;
    }
}
