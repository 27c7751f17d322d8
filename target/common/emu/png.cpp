// Screen dumps of the LCD: PNG (1-bit grey, lit pixels black) written with
// stored deflate blocks, so no compression library is needed; PBM (plain
// P1 text); and a text picture for the console ('#' lit, '.' unlit).
#include <stdio.h>
#include <unistd.h>

#include "common.h"
#include "emu.h"

// Turns the LCD's pixels into a PNG, a PBM or console text. PNG_WriteLcd samples the screen into
// one byte per pixel, and PNG_Write1 packs those into bits, wraps them in a zlib stream in memory
// and writes them out through write_chunk. The PBM and console paths read LCD_PixelLit directly.
// The writers return 1 only when the file was written and closed without error.
static u32 crc_table[256];

static u32 png_crc(u32 crc, const u8 *buf, size_t len)
{
    // Entry 1 is nonzero once the table is built, so it marks a filled table; entry 0 is 0 even
    // then and could not.
    if (!crc_table[1]) {
        for (u32 n = 0; n < 256; n++) {
            u32 c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            crc_table[n] = c;
        }
    }
    // This undoes the inversion on return, so a result can be passed back in to continue over a
    // second buffer; a new sum starts from 0.
    crc = ~crc;
    for (size_t i = 0; i < len; i++)
        crc = crc_table[(crc ^ buf[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

static void be32(u8 *p, u32 v)
{
    p[0] = (u8)(v >> 24); p[1] = (u8)(v >> 16); p[2] = (u8)(v >> 8); p[3] = (u8)v;
}

static int write_chunk(FILE *fh, const char *type, const u8 *data, u32 len)
{
    u8 hdr[8];
    be32(hdr, len);
    memcpy(hdr + 4, type, 4);
    // The checksum covers the type and the data but not the length field, so it starts at hdr + 4.
    u32 crc = png_crc(0, hdr + 4, 4);
    crc = png_crc(crc, data, len);
    u8 tail[4];
    be32(tail, crc);
    return fwrite(hdr, 1, 8, fh) == 8 && (len == 0 || fwrite(data, 1, len, fh) == len) &&
           fwrite(tail, 1, 4, fh) == 4;
}

int PNG_Write1(const char *file, unsigned w, unsigned h, const u8 *lit)
{
    if (w == 0 || h == 0 || w > 4096 || h > 4096)
        return 0;
    // One filter byte plus the pixels rounded up to whole bytes: a width of 10 gives 1 + 17 / 8 =
    // 3.
    const u32 row = 1 + (w + 7) / 8;
    const u32 raw_len = row * h;
    // zlib stream: header, stored blocks of at most 65535 bytes, Adler-32.
    const u32 blocks = (raw_len + 65534) / 65535;
    // Each stored block costs 5 header bytes. At 128 by 64, raw_len is 17 * 64 = 1088, which needs
    // one block and 1099 bytes in all.
    const u32 z_len = 2 + blocks * 5 + raw_len + 4;
    u8 *raw = (u8 *)calloc(raw_len, 1);
    u8 *z = (u8 *)malloc(z_len);
    if (!raw || !z) {
        free(raw);
        free(z);
        return 0;
    }
    for (unsigned y = 0; y < h; y++) {
        u8 *r = raw + y * row;
        r[0] = 0;  // filter: none
        for (unsigned x = 0; x < w; x++)
            if (!lit[y * w + x])  // 1 = white (unlit), 0 = black (lit)
                r[1 + x / 8] |= (u8)(0x80 >> (x % 8));
    }
    u32 zp = 0;
    z[zp++] = 0x78;
    z[zp++] = 0x01;
    u32 a = 1, b = 0;
    for (u32 off = 0; off < raw_len;) {
        u32 n = raw_len - off > 65535 ? 65535 : raw_len - off;
        z[zp++] = (off + n == raw_len) ? 1 : 0;
        z[zp++] = (u8)n;
        z[zp++] = (u8)(n >> 8);
        // The length is repeated inverted, low byte first: 1088 is stored as 40 04 BF FB.
        z[zp++] = (u8)~n;
        z[zp++] = (u8)(~n >> 8);
        memcpy(z + zp, raw + off, n);
        for (u32 i = 0; i < n; i++) {
            // The Adler sums run over the raw bytes, filter bytes included, but not the block
            // headers.
            a = (a + raw[off + i]) % 65521;
            b = (b + a) % 65521;
        }
        zp += n;
        off += n;
    }
    be32(z + zp, (b << 16) | a);
    zp += 4;

    int ok = 0;
    FILE *fh = fopen(file, "wb");
    if (fh) {
        static const u8 sig[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
        u8 ihdr[13];
        be32(ihdr, w);
        be32(ihdr + 4, h);
        ihdr[8] = 1;   // bit depth
        ihdr[9] = 0;   // grey
        ihdr[10] = 0;  // deflate
        ihdr[11] = 0;  // adaptive filtering
        ihdr[12] = 0;  // no interlace
        ok = fwrite(sig, 1, 8, fh) == 8 && write_chunk(fh, "IHDR", ihdr, 13) &&
             write_chunk(fh, "IDAT", z, zp) && write_chunk(fh, "IEND", NULL, 0);
        // fclose comes first so the file is closed even after a failed write, and an error in
        // flushing buffered data still counts.
        ok = (fclose(fh) == 0) && ok;
    }
    free(raw);
    free(z);
    return ok;
}

static void lcd_bits(u8 *lit)
{
    for (unsigned y = 0; y < LCD_HEIGHT; y++)
        for (unsigned x = 0; x < LCD_WIDTH; x++)
            lit[y * LCD_WIDTH + x] = (u8)LCD_PixelLit(x, y);
}

int PNG_WriteLcd(const char *file)
{
    u8 lit[LCD_WIDTH * LCD_HEIGHT];
    lcd_bits(lit);
    return PNG_Write1(file, LCD_WIDTH, LCD_HEIGHT, lit);
}

int PBM_WriteLcd(const char *file)
{
    FILE *fh = fopen(file, "w");
    if (!fh)
        return 0;
    fprintf(fh, "P1\n%d %d\n", LCD_WIDTH, LCD_HEIGHT);
    for (unsigned y = 0; y < LCD_HEIGHT; y++) {
        for (unsigned x = 0; x < LCD_WIDTH; x++)
            fputc(LCD_PixelLit(x, y) ? '1' : '0', fh);
        fputc('\n', fh);
    }
    return fclose(fh) == 0;
}

void LCD_PrintAscii(void)
{
    char line[LCD_WIDTH + 1];
    for (unsigned y = 0; y < LCD_HEIGHT; y++) {
        for (unsigned x = 0; x < LCD_WIDTH; x++)
            line[x] = LCD_PixelLit(x, y) ? '#' : '.';
        line[LCD_WIDTH] = 0;
        tfp_printf("%s\n", line);
    }
}
