// Button event layer: turns the key mask read once per event-loop pass into
// press, release and long-press events and offers each event along a chain
// of registered handlers. A handler that accepts a press (or long press) is
// the only one that receives the matching release.
#pragma once

#include "common.h"

// Button codes; the mask bit of code n is 1 << (n - 1).
enum {
    BUT_NONE = 0,
    BUT_TRIM_LV_NEG,  // 1
    BUT_TRIM_LV_POS,  // 2
    BUT_TRIM_RV_NEG,  // 3
    BUT_TRIM_RV_POS,  // 4
    BUT_TRIM_LH_NEG,  // 5
    BUT_TRIM_LH_POS,  // 6
    BUT_TRIM_RH_NEG,  // 7
    BUT_TRIM_RH_POS,  // 8
    BUT_LEFT,         // 9
    BUT_RIGHT,        // 10
    BUT_DOWN,         // 11
    BUT_UP,           // 12
    BUT_ENTER,        // 13
    BUT_EXIT,         // 14
    BUT_LAST,         // 15
};

#define BUTTON_BIT(btn) ((btn) ? (1u << ((btn) - 1)) : 0u)
enum {
    BUTTON_MASK_TRIMS = 0x00ff,
    BUTTON_MASK_NAVIGATION = 0x3f00,
};

// Event kinds and registration options.
enum ButtonFlags {
    BUTTON_PRESS = 1,
    BUTTON_RELEASE = 2,
    BUTTON_LONGPRESS = 4,
    BUTTON_REPEAT = 32,
    BUTTON_HAD_LONGPRESS = 64,
    BUTTON_PRIORITY = 128,
};

typedef unsigned int (*buttonCallback_t)(u32 buttons, unsigned int flags, void *data);

// One registration; static storage of its owner, linked into the chain.
typedef struct buttonAction {
    u32 button;                 // buttons of interest (mask)
    u8 flags;                   // event kinds wanted, plus BUTTON_PRIORITY
    buttonCallback_t callback;  // non-zero result: event handled
    void *data;
    struct buttonAction *next;
} buttonAction_t;

// Links `action` into the chain (moving it if it is already there): priority
// actions at the head, others at the tail. Always returns 1.
int BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned int flags,
                            buttonCallback_t callback, void *data);
// Unlinks `action` if it is in the chain.
void BUTTON_UnregisterCallback(buttonAction_t *action);
// One pass of the button layer; called once per event-loop pass.
void BUTTON_Handler(void);
// No further long-press events until the next press or release.
void BUTTON_InterruptLongPress(void);
// Delivers one event along the chain; returns the accepting action or null.
buttonAction_t *exec_callbacks(u32 buttons, enum ButtonFlags flags);
// Empties the chain and forgets the key state (power-on state; tests).
void BUTTON_Reset(void);
