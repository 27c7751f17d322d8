// Button event layer. Once per event-loop pass the key mask is compared
// with the previous one: new bits make a press event, cleared bits a release
// event, and a mask held unchanged makes a long-press event 500 ms after the
// press and then every 100 ms (auto-repeat). Events walk the handler chain
// from its head; priority handlers sit at the head, most recent first.
#include "buttons.h"

#include "autodimmer.h"
#include "common.h"

static buttonAction_t *buttonHEAD;
static buttonAction_t *buttonPressed;

static u32 last_buttons;
static u32 last_buttons_pressed;
static u32 long_press_at;
static u8 longpress_release;
static u32 last_button_time;
static u8 interrupt_longpress;
static u8 have_button_time;  // last_button_time holds a clock value

void BUTTON_Reset(void)
{
    buttonHEAD = NULL;
    buttonPressed = NULL;
    last_buttons = 0;
    last_buttons_pressed = 0;
    long_press_at = 0;
    longpress_release = 0;
    last_button_time = 0;
    interrupt_longpress = 0;
    have_button_time = 0;
}

void BUTTON_UnregisterCallback(buttonAction_t *action)
{
    for (buttonAction_t **p = &buttonHEAD; *p; p = &(*p)->next) {
        if (*p == action) {
            *p = action->next;
            action->next = NULL;
            break;
        }
    }
}

int BUTTON_RegisterCallback(buttonAction_t *action, u32 button, unsigned int flags,
                            buttonCallback_t callback, void *data)
{
    // Registering an action again moves it instead of linking it twice.
    BUTTON_UnregisterCallback(action);

    if (flags & BUTTON_PRIORITY) {
        action->next = buttonHEAD;
        buttonHEAD = action;
    } else {
        buttonAction_t **p = &buttonHEAD;
        for (; *p; p = &(*p)->next) {
            buttonAction_t *a = *p;
            if ((a->button & button) && (a->flags & flags & ~BUTTON_PRIORITY) &&
                !(a->flags & BUTTON_PRIORITY))
                tfp_printf("WARNING: Button %08x with flags %d is already assigned\n",
                           (unsigned)button, flags);
        }
        action->next = NULL;
        *p = action;
    }
    action->button = button;
    action->flags = (u8)flags;
    action->callback = callback;
    action->data = data;
    return 1;
}

buttonAction_t *exec_callbacks(u32 buttons, enum ButtonFlags flags)
{
    for (buttonAction_t *a = buttonHEAD; a; a = a->next) {
        if (!(buttons & a->button) || !(a->flags & flags))
            continue;
        if ((flags & BUTTON_RELEASE) && a != buttonPressed)
            continue;
        if (a->callback && a->callback(buttons, flags, a->data)) {
            if (flags & BUTTON_RELEASE)
                buttonPressed = NULL;
            else
                buttonPressed = a;
            return a;
        }
    }
    return NULL;
}

void BUTTON_InterruptLongPress(void)
{
    interrupt_longpress = 1;
}

void BUTTON_Handler(void)
{
    u32 now = CLOCK_getms();
    // Nothing while the clock runs backwards. The clock wraps and may start
    // anywhere in its range, so the test needs a time taken on a pass.
    if (have_button_time && !CLOCK_Reached(now, last_button_time))
        return;
    u32 mask = ScanButtons();
    u32 pressed = mask & ~last_buttons;
    u32 released = ~mask & last_buttons;
    if (mask != last_buttons || !have_button_time)
        last_button_time = now;
    have_button_time = 1;

    if (pressed && !longpress_release) {
        AUTODIMMER_Check();
        // Long presses are re-armed before the press is delivered, so a
        // handler that stops them while taking the press (a page change,
        // a dialog closing) stops them for this press too.
        interrupt_longpress = 0;
        exec_callbacks(pressed, BUTTON_PRESS);
        last_buttons_pressed = pressed;
        long_press_at = now + 500;
        longpress_release = 0;
    }
    if (released) {
        interrupt_longpress = 0;
        if (longpress_release)
            exec_callbacks(released, (enum ButtonFlags)(BUTTON_RELEASE | BUTTON_HAD_LONGPRESS));
        else
            exec_callbacks(released, BUTTON_RELEASE);
        longpress_release = 0;
    }
    if (mask && mask == last_buttons && !interrupt_longpress &&
        !CLOCK_Reached(long_press_at, now)) {
        exec_callbacks(last_buttons_pressed, BUTTON_LONGPRESS);
        longpress_release = 1;
        long_press_at += 100;
    }
    last_buttons = mask;
}
