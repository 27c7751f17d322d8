// USB joystick: every 50 ms a 9-byte HID report, eight axes (channels 1..8
// in percent, -127..127) and a button byte (bit i: channel 9 + i above 0).
#include "protocol/interface.h"

// A timer callback started by initialize samples Channels into the shared packet and passes it to
// HID_Write, but only while PrevXferComplete is nonzero; otherwise that period passes without a
// report and the next one takes fresh channel values.
enum {
    USBHID_PERIOD = 50000,
    USBHID_REPORT = 9,
    USBHID_AXES = 8,
    USBHID_BUTTONS = 4,
    USBHID_MAX_CHANNELS = 12,
    USBHID_DEFAULT_CHANNELS = 6,
};

static s8 packet[USBHID_REPORT];
static u8 num_channels;
// Nonzero when the USB layer has taken the previous report.
volatile u8 PrevXferComplete;

static void build_data_pkt(void)
{
    for (int i = 0; i < USBHID_AXES; i++) {
        // Division truncates toward zero: 10000 gives 100, and the clamp first acts at 12800 or
        // -12800. Axes beyond the model's channel count read 0.
        s32 v = i < num_channels ? Channels[i] / 100 : 0;
        if (v > 127)
            v = 127;
        else if (v < -127)
            v = -127;
        packet[i] = (s8)v;
    }
    u8 buttons = 0;
    // The same truncation means a button needs a raw value of at least 100: 99 / 100 is 0 and
    // leaves its bit clear.
    for (int i = 0; i < USBHID_BUTTONS; i++)
        if (USBHID_AXES + i < num_channels && Channels[USBHID_AXES + i] / 100 > 0)
            buttons |= (u8)(1 << i);
    packet[USBHID_AXES] = (s8)buttons;
}

static u16 usbhid_cb(void)
{
    if (PrevXferComplete) {
        build_data_pkt();
        HID_Write(packet, USBHID_REPORT);
    }
    return USBHID_PERIOD;
}

static void initialize(void)
{
    CLOCK_StopTimer();
    num_channels = Model.num_channels > USBHID_MAX_CHANNELS ? (u8)USBHID_MAX_CHANNELS : Model.num_channels;
    // Set before the timer starts, so the first callback sends without waiting for an earlier
    // transfer.
    PrevXferComplete = 1;
    HID_Enable();
    CLOCK_StartTimer(1000, usbhid_cb);
}

proto_result_t USBHID_Cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT:
    case PROTOCMD_BIND:
        initialize();
        return 0;
    case PROTOCMD_DEINIT:
        HID_Disable();
        return 0;
    case PROTOCMD_CHECK_AUTOBIND:
        return 1;
    case PROTOCMD_NUMCHAN:
        return USBHID_MAX_CHANNELS;
    case PROTOCMD_DEFAULT_NUMCHAN:
        return USBHID_DEFAULT_CHANNELS;
    case PROTOCMD_TELEMETRYSTATE:
        return PROTO_TELEM_UNSUPPORTED;
    default:
        return 0;
    }
}
