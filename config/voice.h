// Reader of "media/voice.ini": the global messages 0..199 and the custom
// messages from 200 on, into voice_map (extended_audio.h).
#pragma once

#include "extended_audio.h"

// Reads the voice table. A missing file or any rejected line prints
// "Failed to parse voice.ini" and switches voice output off.
void CONFIG_VoiceParse(void);
// Field `num` (1-based) of a comma-separated value; "" when there is none.
// Empty fields are skipped. The result is a static copy.
const char *getfield(char *value, int num);
// 1 when the last CONFIG_VoiceParse read the whole table without a fault:
// only then can a model's announcement numbers be checked against it.
int CONFIG_VoiceTableRead(void);
// Forgets the last read (power-on state).
void CONFIG_VoiceResetState(void);
