// Shared pieces of the nRF24L01 toy-model protocols (see the header for how
// a member puts them together).
#include "protocol/nrf24l01_common.h"

#include "music.h"

u32 NRFPROTO_IdentitySeed(void)
{
    u32 lfsr = 0xB2C54A2F;
    if (Model.fixed_id) {
        u32 id = Model.fixed_id;
        for (int i = 0; i < 4; i++, id >>= 8)
            rand32_r(&lfsr, (u8)(id & 0xFF));
    }
    for (int i = 0; i < 4; i++)
        rand32_r(&lfsr, 0);
    return lfsr;
}

u32 NRFPROTO_IdentityNext(u32 *lfsr) { return rand32_r(lfsr, 0); }

u8 NRFPROTO_NumChannels(u8 proto_max)
{
    u8 n = Model.num_channels;
    if (n > proto_max)
        n = proto_max;
    // This second cap holds even when a caller passes a `proto_max` larger than the Channels
    // array, so the result can be used as an index bound.
    if (n > NUM_OUT_CHANNELS)
        n = NUM_OUT_CHANNELS;
    return n;
}

s32 scale_channel(int ch, s32 destMin, s32 destMax)
{
    s32 v = (ch >= 0 && ch < NUM_OUT_CHANNELS) ? Channels[ch] : 0;
    if (v > 10000)
        v = 10000;
    else if (v < -10000)
        v = -10000;
    // The 64-bit product keeps wide target ranges from overflowing. For 0..255 a value of 0 gives
    // 10000 x 255 / 20000 = 127, and the ends give 0 and 255.
    return destMin + (s32)((s64)(v + 10000) * (destMax - destMin) / 20000);
}

s32 NRFPROTO_Scale(int ch, u8 num_channels, s32 destMin, s32 destMax)
{
    // The midpoint equals what scale_channel() returns for 0, also when reversed: 255..0 gives 255
    // - 127 = 128 either way.
    if (ch < 0 || ch >= num_channels)
        return destMin + (destMax - destMin) / 2;
    return scale_channel(ch, destMin, destMax);
}

int NRFPROTO_Switch(int ch, u8 num_channels)
{
    return ch >= 0 && ch < num_channels && ch < NUM_OUT_CHANNELS && Channels[ch] > 0;
}

u32 NRFPROTO_Flags(const struct NRFProtoFlag *flags, int count, u8 num_channels)
{
    u32 bits = 0;
    for (int i = 0; i < count; i++)
        if (NRFPROTO_Switch(flags[i].ch, num_channels))
            bits |= flags[i].bit;
    return bits;
}

void NRFPROTO_HopChannels(u32 *lfsr, u8 *out, int n, u8 lo, u8 hi)
{
    // A range with hi below lo counts as the single channel lo, which also keeps the modulo below
    // from dividing by zero.
    const int span = hi >= lo ? hi - lo + 1 : 1;
    // With more entries than channels the search could not find a free one. Entries of `out`
    // beyond the reduced n are left unwritten.
    if (n > span)
        n = span;
    for (int i = 0; i < n; i++) {
        u32 r = NRFPROTO_IdentityNext(lfsr);
        int c = lo + (int)((r >> 8) % (u32)span);
        // Linear probing: with lo 2, hi 4 and channel 4 already taken, a second 4 wraps to 2.
        // Since i is below span, a free channel turns up within span tries.
        for (int tries = 0; tries < span; tries++) {
            int taken = 0;
            for (int j = 0; j < i; j++)
                taken |= out[j] == c;
            if (!taken)
                break;
            c = c >= lo + span - 1 ? lo : c + 1;
        }
        out[i] = (u8)c;
    }
}

void NRFPROTO_ChipSetup(const struct NRFProtoSetup *s)
{
    NRF24L01_Initialize();
    NRF24L01_WriteReg(NRF24L01_00_CONFIG, s->config);
    NRF24L01_WriteReg(NRF24L01_01_EN_AA, s->en_aa);
    NRF24L01_WriteReg(NRF24L01_02_EN_RXADDR, s->en_rxaddr);
    NRF24L01_WriteReg(NRF24L01_03_SETUP_AW, s->setup_aw);
    NRF24L01_WriteReg(NRF24L01_04_SETUP_RETR, s->setup_retr);
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, s->rf_ch);
    NRF24L01_SetBitrate(s->bitrate);
    NRF24L01_SetPower(s->power);
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);  // clear RX_DR, TX_DS, MAX_RT
}

void NRFPROTO_PlainPipe(u8 width, const u8 *addr, u8 addr_len)
{
    NRF24L01_WriteReg(NRF24L01_11_RX_PW_P0, width);
    NRF24L01_WriteRegisterMulti(NRF24L01_10_TX_ADDR, addr, addr_len);
    NRF24L01_WriteRegisterMulti(NRF24L01_0A_RX_ADDR_P0, addr, addr_len);
}

int NRFPROTO_ApplyPower(u8 *tx_power)
{
    if (*tx_power == Model.tx_power)
        return 0;
    *tx_power = Model.tx_power;
    NRF24L01_SetPower(*tx_power);
    return 1;
}

void NRFPROTO_BindCounted(u32 count, u32 period_us)
{
    // The product is formed in 64 bits before dividing; 20 packets at 2625 us give 52500 / 1000 =
    // 52 ms.
    u32 ms = (u32)((u64)count * period_us / 1000);
    // PROTOCOL_SetBindState() takes 0 as the end of binding, so a very short bind is rounded up to
    // 1 ms.
    if (ms == 0)
        ms = 1;
    if (ms == 0xFFFFFFFF)
        ms = 0xFFFFFFFE;  // a count, not the open-ended marker
    PROTOCOL_SetBindState(ms);
}

void NRFPROTO_BindOpen(void) { PROTOCOL_SetBindState(0xFFFFFFFF); }

void NRFPROTO_BindDone(int music)
{
    PROTOCOL_SetBindState(0);
    if (music)
        MUSIC_Play(MUSIC_DONE_BINDING);
}

enum NRFPacketState NRFPROTO_PacketAck(void)
{
    // Both bits set (0x30) matches neither case and counts as pending, which is how a STATUS of
    // 0xFF ends up there.
    switch (NRF24L01_ReadReg(NRF24L01_07_STATUS) & 0x30) {
    case 0x20:
        return PKT_ACKED;
    case 0x10:
        return PKT_TIMEOUT;
    default:
        return PKT_PENDING;
    }
}

void NRFPROTO_SentCheckReset(struct NRFSentCheck *sent)
{
    sent->waits = 0;
    sent->gave_up = 0;
}

// With max_waits 3 and no report from the chip, successive calls return 0, 0, 0, 1 and then 1 each
// time. The report is tested before gave_up, so a late one still re-arms the waiting.
int NRFPROTO_SentCheck(struct NRFSentCheck *sent, u16 max_waits)
{
    if (NRFPROTO_PacketAck() == PKT_ACKED) {
        NRFPROTO_SentCheckReset(sent);
        return 1;
    }
    if (sent->gave_up)
        return 1;
    if (sent->waits < max_waits) {
        sent->waits++;
        return 0;
    }
    sent->waits = 0;
    sent->gave_up = 1;
    return 1;
}

int NRFPROTO_Stop(void)
{
    // The timer goes first so that the packet callback cannot use the chip during or after the
    // reset.
    CLOCK_StopTimer();
    return NRF24L01_Reset() ? 1 : -1;
}

void NRFPROTO_AddSum(u8 *packet, u8 len)
{
    // An empty packet has no last byte; without this return the sum would be written in front of
    // the buffer.
    if (len == 0)
        return;
    u8 sum = 0;
    for (u8 i = 0; i + 1 < len; i++)
        sum = (u8)(sum + packet[i]);
    packet[len - 1] = sum;
}

void NRFPROTO_Send(const u8 *packet, u8 len)
{
    NRF24L01_WriteReg(NRF24L01_07_STATUS, 0x70);
    NRF24L01_FlushTx();
    NRF24L01_WritePayload(packet, len);
}

void NRFPROTO_SendOn(u8 channel, const u8 *packet, u8 len)
{
    NRF24L01_WriteReg(NRF24L01_05_RF_CH, channel);
    NRFPROTO_Send(packet, len);
}

void NRFPROTO_SendSummed(u8 channel, u8 *packet, u8 len)
{
    // The sum is written into the caller's buffer, so the last byte must be reserved for it and
    // the packet filled in before this call.
    NRFPROTO_AddSum(packet, len);
    NRFPROTO_SendOn(channel, packet, len);
}
