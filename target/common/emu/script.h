// The headless board's script: one command a line, run on virtual time.
#pragma once

#include "common.h"

// Parses and checks a whole script. On the first malformed line prints
// "script:LINE: <what is wrong>" on standard error and returns 0; returns 1
// when every line is valid. Relative screen file names are resolved
// against `base_dir` (the directory the emulator was started in).
int SCRIPT_Load(const char *text, const char *base_dir);
// Runs every command whose time has come (called once per simulated ms
// once the firmware's main loop runs). At the end of the script the process
// ends as after "close exit".
void SCRIPT_Run(void);
// A script is loaded and has not finished.
int SCRIPT_Active(void);
void SCRIPT_Reset(void);
