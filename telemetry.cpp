// Telemetry values, names, text and alarms.
//
// Value numbers 1..28 mean different things per family (DEVO, DSM, FrSky);
// 29..35 are the GPS fields in every family. One constant table per family
// holds everything the rest of the firmware asks about a value: its names,
// how its text is formatted, its range and how an alarm announces it.
#include "telemetry.h"

#include "extended_audio.h"
#include "music.h"
#include "protocol/interface.h"

// Reads stored telemetry values, turns them into names and text, and sounds the model's alarms on
// them. The capability bits select the family, whose table then steers reading, formatting, range
// and announcement. TELEMETRY_SetUpdated marks a value as received, and TELEMETRY_Alarm ages those
// marks while it steps through the alarms one per call, so freshness lasts as intended only if it
// is called regularly. Reading goes from the raw value through sign handling to the filter for
// absent sensors, and both the text and the alarms use the filtered result.
struct Telemetry Telemetry;

// The alarm screen lives with the pages (telemtest_page).
void PAGE_ShowTelemetryAlarm(void);

namespace {

// How a value is turned into text.
enum ValueFormat : u8 {
    FMT_NONE = 0,     // no such value: empty text
    FMT_NUMBER,       // decimals + unit character
    FMT_TEMP,         // temperature in degrees Celsius (Fahrenheit option)
    FMT_DEVO_TEMP,    // DEVO temperature: value - 20 (0 stays 0) degrees
    FMT_ALTITUDE,     // metres (feet option)
    FMT_AMPS,         // DSM current: value * 196791 / 100000
};

// How the raw stored value is read.
enum ReadKind : u8 {
    READ_PLAIN = 0,
    READ_S16,         // signed 16-bit
    READ_DEVO_TEMP,   // 0xFF is an absent sensor (reads 0xFFFF), else s16
};

// One row of a family table. The rows are initialised by position, so adding or moving a field
// means changing every filled row in the three tables.
struct TelemDesc {
    const char *name;       // long name; with `num` set the base of "%s%d"
    const char *shortname;  // short name; null: same as the long name
    s8 num;                 // number appended to both names (0: none)
    char letter;            // letter appended to both names (0: none)
    u8 format;              // enum ValueFormat
    // How many digits of the integer value lie after the point: with 1, a value of 126 reads 12.6.
    u8 decimals;
    char unit;              // unit character of FMT_NUMBER (0: none)
    u8 read;                // enum ReadKind
    // The range is in the units of the integer value, before any text conversion: 999 for a
    // one-decimal voltage is 99.9 V.
    s32 min;
    s32 max;
    u8 voice_unit;          // VOICE_UNIT_*
    u8 voice_decimals;
};

// The value number is the index, so the empty first row takes the place of number 0 and the row
// order must follow the numbering. A row left out at the end would be zero-filled, with a null
// name that telem_name cannot copy.
constexpr TelemDesc devo_desc[TELEM_DEVO_LAST] = {
    {},
    {"TelemV", "Volt", 1, 0, FMT_NUMBER, 1, 'V', READ_PLAIN, 2, 999, VOICE_UNIT_VOLT, 1},
    {"TelemV", "Volt", 2, 0, FMT_NUMBER, 1, 'V', READ_PLAIN, 2, 999, VOICE_UNIT_VOLT, 1},
    {"TelemV", "Volt", 3, 0, FMT_NUMBER, 1, 'V', READ_PLAIN, 2, 999, VOICE_UNIT_VOLT, 1},
    {"TelemT", "Temp", 1, 0, FMT_DEVO_TEMP, 0, 0, READ_DEVO_TEMP, -20, 220, VOICE_UNIT_TEMP, 0},
    {"TelemT", "Temp", 2, 0, FMT_DEVO_TEMP, 0, 0, READ_DEVO_TEMP, -20, 220, VOICE_UNIT_TEMP, 0},
    {"TelemT", "Temp", 3, 0, FMT_DEVO_TEMP, 0, 0, READ_DEVO_TEMP, -20, 220, VOICE_UNIT_TEMP, 0},
    {"TelemT", "Temp", 4, 0, FMT_DEVO_TEMP, 0, 0, READ_DEVO_TEMP, -20, 220, VOICE_UNIT_TEMP, 0},
    {"TelemRPM", "RPM", 1, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 120, 30600, VOICE_UNIT_RPM, 0},
    {"TelemRPM", "RPM", 2, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 120, 30600, VOICE_UNIT_RPM, 0},
};

// A null short name makes telem_name fall back to the long one. The letter or number is added when
// the name is built, so the first row after the empty one reads "FadesA".
constexpr TelemDesc dsm_desc[TELEM_DSM_LAST] = {
    {},
    {"Fades", nullptr, 0, 'A', FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Fades", nullptr, 0, 'B', FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Fades", nullptr, 0, 'L', FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Fades", nullptr, 0, 'R', FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Loss", nullptr, 0, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Holds", nullptr, 0, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Volt1", "RxV", 0, 0, FMT_NUMBER, 2, 'V', READ_PLAIN, 0, 800, VOICE_UNIT_VOLT, 2},
    {"Volt2", "Bat", 0, 0, FMT_NUMBER, 2, 'V', READ_PLAIN, 0, 6000, VOICE_UNIT_VOLT, 2},
    {"RPM", nullptr, 0, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 200, 65500, VOICE_UNIT_RPM, 0},
    {"Temp", nullptr, 0, 0, FMT_TEMP, 0, 0, READ_S16, -40, 538, VOICE_UNIT_TEMP, 1},
    {"Amps", nullptr, 0, 0, FMT_AMPS, 1, 'A', READ_S16, -762, 762, VOICE_UNIT_AMPS, 1},
    {"AirSpd", nullptr, 0, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 0, 999, VOICE_UNIT_NONE, 0},
    {"Alt.", nullptr, 0, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 65500, VOICE_UNIT_ALTITUDE, 1},
    {"Alt.max", nullptr, 0, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 65500, VOICE_UNIT_ALTITUDE, 1},
    {"g -> X", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"g -> Y", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"g -> Z", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"g max X", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"g max Y", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"g max Z", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"g min Z", nullptr, 0, 0, FMT_NUMBER, 2, 'g', READ_S16, -4000, 4000, VOICE_UNIT_GFORCE, 2},
    {"Var.Alt", nullptr, 0, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 65500, VOICE_UNIT_ALTITUDE, 1},
    {"Var.CR", nullptr, 1, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 25, VOICE_UNIT_ALTITUDE, 1},
    {"Var.CR", nullptr, 2, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 50, VOICE_UNIT_ALTITUDE, 1},
    {"Var.CR", nullptr, 3, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 100, VOICE_UNIT_ALTITUDE, 1},
    {"Var.CR", nullptr, 4, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 150, VOICE_UNIT_ALTITUDE, 1},
    {"Var.CR", nullptr, 5, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 200, VOICE_UNIT_ALTITUDE, 1},
    {"Var.CR", nullptr, 6, 0, FMT_ALTITUDE, 1, 0, READ_S16, 0, 250, VOICE_UNIT_ALTITUDE, 1},
};

// This table describes only the first few value numbers. Higher ones still get a numbered name
// from telem_name, but no range and no text.
constexpr TelemDesc frsky_desc[TELEM_FRSKY_LAST] = {
    {},
    {"TelemRSSI", "RSSI", 0, 0, FMT_NUMBER, 0, 'd', READ_PLAIN, 0, 60000, VOICE_UNIT_NONE, 0},
    {"TelemV", "Volt", 1, 0, FMT_NUMBER, 2, 'V', READ_PLAIN, 0, 1326, VOICE_UNIT_VOLT, 2},
    {"TelemV", "Volt", 2, 0, FMT_NUMBER, 2, 'V', READ_PLAIN, 0, 8538, VOICE_UNIT_VOLT, 2},
    {"LQI", nullptr, 0, 0, FMT_NUMBER, 0, 0, READ_PLAIN, 0, 127, VOICE_UNIT_NONE, 0},
    {"LRSSI", nullptr, 0, 0, FMT_NUMBER, 0, 'd', READ_PLAIN, -200, -10, VOICE_UNIT_NONE, 0},
};

// Indexed by value number minus TELEM_GPS_LAT, so the order must match the GPS numbering.
constexpr const char *gps_names[TELEM_GPS_LAST - TELEM_GPS_LAT] = {
    "Latitude", "Longitude", "Altitude", "Speed", "Time", "SatCount", "Heading",
};

// The description of value `idx` in telemetry family `family`; null when
// the family has no such value (GPS numbers included: handled apart).
const TelemDesc *get_desc_in(int family, int idx)
{
    if (idx <= 0)
        return nullptr;
    switch (family) {
    case TELEM_DEVO:
        return idx < TELEM_DEVO_LAST ? &devo_desc[idx] : nullptr;
    case TELEM_DSM:
        return idx < TELEM_DSM_LAST ? &dsm_desc[idx] : nullptr;
    // A family that is neither DEVO nor DSM is treated as FrSky, as in
    // TELEMETRY_NumTelemSrcInFamily.
    default:
        return idx < TELEM_FRSKY_LAST ? &frsky_desc[idx] : nullptr;
    }
}

// The same in the current family.
const TelemDesc *get_desc(int idx) { return get_desc_in(TELEMETRY_Type(), idx); }

int is_gps(int idx) { return idx >= TELEM_GPS_LAT && idx < TELEM_GPS_LAST; }

// ---- Text ------------------------------------------------------------------

// A number with `decimals` decimals and the unit character `units`: at most
// four characters of digits and point, so 1234 with 2 decimals reads 12.3.
void get_value_str(char *str, s32 value, int decimals, char units)
{
    // The sign is written first and the magnitude is kept unsigned, so negating the most negative
    // s32 cannot overflow.
    u32 mag = (u32)value;
    if (value < 0) {
        *str++ = '-';
        mag = 0u - mag;
    }
    if (decimals < 0)
        decimals = 0;
    // The width digit below is '1' + decimals, which is a single decimal digit only up to 8.
    if (decimals > 8)
        decimals = 8;
    // Zero padding to decimals + 1 digits guarantees a digit before the point: 5 with one decimal
    // becomes "05" and then "0.5".
    char fmt[5] = {'%', '0', (char)('1' + decimals), 'u', 0};
    char digits[16];
    tfp_snprintf(digits, sizeof(digits), fmt, mag);
    int len = (int)strlen(digits);
    // Only values with at most two digits before the point keep decimals. With two decimals 1234
    // becomes "12.34", cut to "12.3", while 12345 has five digits and takes the other branch,
    // giving "123". Zero also goes there and prints as a plain "0".
    if (decimals > 0 && mag != 0 && len <= decimals + 2) {
        // Insert the point before the last `decimals` digits, keep 4 chars.
        char out[16];
        int ip = len - decimals;
        memcpy(out, digits, ip);
        out[ip] = '.';
        memcpy(out + ip + 1, digits + ip, decimals + 1);  // with the NUL
        out[4] = 0;
        strcpy(str, out);
    } else {
        digits[len - decimals > 0 ? len - decimals : 0] = 0;
        if (!digits[0])
            strcpy(digits, "0");
        strcpy(str, digits);
    }
    if (units) {
        size_t n = strlen(str);
        str[n] = units;
        str[n + 1] = 0;
    }
}

void get_temp_str(char *str, s32 value, int decimals, char units)
{
    if (Transmitter.telem & TELEMUNIT_FAREN) {
        // Zero is left unconverted and shows as 0. Other values follow the usual formula with
        // whole numbers: 20 gives (180 + 160) / 5 = 68.
        if (value != 0)
            value = (value * 9 + 160) / 5;
        units = 'F';
    }
    get_value_str(str, value, decimals, units);
}

void get_altitude_str(char *str, s32 value, int decimals, char units)
{
    if (Transmitter.telem & TELEMUNIT_FEET) {
        // The product is formed in 64 bits because a large s32 times 328 would overflow. The
        // decimals stay as they are: 100 (10.0 m) becomes 328 and reads 32.8.
        if (value != 0)
            value = (s32)((s64)value * 328 / 100);
        units = '\'';
    }
    get_value_str(str, value, decimals, units);
}

// Formats an angle held in thousandths of an arc second, 3600000 to the degree. 45296789 leaves
// 2096789 after 12 degrees and 56789 after 34 minutes, so it prints 12 degrees 34' 56.789". The
// sign only selects the letter `pos` or `neg`.
void get_coord_str(char *str, s32 value, char pos, char neg)
{
    char h = value < 0 ? neg : pos;
    u32 mag = value < 0 ? 0u - (u32)value : (u32)value;
    u32 deg = mag / 3600000;
    u32 rest = mag % 3600000;
    u32 min = rest / 60000;
    rest %= 60000;
    tfp_sprintf(str, "%c %3u\xc2\xb0 %02u' %02u.%03u\"", h, (unsigned)deg, (unsigned)min,
                (unsigned)(rest / 1000), (unsigned)(rest % 1000));
}

}  // namespace

// ---- Family ----------------------------------------------------------------

void TELEMETRY_SetType(int type)
{
    // The old family bits are cleared first so that two families are never set together by this
    // call. DEVO has no bit of its own: it is what TELEMETRY_Type reports when neither of the
    // others is set.
    u16 cap = Telemetry.capabilities & ~CAP_TYPEMASK;
    if (type == TELEM_DSM)
        cap |= CAP_DSM;
    else if (type == TELEM_FRSKY)
        cap |= CAP_FRSKY;
    Telemetry.capabilities = cap;
}

int TELEMETRY_Type(void)
{
    if (Telemetry.capabilities & CAP_DSM)
        return TELEM_DSM;
    if (Telemetry.capabilities & CAP_FRSKY)
        return TELEM_FRSKY;
    return TELEM_DEVO;
}

int TELEMETRY_GetNumTelemSrc(void)
{
    return TELEMETRY_NumTelemSrcInFamily(TELEMETRY_Type());
}

// The tables count the unused number 0, hence the minus one. GPS values are not included in the
// result.
int TELEMETRY_NumTelemSrcInFamily(int family)
{
    switch (family) {
    case TELEM_DEVO: return TELEM_DEVO_LAST - 1;
    case TELEM_DSM: return TELEM_DSM_LAST - 1;
    default: return TELEM_FRSKY_LAST - 1;
    }
}

// ---- Freshness -------------------------------------------------------------

static u32 last_updated[2];

void TELEMETRY_SetUpdated(int idx)
{
    // The marks are two 32-bit words, so numbers outside 0 to 63 have no bit. Number 35, for
    // example, is bit 3 of word 1.
    if (idx < 0 || idx >= 64)
        return;
    Telemetry.updated[idx / 32] = Telemetry.updated[idx / 32] | (1u << (idx % 32));
}

u32 TELEMETRY_IsUpdated(int val)
{
    // 0xff is not a value number here but asks whether anything at all is fresh.
    if (val == 0xff)
        return (Telemetry.updated[0] | Telemetry.updated[1] | last_updated[0] | last_updated[1]) != 0;
    if (val < 0 || val >= 64)
        return 0;
    // Both periods are joined, so a value does not turn stale at the moment the current marks are
    // cleared.
    return ((Telemetry.updated[val / 32] | last_updated[val / 32]) >> (val % 32)) & 1;
}

// ---- Values ----------------------------------------------------------------

s32 _TELEMETRY_GetValue(int idx)
{
    // GPS values live in their own structure and have no table row, so they are handled before the
    // lookup.
    switch (idx) {
    case TELEM_GPS_LAT: return Telemetry.gps.latitude;
    case TELEM_GPS_LONG: return Telemetry.gps.longitude;
    case TELEM_GPS_ALT: return Telemetry.gps.altitude;
    case TELEM_GPS_SPEED: return (s32)Telemetry.gps.velocity;
    case TELEM_GPS_TIME: return (s32)Telemetry.gps.time;
    case TELEM_GPS_SATCOUNT: return Telemetry.gps.satcount;
    case TELEM_GPS_HEADING: return Telemetry.gps.heading;
    default: break;
    }
    if (idx <= 0 || idx >= TELEM_NUM_VALUES)
        return 0;
    s32 v = Telemetry.value[idx];
    const TelemDesc *d = get_desc(idx);
    if (!d)
        return v;
    switch (d->read) {
    case READ_S16:
        // The stored field can hold an unsigned 16-bit pattern, and the cast restores its sign:
        // 0xFFF6 becomes -10.
        return (s16)v;
    case READ_DEVO_TEMP:
        // The 0xffff given for an absent sensor is what TELEMETRY_GetValue then turns into 0.
        return v == 0xff ? 0xffff : (s16)v;
    default:
        return v;
    }
}

s32 TELEMETRY_GetValue(int idx)
{
    s32 v = _TELEMETRY_GetValue(idx);
    // A sensor that reports all ones in its low 15 bits has no reading.
    if ((v & 0x7fff) == 0x7fff)
        return 0;
    return v;
}

// Formats `value` as if it were the reading of `idx`, without touching the stored one, so limits
// can be shown in the same style. The caller's buffer must hold the longest text, since no length
// is passed; a value without a description gives an empty string.
const char *TELEMETRY_GetValueStrByValue(char *str, int idx, s32 value)
{
    str[0] = 0;
    switch (idx) {
    case TELEM_GPS_LAT:
        get_coord_str(str, value, 'N', 'S');
        return str;
    case TELEM_GPS_LONG:
        get_coord_str(str, value, 'E', 'W');
        return str;
    case TELEM_GPS_ALT: {
        // The magnitude is in thousandths of a metre, and 64 bits keep the feet conversion from
        // overflowing. 123456 prints as 123.456m, or as 123456 * 328 / 100 = 404935, so 404.935ft.
        u64 mag = value < 0 ? 0u - (u32)value : (u32)value;
        const char *unit = "m";
        if (Transmitter.telem & TELEMUNIT_FEET) {
            mag = mag * 328 / 100;
            unit = "ft";
        }
        tfp_sprintf(str, "%c%u.%03u%s", value < 0 ? '-' : ' ', (unsigned)(mag / 1000),
                    (unsigned)(mag % 1000), unit);
        return str;
    }
    case TELEM_GPS_SPEED: {
        // The value is in thousandths of a metre per second. 10000 becomes 36000 and prints as
        // 36.000km/h, or 22370 and 22.370mph; the feet option also selects miles.
        u64 v = (u32)value;
        const char *unit = "km/h";
        if (Transmitter.telem & TELEMUNIT_FEET) {
            v = v * 2237 / 1000;
            unit = "mph";
        } else {
            v = v * 3600 / 1000;
        }
        tfp_sprintf(str, "%u.%03u%s", (unsigned)(v / 1000), (unsigned)(v % 1000), unit);
        return str;
    }
    case TELEM_GPS_TIME: {
        // The time is packed in one word from the lowest bit up: seconds 6 bits, minutes 6, hours
        // 5, day 5, month 4, year since 2000 6. It is made unsigned so that the year bits at the
        // top shift down without a sign.
        u32 t = (u32)value;
        tfp_sprintf(str, "%2u:%02u:%02u %4u-%02u-%02u", (unsigned)((t >> 12) & 0x1f),
                    (unsigned)((t >> 6) & 0x3f), (unsigned)(t & 0x3f),
                    (unsigned)(((t >> 26) & 0x3f) + 2000), (unsigned)((t >> 22) & 0x0f),
                    (unsigned)((t >> 17) & 0x1f));
        return str;
    }
    case TELEM_GPS_SATCOUNT:
        get_value_str(str, value, 0, 0);
        return str;
    case TELEM_GPS_HEADING:
        get_value_str(str, value, 1, 0);
        return str;
    default:
        break;
    }
    const TelemDesc *d = get_desc(idx);
    if (!d)
        return str;
    switch (d->format) {
    case FMT_NUMBER:
        get_value_str(str, value, d->decimals, d->unit);
        break;
    case FMT_TEMP:
        get_temp_str(str, value, d->decimals, 'C');
        break;
    case FMT_DEVO_TEMP:
        // A raw 45 means 25 degrees, which get_temp_str may then turn into 77 F. Zero skips the
        // offset, so a missing reading does not show as -20.
        get_temp_str(str, value == 0 ? 0 : value - 20, d->decimals, 'C');
        break;
    case FMT_ALTITUDE:
        get_altitude_str(str, value, d->decimals, 'm');
        break;
    case FMT_AMPS:
        // The scaling is done in 64 bits and keeps one decimal: 100 becomes 196 and reads 19.6A.
        get_value_str(str, (s32)((s64)value * 196791 / 100000), d->decimals, d->unit);
        break;
    default:
        break;
    }
    return str;
}

const char *TELEMETRY_GetValueStr(char *str, int idx)
{
    return TELEMETRY_GetValueStrByValue(str, idx, TELEMETRY_GetValue(idx));
}

// ---- Names -----------------------------------------------------------------

static const char *telem_name(char *str, int family, int idx, int shortname)
{
    str[0] = 0;
    if (idx == 0) {
        strcpy(str, "None");
        return str;
    }
    if (is_gps(idx)) {
        strcpy(str, gps_names[idx - TELEM_GPS_LAT]);
        return str;
    }
    const TelemDesc *d = get_desc_in(family, idx);
    if (!d) {
        // FrSky names the values it does not describe by number.
        if (family == TELEM_FRSKY && idx > 0 && idx < TELEM_NUM_VALUES)
            tfp_sprintf(str, "%s%d", "FrST", idx);
        return str;
    }
    // For example, the first DEVO voltage is "TelemV1" in the long form and "Volt1" in the short
    // one. A number takes precedence over a letter.
    const char *base = (shortname && d->shortname) ? d->shortname : d->name;
    if (d->num)
        tfp_sprintf(str, "%s%d", base, d->num);
    else if (d->letter)
        tfp_sprintf(str, "%s%c", base, d->letter);
    else
        strcpy(str, base);
    return str;
}

const char *TELEMETRY_Name(char *str, int idx) { return telem_name(str, TELEMETRY_Type(), idx, 0); }
const char *TELEMETRY_ShortName(char *str, int idx)
{
    return telem_name(str, TELEMETRY_Type(), idx, 1);
}
const char *TELEMETRY_ShortNameInFamily(char *str, int family, int idx)
{
    return telem_name(str, family, idx, 1);
}

// Returns 0 for values without a table row, GPS values among them; the minimum does the same, so a
// 0 to 0 range means that no limits are known.
s32 TELEMETRY_GetMaxValue(int idx)
{
    const TelemDesc *d = get_desc(idx);
    return d ? d->max : 0;
}

s32 TELEMETRY_GetMinValue(int idx)
{
    const TelemDesc *d = get_desc(idx);
    return d ? d->min : 0;
}

// ---- Alarms ----------------------------------------------------------------

enum { ALARM_IDLE = 0, ALARM_SOUNDING = 1, ALARM_MUTED = 2 };

// ALARM_SOUNDING is entered as soon as the condition holds, so it also covers the wait before the
// first sound.
static u8 alarm_state[NUM_TELEMETRY_ALARMS];
// Subtracted from the reading before it is compared with the limit; 0 when the alarm was not
// muted.
static s32 mute_value[NUM_TELEMETRY_ALARMS];
// When each alarm's condition is next due for a check.
static u32 alarm_time[NUM_TELEMETRY_ALARMS];
// The earliest time each alarm may sound, set when its condition begins to hold.
static u32 limit_th_time[NUM_TELEMETRY_ALARMS];
// The alarm whose turn it is. It is advanced before use, so the first call after a reset looks at
// alarm 1 where there are several.
static u8 k;
// The earliest time for the next sound, shared by all alarms.
static u32 music_time;
static u32 error_time;
static u8 clock_started;  // the deadlines above hold clock values
static s8 last_sounded = -1;  // the alarm that sounded last

// Clearing clock_started makes the next TELEMETRY_Alarm call load the deadlines from the clock
// again. The current marks in Telemetry.updated are left alone.
void TELEMETRY_ResetState(void)
{
    memset(alarm_state, 0, sizeof(alarm_state));
    memset(mute_value, 0, sizeof(mute_value));
    memset(alarm_time, 0, sizeof(alarm_time));
    memset(limit_th_time, 0, sizeof(limit_th_time));
    k = 0;
    music_time = 0;
    error_time = 0;
    clock_started = 0;
    last_sounded = -1;
    last_updated[0] = last_updated[1] = 0;
}

// Also forgets the muting, so an alarm whose source has gone stale or been removed starts again
// with its plain limit.
void TELEMETRY_ResetAlarm(int i)
{
    if (i < 0 || i >= NUM_TELEMETRY_ALARMS)
        return;
    alarm_state[i] = ALARM_IDLE;
    mute_value[i] = 0;
}

void TELEMETRY_MuteAlarm(void)
{
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        if (alarm_state[i] != ALARM_SOUNDING)
            continue;
        // The present reading becomes the new base for comparison. With a limit of 100 and muting
        // at 120, a high alarm sounds again only when v - 120 > 100, that is above 220.
        s32 v = TELEMETRY_GetValue(Model.telem_alarm[i]);
        // A low alarm needs a large difference to be quiet, so its base is put 256 lower: right
        // after muting the difference is 256, which lies above any limit smaller than that.
        if (Model.telem_flags & (1 << i))
            v -= 256;
        mute_value[i] = v;
        alarm_state[i] = ALARM_MUTED;
    }
}

int TELEMETRY_HasAlarm(int src)
{
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        if (Model.telem_alarm[i] == src)
            return alarm_state[i] == ALARM_SOUNDING;
    }
    return 0;
}

// The unit, decimals and value an alarm on value `idx` announces.
static void alarm_voice(int idx, s32 *value, u8 *unit, u8 *decimals)
{
    *unit = VOICE_UNIT_NONE;
    *decimals = 0;
    const TelemDesc *d = get_desc(idx);
    if (TELEMETRY_Type() == TELEM_DEVO && (!d || d->voice_unit == VOICE_UNIT_TEMP)) {
        // DEVO announces everything but volts and RPM as a temperature.
        *value -= 20;
        *unit = VOICE_UNIT_TEMP;
        return;
    }
    if (d) {
        *unit = d->voice_unit;
        *decimals = d->voice_decimals;
    }
}

// Alarms share one sound per interval. The interval is usually a whole
// number of rotations, so the alarm that sounded last would get the next
// turn again and again: it steps aside while another alarm is due too, and
// several sounding alarms take turns.
static int other_alarm_waiting(int k, u32 now)
{
    if (k != last_sounded)
        return 0;
    for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++) {
        if (i != k && alarm_state[i] == ALARM_SOUNDING && CLOCK_Reached(now, limit_th_time[i]))
            return 1;
    }
    return 0;
}

void TELEMETRY_Alarm(void)
{
    // While telemetry is off nothing here advances: marks do not age and alarm states stay as they
    // were.
    if (PROTOCOL_GetTelemetryState() == PROTO_TELEM_OFF)
        return;
    u32 now = CLOCK_getms();
    if (!clock_started) {
        // Deadlines are compared wrap-safely, so they start at "now".
        clock_started = 1;
        error_time = now;
        music_time = now;
        for (int i = 0; i < NUM_TELEMETRY_ALARMS; i++)
            alarm_time[i] = now;
    }
    // Freshness period: a value counts as fresh for 5 to 10 s.
    if (CLOCK_Reached(now, error_time)) {
        error_time = now + 5000;
        // The marks are saved before they are cleared. One set just after this point survives
        // nearly two periods, one set just before it a single period.
        last_updated[0] = Telemetry.updated[0];
        last_updated[1] = Telemetry.updated[1];
        Telemetry.updated[0] = 0;
        Telemetry.updated[1] = 0;
    }
    // One alarm per call: each alarm is looked at every 600 ms.
    k = (k + 1) % NUM_TELEMETRY_ALARMS;
    int idx = Model.telem_alarm[k];
    if (CLOCK_Reached(now, alarm_time[k])) {
        // The pause is shorter than the 600 ms rotation, so a check is due at each turn, yet
        // quicker calls do not repeat it early.
        alarm_time[k] = now + 500;
        // No source or no fresh data stops the alarm, so an old reading cannot keep it sounding
        // after the link is lost.
        if (idx == 0 || !TELEMETRY_IsUpdated(idx)) {
            TELEMETRY_ResetAlarm(k);
        } else {
            // 64 bits keep the subtraction of the mute base from overflowing.
            s64 v = TELEMETRY_GetValue(idx);
            int above = v - mute_value[k] > Model.telem_alarm_val[k];
            int dir_le = (Model.telem_flags >> k) & 1;
            // The flag bit set means alarm at or below the limit, clear means above it. With a
            // limit of 100 and no muting, 101 triggers a high alarm and 100 a low one.
            if (above != dir_le) {
                // A muted alarm stays muted while its condition holds; only the idle state can
                // start a new one, with its delay in seconds counted from here.
                if (alarm_state[k] == ALARM_IDLE) {
                    alarm_state[k] = ALARM_SOUNDING;
                    limit_th_time[k] = now + Model.telem_alarm_th[k] * 1000u;
                }
            } else if (alarm_state[k] != ALARM_IDLE) {
                // Returning to idle keeps mute_value, so muting goes on shifting the limit until
                // TELEMETRY_ResetAlarm runs.
                alarm_state[k] = ALARM_IDLE;
                limit_th_time[k] = 0;
            }
        }
    }
    // This test runs at every turn, even when the condition was not checked in this call. The
    // alarm's own delay, the shared interval and the turn-taking must all allow the sound.
    if (alarm_state[k] == ALARM_SOUNDING && CLOCK_Reached(now, music_time) &&
        CLOCK_Reached(now, limit_th_time[k]) && !other_alarm_waiting(k, now)) {
        last_sounded = (s8)k;
        music_time = now + Transmitter.telem_alert_interval * 1000u;
        if (k > 2 && idx <= TELEMETRY_Type() + 9)
            PAGE_ShowTelemetryAlarm();
        // Read again because the check above may have been skipped; alarm_voice may then shift
        // this copy for the announcement without changing the stored value.
        s32 value = TELEMETRY_GetValue(idx);
        u8 unit, decimals;
        alarm_voice(idx, &value, &unit, &decimals);
        // Adding the alarm index relies on the alarm sounds being consecutive in the enum,
        // starting at MUSIC_TELEMALARM1.
        MUSIC_PlayValue(MUSIC_GetTelemetryAlarm((enum Music)(MUSIC_TELEMALARM1 + k)), value, unit,
                        decimals);
    }
}
