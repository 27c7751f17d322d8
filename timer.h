// Model timers: stopwatches, countdowns, their proportional variants and
// the permanent timer kept in the model file, with count-down warnings,
// time-up alarms, spoken elapsed times and the inactivity (power) alarm.
// TIMER_Update runs on the 100 ms tick of the main loop.
#pragma once

#include "common.h"

void TIMER_Init(void);
void TIMER_Reset(unsigned timer);
void TIMER_StartStop(unsigned timer);
s32 TIMER_GetValue(unsigned timer);
void TIMER_SetValue(unsigned timer, s32 value);
void TIMER_Update(void);
// "Timer1".."Timer4" into str (at least 8 characters); returns str.
const char *TIMER_Name(char *str, unsigned timer);
// Time text "[-]MM:SS" or "[-]HH:MM:SS" into str (at least 13 characters).
void TIMER_SetString(char *str, s32 time);

// Forgets the inactivity-alarm state (start-up state; used between tests).
void TIMER_ResetPowerAlarm(void);
