// Hardware file "hardware.ini": which RF modules are fitted and where,
// power amplifiers, extra switches, the voice player, the transmitter ID.
// Only read, never written.
#pragma once

#include "common.h"
#include "protocol/interface.h"  // MODULE_NAME, the module display names

// Parses "hardware.ini" into Transmitter (a missing file changes nothing).
void CONFIG_LoadHardware(void);
// Module number 0..4 of a module name (any case), -1 if none matches.
int get_module_index(const char *str);
