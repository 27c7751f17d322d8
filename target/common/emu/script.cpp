// Script interpreter of the headless board.
//
//   wait MS              let MS milliseconds of simulated time pass
//   press B / release B  a button by its name (TRIMLV- .. TRIMRH+, Left,
//                        Right, Down, Up, Enter, Exit; any case)
//   tap B                press, hold 150 ms, release, wait 150 ms
//   key K                a keyboard key through the window's key map: a
//                        character (e, Q = Shift+q, ', \) or Return, Escape,
//                        Left, Right, Up, Down, Space; "Shift+" in front adds
//                        Shift. Held 150 ms, then 150 ms pass.
//   keydown K / keyup K  the two halves of a key stroke
//   stick AXIS VALUE     LEFT_H, LEFT_V, RIGHT_H, RIGHT_V to -10000..10000
//   switch NAME COUNT    HOLD, FMODE, SWA, SWB counter to 0..5
//   voltage MV           supply voltage in millivolts, 0..20000, as the
//                        battery watch reads it from now on (power-on: 5100)
//   rx CHIP [HEX ...]    queue a packet the chip receives at its next receive
//                        (--radio chips): CYRF6936, A7105, CC2500, NRF24L01,
//                        bytes as hex pairs (30 0a 1f or 300a1f)
//   rssi CHIP CH VALUE   the chip's RSSI reading on channel CH (0..255, or
//                        all), VALUE 0..255 (--radio chips)
//   dead CHIP            the chip stops answering: every byte read from it
//                        is 0xFF from now on (--radio chips)
//   channels / inputs    print the 12 channel outputs / the 14 inputs
//   screen [FILE]        LCD as PNG (.png) or PBM (.pbm), or as text
//   power                the power key (the firmware powers off)
//   close save|exit      answer the window's close question
// '#' starts a comment.
#include "script.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common.h"
#include "emu.h"
#include "buttons.h"
#include "inputs.h"
#include "radio.h"

enum ScriptOp {
    OP_WAIT, OP_PRESS, OP_RELEASE, OP_KEYDOWN, OP_KEYUP, OP_STICK, OP_SWITCH, OP_VOLTAGE,
    OP_CHANNELS, OP_INPUTS, OP_SCREEN, OP_POWER, OP_CLOSE_SAVE, OP_CLOSE_EXIT, OP_RX, OP_RSSI,
    OP_DEAD,
};

struct ScriptCmd {
    ScriptOp op;
    int line;
    s32 a;         // ms, button bit, key code, axis input number, switch, mV
    s32 b;         // stick value, switch count, shift
    std::string s; // key text, screen file, received packet
    s32 c = 0;     // RSSI value
};

static std::vector<ScriptCmd> cmds;
static size_t pc;
static u32 due;
static int loaded;
static int due_set;
// After "power" or "close save" the firmware's power-off path ends the run;
// if it has not after this long, the run is stopped.
static const u32 POWER_TIMEOUT_MS = 60000;
static int powering;
static u32 power_at;
static int power_line;  // the script line that asked for the power-off
// The name messages give the script: its file as given on the command
// line, or "script" when it comes from standard input.
static std::string script_name = "script";
// The last message of SCRIPT_LoadText, and whether it is also printed.
static std::string last_error;
static int quiet;

enum { HOLD_MS = 150 };

void SCRIPT_Reset(void)
{
    cmds.clear();
    pc = 0;
    due = 0;
    loaded = 0;
    due_set = 0;
    powering = 0;
}

int SCRIPT_Active(void)
{
    return loaded && pc < cmds.size();
}

static int parse_int(const std::string &s, long lo, long hi, s32 *out)
{
    if (s.empty())
        return 0;
    char *end;
    long v = strtol(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return 0;
    *out = (s32)v;
    return 1;
}

static int button_bit(const std::string &name)
{
    for (unsigned b = BUT_TRIM_LV_NEG; b <= BUT_EXIT; b++)
        if (strcasecmp(INPUT_ButtonName(b), name.c_str()) == 0)
            return (int)b - 1;
    return -1;
}

struct NamedKey {
    const char *name;
    int code;
    const char *text;
};
static const NamedKey named_keys[] = {
    {"Return", 0xff0d, "\r"}, {"Enter", 0xff0d, "\r"}, {"Escape", 0xff1b, "\x1b"},
    {"Esc", 0xff1b, "\x1b"}, {"Left", 0xff51, ""}, {"Up", 0xff52, ""}, {"Right", 0xff53, ""},
    {"Down", 0xff54, ""}, {"Space", ' ', " "}, {"Tab", 0xff09, "\t"},
    {"apostrophe", '\'', "'"}, {"backslash", '\\', "\\"},
};

// A key as the toolkit reports it: key code (unshifted keysym), text, Shift.
static int parse_key(std::string k, s32 *code, s32 *shift, std::string *text)
{
    *shift = 0;
    if (k.size() > 6 && strncasecmp(k.c_str(), "Shift+", 6) == 0) {
        *shift = 1;
        k = k.substr(6);
    }
    if (k.size() == 1) {
        unsigned char c = (unsigned char)k[0];
        if (!isgraph(c))
            return 0;
        if (isupper(c))
            *shift = 1;
        *code = isalpha(c) ? tolower(c) : c;
        char t[2] = {(char)(isalpha(c) && *shift ? toupper(c) : c), 0};
        *text = t;
        return 1;
    }
    for (const NamedKey &n : named_keys) {
        if (strcasecmp(n.name, k.c_str()) == 0) {
            *code = n.code;
            *text = n.text;
            return 1;
        }
    }
    return 0;
}

static int axis_input(const std::string &name)
{
    for (int i = 0; i < NUM_STICK_INPUTS; i++)
        if (strcasecmp(tx_stick_names[i], name.c_str()) == 0)
            return i + 1;
    return 0;
}

static int switch_index(const std::string &name)
{
    static const char *const names[] = {"HOLD", "FMODE", "SWA", "SWB"};
    for (int i = 0; i < 4; i++)
        if (strcasecmp(names[i], name.c_str()) == 0)
            return i;
    return -1;
}

static int has_suffix(const std::string &s, const char *suf)
{
    size_t n = strlen(suf);
    return s.size() > n && strcasecmp(s.c_str() + s.size() - n, suf) == 0;
}

// "NAME:LINE: what" on standard error.
static void report(int line, const std::string &what)
{
    last_error = script_name + ":" + std::to_string(line) + ": " + what + "\n";
    if (!quiet) {
        ssize_t r = write(2, last_error.data(), last_error.size());
        (void)r;
    }
}

static int fail(int line, const char *what, const std::string &arg = "")
{
    report(line, arg.empty() ? std::string(what) : std::string(what) + " '" + arg + "'");
    return 0;
}

static int parse_line(int line, const std::vector<std::string> &t, const char *base_dir)
{
    const std::string &c = t[0];
    auto want = [&](size_t n) { return t.size() == n + 1; };
    auto push = [&](ScriptOp op, s32 a = 0, s32 b = 0, const std::string &s = "") {
        cmds.push_back(ScriptCmd{op, line, a, b, s});
    };
    if (c == "wait") {
        s32 ms;
        if (!want(1))
            return fail(line, "wait needs one number of milliseconds");
        if (!parse_int(t[1], 0, 1000000000, &ms))
            return fail(line, "wait needs a number of milliseconds 0..1000000000, not", t[1]);
        push(OP_WAIT, ms);
    } else if (c == "press" || c == "release" || c == "tap") {
        if (!want(1))
            return fail(line, (c + " needs one button name").c_str());
        int bit = button_bit(t[1]);
        if (bit < 0)
            return fail(line, "unknown button", t[1]);
        if (c == "press") {
            push(OP_PRESS, bit);
        } else if (c == "release") {
            push(OP_RELEASE, bit);
        } else {
            push(OP_PRESS, bit);
            push(OP_WAIT, HOLD_MS);
            push(OP_RELEASE, bit);
            push(OP_WAIT, HOLD_MS);
        }
    } else if (c == "key" || c == "keydown" || c == "keyup") {
        if (!want(1))
            return fail(line, (c + " needs one key").c_str());
        s32 code, shift;
        std::string text;
        if (!parse_key(t[1], &code, &shift, &text))
            return fail(line, "unknown key", t[1]);
        if (c != "keyup")
            push(OP_KEYDOWN, code, shift, text);
        if (c == "key")
            push(OP_WAIT, HOLD_MS);
        if (c != "keydown")
            push(OP_KEYUP, code, shift, text);
        if (c == "key")
            push(OP_WAIT, HOLD_MS);
    } else if (c == "stick") {
        if (!want(2))
            return fail(line, "stick needs an axis and a value");
        int in = axis_input(t[1]);
        if (!in)
            return fail(line, "unknown axis (LEFT_H, LEFT_V, RIGHT_H, RIGHT_V)", t[1]);
        s32 v;
        if (!parse_int(t[2], -10000, 10000, &v))
            return fail(line, "stick value must be -10000..10000, not", t[2]);
        push(OP_STICK, in, v);
    } else if (c == "switch") {
        if (!want(2))
            return fail(line, "switch needs a name and a count");
        int sw = switch_index(t[1]);
        if (sw < 0)
            return fail(line, "unknown switch (HOLD, FMODE, SWA, SWB)", t[1]);
        s32 v;
        if (!parse_int(t[2], 0, 5, &v))
            return fail(line, "switch count must be 0..5, not", t[2]);
        push(OP_SWITCH, sw, v);
    } else if (c == "voltage") {
        s32 mv;
        if (!want(1))
            return fail(line, "voltage needs one number of millivolts");
        if (!parse_int(t[1], 0, EMU_MAX_VOLTAGE, &mv))
            return fail(line, ("voltage must be 0.." + std::to_string(EMU_MAX_VOLTAGE) + " millivolts, not").c_str(),
                        t[1]);
        push(OP_VOLTAGE, mv);
    } else if (c == "rx" || c == "rssi" || c == "dead") {
        if (t.size() < 2)
            return fail(line, (c + " needs a chip (CYRF6936, A7105, CC2500, NRF24L01)").c_str());
        int m = EMU_RadioModule(t[1].c_str());
        if (m < 0)
            return fail(line, "unknown chip (CYRF6936, A7105, CC2500, NRF24L01)", t[1]);
        if (EMU_RadioMode() != EMU_RADIO_CHIPS)
            return fail(line, (c + " needs --radio chips").c_str());
        if (c == "dead") {
            if (!want(1))
                return fail(line, "dead takes just a chip name");
            push(OP_DEAD, m);
            return 1;
        }
        if (c == "rssi") {
            s32 ch, v;
            if (!want(3))
                return fail(line, "rssi needs a chip, a channel and a value");
            if (strcasecmp(t[2].c_str(), "all") == 0)
                ch = -1;
            else if (!parse_int(t[2], 0, 255, &ch))
                return fail(line, "rssi channel must be 0..255 or all, not", t[2]);
            if (!parse_int(t[3], 0, 255, &v))
                return fail(line, "rssi value must be 0..255, not", t[3]);
            cmds.push_back(ScriptCmd{OP_RSSI, line, m, ch, "", v});
            return 1;
        }
        std::string bytes;
        for (size_t i = 2; i < t.size(); i++) {
            const std::string &h = t[i];
            if (h.size() % 2)
                return fail(line, "rx bytes are pairs of hex digits, not", h);
            for (size_t k = 0; k < h.size(); k += 2) {
                if (!isxdigit((unsigned char)h[k]) || !isxdigit((unsigned char)h[k + 1]))
                    return fail(line, "rx bytes are pairs of hex digits, not", h);
                bytes += (char)strtol(h.substr(k, 2).c_str(), NULL, 16);
            }
            if (bytes.size() > EMU_RadioMaxPacket(m))
                break;
        }
        if (bytes.size() > EMU_RadioMaxPacket(m))
            return fail(line, (t[1] + " packets are at most " + std::to_string(EMU_RadioMaxPacket(m)) +
                               " bytes (its receive FIFO)").c_str());
        if (bytes.empty() && m != NRF24L01)
            return fail(line, "rx needs the packet's bytes");
        push(OP_RX, m, 0, bytes);
    } else if (c == "channels" || c == "inputs" || c == "power") {
        if (!want(0))
            return fail(line, (c + " takes no argument").c_str());
        push(c == "channels" ? OP_CHANNELS : c == "inputs" ? OP_INPUTS : OP_POWER);
    } else if (c == "screen") {
        if (t.size() > 2)
            return fail(line, "screen takes at most one file name");
        std::string file;
        if (t.size() == 2) {
            file = t[1];
            if (!has_suffix(file, ".png") && !has_suffix(file, ".pbm"))
                return fail(line, "screen file must end in .png or .pbm", file);
            if (file[0] != '/' && base_dir && base_dir[0])
                file = std::string(base_dir) + "/" + file;
        }
        push(OP_SCREEN, 0, 0, file);
    } else if (c == "close") {
        if (!want(1) || (t[1] != "save" && t[1] != "exit"))
            return fail(line, "close needs 'save' or 'exit'");
        push(t[1] == "save" ? OP_CLOSE_SAVE : OP_CLOSE_EXIT);
    } else {
        return fail(line, "unknown command", c);
    }
    return 1;
}

int SCRIPT_Load(const char *text, const char *base_dir)
{
    return SCRIPT_LoadText(text, text ? strlen(text) : 0, NULL, base_dir);
}

const char *SCRIPT_Error(void)
{
    return last_error.c_str();
}

void SCRIPT_SetQuiet(int on)
{
    quiet = on;
}

int SCRIPT_LoadText(const char *text, size_t len, const char *name, const char *base_dir)
{
    SCRIPT_Reset();
    script_name = name && name[0] ? name : "script";
    last_error.clear();
    int line = 0;
    const char *p = text ? text : "";
    const char *end = text ? text + len : p;
    while (p < end) {
        const char *eol = (const char *)memchr(p, '\n', (size_t)(end - p));
        size_t n = eol ? (size_t)(eol - p) : (size_t)(end - p);
        std::string l(p, n);
        p += n + (eol ? 1 : 0);
        line++;
        // A script is text: a NUL byte means a binary file or a broken
        // pipe, never a command.
        if (l.find('\0') != std::string::npos) {
            fail(line, "NUL byte in the line (a script is text)");
            SCRIPT_Reset();
            return 0;
        }
        size_t hash = l.find('#');
        if (hash != std::string::npos)
            l.erase(hash);
        std::vector<std::string> tok;
        size_t i = 0;
        while (i < l.size()) {
            while (i < l.size() && isspace((unsigned char)l[i]))
                i++;
            size_t j = i;
            while (j < l.size() && !isspace((unsigned char)l[j]))
                j++;
            if (j > i)
                tok.push_back(l.substr(i, j - i));
            i = j;
        }
        if (tok.empty())
            continue;
        if (!parse_line(line, tok, base_dir)) {
            SCRIPT_Reset();
            return 0;
        }
    }
    loaded = 1;
    return 1;
}

static void set_stick(int input, s32 v)
{
    // The nearest key position too, so that a later key step starts there.
    int pos = (v + 10000 + 1000) / 2000;
    switch (input) {
    case 1: gui.aileron = pos; break;
    case 2: gui.elevator = pos; break;
    case 3: gui.throttle = pos; break;
    case 4: gui.rudder = pos; break;
    }
    EMU_SetStickValue(input, v);
}

static void print_values(const char *what, int count, s32 (*get)(int))
{
    char buf[256];
    int n = snprintf(buf, sizeof(buf), "%s:", what);
    for (int i = 0; i < count && n < (int)sizeof(buf); i++)
        n += snprintf(buf + n, sizeof(buf) - n, " %d", (int)get(i));
    tfp_printf("%s\n", buf);
}

static s32 channel_value(int i) { return Channels[i]; }
static s32 input_value(int i) { return CHAN_ReadInput(i + 1); }

static void run_cmd(const ScriptCmd &c)
{
    switch (c.op) {
    case OP_WAIT:
        due = CLOCK_getms() + (u32)c.a;
        break;
    case OP_PRESS: gui.buttons |= 1u << c.a; break;
    case OP_RELEASE: gui.buttons &= ~(1u << c.a); break;
    case OP_KEYDOWN: EMU_KeyDown(c.a, c.s.c_str(), c.b); break;
    case OP_KEYUP: EMU_KeyUp(c.a, c.s.c_str(), c.b); break;
    case OP_STICK: set_stick(c.a, c.b); break;
    case OP_SWITCH:
        switch (c.a) {
        case 0: gui.rud_dr = c.b; break;
        case 1: gui.gear = c.b; break;
        case 2: gui.ele_dr = c.b; break;
        case 3: gui.ail_dr = c.b; break;
        }
        break;
    case OP_VOLTAGE: EMU_SetVoltage((unsigned)c.a); break;
    case OP_CHANNELS: print_values("channels", NUM_OUT_CHANNELS, channel_value); break;
    case OP_INPUTS: print_values("inputs", NUM_HANDSET_INPUTS, input_value); break;
    case OP_SCREEN:
        if (c.s.empty()) {
            LCD_PrintAscii();
        } else {
            errno = 0;
            int ok = has_suffix(c.s, ".pbm") ? PBM_WriteLcd(c.s.c_str()) : PNG_WriteLcd(c.s.c_str());
            if (!ok) {
                // The run fails at once: a CI job must not pass without
                // the picture it asked for.
                int err = errno ? errno : EIO;
                report(c.line, "cannot write " + c.s + ": " + strerror(err));
                EMU_Exit(1);
            }
        }
        break;
    case OP_POWER:
        gui.powerdown = 1;
        powering = 1;
        power_at = CLOCK_getms();
        power_line = c.line;
        break;
    case OP_CLOSE_SAVE:
        EMU_CloseSave();
        powering = 1;
        power_at = CLOCK_getms();
        power_line = c.line;
        break;
    case OP_CLOSE_EXIT: EMU_Exit(0);
    case OP_RX:
        if (EMU_RadioInject(c.a, (const u8 *)c.s.data(), (unsigned)c.s.size()) == EMU_RADIO_QUEUE_FULL)
            tfp_printf("%s:%d: %d packets wait already, packet dropped\n", script_name.c_str(), c.line,
                       EMU_RADIO_QUEUE);
        break;
    case OP_RSSI: EMU_RadioSetRssi(c.a, c.b, (u8)c.c); break;
    case OP_DEAD: EMU_RadioSetDead(c.a, 1); break;
    }
}

void SCRIPT_Run(void)
{
    if (!loaded)
        return;
    u32 now = CLOCK_getms();
    if (powering) {
        // The firmware's power-off path ends the process.
        if (now - power_at > POWER_TIMEOUT_MS) {
            report(power_line, "the firmware did not power off");
            EMU_Exit(1);
        }
        return;
    }
    if (!due_set) {
        due = now;
        due_set = 1;
        // The hardware file has been read by now: a packet for a chip that
        // is not fitted stops the run before the script's first command.
        for (const ScriptCmd &c : cmds) {
            if ((c.op == OP_RX || c.op == OP_RSSI || c.op == OP_DEAD) && !Transmitter.module_enable[c.a].port) {
                static const char *const names[] = {"CYRF6936", "A7105", "CC2500", "NRF24L01"};
                fail(c.line, "no such chip is fitted (hardware.ini)", names[c.a]);
                EMU_Exit(2);
            }
        }
    }
    while (pc < cmds.size() && CLOCK_Reached(now, due)) {
        const ScriptCmd &c = cmds[pc++];
        run_cmd(c);
        if (powering)
            return;
    }
    if (pc >= cmds.size() && CLOCK_Reached(now, due))
        EMU_Exit(0);
}
