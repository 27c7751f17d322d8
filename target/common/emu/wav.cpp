// WAV recording of the buzzer: 44100 Hz, 16-bit PCM, one channel (the two
// channels the generator makes are identical). The sizes in the header are
// written when the recording is closed.
#include <errno.h>
#include <stdio.h>

#include "common.h"
#include "sound.h"

static FILE *wav;
static u32 wav_frames;
// errno of the first write of the recording that failed (0: none),
// reported by WAV_Close.
static int wav_error;

static void note_error(void)
{
    if (!wav_error)
        wav_error = errno ? errno : EIO;
}

static void put16(u8 *p, u32 v) { p[0] = (u8)v; p[1] = (u8)(v >> 8); }
static void put32(u8 *p, u32 v) { put16(p, v & 0xffff); put16(p + 2, v >> 16); }

static void write_header(void)
{
    u8 h[44];
    u32 data = wav_frames * 2;
    memcpy(h, "RIFF", 4);
    put32(h + 4, 36 + data);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);                // PCM
    put16(h + 22, 1);                // mono
    put32(h + 24, SOUND_RATE);
    put32(h + 28, SOUND_RATE * 2);   // bytes per second
    put16(h + 32, 2);                // block align
    put16(h + 34, 16);               // bits per sample
    memcpy(h + 36, "data", 4);
    put32(h + 40, data);
    if (fseek(wav, 0, SEEK_SET) != 0 || fwrite(h, 1, sizeof(h), wav) != sizeof(h) ||
        fseek(wav, 0, SEEK_END) != 0)
        note_error();
}

int WAV_Open(const char *file)
{
    WAV_Close();
    wav = fopen(file, "wb");
    if (!wav)
        return 0;
    wav_frames = 0;
    wav_error = 0;
    write_header();
    return 1;
}

void WAV_Append(const float *stereo, unsigned long frames)
{
    if (!wav || frames == 0)
        return;
    u8 buf[2 * 512];
    while (frames) {
        unsigned long n = frames > 512 ? 512 : frames;
        for (unsigned long i = 0; i < n; i++) {
            float s = stereo[2 * i];
            if (s > 1.0f) s = 1.0f;
            if (s < -1.0f) s = -1.0f;
            s16 v = (s16)(s * 32767.0f);
            put16(buf + 2 * i, (u16)v);
        }
        if (fwrite(buf, 2, n, wav) != n)
            note_error();
        wav_frames += (u32)n;
        stereo += 2 * n;
        frames -= n;
    }
}

int WAV_Close(void)
{
    if (!wav)
        return 1;
    write_header();
    if (fclose(wav) != 0)
        note_error();
    wav = NULL;
    if (wav_error)
        errno = wav_error;
    return wav_error == 0;
}
