// Board services the firmware calls. On the desktop each is an emulation
// (target/common/emu, target/emu_ruzu7z); the firmware never knows which
// board (window or headless) is underneath.
#pragma once

#include <stdint.h>

typedef uint8_t u8;
typedef int8_t s8;
typedef uint16_t u16;
typedef int16_t s16;
typedef uint32_t u32;
typedef int32_t s32;

struct mcu_pin;

// ---- Clock and scheduler -------------------------------------------------
enum MsecCallback { MEDIUM_PRIORITY = 0, LOW_PRIORITY = 1, LAST_PRIORITY = 2 };

extern volatile u8 priority_ready;

void CLOCK_Init(void);
u32 CLOCK_getms(void);
void CLOCK_SetMsecCallback(int cb, u32 msec);
void CLOCK_ClearMsecCallback(int cb);
void CLOCK_StartTimer(unsigned int us, u16 (*cb)(void));
void CLOCK_StopTimer(void);
void CLOCK_StartWatchdog(void);
void CLOCK_ResetWatchdog(void);
// Wrap-safe comparison of two clock values: non-zero when `now` is at or
// past `t` (the signed difference is not negative).
static inline int CLOCK_Reached(u32 now, u32 t) { return (s32)(now - t) >= 0; }
// The same, strictly past `t`.
static inline int CLOCK_Passed(u32 now, u32 t) { return (s32)(now - t) > 0; }
// Clears the lowest bits of priority_ready atomically (the tick may set bits
// between the main thread's read and write).
void CLOCK_ClearReady(u8 mask);
void ALARMhandler(void);
// Non-zero while the 1 ms tick is running (on any board).
int CLOCK_InTick(void);
void medium_priority_cb(void);

// ---- Power ---------------------------------------------------------------
void PWR_Init(void);
int PWR_CheckPowerSwitch(void);
void PWR_Sleep(void);
[[noreturn]] void PWR_Shutdown(void);
void PWR_JumpToProgrammer(void);
unsigned int PWR_ReadVoltage(void);

// ---- LCD controller ------------------------------------------------------
enum DrawDir { DRAW_NWSE = 0, DRAW_SWNE = 1 };
#define LCD_WIDTH 128
#define LCD_HEIGHT 64
void LCD_Init(void);
void LCD_Clear(unsigned int color);
void LCD_DrawStart(unsigned int x0, unsigned int y0, unsigned int x1, unsigned int y1, enum DrawDir dir);
void LCD_DrawPixel(unsigned int color);
void LCD_DrawPixelXY(unsigned int x, unsigned int y, unsigned int color);
void LCD_DrawStop(void);
void LCD_ForceUpdate(void);
void LCD_Contrast(unsigned int contrast);

// ---- Front panel inputs --------------------------------------------------
u32 ScanButtons(void);
s32 CHAN_ReadInput(int channel);
s32 CHAN_ReadRawInput(int channel);
void CHAN_SetSwitchCfg(const char *str);
void CHAN_Init(void);
void Initialize_ButtonMatrix(void);

// ---- File system ---------------------------------------------------------
int FS_Mount(void *FAT, const char *drive);
int FS_OpenDir(const char *path);
// Names on the drive are 8.3 names: at most 12 characters.
enum { FS_NAME_LEN = 12 };
// What FS_ReadDir found: FS_ENTRY_FILE a regular file, its whole name
// copied; FS_ENTRY_OTHER anything else (a folder, a link, a device, or a
// name longer than FS_NAME_LEN, copied cut); 0 the end of the listing.
enum { FS_ENTRY_END = 0, FS_ENTRY_FILE = 1, FS_ENTRY_OTHER = 2 };
// The next entry's name into `path` (FS_NAME_LEN + 1 bytes).
int FS_ReadDir(char *path);
void FS_CloseDir(void);
// The name under which `path` exists on the drive, found ignoring letter
// case element by element, into `out` (`len` bytes). Returns 1 when that
// differs from `path`; otherwise `path` itself is copied and 0 returned.
int FS_RealName(const char *path, char *out, unsigned len);

// ---- RF modules and SPI bus ----------------------------------------------
void MCU_InitModules(void);
int MCU_SetPin(struct mcu_pin *port, const char *name);
void MCU_SerialNumber(u8 *var, int len);
void SPI_ProtoInit(void);
u8 PROTOSPI_xfer(u8 byte);
// The RF drivers report chip-select changes of module `module` (enum
// TxModule), so the bus knows which chip a transfer belongs to.
void SPI_ChipSelect(int module, int selected);
u8 PROTOSPI_read3wire(void);
// Non-zero when models of the RF chips answer on the bus (the emulator's
// `--radio chips`); 0 on the echoing bus, where nothing ever answers.
int PROTOSPI_ChipsAttached(void);
int SPI_ConfigSwitch(unsigned int csn_high, unsigned int csn_low);
int SPI_ProtoGetPinConfig(int module, int state);
void SPI_AVRProgramInit(void);
void _usleep(u32 usec);

// ---- Other outputs (console stubs) ---------------------------------------
void PPM_Enable(unsigned int low_time, volatile u16 *pulses);
void PWM_Initialize(void);
void PWM_Stop(void);
void PPMin_Start(void);
void PPMin_Stop(void);
void PPMin_TIM_Init(void);
void USB_Enable(unsigned int type, unsigned int use_interrupt);
void USB_Disable(void);
void HID_Enable(void);
void HID_Disable(void);
void HID_Write(s8 *pkt, u8 size);
void UART_Initialize(void);
void UART_SetDataRate(u32 bps);
void BACKLIGHT_Init(void);
void BACKLIGHT_Brightness(unsigned int brightness);
void SPITouch_Init(void);
void SPIFlash_Init(void);
void SPI_FlashBlockWriteEnable(unsigned int enable);
void SOUND_Init(void);
