// The emulated voice module: each voice message is played by an external
// MP3 player program started in the background on the message's file.
//
// Settings (environment, read at the first use and after
// VOICE_PlayerReset):
//   RUZU7Z_MP3_PLAYER  the player program (default "mpg123", looked up in
//                      PATH when it has no '/').
//   RUZU7Z_MP3_OUTPUT  the player's output module, passed as "-o" (default:
//                      "pulse" when a PulseAudio/PipeWire server is
//                      reachable, else "alsa" when a sound card exists,
//                      else none). Empty or "none": no audio output, so no
//                      player is started.
//   RUZU7Z_MP3_DIR     the folder of the MP3 files (default "../../mp3",
//                      two levels above the file-system root, which is the
//                      working directory once the file system is mounted).
//
// A message file is the first name in the folder (in name order) that
// starts with the four-digit message number and ends in ".mp3", for
// example "0009-timer-warning.mp3". The player is started with an argument
// vector (never through a shell), its standard streams on /dev/null. Every
// child is reaped; one still running after its message's duration plus
// VOICE_PLAYER_MARGIN_MS is killed with SIGKILL.
#pragma once

#include <stdint.h>

enum {
    VOICE_PLAYER_MARGIN_MS = 2000,
    VOICE_PLAYER_MAX_CHILDREN = 8,
};

// Starts the player on message file `id` with the volume scale `scale`;
// `duration_ms` is how long the message lasts; a player still running that
// long (plus a margin) after its start on the host clock is killed. The
// firmware clock argument is not used: simulated time can run far faster.
// Returns 1 when a player was started, 0 when not (no output, no player, no
// file: each reported on the console once).
int VOICE_PlayerStart(unsigned id, int scale, unsigned duration_ms, uint32_t now);
// Reaps players that ended and kills those past their time limit.
void VOICE_PlayerService(uint32_t now);
// Players started and not yet reaped.
int VOICE_PlayerRunning(void);
// Forgets the cached settings and the "reported once" marks (tests).
void VOICE_PlayerReset(void);
