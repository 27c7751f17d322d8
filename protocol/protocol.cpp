// The protocol framework: the protocol table, loading and starting the
// model's protocol behind the start-up safety check, binding state and its
// time-out, the safety / binding / missing-module dialogs, the module probe
// at power-on, the multi-module switch and the queries of the model pages.
#include "protocol/interface.h"

#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "telemetry.h"

#include <array>
#include <iterator>

// ---- The protocol table -----------------------------------------------------

const u8 EATRG[PROTO_MAP_LEN] = {INP_ELEVATOR, INP_AILERON, INP_THROTTLE, INP_RUDDER, INP_HOLD1};
// The position in a map is the output channel: here the throttle is sent on the first channel, in
// EATRG and AETRG on the third.
const u8 TAERG[PROTO_MAP_LEN] = {INP_THROTTLE, INP_AILERON, INP_ELEVATOR, INP_RUDDER, INP_HOLD1};
const u8 AETRG[PROTO_MAP_LEN] = {INP_AILERON, INP_ELEVATOR, INP_THROTTLE, INP_RUDDER, INP_HOLD1};

const char *const ProtocolNames[PROTOCOL_COUNT] = {
    "None",     "DEVO",    "WK2801",   "WK2601",  "WK2401",   "DSM2",   "DSMX",   "J6Pro",
    "Flysky",   "AFHDS-2A", "Hubsan4", "Joysway", "Frsky",    "Frsky-V8", "FrskyX", "Skyartec",
    "S-FHSS",   "V202",    "SLT",      "HiSky",   "YD717",    "SymaX",  "CFlie",  "H377",
    "HM830",    "KN",      "ESky150",  "ESky",    "BlueFly",  "CX10",   "CG023",  "HonTai",
    "FY326",    "Bayang",  "H8-3D",    "MJXq",    "MT99XX",   "ASSAN",  "FQ777",  "iNAV",
    "Q303",     "GW008",   "DM002",    "PPM",     "USBHID",   "TESTRF",
};

// PROTOCOL_MapChannel() indexes this by Model.protocol, so the rows must follow the order of enum
// Protocols. A null row means no preferred order, and callers get their own default channel.
const u8 *const ProtocolChannelMap[PROTOCOL_COUNT] = {
    nullptr,                                        // None
    EATRG, EATRG, EATRG, EATRG,                     // DEVO, WK2801, WK2601, WK2401
    TAERG, TAERG,                                   // DSM2, DSMX
    AETRG,                                          // J6Pro
    AETRG, AETRG, AETRG, AETRG,                     // Flysky, AFHDS-2A, Hubsan4, Joysway
    AETRG, AETRG, AETRG, AETRG, AETRG,              // Frsky, Frsky-V8, FrskyX, Skyartec, S-FHSS
    AETRG, AETRG, AETRG, AETRG, AETRG, AETRG, AETRG,  // V202 .. H377
    TAERG, TAERG, TAERG,                            // HM830, KN, ESky150
    AETRG, AETRG, AETRG, AETRG, AETRG, AETRG, AETRG, AETRG, AETRG, AETRG,  // ESky .. MT99XX
    AETRG, AETRG, AETRG, AETRG, AETRG, AETRG,       // ASSAN .. DM002
    nullptr, nullptr, nullptr,                      // PPM, USBHID, TESTRF
};

// Indexed by module number when PROTOCOL_InitModules() names a chip that did not answer, so the
// order must match the module enum.
const char *const MODULE_NAME[TX_MODULE_COUNT] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

// Command function of each protocol, keyed by its identifier. A protocol
// that is written adds its entry here; the order of the entries does not
// matter, and the table below is built from them at compile time, so adding
// one can never shift another. Entries still commented out have no
// implementation yet (their protocol cannot be started).
struct ProtocolEntry {
    enum Protocols id;
    ProtoCmdFunc cmds;
};
// Protocols may share a command function, as the three WK2x01 ones do. The function is passed only
// the command, not the identifier listed here.
static constexpr ProtocolEntry protocol_entries[] = {
    {PROTOCOL_DEVO, DEVO_Cmds},
    {PROTOCOL_WK2801, WK2x01_Cmds},
    {PROTOCOL_WK2601, WK2x01_Cmds},
    {PROTOCOL_WK2401, WK2x01_Cmds},
    {PROTOCOL_DSM2, DSM2_Cmds},
    {PROTOCOL_DSMX, DSM2_Cmds},
    {PROTOCOL_J6PRO, J6PRO_Cmds},
    {PROTOCOL_FLYSKY, FLYSKY_Cmds},
    {PROTOCOL_AFHDS2A, AFHDS2A_Cmds},
    {PROTOCOL_HUBSAN, HUBSAN_Cmds},
    {PROTOCOL_JOYSWAY, JOYSWAY_Cmds},
    {PROTOCOL_FRSKY2WAY, FRSKY2WAY_Cmds},
    {PROTOCOL_FRSKY1WAY, FRSKY1WAY_Cmds},
    {PROTOCOL_FRSKYX, FRSKYX_Cmds},
    {PROTOCOL_SKYARTEC, SKYARTEC_Cmds},
    {PROTOCOL_SFHSS, SFHSS_Cmds},
    {PROTOCOL_V202, V202_Cmds},
    {PROTOCOL_SLT, SLT_Cmds},
    {PROTOCOL_HiSky, HiSky_Cmds},
    {PROTOCOL_YD717, YD717_Cmds},
    {PROTOCOL_SymaX, SYMAX_Cmds},
    {PROTOCOL_CFlie, CFlie_Cmds},
    {PROTOCOL_H377, H377_Cmds},
    {PROTOCOL_HM830, HM830_Cmds},
    {PROTOCOL_KN, KN_Cmds},
    {PROTOCOL_ESKY150, ESKY150_Cmds},
    {PROTOCOL_ESKY, ESKY_Cmds},
    {PROTOCOL_BLUEFLY, BlueFly_Cmds},
    {PROTOCOL_CX10, CX10_Cmds},
    {PROTOCOL_CG023, CG023_Cmds},
    {PROTOCOL_HONTAI, HonTai_Cmds},
    {PROTOCOL_FY326, FY326_Cmds},
    {PROTOCOL_BAYANG, Bayang_Cmds},
    {PROTOCOL_H8_3D, H8_3D_Cmds},
    {PROTOCOL_MJXQ, MJXq_Cmds},
    {PROTOCOL_MT99XX, MT99XX_Cmds},
    {PROTOCOL_ASSAN, ASSAN_Cmds},
    {PROTOCOL_FQ777, FQ777_Cmds},
    {PROTOCOL_INAV, INAV_Cmds},
    {PROTOCOL_Q303, Q303_Cmds},
    {PROTOCOL_GW008, GW008_Cmds},
    {PROTOCOL_DM002, DM002_Cmds},
    {PROTOCOL_PPM, PPMOUT_Cmds},
    {PROTOCOL_USBHID, USBHID_Cmds},
    {PROTOCOL_TESTRF, TESTRF_Cmds},
};

// Every entry names a real protocol (not None) and no protocol twice. (The
// command functions are not compared with null here: under the sanitizers a
// function's address is no constant expression; each entry names its
// function anyway.)
static constexpr bool protocol_entries_valid()
{
    for (size_t i = 0; i < std::size(protocol_entries); i++) {
        if (protocol_entries[i].id <= PROTOCOL_NONE || protocol_entries[i].id >= PROTOCOL_COUNT)
            return false;
        // Comparing each entry with the ones before it covers every pair once. A duplicate would
        // otherwise silently replace the earlier function in build_protocol_cmds().
        for (size_t j = 0; j < i; j++)
            if (protocol_entries[j].id == protocol_entries[i].id)
                return false;
    }
    return true;
}
static_assert(protocol_entries_valid(),
              "protocol table: an entry is out of range or given twice");

static constexpr std::array<ProtoCmdFunc, PROTOCOL_COUNT> build_protocol_cmds()
{
    // Value initialisation leaves null for None and for a protocol without an entry; callers test
    // for null before calling.
    std::array<ProtoCmdFunc, PROTOCOL_COUNT> t{};
    for (const ProtocolEntry &e : protocol_entries)
        t[e.id] = e.cmds;
    return t;
}
static constexpr std::array<ProtoCmdFunc, PROTOCOL_COUNT> protocol_cmds = build_protocol_cmds();

// ---- Option tables ----------------------------------------------------------

const char *const devo_opts[] = {"Telemetry", "On", "Off", nullptr, nullptr};
// Each group is a name, its values and a null, and one more null ends the table. "COL Limit" holds
// two numbers and is parsed as the range -100..100, whereas a list stores the index of the chosen
// value.
const char *const wk2601_opts[] = {
    "Chan mode", "5+1", "Heli", "6+1", nullptr,
    "COL Inv", "Normal", "Inverted", nullptr,
    "COL Limit", "-100", "100", nullptr,
    nullptr};
// "Off" stands first here, so a stored 0 selects it, while in devo_opts a stored 0 selects "On".
// Reordering the values changes the meaning of saved models.
const char *const dsm_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    "OrangeRx", "No", "Yes", nullptr,
    "HighSpeed", "Off", "On", nullptr,
    "F.Log filter", "Off", "On", nullptr,
    nullptr};
const char *const flysky_opts[] = {"WLToys ext.", "Off", "V9x9", "V6x6", "V912", "CX20", nullptr, nullptr};
// "Servo Hz" has three numbers and becomes the range 50..400 in steps of 5. "Outputs" and "LQI
// output" have more than three values, which makes them lists whatever their text.
const char *const afhds2a_opts[] = {
    "Outputs", "PWM/IBUS", "PPM/IBUS", "PWM/SBUS", "PPM/SBUS", nullptr,
    "Servo Hz", "50", "400", "5", nullptr,
    "LQI output", "None", "Ch5", "Ch6", "Ch7", "Ch8", "Ch9", "Ch10", "Ch11", "Ch12", nullptr,
    "RX ID", "-32768", "32767", "1", nullptr,
    "RX ID2", "-32768", "32767", "1", nullptr,
    nullptr};
const char *const hubsan_opts[] = {
    "Format", "H107", "H301", "H501", nullptr,
    "vTX MHz", "5645", "5945", "5", nullptr,
    "Telemetry", "On", "Off", nullptr,
    nullptr};
const char *const frsky2way_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Course", "-127", "127", nullptr,
    "AD2GAIN", "1", "255", nullptr,
    nullptr};
// A third number above 0xFFFF packs two steps: 655361 is 10 x 65536 + 1, so AD2GAIN moves by 1 or,
// with the long step, by 10.
const char *const frskyx_opts[] = {
    "Failsafe", "Hold", "NoPulse", "RX", nullptr,
    "AD2GAIN", "0", "2000", "655361", nullptr,
    "Freq-Fine", "-127", "127", nullptr,
    "Format", "FCC", "EU", nullptr,
    "RSSIChan", "None", "LastChan", nullptr,
    "S.PORT Out", "Disabled", "Enabled", nullptr,
    nullptr};
const char *const sfhss_opts[] = {
    "Freq-Fine", "-127", "127", nullptr,
    "Freq-Coarse", "-127", "127", nullptr,
    nullptr};
const char *const v202_opts[] = {
    "Format", "V202", "JXD-506", nullptr,
    "Re-bind", "No", "Yes", nullptr,
    "250kbps", "No", "Yes", nullptr,
    nullptr};
const char *const hisky_opts[] = {"Format", "Default", "HK310 3Ch", nullptr, nullptr};
const char *const yd717_opts[] = {
    "Format", "YD717", "Sky Wlkr", "XinXun", "Ni Hui", "SymaX4", nullptr,
    "USE A.ACK", "Yes", "No", nullptr,
    nullptr};
const char *const symax_opts[] = {"SymaX5C", "Off", "On", nullptr, nullptr};
const char *const cflie_opts[] = {
    "Telemetry", "Off", "ACKPKT", "CRTPLOG", nullptr,
    "CRTP Mode", "RPYT", "CPPM", nullptr,
    nullptr};
const char *const kn_opts[] = {
    "Re-bind", "No", "Yes", nullptr,
    "1Mbps", "No", "Yes", nullptr,
    "Format", "WLToys", "Feilun", nullptr,
    "DynTrim", "Off", "On", nullptr,
    nullptr};
const char *const esky150_opts[] = {"Re-bind", "No", "Yes", nullptr, nullptr};
const char *const cx10_opts[] = {
    "Format", "Green", "Blue-A", "DM007", "Q282", "JC3015-1", "JC3015-2", "MK33041", "Q242", nullptr,
    nullptr};
const char *const cg023_opts[] = {
    "Format", "CG023", "YD-829", nullptr,
    "Dyn Trims", "Off", "On", nullptr,
    nullptr};
const char *const hontai_opts[] = {"Format", "Hontai", "JJRCX1", "FQ777-951", nullptr, nullptr};
const char *const fy326_opts[] = {
    "Format", "FY326", "FY319", nullptr,
    "Expert", "On", "Off", nullptr,
    nullptr};
const char *const bayang_opts[] = {
    "Telemetry", "Off", "On", nullptr,
    "Format", "regular", "X16-AH", "IRDRONE", nullptr,
    nullptr};
const char *const h8_3d_opts[] = {"Format", "H8 3D", "H20H", "H20 Mini", "H30 Mini", nullptr, nullptr};
// The index of a value is what the protocol reads as its format and sends in the packet, so the
// order has to match its FORMAT_ constants.
const char *const mjxq_opts[] = {
    "Format", "WLH08", "X600", "X800", "H26D", "H26WH", "E010", nullptr,
    nullptr};
// The index selects the bind channel and period in the protocol's own arrays, so the order must
// match its FORMAT_ constants.
const char *const mt99xx_opts[] = {"Format", "MT9916", "H7", "YZ i6S", "LS114", "FY805", nullptr, nullptr};
// With a single value the group is a list whose highest index is 0, so PROTOCOL_OptionValue()
// gives 0 whatever is stored.
const char *const fq777_opts[] = {"Format", "124 SSV", nullptr, nullptr};
const char *const inav_opts[] = {
    "Telemetry", "On", "Off", nullptr,
    "RxTx Addr1", "-32768", "32767", "1", nullptr,
    "RxTx Addr2", "-32768", "32767", "1", nullptr,
    nullptr};
const char *const q303_opts[] = {"Format", "Q303", "CX35", "CX10D", "CX10WD", nullptr, nullptr};
// The groups keep the order of the protocol's option indices, and the limits repeat its own range
// table, so change both together. 3276810 is 50 x 65536 + 10 (steps 10 and 50); 32768100 is 500 x
// 65536 + 100 (steps 100 and 500).
const char *const ppm_opts[] = {
    "Center PW", "1000", "1800", "3276810", nullptr,
    "Delta PW", "100", "700", "3276810", nullptr,
    "Notch PW", "100", "500", "3276810", nullptr,
    "Frame Size", "10000", "30000", "32768100", nullptr,
    nullptr};
const char *const testrf_opts[] = {
    "Radio", "CYRF6936", "A7105", "CC2500", "NRF24L01", nullptr,
    "Tx Power", "0", "7", nullptr,
    "RF Channel", "1", "85", nullptr,
    "Rate(ms)", "5", "50", nullptr,
    nullptr};

// Indexed by protocol number, so the rows must follow enum Protocols. Null means the protocol has
// no options, and DSM2 and DSMX share one table.
static const ProtoOptions option_tables[PROTOCOL_COUNT] = {
    nullptr,                          // None
    devo_opts,                        // DEVO
    nullptr, wk2601_opts, nullptr,    // WK2801, WK2601, WK2401
    dsm_opts, dsm_opts,               // DSM2, DSMX
    nullptr,                          // J6Pro
    flysky_opts, afhds2a_opts, hubsan_opts, nullptr,             // Flysky .. Joysway
    frsky2way_opts, nullptr, frskyx_opts, nullptr, sfhss_opts,   // Frsky .. S-FHSS
    v202_opts, nullptr, hisky_opts, yd717_opts, symax_opts, cflie_opts,  // V202 .. CFlie
    nullptr, nullptr, kn_opts, esky150_opts, nullptr, nullptr,   // H377 .. BlueFly
    cx10_opts, cg023_opts, hontai_opts, fy326_opts, bayang_opts, h8_3d_opts,  // CX10 .. H8-3D
    mjxq_opts, mt99xx_opts, nullptr, fq777_opts, inav_opts, q303_opts,  // MJXq .. Q303
    nullptr, nullptr,                 // GW008, DM002
    ppm_opts, nullptr, testrf_opts,   // PPM, USBHID, TESTRF
};

// Reads the static table without calling a command function, so it works for a protocol that is
// not loaded and has no side effects.
ProtoOptions PROTOCOL_OptionTable(int protocol)
{
    if (protocol < 0 || protocol >= PROTOCOL_COUNT)
        return nullptr;
    return option_tables[protocol];
}

int PROTOCOL_OptionCount(ProtoOptions opts)
{
    int n = 0;
    if (!opts)
        return 0;
    // The loop ends on the null that stands where a name would be. For devo_opts it passes
    // "Telemetry", "On", "Off" and the group's null, then meets the final null and returns 1.
    while (*opts) {
        n++;
        while (*opts)  // name and values
            opts++;
        opts++;        // the group's null
    }
    return n;
}

int PROTOCOL_OptionParse(ProtoOptions opts, int idx, struct ProtoOption *opt)
{
    if (!opts || idx < 0)
        return 0;
    // Skips `idx` whole groups. Meeting the final null on the way means there is no such option; 0
    // is then returned and `opt` is left untouched.
    for (int i = 0; i < idx; i++) {
        if (!*opts)
            return 0;
        while (*opts)
            opts++;
        opts++;
    }
    if (!*opts)
        return 0;
    opt->name = opts[0];
    // Points into the option table rather than copying it, so the result is valid only as long as
    // the table is.
    opt->values = opts + 1;
    int count = 0;
    while (opt->values[count])
        count++;
    opt->count = count;
    s32 start = count > 0 ? exact_atoi(opt->values[0]) : 0;
    s32 end = count > 1 ? exact_atoi(opt->values[1]) : 0;
    s32 step = count == 3 ? exact_atoi(opt->values[2]) : 0;
    // Two numbers, or three with a nonzero step, form a range unless both limits are 0: "0", "7"
    // qualifies through its end. A pair of words stays a list only if both parse to 0.
    if ((start || end) && (count == 2 || (count == 3 && step))) {
        opt->is_range = 1;
        opt->min = start;
        opt->max = end;
        // Low 16 bits: the short step; a number above 0xFFFF carries the
        // long step in its high 16 bits (a negative one does not).
        u32 s = (u32)step;
        opt->step = (u16)(s & 0xFFFF);
        // A range of two numbers has no step, and a multiple of 65536 has empty low bits; both get
        // 1. This must come before the next line, which may copy the short step.
        if (!opt->step)
            opt->step = 1;
        // For 3276810 the high half gives a long step of 50 beside the short step of 10.
        opt->long_step = step > 0xFFFF ? (u16)(s >> 16) : opt->step;
    } else {
        opt->is_range = 0;
        opt->min = 0;
        // A list is handled as the range of its indices, so callers can clamp or step through
        // either kind alike.
        opt->max = count > 0 ? count - 1 : 0;
        opt->step = 1;
        opt->long_step = 1;
    }
    return 1;
}

s32 PROTOCOL_OptionValue(int idx)
{
    if (idx < 0 || idx >= NUM_PROTOCOL_OPTIONS)
        return 0;
    s32 v = Model.proto_opts[idx];
    struct ProtoOption opt;
    // Without a description of the option there are no limits to apply, so the stored value is
    // returned as it is.
    if (!PROTOCOL_OptionParse(PROTOCOL_OptionTable(Model.protocol), idx, &opt))
        return v;
    // A value out of range, for instance from another protocol or an edited model file, is held to
    // the table: with the five MT99XX formats a stored 9 becomes 4.
    if (v < opt.min)
        return opt.min;
    if (v > opt.max)
        return opt.max;
    return v;
}

int PROTOCOL_GetModule(int protocol)
{
    // The chip follows from contiguous blocks of enum Protocols, so a new protocol must be placed
    // inside the block of its chip. Numbers outside the blocks, such as PPM, give TX_MODULE_LAST:
    // no radio chip needed.
    if (protocol >= PROTOCOL_DEVO && protocol <= PROTOCOL_J6PRO)
        return CYRF6936;
    if (protocol >= PROTOCOL_FLYSKY && protocol <= PROTOCOL_JOYSWAY)
        return A7105;
    if (protocol >= PROTOCOL_FRSKY2WAY && protocol <= PROTOCOL_SFHSS)
        return CC2500;
    if (protocol >= PROTOCOL_V202 && protocol <= PROTOCOL_DM002)
        return NRF24L01;
    return TX_MODULE_LAST;
}

// ---- Framework state --------------------------------------------------------

ProtoCmdFunc PROTO_Cmds;

// A non-null entry takes precedence over the built-in function; setting it back to null restores
// the built-in one.
static ProtoCmdFunc cmds_override[PROTOCOL_COUNT];

static u8 proto_state;
// The protocol PROTOCOL_Init last started (valid while PROTOSTATE_LOADED).
static u8 started_protocol;
// The clock time in ms at which the bind countdown ends, or 0xFFFFFFFF for a bind without one.
// Meaningful only while PROTOSTATE_BINDING is set.
static u32 bind_time;
// Stick positions taken when binding starts, the reference for PROTOCOL_SticksMoved().
static s32 ele_start, ail_start;
// Stays null until PROTOCOL_SetDialogs() is called, and single callbacks may be null too, so both
// are tested before use. Only the pointer is kept: the caller's structure must stay alive.
static const struct ProtoDialogs *dialogs;

// Only clears variables: no timer is stopped, no DEINIT is sent, and the dialogs stay registered.
void PROTOCOL_ResetState(void)
{
    PROTO_Cmds = nullptr;
    proto_state = 0;
    started_protocol = PROTOCOL_NONE;
    bind_time = 0;
    ele_start = ail_start = 0;
    memset(cmds_override, 0, sizeof(cmds_override));
}

// A protocol already loaded keeps its function; the override is picked up by the next
// PROTOCOL_Load(), and at once by PROTOCOL_TelemetryFamily().
void PROTOCOL_OverrideCmds(int protocol, ProtoCmdFunc cmds)
{
    if (protocol >= 0 && protocol < PROTOCOL_COUNT)
        cmds_override[protocol] = cmds;
}

u8 PROTOCOL_State(void) { return proto_state; }

void PROTOCOL_SetDialogs(const struct ProtoDialogs *dlg) { dialogs = dlg; }

// ---- Loading, starting, stopping --------------------------------------------

void PROTOCOL_Load(int no_dlg)
{
    (void)no_dlg;
    // A started protocol keeps running on its own timer: the command
    // function is never swapped under it (a model file or template read
    // that names another protocol stops the running one first).
    if ((proto_state & PROTOSTATE_LOADED) && Model.protocol != started_protocol) {
        CLOCK_StopTimer();
        // PROTO_Cmds still belongs to the started protocol here, so DEINIT reaches the old one
        // although Model.protocol already names another.
        if (started_protocol != PROTOCOL_NONE && PROTO_Cmds)
            PROTO_Cmds(PROTOCMD_DEINIT);
        proto_state = 0;
    }
    // With its chip absent a protocol is left without a command function, and the queries below
    // then answer as if no protocol were chosen.
    if (!PROTOCOL_HasModule(Model.protocol)) {
        PROTO_Cmds = nullptr;
        tfp_printf("Module is not defined!\n");
        return;
    }
    PROTO_Cmds = nullptr;
    if (Model.protocol < PROTOCOL_COUNT) {
        PROTO_Cmds = cmds_override[Model.protocol] ? cmds_override[Model.protocol]
                                                   : protocol_cmds[Model.protocol];
    }
    // The switch must select the chip before a later command, such as INIT or RESET, talks to it.
    PROTOCOL_SetSwitch(PROTOCOL_GetModule(Model.protocol));
    // Clears the values of the previous protocol. One without telemetry leaves both the old values
    // and the type in place.
    if (PROTOCOL_GetTelemetryState() != PROTO_TELEM_UNSUPPORTED) {
        memset(&Telemetry, 0, sizeof(Telemetry));
        TELEMETRY_SetType(PROTOCOL_GetTelemetryType());
    }
}

void PROTOCOL_DeInit(void)
{
    CLOCK_StopTimer();
    if (Model.protocol != PROTOCOL_NONE && PROTO_Cmds)
        PROTO_Cmds(PROTOCMD_DEINIT);
    proto_state = 0;
}

void PROTOCOL_Init(u8 force)
{
    // While the missing-module dialog is open a normal start is refused; PROTOCOL_CheckDialogs()
    // starts the protocol once the dialog is gone.
    if (!force && (proto_state & PROTOSTATE_MODULEDLG))
        return;
    PROTOCOL_DeInit();
    PROTOCOL_Load(0);
    // Assigned before INIT is sent, because a protocol may set the binding flag from its INIT and
    // a later assignment would wipe it.
    proto_state = PROTOSTATE_LOADED;
    started_protocol = Model.protocol;
    // An unsafe input leaves the state loaded but not ready, which is what
    // PROTOCOL_WaitingForSafe() reports. Nothing is transmitted until PROTOCOL_Init() is called
    // again, with safe inputs or with `force`.
    if (!force && PROTOCOL_CheckSafe())
        return;
    proto_state |= PROTOSTATE_READY;
    if (Model.protocol != PROTOCOL_NONE && PROTO_Cmds)
        PROTO_Cmds(PROTOCMD_INIT);
    else
        CLOCK_StopTimer();
}

u8 PROTOCOL_WaitingForSafe(void)
{
    return (proto_state & (PROTOSTATE_LOADED | PROTOSTATE_READY)) == PROTOSTATE_LOADED;
}

void PROTOCOL_Bind(void)
{
    // A protocol held back by the safety check is already loaded, so it is not started again here,
    // and the missing ready flag then drops the bind request.
    if (!(proto_state & PROTOSTATE_LOADED))
        PROTOCOL_Init(0);
    if ((proto_state & PROTOSTATE_READY) && PROTO_Cmds)
        PROTO_Cmds(PROTOCMD_BIND);
}

// ---- Binding ------------------------------------------------------------------

u32 PROTOCOL_Binding(void)
{
    if (!(proto_state & PROTOSTATE_BINDING))
        return 0;
    if (bind_time == 0xFFFFFFFF)
        return 0xFFFFFFFF;
    u32 now = CLOCK_getms();
    // An expired countdown still returns 1, since 0 means not binding. Binding ends only when
    // PROTOCOL_SetBindState(0) clears the flag.
    if (CLOCK_Reached(now, bind_time))
        return 1;
    return bind_time - now;
}

void PROTOCOL_SetBindState(u32 msec)
{
    if (msec) {
        // Stored as an end time: 52 ms requested at clock 5000 gives 5052, and PROTOCOL_Binding()
        // returns 12 at 5040. The open-ended marker is kept unchanged.
        bind_time = msec == 0xFFFFFFFF ? 0xFFFFFFFF : CLOCK_getms() + msec;
        proto_state |= PROTOSTATE_BINDING;
        PROTOCOL_SticksMoved(1);
    } else {
        // The dialog flag is left set on purpose: from it PROTOCOL_CheckDialogs() sees that an
        // open binding dialog must be closed.
        proto_state &= ~PROTOSTATE_BINDING;
    }
}

int PROTOCOL_SticksMoved(int init)
{
    s32 ele = CHAN_ReadInput(MIXER_MapChannel(INP_ELEVATOR));
    s32 ail = CHAN_ReadInput(MIXER_MapChannel(INP_AILERON));
    if (init) {
        ele_start = ele;
        ail_start = ail;
        return 0;
    }
    s32 moved = abs(ele - ele_start) + abs(ail - ail_start);
    // The movement of both axes is added up: 2000 on one and 1500 on the other count as moved,
    // exactly 3000 does not.
    return moved > 3000;
}

// ---- Channel order and safety -------------------------------------------------

int PROTOCOL_MapChannel(int input, int default_ch)
{
    if (Model.protocol >= PROTOCOL_COUNT)
        return default_ch;
    const u8 *map = ProtocolChannelMap[Model.protocol];
    if (!map)
        return default_ch;
    // The throttle is third in EATRG and gives NUM_INPUTS + 2, but first in TAERG and gives
    // NUM_INPUTS. An input missing from the map falls back to the default.
    for (int i = 0; i < PROTO_MAP_LEN; i++) {
        if (map[i] == input)
            return NUM_INPUTS + i;
    }
    return default_ch;
}

u64 PROTOCOL_CheckSafe(void)
{
    volatile s32 *raw = MIXER_GetInputs();
    u64 unsafe = 0;
    for (int i = 0; i <= MAX_SOURCE_NUMBER; i++) {
        u8 safety = Model.safety[i];
        if (safety == SAFE_NONE)
            continue;
        // Entry 0 stands for the throttle wherever the protocol puts it, the third output by
        // default. Entry i above 0 is source i - 1, so the raw array, which starts at 1, is read
        // at i again.
        int ch = i == 0 ? PROTOCOL_MapChannel(INP_THROTTLE, NUM_INPUTS + 2) : i - 1;
        s32 v;
        if (ch < NUM_INPUTS)
            v = raw[ch + 1] / 100;
        else if (ch - NUM_INPUTS < NUM_CHANNELS)
            v = MIXER_GetChannel(ch - NUM_INPUTS, APPLY_SAFETY) / 100;
        else
            v = raw[ch + 1] / 100;  // PPM inputs: read as the source they are
        // Values are whole percent, truncated toward zero. SAFE_MIN passes only from -9900 down
        // (-9899 becomes -98 and fails), SAFE_ZERO within -199..199, and SAFE_MAX from 9900 up.
        int bad = 0;
        if (safety == SAFE_MIN)
            bad = v >= -98;
        else if (safety == SAFE_ZERO)
            bad = v < -1 || v > 1;
        else if (safety == SAFE_MAX)
            bad = v <= 98;
        // Bit i matches Model.safety[i]. The cast comes before the shift so that sources above 31
        // get a bit as well.
        if (bad)
            unsafe |= (u64)1 << i;
    }
    return unsafe;
}

// ---- Queries ------------------------------------------------------------------

u8 PROTOCOL_AutoBindEnabled(void)
{
    if (Model.protocol == PROTOCOL_NONE || !PROTO_Cmds)
        return 1;
    return (u8)(PROTO_Cmds(PROTOCMD_CHECK_AUTOBIND) & 0xFF);
}

static int capped_count(enum ProtoCmds cmd)
{
    // Without a usable protocol the full number of outputs is offered. The cap below keeps a
    // larger answer from leading callers past the output channels.
    if (Model.protocol == PROTOCOL_NONE || !PROTO_Cmds)
        return NUM_OUT_CHANNELS;
    proto_result_t n = PROTO_Cmds(cmd);
    return n > NUM_OUT_CHANNELS ? NUM_OUT_CHANNELS : (int)n;
}

int PROTOCOL_NumChannels(void) { return capped_count(PROTOCMD_NUMCHAN); }
int PROTOCOL_DefaultNumChannels(void) { return capped_count(PROTOCMD_DEFAULT_NUMCHAN); }

u32 PROTOCOL_CurrentID(void)
{
    if (Model.protocol == PROTOCOL_NONE || !PROTO_Cmds)
        return 0;
    return (u32)PROTO_Cmds(PROTOCMD_CURRENT_ID);
}

ProtoOptions PROTOCOL_GetOptions(void)
{
    if (Model.protocol == PROTOCOL_NONE || !PROTO_Cmds)
        return nullptr;
    // Asks the loaded protocol, which may act on the request: PPM fills in its default options
    // first. Use PROTOCOL_OptionTable() for a lookup that changes nothing.
    return (ProtoOptions)PROTO_Cmds(PROTOCMD_GETOPTIONS);
}

void PROTOCOL_SetOptions(void)
{
    if (Model.protocol != PROTOCOL_NONE && PROTO_Cmds)
        PROTO_Cmds(PROTOCMD_SETOPTIONS);
}

int PROTOCOL_GetTelemetryState(void)
{
    if (Model.protocol == PROTOCOL_NONE || !PROTO_Cmds)
        return PROTO_TELEM_UNSUPPORTED;
    return (int)PROTO_Cmds(PROTOCMD_TELEMETRYSTATE);
}

int PROTOCOL_GetTelemetryType(void)
{
    if (Model.protocol == PROTOCOL_NONE || !PROTO_Cmds)
        return TELEM_DEVO;
    return (int)PROTO_Cmds(PROTOCMD_TELEMETRYTYPE);
}

int PROTOCOL_TelemetryFamily(int protocol)
{
    if (protocol <= PROTOCOL_NONE || protocol >= PROTOCOL_COUNT)
        return -1;
    // Chooses the function in the same order as PROTOCOL_Load(), but sends it only queries, so a
    // protocol can be examined without loading or starting it.
    ProtoCmdFunc cmds = cmds_override[protocol] ? cmds_override[protocol] : protocol_cmds[protocol];
    if (!cmds)
        return -1;
    if ((int)cmds(PROTOCMD_TELEMETRYSTATE) == PROTO_TELEM_UNSUPPORTED)
        return -1;
    return (int)cmds(PROTOCMD_TELEMETRYTYPE);
}

int PROTOCOL_HasModule(int protocol)
{
    int m = PROTOCOL_GetModule(protocol);
    if (m == TX_MODULE_LAST)
        return 1;
    // PROTOCOL_InitModules() sets the port to 0 when a chip does not answer, so this turns false
    // after a failed probe too.
    return Transmitter.module_enable[m].port != 0;
}

int PROTOCOL_HasPowerAmp(int protocol)
{
    int m = PROTOCOL_GetModule(protocol);
    if (m == TX_MODULE_LAST)
        return 0;
    return (Transmitter.module_poweramp >> m) & 1;
}

// ---- Multi-module switch and chip select ----------------------------------------

int PROTOCOL_SetSwitch(int module)
{
    if (!Transmitter.module_enable[MULTIMOD].port)
        return 0;
    int setting = SPI_ProtoGetPinConfig(module, CSN_PIN);
    // The exclusive-or inverts the low four bits of the setting: 0x0E is sent as 0x01.
    return SPI_ConfigSwitch(0x0F, setting ^ 0x0F);
}

static void switch_settle(int module)
{
    // Also keeps TX_MODULE_LAST and the switch itself from being used as an index for the settling
    // test below.
    if (module < 0 || module >= MULTIMOD)
        return;
    if (Transmitter.module_enable[MULTIMOD].port && Transmitter.module_enable[module].port == 0xFFFFFFFF) {
        for (int i = 0; i < 20; i++)
            __asm__ volatile("");  // let the switch settle
    }
}

// Chip select also tells the board's SPI service which chip is addressed.
void PROTO_CS_LO(int module)
{
    // The wait must come before the select, so that the chip is not addressed through a switch
    // that is still changing. PROTO_CS_HI() waits after the release instead.
    switch_settle(module);
    SPI_ChipSelect(module, 1);
}

void PROTO_CS_HI(int module)
{
    SPI_ChipSelect(module, 0);
    switch_settle(module);
}

// ---- Dialogs and module probe -----------------------------------------------------

void PROTOCOL_CheckDialogs(void)
{
    if (proto_state & PROTOSTATE_MODULEDLG) {
        if (!(dialogs && dialogs->visible && dialogs->visible())) {
            // The flag must be cleared first, or PROTOCOL_Init(0) would return at once. With no
            // dialogs registered the module dialog counts as dismissed.
            proto_state &= ~PROTOSTATE_MODULEDLG;
            PROTOCOL_Init(0);
        }
        return;
    }
    if (PROTOCOL_WaitingForSafe()) {
        if (dialogs && dialogs->show_safety)
            dialogs->show_safety();
    } else if (PROTOCOL_Binding()) {
        // The argument is zero on the first call of a bind and nonzero afterwards, because the
        // flag is set only after this call. The callback can thus tell opening from updating.
        if (dialogs && dialogs->show_binding)
            dialogs->show_binding(proto_state & PROTOSTATE_BINDDLG);
        proto_state |= PROTOSTATE_BINDDLG;
    } else if (proto_state & PROTOSTATE_BINDDLG) {
        if (dialogs && dialogs->close_binding)
            dialogs->close_binding();
        MUSIC_Play(MUSIC_DONE_BINDING);
        // Clearing the flag makes this branch run once per bind, so the tune is not repeated on
        // the next call.
        proto_state &= ~PROTOSTATE_BINDDLG;
    }
}

void PROTOCOL_InitModules(void)
{
    // Static so that the list handed to the dialog stays valid after this function returns; for
    // the same reason it has to be cleared on each call.
    static const char *missing[TX_MODULE_COUNT];
    int error = 0;
    memset(missing, 0, sizeof(missing));
    PROTOCOL_SetSwitch(TX_MODULE_LAST);
    // The probe borrows Model.protocol because PROTOCOL_Load() works from it. It must be restored
    // before the final load or start.
    u8 orig_protocol = Model.protocol;
    for (int m = 0; m < MULTIMOD; m++) {
        if (!Transmitter.module_enable[m].port)
            continue;
        for (int p = 1; p < PROTOCOL_COUNT; p++) {
            if (PROTOCOL_GetModule(p) != m)
                continue;
            Model.protocol = (u8)p;
            PROTOCOL_Load(1);
            proto_result_t res = PROTO_Cmds ? PROTO_Cmds(PROTOCMD_RESET) : 0;
            // 0 says nothing about the chip, so the next protocol for the same chip is tried. The
            // first nonzero answer decides: negative means missing, positive present, as with
            // NRFPROTO_Stop().
            if (res == 0)
                continue;
            if (res < 0) {
                missing[m] = MODULE_NAME[m];
                error = 1;
                // Clearing the port makes PROTOCOL_HasModule() refuse protocols for this chip.
                // With FORCE_MODULES set the chip stays enabled but is still listed in the dialog.
                if (!(Transmitter.extra_hardware & FORCE_MODULES))
                    Transmitter.module_enable[m].port = 0;
            }
            break;
        }
    }
    // The switch has no protocol to probe it, so its own answer is tested. Because the port is
    // checked first, 0 here cannot mean that no switch is configured.
    if (Transmitter.module_enable[MULTIMOD].port && PROTOCOL_SetSwitch(TX_MODULE_LAST) == 0) {
        missing[MULTIMOD] = MODULE_NAME[MULTIMOD];
        error = 1;
    }
    Model.protocol = orig_protocol;
    if (error) {
        // The probe left the last probed protocol loaded; until the dialog
        // is dismissed the queries must answer for the model's protocol.
        PROTOCOL_Load(1);
        // Set after the load, which may reset the state. It holds back normal starts until
        // PROTOCOL_CheckDialogs() finds the dialog closed.
        proto_state |= PROTOSTATE_MODULEDLG;
        if (dialogs && dialogs->show_module)
            dialogs->show_module(missing);
        return;
    }
    PROTOCOL_Init(0);
}
