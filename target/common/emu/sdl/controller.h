// Game controllers and joysticks for the window board, through SDL2.
//
// The two analogue sticks drive the handset's four stick axes at full
// resolution (the firmware maps them by the stick mode, as it does the
// keys); controller buttons, triggers and the D-pad can drive HOLD, FMODE,
// the extra switches, the trims and the navigation keys. Controllers may
// come and go while the emulator runs; several can be connected. A joystick
// that SDL has no game-controller mapping for is read through its raw axes
// and buttons.
//
// Keyboard and controller together: whichever moved last sets an axis. A
// controller axis takes over when it moves (by more than its dead zone's
// worth from where it last was); a stick key takes over at its next step.
//
// The mapping is an emulator setting, not part of the handset's file
// system: an INI file, by default $XDG_CONFIG_HOME/ruzu7z-emu/controller.ini
// (~/.config/... without XDG_CONFIG_HOME), written with the defaults below
// on first use:
//
//   [axes]                 handset axis = controller axis
//   LEFT_H = leftx         leftx lefty rightx righty triggerleft
//   LEFT_V = lefty         triggerright (game controllers), axis0..axis15
//   RIGHT_H = rightx       (any joystick, raw), none
//   RIGHT_V = righty
//   [invert]               1 reverses an axis (SDL's Y axes grow downward)
//   LEFT_V = 1
//   RIGHT_V = 1
//   [options]
//   dead_zone = 3          percent around the centre read as the centre
//   [buttons]              controller button = handset key
//   a = HOLD               HOLD FMODE SWA SWB advance the switch like the
//   b = FMODE              x z c v keys; Left Right Up Down Enter Exit and
//   x = SWA                TRIMLV- .. TRIMRH+ are held while the button is
//   y = SWB                (names as in the headless script)
//   dpleft = Left          game-controller buttons: a b x y back guide start
//   ...                    leftstick rightstick leftshoulder rightshoulder
//                          dpup dpdown dpleft dpright; raw: button0..button31
//
// On a plain joystick the game-controller axis names stand for raw axes 0..5
// (leftx 0, lefty 1, rightx 2, righty 3, triggerleft 4, triggerright 5).
// Values are held to the axis range. A missing or broken mapping file, no
// SDL, or no device: the window works as without this module, with one
// console line saying what was ignored.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "common.h"

// Starts SDL's joystick and game-controller parts and reads the mapping
// (`path`, or the default file when null). 0 when SDL cannot be used (the
// module then does nothing).
int CTRL_Open(const char *path);
// Reads the mapping file `path` (made with the defaults when it does not
// exist) in place of the one in use, without starting SDL: the lines it
// ignored, -1 when it could not be read (the defaults are then used).
int CTRL_ReadMapping(const char *path);
// Where the lines about an ignored or unreadable mapping go (standard
// error by default; null: nowhere).
void CTRL_SetMessages(FILE *out);
// Handles SDL's pending events (devices added and removed, axes, buttons)
// and updates the front panel. Cheap when nothing happened.
void CTRL_Poll(void);
// Closes every device and SDL.
void CTRL_Close(void);
// Devices open now.
int CTRL_DeviceCount(void);
// Prints what SDL sees: every joystick with its name, whether it is a game
// controller, and its axis and button numbers. Returns the device count.
int CTRL_List(FILE *out);
// The default mapping file's path.
const char *CTRL_DefaultPath(char *buf, size_t len);
// The mapping in use: handset stick input i + 1 (0 RIGHT_H, 1 LEFT_V,
// 2 RIGHT_V, 3 LEFT_H) to the controller axis number (-1 none), its
// inversion and the dead zone in hundredths of a percent; for tests.
int CTRL_AxisSource(int handset_axis);
int CTRL_AxisInverted(int handset_axis);
int CTRL_DeadZone(void);
