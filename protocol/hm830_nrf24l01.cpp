// HM830 (the HM830 remote-controlled paper plane and its kin) on the
// nRF24L01: plain frames at 1 Mbps with auto-acknowledge, one 7-byte packet
// every 14000 us to a 5-byte address on one RF channel.
//
// Binding, at every start: the bind dialog stays open while a bind packet
// goes every 20000 us to the bind address 35 C2 8D 61 47, on the seven
// bind channels 0x0A, 0x14, .. 0x46 in turn; each slot first asks whether
// the last bind packet was acknowledged (the chip's TX_DS). The first
// acknowledged one ends binding and data follows at once. A chip that
// never reports (the echo bus) keeps it cycling; nothing waits. Bound, the
// acknowledgements are not looked at.
//
// Identity: the common nRF24L01 identity; the address is its four bytes
// (least significant first) and the low byte of one more step; the RF
// channel (5..74) is cut from the step after.
//
// Data packet (7 bytes), channels in TAER order, each
// (value + 10000) x 255 / 20000 (0..255):
//   0    throttle (Ch1)
//   1    aileron (Ch2)
//   2    elevator (Ch3)
//   3    rudder (Ch4)
//   4    0x01 turbo (Ch5)
//   5    0
//   6    sum of bytes 0..5
// Bind packet (7 bytes): 0-4 the data address, 5 the RF channel, 6 sum of
// bytes 0..5.
//
// A channel beyond the model's channel count reads as centre (off).
#include "protocol/interface.h"
#include "protocol/nrf24l01_common.h"

enum {
    HM830_PAYLOAD = 7,
    HM830_ADDR_LEN = 5,
    HM830_MAX_CHANNELS = 5,
    HM830_PERIOD = 14000,
    HM830_BIND_PERIOD = 20000,
    HM830_BIND_CHANNELS = 7,
};

enum Phase { HM830_INIT = 0, HM830_BIND, HM830_DATA };

static const u8 bind_addr[HM830_ADDR_LEN] = {0x35, 0xC2, 0x8D, 0x61, 0x47};
static const u8 bind_channels[HM830_BIND_CHANNELS] = {0x0A, 0x14, 0x1E, 0x28, 0x32, 0x3C, 0x46};

static enum Phase phase;
static u8 packet[HM830_PAYLOAD];
static u8 tx_addr[HM830_ADDR_LEN];
static u8 rf_channel;
static u8 bind_idx;
static u8 bind_out;   // a bind packet went and was not yet asked about
static u8 tx_power;

static void set_identity(void)
{
    u32 lfsr = NRFPROTO_IdentitySeed();
    for (int i = 0; i < 4; i++)
        tx_addr[i] = (u8)(lfsr >> (8 * i));
    tx_addr[4] = (u8)NRFPROTO_IdentityNext(&lfsr);
    NRFPROTO_HopChannels(&lfsr, &rf_channel, 1, 5, 74);
}

static void set_address(const u8 *addr)
{
    // The acknowledgement comes back on pipe 0, which must listen on the
    // address sent to.
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, HM830_ADDR_LEN);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, HM830_ADDR_LEN);
}

static void hm830_init(void)
{
    const struct NRFProtoSetup setup = {
        .config = 0x0C,     // EN_CRC, CRCO: 2-byte CRC, powered down
        .en_aa = 0x01,      // auto-acknowledge on pipe 0
        .en_rxaddr = 0x01,
        .setup_aw = 0x03,   // 5-byte addresses
        .setup_retr = 0x15, // 500 us between retries, 5 retries
        .rf_ch = bind_channels[0],
        .bitrate = NRF24L01_BR_1M,
        .power = tx_power,
    };
    NRFPROTO_ChipSetup(&setup);
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, HM830_PAYLOAD);
    set_address(bind_addr);
    NRF24L01_ProbeBK2421(BK2421_BANK1_HM830, "");
}

static void send_data(void)
{
    const u8 num = NRFPROTO_NumChannels(HM830_MAX_CHANNELS);
    for (int ch = 0; ch < 4; ch++)
        packet[ch] = (u8)NRFPROTO_Scale(ch, num, 0, 255);
    packet[4] = NRFPROTO_Switch(4, num) ? 0x01 : 0x00;
    packet[5] = 0;
    NRFPROTO_AddSum(packet, HM830_PAYLOAD);
    NRFPROTO_Send(packet, HM830_PAYLOAD);
}

static u16 hm830_callback(void)
{
    switch (phase) {
    case HM830_INIT:
        NRF24L01_FlushTx();
        NRF24L01_SetTxRxMode(TX_EN);
        bind_idx = 0;
        bind_out = 0;
        phase = HM830_BIND;
        return 150;
    case HM830_BIND:
        if (bind_out && NRFPROTO_PacketAck() == PKT_ACKED) {
            set_address(tx_addr);
            NRF24L01_WriteReg(NRF24L01_05_RF_CH, rf_channel);
            phase = HM830_DATA;
            NRFPROTO_BindDone(1);
            send_data();
            return HM830_PERIOD;
        }
        memcpy(packet, tx_addr, HM830_ADDR_LEN);
        packet[5] = rf_channel;
        NRFPROTO_AddSum(packet, HM830_PAYLOAD);
        NRFPROTO_SendOn(bind_channels[bind_idx], packet, HM830_PAYLOAD);
        bind_idx = (u8)((bind_idx + 1) % HM830_BIND_CHANNELS);
        bind_out = 1;
        return HM830_BIND_PERIOD;
    case HM830_DATA:
        NRFPROTO_ApplyPower(&tx_power);
        send_data();
        return HM830_PERIOD;
    }
    return HM830_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    tx_power = Model.tx_power;
    set_identity();
    hm830_init();
    NRFPROTO_BindOpen();
    phase = HM830_INIT;
    CLOCK_StartTimer(50000, hm830_callback);
}

proto_result_t HM830_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
    case PROTOCMD_RESET:
        return NRFPROTO_Stop();
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
    case PROTOCMD_DEFAULT_NUMCHAN:
        return HM830_MAX_CHANNELS;
    case PROTOCMD_CURRENT_ID:
        return Model.fixed_id;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
