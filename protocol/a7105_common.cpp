// Shared pieces of the A7105 protocols (see the header).
#include "protocol/a7105_common.h"

// Brings up the chip for a protocol: A7105PROTO_Start() resets it and runs the protocol's
// chip_start, which can load its registers here and run the calibrations. Each calibration starts
// by writing CALC, waits in A7105PROTO_WaitCalc() and then tests the time and, where asked, a fail
// flag. A7105PROTO_Channel() is separate and serves the channel values.
void A7105PROTO_WriteRegs(const u8 *regs, unsigned n)
{
    for (unsigned i = 0; i < n; i++)
        if (regs[i] != 0xFF)
            A7105_WriteReg((u8)i, regs[i]);
}

int A7105PROTO_WaitCalc(void)
{
    u32 start = CLOCK_getms();
    for (unsigned polls = 0;; polls++) {
        // The time is taken before the register is read, so a calibration found finished late
        // still returns its time, which may exceed the limit; callers must check it. Unsigned
        // subtraction survives a clock wrap.
        u32 took = CLOCK_getms() - start;
        if (A7105_ReadReg(A7105_02_CALC) == 0)
            return (int)took;
        if (took >= A7105_CAL_LIMIT_MS || polls >= A7105_CAL_MAX_POLLS)
            return -1;
        _usleep(A7105_CAL_POLL_US);
    }
}

int A7105PROTO_CalibrateIF(int limit_inclusive)
{
    A7105_WriteReg(A7105_02_CALC, 0x01);
    int took = A7105PROTO_WaitCalc();
    if (took < 0 || took > A7105_CAL_LIMIT_MS || (!limit_inclusive && took == A7105_CAL_LIMIT_MS))
        return 0;
    return !(A7105_ReadReg(A7105_22_IF_CALIB_I) & 0x10);
}

int A7105PROTO_CalibrateVCO(u8 pll, int check_flag)
{
    A7105_WriteReg(A7105_0F_PLL_I, pll);
    A7105_WriteReg(A7105_02_CALC, 0x02);
    int took = A7105PROTO_WaitCalc();
    if (took < 0 || took >= A7105_CAL_LIMIT_MS)
        return 0;
    return !check_flag || !(A7105_ReadReg(A7105_25_VCO_SBCAL_I) & 0x08);
}

int A7105PROTO_CalibrateAll(int if_limit_inclusive, int check_second_vco)
{
    if (!A7105PROTO_CalibrateIF(if_limit_inclusive))
        return 0;
    A7105_WriteReg(A7105_24_VCO_CURCAL, 0x13);
    A7105_WriteReg(A7105_26_VCO_SBCAL_II, 0x3B);
    // A failed first VCO calibration skips the second.
    return A7105PROTO_CalibrateVCO(0x00, 1) && A7105PROTO_CalibrateVCO(0xA0, check_second_vco);
}

int A7105PROTO_Start(int (*chip_start)(void), const char *name)
{
    for (int i = 0; i < A7105_START_TRIES; i++) {
        // Fed once per try, so a whole chip_start must fit in the watchdog period.
        CLOCK_ResetWatchdog();
        // The reset's presence answer is not asked: a module kept enabled
        // although it failed the probe may still calibrate.
        A7105_Reset();
        if (chip_start())
            return 1;
    }
    tfp_printf("%s: A7105 did not start (%d tries), protocol stopped\n", name, A7105_START_TRIES);
    return 0;
}

s32 A7105PROTO_Channel(int ch, int proto_max)
{
    int n = Model.num_channels;
    if (n > proto_max)
        n = proto_max;
    if (n > NUM_OUT_CHANNELS)
        n = NUM_OUT_CHANNELS;
    // With 8 model channels and a `proto_max` of 14, channels 0 to 7 are read and channel 8 gives
    // 0.
    return ch >= 0 && ch < n ? Channels[ch] : 0;
}
