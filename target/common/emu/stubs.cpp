// Board outputs without hardware behind them: PPM and HID output, UART,
// backlight, contrast, module pins and the serial number. Outputs a user
// may want to see are printed on the console.
#include <strings.h>

#include "common.h"
#include "emu.h"

// Prints the low time and then at most 32 pulse entries, each padded to four digits, so 300
// appears as 0300. With a null train only the low time and the line end are printed.
void PPM_Enable(unsigned int low_time, volatile u16 *pulses)
{
    tfp_printf("PPM: low=%d ", low_time);
    if (pulses) {
        // The pulse train ends at a 0 entry; never read past a sane length.
        for (int i = 0; i < 32 && pulses[i]; i++)
            tfp_printf("%04d ", pulses[i]);
    }
    tfp_printf("\n");
}

void PWM_Initialize(void) {}
void PWM_Stop(void) {}
void PPMin_Start(void) {}
void PPMin_Stop(void) {}
void PPMin_TIM_Init(void) {}
void USB_Enable(unsigned int type, unsigned int use_interrupt)
{
    (void)type;
    (void)use_interrupt;
}
void USB_Disable(void) {}
struct EmuHid emu_hid;

void HID_Enable(void) { emu_hid.enabled = 1; }
void HID_Disable(void) { emu_hid.enabled = 0; }
// Keeps the latest report and counts it, whether or not HID is enabled. A report longer than the
// buffer is cut to the buffer's size, and the stored size is the cut one, so a reader can rely on
// it as the number of valid bytes.
void HID_Write(s8 *pkt, u8 size)
{
    // Nothing is sent; the report is only kept.
    if (!pkt)
        return;
    emu_hid.reports++;
    emu_hid.size = size < sizeof(emu_hid.report) ? size : (u8)sizeof(emu_hid.report);
    memcpy(emu_hid.report, pkt, emu_hid.size);
}
void UART_Initialize(void) {}
void UART_SetDataRate(u32 bps) { (void)bps; }
void BACKLIGHT_Init(void) {}
void BACKLIGHT_Brightness(unsigned int brightness) { tfp_printf("Backlight: %d\n", brightness); }
void LCD_Contrast(unsigned int contrast) { tfp_printf("Contrast: %d\n", contrast); }
void Initialize_ButtonMatrix(void) {}
void CHAN_Init(void) {}
void SPITouch_Init(void) {}
void SPIFlash_Init(void) {}
void SPI_FlashBlockWriteEnable(unsigned int enable) { (void)enable; }

void MCU_InitModules(void)
{
    // The port value is the one MCU_SetPin stores for the letter B, so this default is the same
    // pin as the name "B12".
    Transmitter.module_enable[CYRF6936].port = 0xbbbbbbbb;
    Transmitter.module_enable[CYRF6936].pin = 1 << 12;
    Transmitter.module_poweramp = 1;
}

// Turns a pin name into a port marker and a pin mask. Nothing is stored until the whole name has
// been checked, so a malformed name leaves the previous pin in place.
int MCU_SetPin(struct mcu_pin *port, const char *name)
{
    if (!port || !name)
        return 0;
    if (strcasecmp(name, "None") == 0) {
        port->port = 0;
        port->pin = 0;
        return 1;
    }
    u32 p;
    int special = 0;
    switch (name[0]) {
    case 'A': case 'a': p = 0xaaaaaaaa; break;
    case 'B': case 'b': p = 0xbbbbbbbb; break;
    case 'C': case 'c': p = 0xcccccccc; break;
    case 'D': case 'd': p = 0xdddddddd; break;
    case 'E': case 'e': p = 0xeeeeeeee; break;
    case 'G': case 'g': p = 0xabcdefab; break;
    case 'F': case 'f':
    case 'S': case 's': p = 0xffffffff; special = 1; break;
    default: return 0;
    }
    char *end;
    // Ordinary ports take a decimal bit number: "B12" gives 1 << 12, which is 0x1000. The F and S
    // forms take the hexadecimal value itself, so "S1f" stores 0x1f. The end pointer catches both
    // a letter with no digits and trailing characters.
    long n = strtol(name + 1, &end, special ? 16 : 10);
    if (end == name + 1 || *end || n < 0)
        return 0;
    if (!special && n > 15)
        return 0;
    if (special && n > 0xffff)
        return 0;
    port->port = p;
    port->pin = special ? (u16)n : (u16)(1u << n);

    static const char *const names[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
    for (int i = 0; i < 4; i++) {
        // The module is recognised by the address of the caller's structure, not by its contents,
        // so a copy of an entry would not match.
        if (port == &Transmitter.module_enable[i]) {
            tfp_printf("Set %s Enable: %s ", names[i], name);
            tfp_printf("port: %08x pin: %04x\n", (unsigned)port->port, port->pin);
            return 1;
        }
    }
    return 0;
}

// Fills at most 12 bytes; anything in the caller's buffer beyond that is left untouched.
void MCU_SerialNumber(u8 *var, int len)
{
    if (!var || len <= 0)
        return;
    if (len > 12)
        len = 12;
    if (Transmitter.txid == 0) {
        static const u8 fixed[12] = {0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff,
                                     0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        memcpy(var, fixed, len);
        return;
    }
    // The state starts from a constant and takes in the transmitter id one byte at a time, lowest
    // first: 0x12345678 goes in as 78, 56, 34, 12.
    u32 state = 0x4d3ab5d0;
    for (int i = 0; i < 4; i++)
        rand32_r(&state, (u8)(Transmitter.txid >> (8 * i)));
    u8 out[16];
    for (int i = 0; i < 4; i++) {
        u32 w = rand32_r(&state, 0);
        // Splitting by shifts fixes the byte order whatever the host's is. Four words make 16
        // bytes, of which the copy below takes at most 12.
        out[4 * i + 0] = (u8)w;
        out[4 * i + 1] = (u8)(w >> 8);
        out[4 * i + 2] = (u8)(w >> 16);
        out[4 * i + 3] = (u8)(w >> 24);
    }
    memcpy(var, out, len);
}
