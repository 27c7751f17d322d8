// Placeholder unit: the implementation follows in the next commits.
#include "config/hardware.h"
const char *const MODULE_NAME[TX_MODULE_LAST] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};
