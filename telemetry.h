// Telemetry: the values a receiver reports back, their numbering per
// telemetry family, names, ranges and display text, the freshness bits and
// the six model alarms that watch them.
//
// Protocols with a return channel write into the global `Telemetry` record
// from their radio callbacks (tick context) and mark every value they store
// with TELEMETRY_SetUpdated(); the main loop reads the record and runs
// TELEMETRY_Alarm() every 100 ms.
#pragma once

#include "common.h"

// Telemetry families (TELEMETRY_Type, TELEMETRY_SetType).
enum {
    TELEM_FRSKY = 0,
    TELEM_DEVO = 1,
    TELEM_DSM = 2,
};

// Family bits of Telemetry.capabilities (bits 1..0). Neither set = DEVO.
enum {
    CAP_DSM = 0x01,
    CAP_FRSKY = 0x02,
    CAP_TYPEMASK = 0x03,
};

// DEVO values.
enum {
    TELEM_DEVO_VOLT1 = 1,
    TELEM_DEVO_VOLT2,
    TELEM_DEVO_VOLT3,
    TELEM_DEVO_TEMP1,
    TELEM_DEVO_TEMP2,
    TELEM_DEVO_TEMP3,
    TELEM_DEVO_TEMP4,
    TELEM_DEVO_RPM1,
    TELEM_DEVO_RPM2,
    TELEM_DEVO_LAST,  // 10
};

// DSM values.
enum {
    TELEM_DSM_FLOG_FADESA = 1,
    TELEM_DSM_FLOG_FADESB,
    TELEM_DSM_FLOG_FADESL,
    TELEM_DSM_FLOG_FADESR,
    TELEM_DSM_FLOG_FRAMELOSS,
    TELEM_DSM_FLOG_HOLDS,
    TELEM_DSM_FLOG_VOLT1,
    TELEM_DSM_FLOG_VOLT2,
    TELEM_DSM_FLOG_RPM1,
    TELEM_DSM_FLOG_TEMP1,       // 10
    TELEM_DSM_AMPS1,            // 11
    TELEM_DSM_AIRSPEED,         // 12
    TELEM_DSM_ALTITUDE,         // 13
    TELEM_DSM_ALTITUDE_MAX,     // 14
    TELEM_DSM_GFORCE_X,         // 15
    TELEM_DSM_GFORCE_Y,
    TELEM_DSM_GFORCE_Z,
    TELEM_DSM_GFORCE_XMAX,
    TELEM_DSM_GFORCE_YMAX,
    TELEM_DSM_GFORCE_ZMAX,
    TELEM_DSM_GFORCE_ZMIN,      // 21
    TELEM_DSM_VARIO_ALTITUDE,   // 22
    TELEM_DSM_VARIO_CLIMBRATE1, // 23
    TELEM_DSM_VARIO_CLIMBRATE2,
    TELEM_DSM_VARIO_CLIMBRATE3,
    TELEM_DSM_VARIO_CLIMBRATE4,
    TELEM_DSM_VARIO_CLIMBRATE5,
    TELEM_DSM_VARIO_CLIMBRATE6, // 28
    TELEM_DSM_LAST,             // 29
};

// FrSky values.
enum {
    TELEM_FRSKY_RSSI = 1,
    TELEM_FRSKY_VOLT1,
    TELEM_FRSKY_VOLT2,
    TELEM_FRSKY_LQI,
    TELEM_FRSKY_LRSSI,
    TELEM_FRSKY_LAST,  // 6
};

// GPS fields, the same numbers in every family.
enum {
    TELEM_GPS_LAT = 29,
    TELEM_GPS_LONG,
    TELEM_GPS_ALT,
    TELEM_GPS_SPEED,
    TELEM_GPS_TIME,
    TELEM_GPS_SATCOUNT,
    TELEM_GPS_HEADING,  // 35
    TELEM_GPS_LAST,     // 36
};

// Entries of Telemetry.value (value numbers 1..28; entry 0 unused).
#define TELEM_NUM_VALUES 29

struct gps {
    s32 latitude;   // milliseconds of arc, north positive
    s32 longitude;  // milliseconds of arc, east positive
    s32 altitude;   // millimetres
    u32 velocity;   // millimetres per second
    u32 time;       // bits 31..26 year-2000, 25..22 month, 21..17 day,
                    // 16..12 hour, 11..6 minute, 5..0 second
    u16 heading;    // tenths of a degree
    u8 satcount;
};

struct Telemetry {
    struct gps gps;
    s32 value[TELEM_NUM_VALUES];
    u16 capabilities;          // bits 1..0: family (CAP_DSM, CAP_FRSKY)
    volatile u32 updated[2];   // bit n: value n arrived in this period
};

extern struct Telemetry Telemetry;

// Family.
void TELEMETRY_SetType(int type);
int TELEMETRY_Type(void);
int TELEMETRY_GetNumTelemSrc(void);
// The same for telemetry family `family` (TELEM_FRSKY, TELEM_DEVO, TELEM_DSM).
int TELEMETRY_NumTelemSrcInFamily(int family);

// Freshness.
void TELEMETRY_SetUpdated(int idx);
u32 TELEMETRY_IsUpdated(int val);  // val 0xff: anything fresh at all

// Values and text. The string functions write into `str` and return it;
// `str` must hold at least 30 characters (the GPS time text is the longest).
s32 _TELEMETRY_GetValue(int idx);   // as read, before the all-ones rule
s32 TELEMETRY_GetValue(int idx);
const char *TELEMETRY_GetValueStr(char *str, int idx);
const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value);
const char *TELEMETRY_Name(char *str, int idx);
const char *TELEMETRY_ShortName(char *str, int idx);
// Short name of value `idx` in telemetry family `family` (model files name
// alarms in the family of the model's own protocol).
const char *TELEMETRY_ShortNameInFamily(char *str, int family, int idx);
s32 TELEMETRY_GetMaxValue(int idx);
s32 TELEMETRY_GetMinValue(int idx);

// Alarms.
void TELEMETRY_Alarm(void);
void TELEMETRY_ResetAlarm(int i);
void TELEMETRY_MuteAlarm(void);
int TELEMETRY_HasAlarm(int src);

// Puts the alarm rotation, freshness period and alarm states back to their
// power-on values (start-up state; used between test scenarios).
void TELEMETRY_ResetState(void);
