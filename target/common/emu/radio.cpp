// The radio test bench's shared part: the bus mode, the receive queues, the
// RSSI tables and the transmit hook, and the dispatch of the bus's
// transfers to the chip models. See radio.h.
#include <strings.h>

#include "protocol/spi/a7105.h"
#include "protocol/spi/cc2500.h"
#include "protocol/spi/cyrf6936.h"
#include "radio_chip.h"

// Routes bus transfers by module index to one of four chip models and holds what the tests and the
// models share: receive queues, RSSI tables, dead flags and the transmit hook. Tests put packets
// in with EMU_RadioInject; a model takes them with radio_rx_peek and then radio_rx_pop, and
// reports its own sending through radio_transmitted. Setting the mode also resets this state, so
// packets, RSSI values and hooks must be set up after it.
static enum EmuRadioMode radio_mode = EMU_RADIO_ECHO;
int radio_chips_on;

const u8 EMU_CYRF_MFG_ID[6] = {0x4B, 0x32, 0x07, 0x1D, 0xA6, 0x59};

enum { NUM_CHIPS = NRF24L01 + 1 };

// The module number indexes this table, chip_names and the state arrays alike, so their order must
// match.
static const struct RadioChip *const chips[NUM_CHIPS] = {
    &radio_cyrf6936, &radio_a7105, &radio_cc2500, &radio_nrf24l01,
};
static const char *const chip_names[NUM_CHIPS] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};

// A ring: head is the oldest packet and count the number waiting.
struct RxQueue {
    struct RadioPacket pkt[EMU_RADIO_QUEUE];
    unsigned head, count;
};
static struct RxQueue queues[NUM_CHIPS];
static u8 rssi[NUM_CHIPS][256];
static EmuRadioTxHook tx_hook;
static u8 dead[NUM_CHIPS];

static int valid(int module) { return module >= 0 && module < NUM_CHIPS; }

void EMU_RadioReset(void)
{
    memset(queues, 0, sizeof(queues));
    memset(rssi, 0, sizeof(rssi));
    memset(dead, 0, sizeof(dead));
    tx_hook = NULL;
    for (int m = 0; m < NUM_CHIPS; m++)
        chips[m]->reset();
}

void EMU_RadioSetMode(enum EmuRadioMode mode)
{
    // A value other than EMU_RADIO_CHIPS selects the echoing bus.
    radio_mode = mode == EMU_RADIO_CHIPS ? EMU_RADIO_CHIPS : EMU_RADIO_ECHO;
    radio_chips_on = radio_mode == EMU_RADIO_CHIPS;
    EMU_RadioReset();
}

enum EmuRadioMode EMU_RadioMode(void) { return radio_mode; }

int PROTOSPI_ChipsAttached(void) { return radio_mode == EMU_RADIO_CHIPS; }

int EMU_RadioModule(const char *name)
{
    for (int m = 0; name && m < NUM_CHIPS; m++)
        if (strcasecmp(name, chip_names[m]) == 0)
            return m;
    return -1;
}

unsigned EMU_RadioMaxPacket(int module)
{
    return valid(module) ? chips[module]->max_packet : 0;
}

enum EmuRadioInject EMU_RadioInject(int module, const u8 *data, unsigned len)
{
    if (radio_mode != EMU_RADIO_CHIPS || !valid(module))
        return EMU_RADIO_NO_MODEL;
    // The length is checked before the queue, so an oversized packet is reported as such even when
    // the queue is full.
    if (len > chips[module]->max_packet || (len == 0 && module != NRF24L01) || (len && !data))
        return EMU_RADIO_TOO_LONG;
    struct RxQueue *q = &queues[module];
    if (q->count >= EMU_RADIO_QUEUE)
        return EMU_RADIO_QUEUE_FULL;
    // The first free slot, wrapping at the end: with 8 slots, head 6 and count 3 give slot 1.
    struct RadioPacket *p = &q->pkt[(q->head + q->count) % EMU_RADIO_QUEUE];
    memset(p, 0, sizeof(*p));
    if (len)
        memcpy(p->data, data, len);
    p->len = (u8)len;
    // Models need the queue time to work out when the packet arrives.
    p->queued_us = radio_now();
    q->count++;
    return EMU_RADIO_QUEUED;
}

unsigned EMU_RadioQueued(int module)
{
    return valid(module) ? queues[module].count : 0;
}

void EMU_RadioSetRssi(int module, int channel, u8 value)
{
    if (!valid(module))
        return;
    // A negative channel fills the whole table; one above 255 is ignored.
    if (channel < 0)
        memset(rssi[module], value, sizeof(rssi[module]));
    else if (channel < 256)
        rssi[module][channel] = value;
}

void EMU_RadioSetDead(int module, int on)
{
    if (valid(module))
        dead[module] = on != 0;
}

void EMU_RadioSetTxHook(EmuRadioTxHook hook) { tx_hook = hook; }

// Returns a pointer into the queue without removing the packet. Finish with it before popping,
// since a later inject may reuse the slot. The module must be a valid index, as it is not checked
// here.
const struct RadioPacket *radio_rx_peek(int module)
{
    const struct RxQueue *q = &queues[module];
    return q->count ? &q->pkt[q->head] : NULL;
}

void radio_rx_pop(int module)
{
    struct RxQueue *q = &queues[module];
    if (!q->count)
        return;
    q->head = (q->head + 1) % EMU_RADIO_QUEUE;
    q->count--;
}

u8 radio_rssi(int module, u8 channel) { return rssi[module][channel]; }

void radio_transmitted(int module, u8 channel, const u8 *data, unsigned len)
{
    if (tx_hook)
        tx_hook(module, channel, data, len);
}

void RADIO_Select(int module, int low)
{
    // A dead chip sees no select edges, so its model keeps the state it had.
    if (valid(module) && !dead[module])
        chips[module]->select(low);
}

u8 RADIO_Xfer(int module, u8 mosi)
{
    // An index without a model echoes the byte, while a dead chip reads 0xFF.
    if (!valid(module))
        return mosi;
    return dead[module] ? 0xFF : chips[module]->xfer(mosi);
}

u8 RADIO_Read3Wire(int module)
{
    if (!valid(module))
        return 0;
    return dead[module] ? 0xFF : chips[module]->read3wire();
}

// Chip resets: on the echoing bus every chip answers a reset as done,
// without bus traffic; with the models the drivers' own sequences run.
int CYRF_Reset(void) { return radio_mode == EMU_RADIO_CHIPS ? CYRF_ResetChip() : 1; }
int A7105_Reset(void) { return radio_mode == EMU_RADIO_CHIPS ? A7105_ResetChip() : 1; }
int CC2500_Reset(void) { return radio_mode == EMU_RADIO_CHIPS ? CC2500_ResetChip() : 1; }
