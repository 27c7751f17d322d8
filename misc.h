// Support library: the compact formatter behind all console and file text,
// CRC-32, the LFSR random source, bounded string helpers.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

typedef uint8_t u8;
typedef uint32_t u32;

typedef void (*putcf)(void *, char);

void tfp_format(void *putp, putcf putf, int buffer_len, const char *fmt, va_list va);
void tfp_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void tfp_fprintf(FILE *fh, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tfp_sprintf(char *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void tfp_snprintf(char *s, int len, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void tfp_vsnprintf(char *s, int len, const char *fmt, va_list va);

// Where console text goes (a file descriptor, 1 by default; -1: nowhere,
// the text is formatted and dropped). Text is written with write(2) from a
// stack buffer, so printing from the tick never takes a lock the
// interrupted main thread could hold.
void tfp_set_console_fd(int fd);

u32 Crc(const void *buffer, u32 size);

extern u32 rand_seed;
#define LFSR_FEEDBACK 0x80200003u
#define LFSR_INTAP 31
void update_lfsr(uint32_t *lfsr, uint8_t b);
u32 rand32_r(u32 *seed, u8 update);
u32 rand32(void);

size_t strlcpy(char *dst, const char *src, size_t bufsize);
#define TEMPSTRINGLENGTH 400
extern char tempstring[TEMPSTRINGLENGTH];
void tempstring_cpy(const char *src);
int exact_atoi(const char *str);
int fexists(const char *file);
// UTF-8 decoding of one character (text layer); returns the position after it.
const char *utf8_to_u32(const char *str, u32 *ch);
// Blocking waits for ENT held / not held. The power key during the wait
// takes the whole power-off path (POWER_Off), saving included.
void wait_press(void);
void wait_release(void);
void USB_Connect(void);
