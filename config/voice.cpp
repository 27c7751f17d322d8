// voice.ini reader (being written).
#include "config/voice.h"
