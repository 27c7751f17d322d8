// Helpers for display tests: reading the emulated LCD back as text art,
// catching console output, and writing small BMP and font fixtures.
#pragma once

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common.h"
#include "emu.h"

// The LCD area (x, y, w, h) as rows of '#' (lit) and '.' (unlit), each row
// ended by '\n'.
inline std::string LCD_Region(int x, int y, int w, int h)
{
    std::string s;
    for (int r = y; r < y + h; r++) {
        for (int c = x; c < x + w; c++)
            s += LCD_PixelLit(c, r) ? '#' : '.';
        s += '\n';
    }
    return s;
}

// Joins text-art rows into the form LCD_Region returns.
inline std::string Art(std::initializer_list<const char *> rows)
{
    std::string s;
    for (const char *r : rows) {
        s += r;
        s += '\n';
    }
    return s;
}

inline int LCD_CountLit(int x = 0, int y = 0, int w = LCD_WIDTH, int h = LCD_HEIGHT)
{
    int n = 0;
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++)
            n += LCD_PixelLit(c, r);
    return n;
}

// Sends console output (tfp_printf) to a temporary file until Take().
class ConsoleCapture {
public:
    ConsoleCapture()
    {
        char tmpl[] = "/tmp/ruzu7z-console-XXXXXX";
        fd_ = mkstemp(tmpl);
        unlink(tmpl);
        tfp_set_console_fd(fd_);
    }
    ~ConsoleCapture()
    {
        tfp_set_console_fd(1);
        close(fd_);
    }
    // Everything printed since the last Take().
    std::string Take()
    {
        std::string s;
        char buf[512];
        off_t end = lseek(fd_, 0, SEEK_CUR);
        lseek(fd_, 0, SEEK_SET);
        ssize_t n;
        while ((n = read(fd_, buf, sizeof(buf))) > 0)
            s.append(buf, n);
        (void)end;
        if (ftruncate(fd_, 0) != 0) {}
        lseek(fd_, 0, SEEK_SET);
        return s;
    }

private:
    int fd_;
};

inline void WriteFile(const std::string &path, const std::vector<uint8_t> &data)
{
    FILE *f = ::fopen(path.c_str(), "wb");
    if (!f)
        return;
    if (!data.empty())
        fwrite(data.data(), 1, data.size(), f);
    fclose(f);
}

inline void put16(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
    v[at] = x & 0xff;
    v[at + 1] = (x >> 8) & 0xff;
}
inline void put32(std::vector<uint8_t> &v, size_t at, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v[at + i] = (x >> (8 * i)) & 0xff;
}

enum BmpKind { BMP_PLAIN565, BMP_FIELDS565, BMP_ARGB1555, BMP_RGB555_NOALPHA };

// A 16-bit BMP with a 70-byte header. `pixels` are given top row first,
// W x H; rows are stored bottom-up with padding to 4 bytes.
inline std::vector<uint8_t> MakeBmp(int W, int H, const std::vector<uint16_t> &pixels, BmpKind kind)
{
    uint32_t stride = (W * 2 + 3) & ~3u;
    std::vector<uint8_t> v(70 + stride * H, 0);
    v[0] = 'B';
    v[1] = 'M';
    put32(v, 2, v.size());
    put32(v, 10, 70);
    put32(v, 14, 56);
    put32(v, 18, W);
    put32(v, 22, H);
    put16(v, 26, 1);
    put16(v, 28, 16);
    put32(v, 30, kind == BMP_PLAIN565 ? 0 : 3);
    put32(v, 34, stride * H);
    if (kind == BMP_FIELDS565) {
        put32(v, 54, 0xf800);
        put32(v, 58, 0x07e0);
        put32(v, 62, 0x001f);
    } else if (kind == BMP_ARGB1555 || kind == BMP_RGB555_NOALPHA) {
        put32(v, 54, 0x7c00);
        put32(v, 58, 0x03e0);
        put32(v, 62, 0x001f);
        put32(v, 66, kind == BMP_ARGB1555 ? 0x8000 : 0);
    }
    for (int r = 0; r < H; r++)
        for (int c = 0; c < W; c++)
            put16(v, 70 + (H - 1 - r) * stride + 2 * c, pixels[r * W + c]);
    return v;
}

// Pixels from text art: '#' -> `on`, '.' -> `off`, other characters from
// the extra map (pairs of character and value).
inline std::vector<uint16_t> ArtPixels(std::initializer_list<const char *> rows, uint16_t on, uint16_t off,
                                       char c3 = 0, uint16_t v3 = 0)
{
    std::vector<uint16_t> px;
    for (const char *r : rows)
        for (const char *p = r; *p; p++)
            px.push_back(*p == '#' ? on : *p == c3 ? v3 : off);
    return px;
}

// A font file: `height`, the ranges, and for each character in range order
// its glyph as columns of bytes.
inline std::vector<uint8_t> MakeFont(uint8_t height, const std::vector<std::pair<uint16_t, uint16_t>> &ranges,
                                     const std::vector<std::vector<uint8_t>> &glyphs)
{
    std::vector<uint8_t> v;
    v.push_back(height);
    auto p16 = [&](uint16_t x) { v.push_back(x & 0xff); v.push_back(x >> 8); };
    for (auto &r : ranges) { p16(r.first); p16(r.second); }
    p16(0);
    p16(0);
    size_t table = v.size();
    size_t data = table + 3 * (glyphs.size() + 1);
    v.resize(data);
    size_t off = data;
    for (size_t k = 0; k <= glyphs.size(); k++) {
        v[table + 3 * k] = off & 0xff;
        v[table + 3 * k + 1] = (off >> 8) & 0xff;
        v[table + 3 * k + 2] = (off >> 16) & 0xff;
        if (k < glyphs.size()) {
            v.insert(v.end(), glyphs[k].begin(), glyphs[k].end());
            off += glyphs[k].size();
        }
    }
    return v;
}
