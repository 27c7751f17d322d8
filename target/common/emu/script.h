// The headless board's script: one command a line, run on virtual time.
#pragma once

#include "common.h"

// Parses and checks a whole script of `len` bytes. On the first malformed
// line (a NUL byte anywhere in it included) prints "NAME:LINE: <what is
// wrong>" on standard error, NAME being `name` (the script file) or
// "script" when `name` is null, and returns 0; returns 1 when every line is
// valid. Relative screen file names are resolved against `base_dir` (the
// directory the emulator was started in). Messages of the run (an output
// that cannot be written) name the script the same way.
int SCRIPT_LoadText(const char *text, size_t len, const char *name, const char *base_dir);
// The same for a text ended by its NUL, named "script".
int SCRIPT_Load(const char *text, const char *base_dir);
// The last load's message ("" when it found nothing wrong).
const char *SCRIPT_Error(void);
// Keeps the messages off standard error (they stay in SCRIPT_Error).
void SCRIPT_SetQuiet(int on);
// Runs every command whose time has come (called once per simulated ms
// once the firmware's main loop runs). At the end of the script the process
// ends as after "close exit".
void SCRIPT_Run(void);
// A script is loaded and has not finished.
int SCRIPT_Active(void);
void SCRIPT_Reset(void);
