// Placeholder unit: the implementation follows in the next commits.
#include "config/model.h"
const char *const RADIO_TX_POWER_VAL[TXPOWER_LAST] = {
    "100uW", "300uW", "1mW", "3mW", "10mW", "30mW", "100mW", "150mW"};
