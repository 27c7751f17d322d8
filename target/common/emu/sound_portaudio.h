// Buzzer output through PortAudio (window board only).
#pragma once

int PA_SoundOpen(void);
int PA_SoundStart(void);
void PA_SoundStop(void);
void PA_SoundClose(void);
