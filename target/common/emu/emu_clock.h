// The emulated timer interrupt and the clock behind CLOCK_getms.
//
// Real time: a POSIX timer on CLOCK_MONOTONIC whose signal is delivered to
// the main thread, so the tick (ALARMhandler) interrupts main-thread code at
// any instruction and never runs at the same time as it. The timer is armed
// for the next millisecond at which a slot is due, so an idle process is not
// woken 1000 times a second; the slots see exactly what a tick every
// millisecond would give them.
//
// Virtual time: no OS timer. The clock only moves when EMU_ClockAdvance is
// called; each call is one millisecond and runs the tick once (from 100 ms
// after CLOCK_Init on). Used by the headless board and by the tests.
#pragma once

#include <stdint.h>

typedef uint32_t u32;
typedef uint64_t u64;

// Selects virtual time (on != 0) before CLOCK_Init; the clock then starts at
// start_ms (a test can start just below the 2^32 wrap).
void EMU_ClockSetVirtual(int on, u32 start_ms);
int EMU_ClockIsVirtual(void);
// Virtual time: one millisecond passes, and the tick runs once for it when
// the tick is armed. Does nothing in real time.
void EMU_ClockAdvance(void);
// Disarms the tick. Called on every exit path before the process ends; safe
// to call more than once and before CLOCK_Init.
void EMU_ClockStop(void);

// One spin of a firmware busy-wait loop (waiting for a flag the tick sets,
// waiting for a button): in real time the idle hook, if any, then a short
// sleep; in virtual time the idle hook (default: EMU_ClockAdvance), so
// virtual time moves on.
void EMU_Idle(void);
// Installs the idle hook (the board's idle operation); NULL restores the
// default.
void EMU_SetIdleHook(void (*hook)(void));
// Real time: the board's idle wait begins (on != 0) or ends (0). While the
// main thread waits, nothing it owns (the model, the inputs the board sets)
// changes, so once a 5 ms mixer pass in the wait was found to be the same
// as the last one (MIXER_PassesReused moved on), every further one would
// be too: the 5 ms slot is parked and the tick no longer wakes the process
// for it. The end of the wait (before the main thread changes anything)
// puts the slot back on its 5 ms grid. The other slots run as always. Does
// nothing in virtual time.
void EMU_ClockIdleWait(int on);
// The RF drivers' chip waits (_usleep, target.h) are also the clock's: in
// real time the host sleeps; in virtual time they return at once and no
// millisecond passes, so no wait of a virtual-time run ever sleeps on the
// host; only the microsecond clock below moves on by the wait, for the chip
// models.

// The clock in microseconds: in virtual time the current millisecond times
// 1000 plus the chip waits made since, or, while a protocol callback runs at
// real rate, the microsecond it was due (or later, after chip waits); in
// real time CLOCK_MONOTONIC. It never wraps and never goes back. The RF chip
// models time their transfers by it.
u64 EMU_ClockMicros(void);

// Real-rate protocol timing (virtual time only, the headless board's
// --protocol-us): the protocol timer counts the delays the protocols give
// (CLOCK_StartTimer and the callbacks' results) as microseconds, and each
// callback runs at the microsecond it is due, inside the tick of the
// millisecond in which that microsecond falls. A callback that returns 0
// runs again at the next tick. Off (the default), every unit is a
// millisecond, as the tick always counted them.
void EMU_ClockSetProtocolMicros(int on);
int EMU_ClockProtocolMicros(void);

// Number of the tick signal (the benchmark and tests may block it).
int EMU_ClockSignal(void);
