// The radio protocol framework: the list of protocols, the RF module each
// one needs, its channel order and option table, the command interface every
// protocol implements, and the framework calls the rest of the firmware uses
// to load, start, stop and bind the model's protocol.
#pragma once

#include <stdint.h>

#include "common.h"

// ---- Protocol identifiers ---------------------------------------------------
// The values are stored in Model.protocol; the names (ProtocolNames) are the
// values of the "protocol" key in model files.
enum Protocols {
    PROTOCOL_NONE = 0,
    PROTOCOL_DEVO,        // 1  CYRF6936
    PROTOCOL_WK2801,      // 2
    PROTOCOL_WK2601,      // 3
    PROTOCOL_WK2401,      // 4
    PROTOCOL_DSM2,        // 5
    PROTOCOL_DSMX,        // 6
    PROTOCOL_J6PRO,       // 7
    PROTOCOL_FLYSKY,      // 8  A7105
    PROTOCOL_AFHDS2A,     // 9
    PROTOCOL_HUBSAN,      // 10
    PROTOCOL_JOYSWAY,     // 11
    PROTOCOL_FRSKY2WAY,   // 12 CC2500
    PROTOCOL_FRSKY1WAY,   // 13
    PROTOCOL_FRSKYX,      // 14
    PROTOCOL_SKYARTEC,    // 15
    PROTOCOL_SFHSS,       // 16
    PROTOCOL_V202,        // 17 NRF24L01
    PROTOCOL_SLT,         // 18
    PROTOCOL_HiSky,       // 19
    PROTOCOL_YD717,       // 20
    PROTOCOL_SymaX,       // 21
    PROTOCOL_CFlie,       // 22
    PROTOCOL_H377,        // 23
    PROTOCOL_HM830,       // 24
    PROTOCOL_KN,          // 25
    PROTOCOL_ESKY150,     // 26
    PROTOCOL_ESKY,        // 27
    PROTOCOL_BLUEFLY,     // 28
    PROTOCOL_CX10,        // 29
    PROTOCOL_CG023,       // 30
    PROTOCOL_HONTAI,      // 31
    PROTOCOL_FY326,       // 32
    PROTOCOL_BAYANG,      // 33
    PROTOCOL_H8_3D,       // 34
    PROTOCOL_MJXQ,        // 35
    PROTOCOL_MT99XX,      // 36
    PROTOCOL_ASSAN,       // 37
    PROTOCOL_FQ777,       // 38
    PROTOCOL_INAV,        // 39
    PROTOCOL_Q303,        // 40
    PROTOCOL_GW008,       // 41
    PROTOCOL_DM002,       // 42
    PROTOCOL_PPM,         // 43 no module
    PROTOCOL_USBHID,      // 44
    PROTOCOL_TESTRF,      // 45
    PROTOCOL_COUNT,       // 46
};

extern const char *const ProtocolNames[PROTOCOL_COUNT];

// Stick inputs (INP_*) expected on the first five output channels, per
// protocol; null for the protocols without a channel order.
#define PROTO_MAP_LEN 5
extern const u8 EATRG[PROTO_MAP_LEN];
extern const u8 TAERG[PROTO_MAP_LEN];
extern const u8 AETRG[PROTO_MAP_LEN];
extern const u8 *const ProtocolChannelMap[PROTOCOL_COUNT];

// RF module a protocol needs (enum TxModule of model.h); TX_MODULE_LAST for
// the protocols that need none.
int PROTOCOL_GetModule(int protocol);
// Display names of the modules, indexed by enum TxModule (0..4).
extern const char *const MODULE_NAME[TX_MODULE_COUNT];

// ---- Command interface ------------------------------------------------------
enum ProtoCmds {
    PROTOCMD_INIT = 0,
    PROTOCMD_DEINIT,
    PROTOCMD_BIND,
    PROTOCMD_CHECK_AUTOBIND,
    PROTOCMD_NUMCHAN,
    PROTOCMD_DEFAULT_NUMCHAN,
    PROTOCMD_CURRENT_ID,
    PROTOCMD_GETOPTIONS,
    PROTOCMD_SETOPTIONS,
    PROTOCMD_TELEMETRYSTATE,
    PROTOCMD_TELEMETRYTYPE,
    PROTOCMD_RESET,
};

enum {
    PROTO_TELEM_UNSUPPORTED = -1,
    PROTO_TELEM_OFF = 0,
    PROTO_TELEM_ON = 1,
};

// A command's result is a status, a count, an ID or a pointer (the option
// table), so it is an integer as wide as a pointer.
typedef intptr_t proto_result_t;
typedef proto_result_t (*ProtoCmdFunc)(enum ProtoCmds cmd);

// The loaded protocol's command function, null when none (no protocol, the
// module is missing, or the protocol has no implementation yet).
extern ProtoCmdFunc PROTO_Cmds;

// The command function of every protocol (one serves DSM2 and DSMX, one the
// three WK protocols). Each is defined in its protocol's own unit and keyed
// to its identifiers in the table of protocol.cpp.
proto_result_t DEVO_Cmds(enum ProtoCmds cmd);
proto_result_t WK2x01_Cmds(enum ProtoCmds cmd);
proto_result_t DSM2_Cmds(enum ProtoCmds cmd);
proto_result_t J6PRO_Cmds(enum ProtoCmds cmd);
proto_result_t FLYSKY_Cmds(enum ProtoCmds cmd);
proto_result_t AFHDS2A_Cmds(enum ProtoCmds cmd);
proto_result_t HUBSAN_Cmds(enum ProtoCmds cmd);
proto_result_t JOYSWAY_Cmds(enum ProtoCmds cmd);
proto_result_t FRSKY2WAY_Cmds(enum ProtoCmds cmd);
proto_result_t FRSKY1WAY_Cmds(enum ProtoCmds cmd);
proto_result_t FRSKYX_Cmds(enum ProtoCmds cmd);
proto_result_t SKYARTEC_Cmds(enum ProtoCmds cmd);
proto_result_t SFHSS_Cmds(enum ProtoCmds cmd);
proto_result_t V202_Cmds(enum ProtoCmds cmd);
proto_result_t SLT_Cmds(enum ProtoCmds cmd);
proto_result_t HiSky_Cmds(enum ProtoCmds cmd);
proto_result_t YD717_Cmds(enum ProtoCmds cmd);
proto_result_t SYMAX_Cmds(enum ProtoCmds cmd);
proto_result_t CFlie_Cmds(enum ProtoCmds cmd);
proto_result_t H377_Cmds(enum ProtoCmds cmd);
proto_result_t HM830_Cmds(enum ProtoCmds cmd);
proto_result_t KN_Cmds(enum ProtoCmds cmd);
proto_result_t ESKY150_Cmds(enum ProtoCmds cmd);
proto_result_t ESKY_Cmds(enum ProtoCmds cmd);
proto_result_t BlueFly_Cmds(enum ProtoCmds cmd);
proto_result_t CX10_Cmds(enum ProtoCmds cmd);
proto_result_t CG023_Cmds(enum ProtoCmds cmd);
proto_result_t HonTai_Cmds(enum ProtoCmds cmd);
proto_result_t FY326_Cmds(enum ProtoCmds cmd);
proto_result_t Bayang_Cmds(enum ProtoCmds cmd);
proto_result_t H8_3D_Cmds(enum ProtoCmds cmd);
proto_result_t MJXq_Cmds(enum ProtoCmds cmd);
proto_result_t MT99XX_Cmds(enum ProtoCmds cmd);
proto_result_t ASSAN_Cmds(enum ProtoCmds cmd);
proto_result_t FQ777_Cmds(enum ProtoCmds cmd);
proto_result_t INAV_Cmds(enum ProtoCmds cmd);
proto_result_t Q303_Cmds(enum ProtoCmds cmd);
proto_result_t GW008_Cmds(enum ProtoCmds cmd);
proto_result_t DM002_Cmds(enum ProtoCmds cmd);
proto_result_t PPMOUT_Cmds(enum ProtoCmds cmd);
proto_result_t USBHID_Cmds(enum ProtoCmds cmd);
proto_result_t TESTRF_Cmds(enum ProtoCmds cmd);
// USBHID: nonzero when the USB layer has taken the previous joystick report
// (set to 1 when USBHID starts; a report is skipped while it is 0).
extern volatile u8 PrevXferComplete;
// Takes one received DEVO packet (as it came off the air, whitened; at most
// 16 bytes) and stores the telemetry it carries. Used by the receive window
// of the DEVO callback.
void DEVO_ParseTelemetryPacket(const u8 *rx, u8 len);
// Takes one received DSM telemetry packet (16 bytes; a shorter reception is
// ignored) and stores the values it carries.
void DSM_ParseTelemetryPacket(const u8 *rx, u8 len);
// FrSky two-way: one received telemetry packet of `len` bytes (1..39).
void FRSKY2WAY_ParseTelemetry(const u8 *p, int len);
// FrSky X: one received telemetry packet (17 bytes at least), with the
// sequence-number exchange it carries.
void FRSKYX_CheckTelemetry(const u8 *p, int len);

// ---- Option tables ----------------------------------------------------------
// A null-terminated list of groups: the option name, its value strings, a
// null; an empty group ends the table. A group whose first two values are
// whole numbers (not both 0), with two values or a third nonzero one, is a
// numeric range (the third value encodes the short step in its low 16 bits
// and the long step in its high 16 bits); any other group is a list of
// choices stored as the 0-based index.
typedef const char *const *ProtoOptions;

extern const char *const devo_opts[];
extern const char *const wk2601_opts[];
extern const char *const dsm_opts[];
extern const char *const flysky_opts[];
extern const char *const afhds2a_opts[];
extern const char *const hubsan_opts[];
extern const char *const frsky2way_opts[];
extern const char *const frskyx_opts[];
extern const char *const sfhss_opts[];
extern const char *const v202_opts[];
extern const char *const hisky_opts[];
extern const char *const yd717_opts[];
extern const char *const symax_opts[];
extern const char *const cflie_opts[];
extern const char *const kn_opts[];
extern const char *const esky150_opts[];
extern const char *const cx10_opts[];
extern const char *const cg023_opts[];
extern const char *const hontai_opts[];
extern const char *const fy326_opts[];
extern const char *const bayang_opts[];
extern const char *const h8_3d_opts[];
extern const char *const mjxq_opts[];
extern const char *const mt99xx_opts[];
extern const char *const fq777_opts[];
extern const char *const inav_opts[];
extern const char *const q303_opts[];
extern const char *const ppm_opts[];
extern const char *const testrf_opts[];

// The option table a protocol answers to PROTOCMD_GETOPTIONS once it is
// implemented (null for protocols without options). The framework itself
// answers PROTOCOL_GetOptions() through the loaded command function only.
ProtoOptions PROTOCOL_OptionTable(int protocol);

// One parsed option group.
struct ProtoOption {
    const char *name;           // option name
    const char *const *values;  // its value strings
    int count;                  // number of value strings
    u8 is_range;                // 1: numeric range, 0: list
    s32 min, max;               // range bounds (list: 0 .. count - 1)
    u16 step, long_step;        // range steps (list: 1, 1)
};
// Number of option groups in a table (0 for null).
int PROTOCOL_OptionCount(ProtoOptions opts);
// Parses group `idx` of `opts` into *opt; 0 when there is no such group.
int PROTOCOL_OptionParse(ProtoOptions opts, int idx, struct ProtoOption *opt);
// Option `idx` of the model's protocol as the protocol uses it: the stored
// value held to the option's range (a list index to the list). The model
// file keeps what was written, so a protocol for which 0 means "never set"
// (fill in the defaults) tests Model.proto_opts[idx] for 0 before this.
s32 PROTOCOL_OptionValue(int idx);

// Mode argument of every chip driver's mode-setting operation.
enum TXRX_State { TXRX_OFF = 0, TX_EN = 1, RX_EN = 2 };

// ---- Framework --------------------------------------------------------------
enum ProtoState {
    PROTOSTATE_LOADED = 0x01,
    PROTOSTATE_READY = 0x02,
    PROTOSTATE_BINDING = 0x04,
    PROTOSTATE_BINDDLG = 0x08,
    PROTOSTATE_MODULEDLG = 0x10,
};

enum Safety { SAFE_NONE = 0, SAFE_MIN = 1, SAFE_ZERO = 2, SAFE_MAX = 3 };

// Chip-select state argument of SPI_ProtoGetPinConfig.
enum { CSN_PIN = 0, ENABLED_PIN = 1, DISABLED_PIN = 2, RESET_PIN = 3 };

void PROTOCOL_Init(u8 force);
void PROTOCOL_DeInit(void);
void PROTOCOL_Load(int no_dlg);
u8 PROTOCOL_WaitingForSafe(void);
u32 PROTOCOL_Binding(void);
void PROTOCOL_SetBindState(u32 msec);
int PROTOCOL_MapChannel(int input, int default_ch);
u64 PROTOCOL_CheckSafe(void);
u8 PROTOCOL_AutoBindEnabled(void);
void PROTOCOL_Bind(void);
int PROTOCOL_NumChannels(void);
int PROTOCOL_DefaultNumChannels(void);
u32 PROTOCOL_CurrentID(void);
ProtoOptions PROTOCOL_GetOptions(void);
void PROTOCOL_SetOptions(void);
int PROTOCOL_GetTelemetryState(void);
int PROTOCOL_GetTelemetryType(void);
// Telemetry family (TELEM_FRSKY, TELEM_DEVO, TELEM_DSM) of `protocol`,
// whether or not it is loaded or its module fitted; -1 when it has no
// telemetry or is not built. Asks the protocol's command function for
// PROTOCMD_TELEMETRYSTATE and PROTOCMD_TELEMETRYTYPE, which every protocol
// must answer without being initialised.
int PROTOCOL_TelemetryFamily(int protocol);
void PROTOCOL_CheckDialogs(void);
int PROTOCOL_HasModule(int protocol);
int PROTOCOL_HasPowerAmp(int protocol);
int PROTOCOL_SetSwitch(int module);
int PROTOCOL_SticksMoved(int init);
void PROTOCOL_InitModules(void);
// The framework's state flags (enum ProtoState).
u8 PROTOCOL_State(void);

// The dialogs the framework raises (the page layer registers them; without
// a registration no dialog is shown and a module dialog counts as closed).
struct ProtoDialogs {
    u8 (*visible)(void);                         // a dialog is open
    void (*show_safety)(void);                   // open or refresh the safety box
    void (*show_binding)(u8 update);             // open (0) or refresh the binding box
    void (*close_binding)(void);                 // close the binding box
    void (*show_module)(const char **missing);   // missing-module warning (5 names)
};
void PROTOCOL_SetDialogs(const struct ProtoDialogs *dlg);

// Chip select of a module around every SPI transaction of the chip drivers.
void PROTO_CS_LO(int module);
void PROTO_CS_HI(int module);

// Power-on state of the framework (tests).
void PROTOCOL_ResetState(void);
// Replaces the command function the table holds for `protocol` (null
// restores the table's own). Lets tests stand in a protocol whose chip
// fails or that answers out-of-range counts.
void PROTOCOL_OverrideCmds(int protocol, ProtoCmdFunc cmds);
