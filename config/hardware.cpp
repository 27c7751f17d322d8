// Hardware file "hardware.ini": how this handset is built. Global keys name
// the extra switches, the voice player and an optional transmitter ID; the
// section "modules" wires the RF modules (chip-select pins, power
// amplifiers, per-module variant bytes). The file is only read.
#include "config/hardware.h"

#include <strings.h>

#include "config/ini.h"

static const char MODULES_SECTION[] = "modules";

int get_module_index(const char *str)
{
    for (int i = 0; i < TX_MODULE_LAST; i++) {
        if (strcasecmp(str, MODULE_NAME[i]) == 0)
            return i;
    }
    return -1;
}

// Keys of the section "modules" are "<verb><separator><module>", e.g.
// enable-A7105: the module name starts after the six-letter verb and one
// separator character. Returns the module index, or -1.
static int module_of_key(const char *name, const char *verb)
{
    size_t len = strlen(verb);
    if (strncasecmp(name, verb, len) != 0)
        return -2;  // another verb
    if (name[len] == '\0')
        return -1;  // no separator, no module name
    return get_module_index(name + len + 1);
}

static int hardware_ini_handler(void *user, const char *section, const char *name,
                                const char *value)
{
    (void)user;
    if (section[0] == '\0') {
        if (strcasecmp(name, "extra-switches") == 0)
            CHAN_SetSwitchCfg(value);
        if (strcasecmp(name, "voice") == 0) {
            if (strcasecmp(value, "audiofx") == 0)
                Transmitter.audio_player = AUDIO_AUDIOFX;
            else if (strcasecmp(value, "dfplayer") == 0)
                Transmitter.audio_player = AUDIO_DF_PLAYER;
            else
                Transmitter.audio_player = AUDIO_NONE;
        }
        if (strcasecmp(name, "txid") == 0)
            Transmitter.txid = (u32)strtoul(value, NULL, 16);
        return 1;
    }
    if (strcasecmp(section, MODULES_SECTION) != 0)
        return 0;

    if (strcasecmp(name, "force") == 0) {
        if (atoi(value))
            Transmitter.extra_hardware |= FORCE_MODULES;
        return 1;
    }
    int m = module_of_key(name, "enable");
    if (m != -2) {
        if (m >= 0 && MCU_SetPin(&Transmitter.module_enable[m], value))
            return 1;
        return 0;
    }
    m = module_of_key(name, "has_pa");
    if (m != -2) {
        if (m < 0)
            return 0;
        if (atoi(value))
            Transmitter.module_poweramp |= (u8)(1 << m);
        else
            Transmitter.module_poweramp &= (u8)~(1 << m);
        return 1;
    }
    m = module_of_key(name, "config");
    if (m != -2) {
        if (m < 0)
            return 0;
        Transmitter.module_config[m] = (u8)strtoul(value, NULL, 16);
        return 1;
    }
    return 0;
}

void CONFIG_LoadHardware(void)
{
    // Error lines are not reported: a key this handset does not know is
    // simply not used.
    CONFIG_IniParse("hardware.ini", hardware_ini_handler, NULL);
}
