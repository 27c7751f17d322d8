// The protocol framework: the protocol table and option tables, loading and
// starting behind the safety check, binding state, the dialog steering and
// the module probe.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "inputs.h"
#include "mixer.h"
#include "protocol/interface.h"
#include "telemetry.h"
#include "test_support.h"

// ---- Table ---------------------------------------------------------------------

TEST(ProtocolTable, NamesModulesAndChannelOrders)
{
    // A set drops duplicates, so the size check below fails when two protocols share a name as
    // well as when the table grows or shrinks.
    std::set<std::string> names;
    for (int p = 0; p < PROTOCOL_COUNT; p++) {
        ASSERT_NE(ProtocolNames[p], nullptr);
        names.insert(ProtocolNames[p]);
    }
    EXPECT_EQ(names.size(), 46u);
    EXPECT_STREQ(ProtocolNames[PROTOCOL_NONE], "None");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_DEVO], "DEVO");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_HUBSAN], "Hubsan4");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_FRSKY1WAY], "Frsky-V8");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_INAV], "iNAV");
    EXPECT_STREQ(ProtocolNames[PROTOCOL_TESTRF], "TESTRF");

    // Both ends of a range are inclusive. TX_MODULE_LAST stands for "no radio module": protocol 0
    // and 43 to 45 get it although they are in the table, and so do numbers past its end or below
    // zero, which must not be used as an index.
    struct { int from, to, module; } ranges[] = {
        {0, 0, TX_MODULE_LAST}, {1, 7, CYRF6936}, {8, 11, A7105}, {12, 16, CC2500},
        {17, 42, NRF24L01}, {43, 45, TX_MODULE_LAST}, {46, 60, TX_MODULE_LAST}, {-3, -1, TX_MODULE_LAST},
    };
    for (auto &r : ranges)
        for (int p = r.from; p <= r.to; p++)
            EXPECT_EQ(PROTOCOL_GetModule(p), r.module) << p;

    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_DEVO], EATRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_WK2401], EATRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_DSMX], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_HM830], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_ESKY150], TAERG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_ESKY], AETRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_J6PRO], AETRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_MT99XX], AETRG);
    EXPECT_EQ(ProtocolChannelMap[PROTOCOL_DM002], AETRG);
    // The 42 protocols with an order and the four without one, checked next, add up to the 46
    // names. A new protocol therefore has to be counted on one side or the other.
    int with_order = 0;
    for (int p = 0; p < PROTOCOL_COUNT; p++)
        with_order += ProtocolChannelMap[p] != nullptr;
    EXPECT_EQ(with_order, 42);
    for (int p : {PROTOCOL_NONE, PROTOCOL_PPM, PROTOCOL_USBHID, PROTOCOL_TESTRF})
        EXPECT_EQ(ProtocolChannelMap[p], nullptr) << p;
    // The position in an order array is the channel number less one: AETRG[2] being the throttle
    // puts it on Ch3. The safety tests further down build on these positions.
    EXPECT_EQ(EATRG[0], INP_ELEVATOR);
    EXPECT_EQ(TAERG[0], INP_THROTTLE);
    EXPECT_EQ(AETRG[2], INP_THROTTLE);
    EXPECT_EQ(AETRG[4], INP_HOLD1);
}

TEST(ProtocolTable, OptionGroupsParseAsRangesOrLists)
{
    // For a list, count is the number of choices, min is 0 and max is count - 1. For a range,
    // count is the number of strings after the name: two bounds and perhaps a step. The step
    // string packs two values, the short step in the low 16 bits and the long step in the high 16
    // bits: 0x32000A gives 10 and 0x32 = 50.
    struct Case {
        ProtoOptions table;
        int idx;
        const char *name;
        int is_range, count;
        s32 min, max;
        u16 step, long_step;
    } cases[] = {
        {devo_opts, 0, "Telemetry", 0, 2, 0, 1, 1, 1},
        {wk2601_opts, 2, "COL Limit", 1, 2, -100, 100, 1, 1},
        {afhds2a_opts, 1, "Servo Hz", 1, 3, 50, 400, 5, 5},
        {afhds2a_opts, 2, "LQI output", 0, 9, 0, 8, 1, 1},
        {afhds2a_opts, 4, "RX ID2", 1, 3, -32768, 32767, 1, 1},
        {frskyx_opts, 1, "AD2GAIN", 1, 3, 0, 2000, 1, 10},       // 655361 = 0xA0001
        {ppm_opts, 0, "Center PW", 1, 3, 1000, 1800, 10, 50},    // 3276810 = 0x32000A
        {ppm_opts, 3, "Frame Size", 1, 3, 10000, 30000, 100, 500},  // 0x1F40064
        {testrf_opts, 1, "Tx Power", 1, 2, 0, 7, 1, 1},
        {testrf_opts, 0, "Radio", 0, 4, 0, 3, 1, 1},
    };
    for (auto &c : cases) {
        struct ProtoOption o;
        // The assertion has to stop the test on failure, because o is not initialised and has
        // contents to compare only after a successful parse.
        ASSERT_TRUE(PROTOCOL_OptionParse(c.table, c.idx, &o)) << c.name;
        EXPECT_STREQ(o.name, c.name);
        EXPECT_EQ(o.is_range, c.is_range) << c.name;
        EXPECT_EQ(o.count, c.count) << c.name;
        EXPECT_EQ(o.min, c.min) << c.name;
        EXPECT_EQ(o.max, c.max) << c.name;
        EXPECT_EQ(o.step, c.step) << c.name;
        EXPECT_EQ(o.long_step, c.long_step) << c.name;
    }
    EXPECT_EQ(PROTOCOL_OptionCount(devo_opts), 1);
    EXPECT_EQ(PROTOCOL_OptionCount(afhds2a_opts), 5);
    EXPECT_EQ(PROTOCOL_OptionCount(frskyx_opts), 6);
    EXPECT_EQ(PROTOCOL_OptionCount(nullptr), 0);
    struct ProtoOption o;
    // The index one past the last group is refused, as is a missing table, so a caller can pass on
    // the null that PROTOCOL_OptionTable returns for a protocol without options.
    EXPECT_FALSE(PROTOCOL_OptionParse(devo_opts, 1, &o));
    EXPECT_FALSE(PROTOCOL_OptionParse(nullptr, 0, &o));
}

TEST(ProtocolTable, OptionEdgeCases)
{
    // The layout is flat: each group is a name, its values and a nullptr, and one more nullptr in
    // place of a name ends the table. Dropping a group's own terminator would merge it with the
    // next group.
    static const char *const odd[] = {
        "Zeros", "0", "0", nullptr,               // both 0: a list
        "Word step", "1", "9", "x", nullptr,       // third not a number: a list
        "Zero step", "1", "9", "0", nullptr,       // third 0: a list
        "Four", "1", "2", "3", "4", nullptr,      // four values: a list
        "Neg", "-5", "0", nullptr,                // one bound 0 is enough
        "Trail", "1a", "5", nullptr,              // "1a" reads 0, still a range 0..5
        "Long only", "0", "100", "65536", nullptr,  // short step 0 means 1, long 1
        "Neg step", "0", "10", "-65536", nullptr,   // not above 0xFFFF: long = short = 1
        "Neg odd", "0", "10", "-65534", nullptr,    // low bits 0x0002, long = short
        nullptr};
    // The first column is the group's position in odd. In the last row -65534 is 0xFFFF0002 in 32
    // bits: the low half gives step 2, and since the signed value is not above 0xFFFF the high
    // half is not taken as a long step, which becomes 2 as well.
    struct { int idx, is_range; s32 min, max; u16 step, long_step; } cases[] = {
        {0, 0, 0, 1, 1, 1}, {1, 0, 0, 2, 1, 1}, {2, 0, 0, 2, 1, 1}, {3, 0, 0, 3, 1, 1},
        {4, 1, -5, 0, 1, 1}, {5, 1, 0, 5, 1, 1}, {6, 1, 0, 100, 1, 1},
        {7, 1, 0, 10, 1, 1}, {8, 1, 0, 10, 2, 2},
    };
    EXPECT_EQ(PROTOCOL_OptionCount(odd), 9);
    for (auto &c : cases) {
        struct ProtoOption o;
        ASSERT_TRUE(PROTOCOL_OptionParse(odd, c.idx, &o));
        EXPECT_EQ(o.is_range, c.is_range) << o.name;
        EXPECT_EQ(o.min, c.min) << o.name;
        EXPECT_EQ(o.max, c.max) << o.name;
        EXPECT_EQ(o.step, c.step) << o.name;
        EXPECT_EQ(o.long_step, c.long_step) << o.name;
    }
}

TEST(ProtocolTable, OptionTablesPerProtocol)
{
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_DEVO), devo_opts);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_DSM2), dsm_opts);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_DSMX), dsm_opts);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_WK2601), wk2601_opts);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_WK2801), nullptr);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_WK2401), nullptr);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_FRSKY1WAY), nullptr);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_PPM), ppm_opts);
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_TESTRF), testrf_opts);
    // PROTOCOL_COUNT is the first number past the table and must give null, not an entry read from
    // beyond the end.
    EXPECT_EQ(PROTOCOL_OptionTable(PROTOCOL_COUNT), nullptr);
    int with = 0;
    for (int p = 0; p < PROTOCOL_COUNT; p++) {
        ProtoOptions t = PROTOCOL_OptionTable(p);
        if (!t)
            continue;
        with++;
        // A protocol either has no table at all or one with at least one option. The upper bound
        // keeps each option's index below NUM_PROTOCOL_OPTIONS.
        int n = PROTOCOL_OptionCount(t);
        EXPECT_GE(n, 1) << ProtocolNames[p];
        EXPECT_LE(n, NUM_PROTOCOL_OPTIONS) << ProtocolNames[p];
    }
    EXPECT_EQ(with, 30);  // DSM2 and DSMX share one table
}

// ---- Framework ------------------------------------------------------------------

// A stand-in protocol whose answers a test sets.
static struct {
    // These initialisers are the state each test starts from, as the fixture's "fake = {}" applies
    // them again. A positive reset answer means the chip was found; a test sets -1 for a missing
    // one.
    proto_result_t reset = 1, numchan = 7, telem = PROTO_TELEM_ON;
    int init = 0, deinit = 0, bind = 0, setoptions = 0, resets = 0;
} fake;

// Plays the protocol's command function: it counts the commands whose arrival the tests check and
// answers queries with values that are easy to tell from the framework's own defaults, such as 7
// channels against 12.
static proto_result_t fake_cmds(enum ProtoCmds cmd)
{
    switch (cmd) {
    case PROTOCMD_INIT: fake.init++; return 0;
    case PROTOCMD_DEINIT: fake.deinit++; return 1;
    case PROTOCMD_BIND: fake.bind++; return 0;
    case PROTOCMD_RESET: fake.resets++; return fake.reset;
    case PROTOCMD_NUMCHAN: return fake.numchan;
    // Deliberately above the framework's limit of 12, so that CommandAnswersAreCappedAndNarrowed
    // can see the cap at work.
    case PROTOCMD_DEFAULT_NUMCHAN: return 16;
    case PROTOCMD_CHECK_AUTOBIND: return 0x100;  // only the low byte counts
    case PROTOCMD_CURRENT_ID: return 0xABCDEF;
    case PROTOCMD_SETOPTIONS: fake.setoptions++; return 0;
    case PROTOCMD_TELEMETRYSTATE: return fake.telem;
    case PROTOCMD_TELEMETRYTYPE: return TELEM_DSM;
    default: return 0;
    }
}

// Dialog calls recorded in order.
static std::string dlg_log;
// Set by the tests alone. The recording callbacks below do not change it, so a box that was
// "opened" counts as visible only once a test says so.
static u8 dlg_visible;
// Keeps the pointer that was passed, not a copy of the names. It is read after
// PROTOCOL_InitModules has returned, so the array behind it must outlive that call.
static const char **dlg_missing;
// The initialisers are matched to the members of ProtoDialogs by position, so their order must
// follow that struct. The lambdas capture nothing, which is what lets them convert to plain
// function pointers; they can reach only static state.
static const struct ProtoDialogs test_dialogs = {
    [] { return dlg_visible; },
    [] { dlg_log += "safety;"; },
    [](u8 update) { dlg_log += update ? "bind-update;" : "bind-open;"; },
    [] { dlg_log += "bind-close;"; },
    [](const char **missing) { dlg_missing = missing; dlg_log += "module;"; },
};

// Gives each test a reset firmware with one fitted module, the CYRF6936, recorded dialogs and a
// clock that moves only through Advance. PROTOCOL_J6PRO, which uses that module, is routed to
// fake_cmds; tests select it when they need to see the commands sent.
class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_ResetFirmware();
        PROTOCOL_ResetState();
        fake = {};
        dlg_log.clear();
        dlg_visible = 0;
        dlg_missing = nullptr;
        PROTOCOL_SetDialogs(&test_dialogs);
        EMU_ClockSetVirtual(1, 1000);
        CLOCK_Init();
        // A port other than 0 marks a module as fitted. Without this the framework would leave
        // PROTO_Cmds null for J6PRO and the fake would never be called.
        Transmitter.module_enable[CYRF6936].port = 0xBBBBBBBB;
        Transmitter.module_enable[CYRF6936].pin = 0x1000;
        PROTOCOL_OverrideCmds(PROTOCOL_J6PRO, fake_cmds);
    }
    // Takes the recording table out again, so that later tests in the same process do not report
    // to these callbacks.
    void TearDown() override { PROTOCOL_SetDialogs(nullptr); }
    // Steps the virtual clock one millisecond at a time; no real time passes.
    void Advance(unsigned ms)
    {
        for (unsigned i = 0; i < ms; i++)
            EMU_ClockAdvance();
    }
};

TEST_F(Framework, NoProtocolStartsReadyWithFrameworkDefaults)
{
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
    EXPECT_FALSE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 12);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(PROTOCOL_GetTelemetryType(), TELEM_DEVO);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
    EXPECT_EQ(PROTOCOL_CurrentID(), 0u);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    PROTOCOL_DeInit();
    EXPECT_EQ(PROTOCOL_State(), 0);
}

TEST_F(Framework, ProtocolWithoutImplementationAnswersDefaults)
{
    // A protocol whose module is fitted but whose code is not written yet.
    int unwritten = PROTOCOL_NONE;
    // PROTO_Cmds describes the loaded protocol only, so each candidate is loaded before it is
    // looked at. A null there can also mean that the module is absent, hence the HasModule test
    // beside it. The loop ends at the first match.
    for (int p = PROTOCOL_NONE + 1; p < PROTOCOL_COUNT && unwritten == PROTOCOL_NONE; p++) {
        Model.protocol = (u8)p;
        PROTOCOL_Load(1);
        if (PROTOCOL_HasModule(p) && PROTO_Cmds == nullptr)
            unwritten = p;
    }
    if (unwritten == PROTOCOL_NONE)
        GTEST_SKIP() << "every protocol with a fitted module is written";
    Model.protocol = (u8)unwritten;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTO_Cmds, nullptr);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
    EXPECT_EQ(PROTOCOL_NumChannels(), 12);
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 1);
    EXPECT_EQ(PROTOCOL_GetOptions(), nullptr);
    EXPECT_EQ(PROTOCOL_GetTelemetryState(), PROTO_TELEM_UNSUPPORTED);
    PROTOCOL_Bind();  // nothing to send
}

TEST_F(Framework, CommandAnswersAreCappedAndNarrowed)
{
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_Load(1);
    // The checks below mean something only if the override is in effect; with a null command
    // function the framework would answer with its defaults.
    ASSERT_EQ(PROTO_Cmds, fake_cmds);
    EXPECT_EQ(PROTOCOL_NumChannels(), 7);
    EXPECT_EQ(PROTOCOL_DefaultNumChannels(), 12);  // 16 answered
    EXPECT_EQ(PROTOCOL_AutoBindEnabled(), 0);       // low byte of 0x100
    EXPECT_EQ(PROTOCOL_CurrentID(), 0xABCDEFu);
    PROTOCOL_SetOptions();
    EXPECT_EQ(fake.setoptions, 1);
}

// Loading wipes old telemetry values only if the new protocol can deliver telemetry. Merely being
// switched off counts as able: the 77 survives PROTO_TELEM_UNSUPPORTED but not PROTO_TELEM_OFF,
// and the type is then taken from the protocol's answer.
TEST_F(Framework, LoadClearsTelemetryForProtocolsWithTelemetry)
{
    Telemetry.value[3] = 77;
    Model.protocol = PROTOCOL_J6PRO;
    fake.telem = PROTO_TELEM_UNSUPPORTED;
    PROTOCOL_Load(1);
    EXPECT_EQ(Telemetry.value[3], 77);
    fake.telem = PROTO_TELEM_OFF;
    PROTOCOL_Load(1);
    EXPECT_EQ(Telemetry.value[3], 0);
    EXPECT_EQ(TELEMETRY_Type(), TELEM_DSM);
}

TEST_F(Framework, MissingModuleLeavesNoCommandFunction)
{
    Model.protocol = PROTOCOL_FLYSKY;  // A7105 not fitted
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_FLYSKY), 0);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_PPM), 1);
    EXPECT_EQ(PROTOCOL_HasModule(PROTOCOL_NONE), 1);
    // Clearing the port removes the only fitted module. The start still runs through to READY, but
    // without a command function, so no INIT is sent.
    Transmitter.module_enable[CYRF6936].port = 0;
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTO_Cmds, nullptr);
    EXPECT_EQ(fake.init, 0);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
}

TEST_F(Framework, PowerAmpPerModule)
{
    // The mask holds one bit per module number. Hubsan runs on the A7105 and sees the bit, DEVO
    // runs on another chip, and PPM has no module that could have an amplifier.
    Transmitter.module_poweramp = 1 << A7105;
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_DEVO), 0);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_HUBSAN), 1);
    EXPECT_EQ(PROTOCOL_HasPowerAmp(PROTOCOL_PPM), 0);
}

TEST_F(Framework, InitDeInitAndStateTransitions)
{
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
    EXPECT_EQ(fake.init, 1);
    // The counters only ever grow, so each check includes the steps before it: this restart adds
    // one DEINIT and one INIT to the first start.
    PROTOCOL_Init(0);  // restarts: stop first
    EXPECT_EQ(fake.deinit, 1);
    EXPECT_EQ(fake.init, 2);
    PROTOCOL_DeInit();
    EXPECT_EQ(PROTOCOL_State(), 0);
    EXPECT_EQ(fake.deinit, 2);
    // Bind on a stopped protocol starts it first.
    PROTOCOL_Bind();
    EXPECT_EQ(fake.init, 3);
    EXPECT_EQ(fake.bind, 1);
}

TEST_F(Framework, UnsafeInputsHoldTheStartUntilForced)
{
    Model.protocol = PROTOCOL_J6PRO;
    // Index 0 is not a fixed source: it stands for the channel that carries the throttle in the
    // current protocol's order.
    Model.safety[0] = SAFE_MIN;
    // This is the mixer's live array, so a value written through it is what the safety check reads
    // next. The 0 stored below is far from the minimum that SAFE_MIN asks for.
    volatile s32 *raw = MIXER_GetInputs();
    // J6Pro's throttle is its third channel (AETRG): Ch3 = source 17.
    raw[SOURCE_FIRST_CHANNEL + 2] = 0;
    PROTOCOL_Init(0);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED);
    EXPECT_TRUE(PROTOCOL_WaitingForSafe());
    EXPECT_EQ(fake.init, 0);
    // PROTOCOL_Init opens no box itself; the log shows a single entry, made by this call.
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dlg_log, "safety;");
    PROTOCOL_Bind();  // not ready: nothing sent
    EXPECT_EQ(fake.bind, 0);
    // The input is still unsafe here. The argument 1 skips the check, where the 0 above left the
    // protocol loaded but not ready.
    PROTOCOL_Init(1);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
    EXPECT_EQ(fake.init, 1);
}

TEST_F(Framework, SafetyKindsAndLimits)
{
    volatile s32 *raw = MIXER_GetInputs();
    Model.protocol = PROTOCOL_NONE;  // no channel order: throttle slot is Ch3
    // Values are hundredths of a percent, so 10000 is 100%. A minimum is accepted up to and
    // including -9900, a maximum from 9900 on, and zero only strictly inside -200 to 200.
    struct { u8 kind; s32 value; bool unsafe; } cases[] = {
        {SAFE_MIN, -9900, false}, {SAFE_MIN, -9899, true}, {SAFE_MIN, -9800, true},
        {SAFE_MIN, -10000, false}, {SAFE_ZERO, 199, false}, {SAFE_ZERO, -199, false},
        {SAFE_ZERO, 200, true}, {SAFE_ZERO, -200, true}, {SAFE_MAX, 9900, false},
        {SAFE_MAX, 9899, true}, {SAFE_MAX, 9800, true}, {SAFE_NONE, 0, false},
    };
    for (auto &c : cases) {
        Model.safety[0] = c.kind;
        raw[SOURCE_FIRST_CHANNEL + 2] = c.value;
        EXPECT_EQ(PROTOCOL_CheckSafe(), c.unsafe ? 1u : 0u) << int(c.kind) << " at " << c.value;
    }
}

TEST_F(Framework, SafetyIndexMapping)
{
    volatile s32 *raw = MIXER_GetInputs();
    // Every source starts at 0, the last one included, so the bits seen below come only from what
    // the test itself sets.
    for (int i = 0; i <= MAX_SOURCE_NUMBER; i++)
        raw[i] = 0;
    Model.protocol = PROTOCOL_DSM2;  // TAERG: throttle on Ch1
    Model.safety[0] = SAFE_MAX;
    raw[SOURCE_FIRST_CHANNEL + 0] = 10000;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 0u);
    raw[SOURCE_FIRST_CHANNEL + 0] = 0;
    EXPECT_EQ(PROTOCOL_CheckSafe(), 1u);
    // Index 0 has to be cleared, or its bit would show up in each mask compared in the loop below.
    Model.safety[0] = SAFE_NONE;

    // Indexes 1..14 read the inputs, 15.. the channels, 37.. the PPM inputs.
    struct { int index; int source; } map[] = {
        {INP_THROTTLE, INP_THROTTLE}, {INP_SWB2, INP_SWB2}, {15, 15}, {26, 26}, {36, 36}, {44, 44},
    };
    for (auto &m : map) {
        Model.safety[m.index] = SAFE_MIN;
        raw[m.source] = -10000;
        EXPECT_EQ(PROTOCOL_CheckSafe(), 0u) << m.index;
        raw[m.source] = 0;
        // The result has one bit per safety index, and the indexes go up to 44. The cast is needed
        // because shifting a 32-bit 1 that far is undefined.
        EXPECT_EQ(PROTOCOL_CheckSafe(), (u64)1 << m.index) << m.index;
        Model.safety[m.index] = SAFE_NONE;
    }
}

// The answer is 14 plus the input's position in the order: the throttle is third in EATRG, giving
// 14 + 2 = 16. That is one less than the source number of the same channel, which is 17 for Ch3.
// An input that is not in the order, or a protocol without one, returns the second argument.
TEST_F(Framework, MapChannelFindsTheInputInTheOrder)
{
    Model.protocol = PROTOCOL_DEVO;  // EATRG
    EXPECT_EQ(PROTOCOL_MapChannel(INP_ELEVATOR, 99), 14);
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 99), 16);
    EXPECT_EQ(PROTOCOL_MapChannel(INP_HOLD1, 99), 18);
    EXPECT_EQ(PROTOCOL_MapChannel(INP_SWA0, 99), 99);
    Model.protocol = PROTOCOL_DSMX;  // TAERG
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 99), 14);
    Model.protocol = PROTOCOL_PPM;
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 16), 16);
    Model.protocol = 200;  // damaged value
    EXPECT_EQ(PROTOCOL_MapChannel(INP_THROTTLE, 16), 16);
}

// PROTOCOL_Binding returns the milliseconds left, with 0 reserved for "not binding". An expired
// time therefore stays at 1, and only PROTOCOL_SetBindState(0) ends the state.
TEST_F(Framework, BindingTimeOut)
{
    EXPECT_EQ(PROTOCOL_Binding(), 0u);
    PROTOCOL_SetBindState(5000);
    EXPECT_EQ(PROTOCOL_State() & PROTOSTATE_BINDING, PROTOSTATE_BINDING);
    EXPECT_EQ(PROTOCOL_Binding(), 5000u);
    Advance(4999);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    Advance(1);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);  // passed: still binding until the protocol ends it
    Advance(100000);
    EXPECT_EQ(PROTOCOL_Binding(), 1u);
    PROTOCOL_SetBindState(0);
    EXPECT_EQ(PROTOCOL_Binding(), 0u);

    // The largest value means binding without an end; it is returned unchanged however much time
    // passes.
    PROTOCOL_SetBindState(0xFFFFFFFF);
    Advance(100000);
    EXPECT_EQ(PROTOCOL_Binding(), 0xFFFFFFFFu);
}

TEST_F(Framework, BindingAcrossTheClockWrap)
{
    // The clock starts 256 ms before its 32-bit wrap, so the end time wraps to 0x2E8. After 0x200
    // ms the clock reads 0x100 and 0x2E8 - 0x100 = 488 remain. Comparing the two times directly
    // would call the binding expired at once, as the wrapped end is the smaller number.
    EMU_ClockSetVirtual(1, 0xFFFFFF00u);
    PROTOCOL_SetBindState(1000);
    Advance(0x200);  // past the wrap, 488 ms left
    EXPECT_EQ(PROTOCOL_Binding(), 1000u - 0x200u);
}

TEST_F(Framework, SticksMovedCountsTheSumOfBothAxes)
{
    // Both sticks must be centred before PROTOCOL_SetBindState, which stores their position as the
    // reference for later movement.
    EMU_SetStickValue(MIXER_MapChannel(INP_ELEVATOR), 0);
    EMU_SetStickValue(MIXER_MapChannel(INP_AILERON), 0);
    PROTOCOL_SetBindState(1000);  // records the reference
    EMU_SetStickValue(MIXER_MapChannel(INP_ELEVATOR), 2000);
    // The movements are added without their signs: 2000 + 1000 = 3000, which is not yet over the
    // limit, while -1001 makes 3001 and is.
    EMU_SetStickValue(MIXER_MapChannel(INP_AILERON), -1000);
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);  // exactly 3000
    EMU_SetStickValue(MIXER_MapChannel(INP_AILERON), -1001);
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 1);
    // An argument of 1 stores the present position as the new reference and reports no movement,
    // so the call after it measures from here.
    EXPECT_EQ(PROTOCOL_SticksMoved(1), 0);  // new reference
    EXPECT_EQ(PROTOCOL_SticksMoved(0), 0);
}

TEST_F(Framework, BindingDialogOpensRefreshesAndCloses)
{
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_Init(0);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dlg_log, "");
    PROTOCOL_SetBindState(3000);
    // The first call opens the box and sets PROTOSTATE_BINDDLG; the second finds that flag and
    // only refreshes. The flag is cleared on closing, which is why the last call of this test adds
    // nothing to the log.
    PROTOCOL_CheckDialogs();
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dlg_log, "bind-open;bind-update;");
    EXPECT_TRUE(PROTOCOL_State() & PROTOSTATE_BINDDLG);
    PROTOCOL_SetBindState(0);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dlg_log, "bind-open;bind-update;bind-close;");
    EXPECT_FALSE(PROTOCOL_State() & PROTOSTATE_BINDDLG);
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(dlg_log, "bind-open;bind-update;bind-close;");
}

TEST_F(Framework, ModuleProbeWithPresentChip)
{
    // DEVO's reset answers for the CYRF6936 (the emulated board reports
    // success); the model's protocol then starts.
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_InitModules();
    EXPECT_EQ(Model.protocol, PROTOCOL_J6PRO);
    EXPECT_NE(Transmitter.module_enable[CYRF6936].port, 0u);
    // DEVO is not overridden in this test and uses the same chip. Its positive answer settles the
    // module, so the fake behind J6PRO is never asked to reset.
    EXPECT_EQ(fake.resets, 0);  // DEVO answered first
    EXPECT_EQ(fake.init, 1);
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
    EXPECT_EQ(dlg_log, "");
}

TEST_F(Framework, ModuleProbeWithMissingChipShowsDialogThenStarts)
{
    // Every CYRF6936 protocol answers the probe through the fake, whose
    // chip does not answer.
    for (int p = PROTOCOL_DEVO; p <= PROTOCOL_J6PRO; p++)
        PROTOCOL_OverrideCmds(p, fake_cmds);
    fake.reset = -1;
    Transmitter.module_enable[A7105].port = 0xAAAAAAAA;  // Flysky probes it: it answers
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_InitModules();
    // One negative answer is enough to rule the chip out: the other overridden protocols on the
    // same module are not asked.
    EXPECT_EQ(fake.resets, 1);
    EXPECT_EQ(Model.protocol, PROTOCOL_J6PRO);
    EXPECT_EQ(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_EQ(Transmitter.module_enable[A7105].port, 0xAAAAAAAAu);
    EXPECT_EQ(dlg_log, "module;");
    // The list is indexed by module number. Only a module that was enabled and failed its probe
    // has a name in it; the A7105 that answered and the switch that was not configured stay null.
    ASSERT_NE(dlg_missing, nullptr);
    EXPECT_STREQ(dlg_missing[CYRF6936], "CYRF6936");
    EXPECT_EQ(dlg_missing[A7105], nullptr);
    EXPECT_EQ(dlg_missing[MULTIMOD], nullptr);
    EXPECT_EQ(PROTO_Cmds, nullptr);  // the model's protocol lost its module

    dlg_visible = 1;
    PROTOCOL_Init(0);  // ignored while the dialog is up
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_MODULEDLG);
    dlg_visible = 0;
    // With the box gone, this call drops PROTOSTATE_MODULEDLG and carries out the start that was
    // held back.
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(PROTOCOL_State(), PROTOSTATE_LOADED | PROTOSTATE_READY);
    EXPECT_EQ(fake.init, 0);  // the module is gone: nothing to start
}

TEST_F(Framework, ForcedModuleStaysEnabled)
{
    for (int p = PROTOCOL_DEVO; p <= PROTOCOL_J6PRO; p++)
        PROTOCOL_OverrideCmds(p, fake_cmds);
    fake.reset = -1;
    // With this flag a failed probe is still reported, but the port is kept. The command function
    // therefore stays available, and closing the box leads to a real INIT, unlike in the test
    // before.
    Transmitter.extra_hardware = FORCE_MODULES;
    Model.protocol = PROTOCOL_J6PRO;
    PROTOCOL_InitModules();
    EXPECT_NE(Transmitter.module_enable[CYRF6936].port, 0u);
    EXPECT_EQ(dlg_log, "module;");
    dlg_visible = 0;
    PROTOCOL_CheckDialogs();
    EXPECT_EQ(fake.init, 1);
}

TEST_F(Framework, MultiModuleSwitch)
{
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 0);  // no switch configured
    // As for the radio chips, a port other than 0 is what makes the switch count as present.
    Transmitter.module_enable[MULTIMOD].port = 0xCCCCCCCC;
    EXPECT_EQ(PROTOCOL_SetSwitch(CYRF6936), 1);
    // With no protocol selected there is no radio module to start, so the empty log depends on the
    // probe alone.
    Model.protocol = PROTOCOL_NONE;
    PROTOCOL_InitModules();  // the switch answers: nothing missing
    EXPECT_EQ(dlg_log, "");
}
