// Telemetry values, names, text and alarms (being written).
#include "telemetry.h"

struct Telemetry Telemetry;
