// Reader of "media/voice.ini".
//
//   [global]          messages 0..199: key = message number,
//   7=Timer warning,1200                 value = label,duration in ms
//   [custom]          model messages, stored from entry 200 on in file
//   200=Gear up,900   order; key = the number of the message's MP3 file
#include "config/voice.h"

#include "config/ini.h"

static const char VOICE_INI[] = "media/voice.ini";

const char *getfield(char *value, int num)
{
    static char field[INI_MAX_LINE];
    field[0] = 0;
    if (!value || num < 1)
        return field;
    const char *p = value;
    int n = 0;
    while (*p) {
        while (*p == ',')
            p++;  // empty fields do not count
        if (!*p)
            break;
        const char *end = strchr(p, ',');
        size_t len = end ? (size_t)(end - p) : strlen(p);
        if (++n == num) {
            if (len >= sizeof(field))
                len = sizeof(field) - 1;
            memcpy(field, p, len);
            field[len] = 0;
            return field;
        }
        p += len;
    }
    return field;
}

// The decimal number written exactly as `str` ("7", not "07" or "7x");
// -1 otherwise or when it is `max` or more.
static long exact_number(const char *str, long max)
{
    if (!str[0] || (str[0] == '0' && str[1]))
        return -1;
    long v = 0;
    for (const char *p = str; *p; p++) {
        if (*p < '0' || *p > '9')
            return -1;
        v = v * 10 + (*p - '0');
        if (v >= max)
            return -1;
    }
    return v;
}

// A custom key: the MP3 file number, decimal digits (leading zeros
// allowed), below 65536; -1 otherwise.
static long file_number(const char *str)
{
    long v = 0;
    int digits = 0;
    for (const char *p = str; *p; p++) {
        if (*p < '0' || *p > '9' || ++digits > 5)
            return -1;
        v = v * 10 + (*p - '0');
    }
    return digits && v < 65536 ? v : -1;
}

// Duration field: milliseconds, surrounding blanks allowed; 0 when it is
// not a number, at most 65535.
static u16 parse_duration(const char *str)
{
    while (*str == ' ' || *str == '\t')
        str++;
    long v = 0;
    int digits = 0;
    while (*str >= '0' && *str <= '9') {
        if (v < 100000)
            v = v * 10 + (*str - '0');
        str++;
        digits++;
    }
    while (*str == ' ' || *str == '\t')
        str++;
    if (!digits || *str)
        return 0;
    return v > 65535 ? 65535 : (u16)v;
}

static void set_entry(struct VoiceMap *vm, u16 id, const char *value)
{
    char copy[INI_MAX_LINE];
    strlcpy(copy, value, sizeof(copy));
    vm->id = id;
    strlcpy(vm->label, getfield(copy, 1), sizeof(vm->label));
    vm->duration = parse_duration(getfield(copy, 2));
}

static int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    u8 *table_full_reported = (u8 *)user;
    if (strcasecmp(section, "global") == 0) {
        long n = exact_number(name, NUM_STANDARD_VOICES);
        if (n >= 0) {
            set_entry(&voice_map[n], (u16)n, value);
            return 1;
        }
    } else if (strcasecmp(section, "custom") == 0) {
        long id = file_number(name);
        if (id >= 0) {
            if (voice_map_entries >= MAX_VOICEMAP_ENTRIES) {
                // The table is full: later custom messages are left out.
                if (!*table_full_reported) {
                    *table_full_reported = 1;
                    tfp_printf("Voice: more than %d custom messages in voice.ini, %s and later ignored\n",
                               MAX_VOICEMAP_ENTRIES - CUSTOM_ALARM_ID, name);
                }
                return 1;
            }
            set_entry(&voice_map[voice_map_entries], (u16)id, value);
            voice_map_entries++;
            return 1;
        }
        // A custom message without a file number cannot be played; the
        // rest of the table stays usable.
        tfp_printf("Voice: custom entry '%s' in voice.ini has no file number, skipped\n", name);
        return 1;
    }
    tfp_printf("Unknown entry in voice.ini: %s\n", value);
    return 0;
}

// Set when the last read of the table succeeded.
static u8 table_read;

void CONFIG_VoiceParse(void)
{
    memset(voice_map, 0, sizeof(voice_map));
    voice_map_entries = CUSTOM_ALARM_ID;
    u8 table_full_reported = 0;
    table_read = 0;
    if (CONFIG_IniParse(VOICE_INI, ini_handler, &table_full_reported) != 0) {
        tfp_printf("Failed to parse voice.ini\n");
        Transmitter.audio_player = AUDIO_NONE;
        return;
    }
    table_read = 1;
}

int CONFIG_VoiceTableRead(void)
{
    return table_read;
}

void CONFIG_VoiceResetState(void)
{
    table_read = 0;
}
