// Hardware file "hardware.ini": which RF modules are fitted and where,
// power amplifiers, extra switches, the voice player, the transmitter ID.
// Only read, never written.
#pragma once

#include "common.h"

// Display names of the RF modules, indexed by enum TxModule.
extern const char *const MODULE_NAME[TX_MODULE_LAST];

// Parses "hardware.ini" into Transmitter (a missing file changes nothing).
void CONFIG_LoadHardware(void);
// Module number 0..4 of a module name (any case), -1 if none matches.
int get_module_index(const char *str);
