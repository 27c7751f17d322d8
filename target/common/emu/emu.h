// The emulated board: shared state of the front panel and the table of
// board operations. Two boards exist: the window (FLTK + PortAudio, only in
// the executable) and the headless board (virtual time, driven by a script).
// The board services (LCD, power, sound, file system) call the board only
// through `emu_board`, so the firmware never knows which one runs.
#pragma once

#include <stdio.h>
#include "common.h"

// Front-panel state: LCD drawing window and image, held buttons, stick and
// switch positions, the power-off flag.
struct Gui {
    // LCD drawing window and write cursor (signed positions; 64 bits, so
    // the cursor never wraps round onto the panel).
    s64 xstart;
    s64 xend;
    s64 x, y;
    s8 dir;
    u32 buttons;     // bit n: button code n+1 held
    int throttle;    // right stick vertical, 0..10
    int rudder;      // left stick horizontal, 0..10
    int elevator;    // left stick vertical, 0..10
    int aileron;     // right stick horizontal, 0..10
    int rud_dr;      // HOLD counter 0..5
    int ail_dr;      // SWB counter 0..5
    int ele_dr;      // SWA counter 0..5
    int gear;        // FMODE counter 0..5
    u8 powerdown;    // power-off key pressed (never cleared)
    u8 stick_set;    // bit n: input n set to stick_value[n] by the script
    s32 stick_value[NUM_STICK_INPUTS + 1];
    u8 image[LCD_WIDTH * LCD_HEIGHT * 3];  // RGB, row by row
    u8 init;         // window created; the first watchdog reset places the sticks
};
extern struct Gui gui;
// The LCD image differs from what the board last showed.
extern volatile u8 lcd_changed;

enum { LCD_PIXEL_LIT = 0x00, LCD_PIXEL_UNLIT = 0xaa };

// Board operations.
struct EmuBoard {
    const char *name;
    void (*lcd_init)(void);     // build and show the front panel
    void (*check)(void);        // handle pending events without waiting
    void (*flush)(void);        // repaint damaged parts
    void (*lcd_update)(void);   // the LCD image changed: show it
    void (*sleep)(void);        // PWR_Sleep: wait for events or the next step
    void (*idle)(void);         // called by the firmware's busy waits
    void (*ask_close)(void);    // window close request
    // Audio output: open (1 = device available), start the stream fed by
    // SOUND_Generate (1 = running), stop it, release the library.
    int (*sound_open)(void);
    int (*sound_start)(void);
    void (*sound_stop)(void);
    void (*sound_close)(void);
};
extern const struct EmuBoard *emu_board;
extern const struct EmuBoard headless_board;
// Headless: the script starts running (at the first main-loop pass, or
// when the start-up ends in USB mode).
void HEADLESS_StartScript(void);
// The window board: loaded from the module ruzu7z-window.so beside the
// program (its entry is ruzu7z_window_board); null, with the reason on
// standard error, when the module is missing or cannot be loaded.
const struct EmuBoard *EMU_WindowBoard(void);
// The window build's game-controller listing (--list-controllers), from the
// same module (ruzu7z_list_controllers): prints what SDL sees and returns
// the device count; -1 without SDL.
int EMU_ListControllers(void);

// Command-line options.
struct EmuOptions {
    int headless;
    const char *script;   // script file (null: standard input)
    const char *fs_root;  // file-system root
    const char *wav;      // WAV recording of the buzzer
    const char *spi_log;  // SPI transfer log
    int radio_chips;      // --radio chips: chip models answer on the bus
    int protocol_us;      // --protocol-us: real-rate protocol timer
    int scale;            // --scale: the window's LCD enlargement, 1..6
};
extern struct EmuOptions emu_options;

// The model-file checker (--check): its whole run; returns the exit status.
int EMU_Check(int argc, char **argv);

// Parses the command line, loads and checks the script, selects the board
// and, headless, switches the clock to virtual time. Returns 0 to go on;
// exits itself for --help (0) and for errors (2).
int EMU_Setup(int argc, char **argv);
// Selects a board directly (tests).
void EMU_SetBoard(const struct EmuBoard *board);
// Puts the board back to power-on: front panel cleared, no key held, tone
// generator idle, no script, headless board (tests).
void EMU_Reset(void);
// Ends the process: stops the tick and the audio stream, closes the WAV
// recording and the SPI log, then exits with `status`.
[[noreturn]] void EMU_Exit(int status);
// The "Save && Exit" answer of the close question: the power key's save
// sequence (range test ended, model and settings saved if changed), exit 0.
void EMU_CloseSave(void);

// Front-panel keyboard (the window's key map, shared by the headless `key`
// command). `key` is the toolkit key code (X keysym values: 'a', 0xff51
// Left, 0xff0d Return, 0xff1b Escape, 0xffe1 Shift), `text` the typed text.
void EMU_KeyDown(int key, const char *text, int shift);
void EMU_KeyUp(int key, const char *text, int shift);
void EMU_FocusLost(void);
// Button bit for a key (the keymap lookup), -1 if none.
int EMU_KeymapLookup(int key, const char *text, int shift);
// Input value for the window fields: "%6.2f%%" of value / 100.
void EMU_FormatPercent(char *buf, int len, s32 value);

// Stick placement at the first event-loop pass.
void set_stick_positions(void);
// Sets stick input 1..4 to any value -10000..10000 (headless script); a
// key step on that axis goes back to the key positions.
void EMU_SetStickValue(int input, s32 value);

// Supply voltage in millivolts as PWR_ReadVoltage reports it: 5100 (a
// 5.1 V battery) at power-on and in the window; the headless script's
// `voltage` command and tests set others.
enum { EMU_DEFAULT_VOLTAGE = 5100, EMU_MAX_VOLTAGE = 20000 };
void EMU_SetVoltage(unsigned int mv);

// The USB joystick as the firmware drove it (HID_Write sends nothing on the
// emulated board; tests read the reports here): enabled between HID_Enable
// and HID_Disable, the number of reports written, the last one.
struct EmuHid {
    u8 enabled;
    u32 reports;
    u8 size;       // of the last report (at most 16 bytes kept)
    s8 report[16];
};
extern struct EmuHid emu_hid;

// LCD as 1-bit rows (1 = lit), for the PNG/PBM writers and tests.
int LCD_PixelLit(unsigned x, unsigned y);

// File-system root currently used (as given on the command line).
const char *FS_Root(void);
void FS_SetRoot(const char *dir);
// Opens a file under the root; when the exact name does not exist, a
// name differing only in letter case is used (the flash drive is FAT).
FILE *FS_Open(const char *path, const char *mode);

// SPI log: every transfer and chip-select change with its time.
int SPI_LogOpen(const char *file);
// Ends the log; 0 (errno set) when any part of it could not be written.
int SPI_LogClose(void);
// Chip select of a module (called by the chip-select helpers around every
// transaction): `selected` 1 when the line goes low.
void SPI_ChipSelect(int module, int selected);

// Image writers (1 = lit pixel).
int PNG_WriteLcd(const char *file);
int PBM_WriteLcd(const char *file);
// The LCD on the console: 64 lines of 128 characters, '#' lit, '.' unlit.
void LCD_PrintAscii(void);
int PNG_Write1(const char *file, unsigned w, unsigned h, const u8 *lit);
