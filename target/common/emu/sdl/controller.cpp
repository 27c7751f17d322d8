// Game controllers and joysticks through SDL2 (see controller.h).
#include "sdl/controller.h"

#include <SDL.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "buttons.h"
#include "config/ini.h"
#include "emu.h"
#include "inputs.h"

namespace {

// The raw limits bound both the names accepted in the mapping file (axis0..axis15,
// button0..button31) and the size of the raw button table, so raising one widens both together.
enum { MAX_DEVICES = 4, MAX_RAW_BUTTONS = 32, MAX_RAW_AXES = 16, NUM_CTRL_BUTTONS = SDL_CONTROLLER_BUTTON_MAX };

// What a controller button does on the handset.
enum ActionKind { ACT_NONE = 0, ACT_SWITCH, ACT_BUTTON };
// Kind 0 is ACT_NONE, so an action cleared by memset does nothing.
struct Action {
    u8 kind;
    u8 code;  // switch 0..3 (HOLD FMODE SWA SWB) or button code (BUT_*)
};

// One mapping is shared by every connected device. The arrays with NUM_STICK_INPUTS entries are
// indexed from 0, while the gui stick fields they end up in are indexed from 1.
struct Mapping {
    int axis[NUM_STICK_INPUTS];     // controller axis per handset input - 1, -1 none
    u8 invert[NUM_STICK_INPUTS];
    int dead_zone;                  // hundredths of a percent
    Action ctrl_button[NUM_CTRL_BUTTONS];
    Action raw_button[MAX_RAW_BUTTONS];
};

// A slot is free exactly when joy is null; every loop over the devices relies on this. For a game
// controller joy belongs to pad and is not closed on its own.
struct Device {
    SDL_Joystick *joy;
    SDL_GameController *pad;  // null for a plain joystick
    SDL_JoystickID id;
    s32 last[NUM_STICK_INPUTS];  // last value this device gave each input
    // Tells a first reading from a last value that happens to be 0.
    u8 seen[NUM_STICK_INPUTS];
    // Last polled state of each button, kept so that only changes act. It is sized for the larger
    // of the two button tables because a device uses either one.
    u8 pressed[MAX_RAW_BUTTONS > NUM_CTRL_BUTTONS ? MAX_RAW_BUTTONS : NUM_CTRL_BUTTONS];
};

Mapping map;
Device devices[MAX_DEVICES];
int sdl_up;
// Null silences the mapping's messages; ignored lines are still counted.
FILE *messages = stderr;  // where the mapping's ignored lines are reported

// The position in this list is the SDL controller axis number (leftx 0 to triggerright 5), which
// ini_handler stores directly.
const char *const axis_names[] = {"leftx", "lefty", "rightx", "righty", "triggerleft", "triggerright"};
// The position is the switch code that apply_action uses to pick the gui field, so the two orders
// must agree.
const char *const switch_names[] = {"HOLD", "FMODE", "SWA", "SWB"};

// Must give the same result as parsing default_file: load_mapping starts from these values, and a
// line missing from the user's file keeps the one set here.
void default_mapping(Mapping *m)
{
    // Leaves every button not named below at ACT_NONE. Axes need explicit values, since 0 there
    // means leftx and not "none".
    memset(m, 0, sizeof(*m));
    // Inputs: 1 RIGHT_H, 2 LEFT_V, 3 RIGHT_V, 4 LEFT_H.
    m->axis[0] = SDL_CONTROLLER_AXIS_RIGHTX;
    m->axis[1] = SDL_CONTROLLER_AXIS_LEFTY;
    m->axis[2] = SDL_CONTROLLER_AXIS_RIGHTY;
    m->axis[3] = SDL_CONTROLLER_AXIS_LEFTX;
    m->invert[1] = 1;
    m->invert[2] = 1;
    m->dead_zone = 300;
    m->ctrl_button[SDL_CONTROLLER_BUTTON_A] = {ACT_SWITCH, 0};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_B] = {ACT_SWITCH, 1};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_X] = {ACT_SWITCH, 2};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_Y] = {ACT_SWITCH, 3};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = {ACT_BUTTON, BUT_LEFT};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_DPAD_RIGHT] = {ACT_BUTTON, BUT_RIGHT};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_DPAD_UP] = {ACT_BUTTON, BUT_UP};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = {ACT_BUTTON, BUT_DOWN};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_START] = {ACT_BUTTON, BUT_ENTER};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_BACK] = {ACT_BUTTON, BUT_EXIT};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_LEFTSHOULDER] = {ACT_BUTTON, BUT_TRIM_LH_NEG};
    m->ctrl_button[SDL_CONTROLLER_BUTTON_RIGHTSHOULDER] = {ACT_BUTTON, BUT_TRIM_RH_POS};
    for (int i = 0; i < 4; i++)
        m->raw_button[i] = {ACT_SWITCH, (u8)i};
}

// Keep in step with default_mapping. The text goes out only when no mapping file exists, so a
// change here does not reach a file already written.
const char default_file[] =
    "; Orvantile emulator: game controller and joystick mapping.\n"
    "; Written with the defaults on first use; see the README.\n"
    "[axes]\n"
    "; handset axis = leftx lefty rightx righty triggerleft triggerright,\n"
    "; axis0..axis15 (raw joystick axes), or none\n"
    "LEFT_H = leftx\n"
    "LEFT_V = lefty\n"
    "RIGHT_H = rightx\n"
    "RIGHT_V = righty\n"
    "[invert]\n"
    "LEFT_V = 1\n"
    "RIGHT_V = 1\n"
    "[options]\n"
    "; percent around the centre that reads as the centre\n"
    "dead_zone = 3\n"
    "[buttons]\n"
    "; controller button = HOLD FMODE SWA SWB (advance the switch), or a\n"
    "; handset button held while it is: Left Right Up Down Enter Exit\n"
    "; TRIMLV- TRIMLV+ TRIMRV- TRIMRV+ TRIMLH- TRIMLH+ TRIMRH- TRIMRH+\n"
    "; buttons: a b x y back guide start leftstick rightstick\n"
    "; leftshoulder rightshoulder dpup dpdown dpleft dpright, button0..button31\n"
    "a = HOLD\n"
    "b = FMODE\n"
    "x = SWA\n"
    "y = SWB\n"
    "dpleft = Left\n"
    "dpright = Right\n"
    "dpup = Up\n"
    "dpdown = Down\n"
    "start = Enter\n"
    "back = Exit\n"
    "leftshoulder = TRIMLH-\n"
    "rightshoulder = TRIMRH+\n"
    "button0 = HOLD\n"
    "button1 = FMODE\n"
    "button2 = SWA\n"
    "button3 = SWB\n";

// "axisN" with N below `max`; -1 otherwise.
int numbered(const char *s, const char *prefix, int max)
{
    size_t n = strlen(prefix);
    // The prefix matches in any letter case, and a prefix with no digits after it is refused.
    if (strncasecmp(s, prefix, n) != 0 || !s[n])
        return -1;
    int v = 0;
    for (const char *p = s + n; *p; p++) {
        // Testing v before each further digit keeps it from overflowing on a long number. With max
        // 16, "axis15" gives 15, "axis16" ends at 16 and fails the last test, and "axis1600" stops
        // at the fourth digit because v is already 160.
        if (*p < '0' || *p > '9' || v > max)
            return -1;
        v = v * 10 + (*p - '0');
    }
    return v < max ? v : -1;
}

// Returns the 0-based index into Mapping's axis and invert arrays, or -1 when the name is unknown.
int handset_axis(const char *name)
{
    for (int i = 0; i < NUM_STICK_INPUTS; i++)
        if (strcasecmp(tx_stick_names[i], name) == 0)
            return i;
    return -1;
}

// Parses an action name; 0 when it is none of them.
int parse_action(const char *v, Action *a)
{
    for (int i = 0; i < 4; i++)
        if (strcasecmp(v, switch_names[i]) == 0) {
            *a = {ACT_SWITCH, (u8)i};
            return 1;
        }
    // Walks the button codes as one unbroken range and passes over codes without a name.
    for (unsigned b = BUT_TRIM_LV_NEG; b <= BUT_EXIT; b++) {
        const char *name = INPUT_ButtonName(b);
        if (name && strcasecmp(v, name) == 0) {
            *a = {ACT_BUTTON, (u8)b};
            return 1;
        }
    }
    // The way to switch off a default: deleting the line from the file would leave the default
    // action in place.
    if (strcasecmp(v, "none") == 0) {
        *a = {ACT_NONE, 0};
        return 1;
    }
    return 0;
}

// Carried through the parser's user pointer, so the handler can fill the mapping and count what it
// refuses.
struct ParseState {
    Mapping *m;
    std::string file;
    int ignored;
};

void ignore(ParseState *st, const char *section, const char *name, const char *value, const char *why)
{
    if (messages)
        fprintf(messages, "%s: [%s] %s = %s ignored: %s\n", st->file.c_str(), section, name, value, why);
    st->ignored++;
}

// Called for each key of the file. It returns 1 even for a refused line, which is counted in the
// state while its old mapping entry stays. When a key is repeated, the later valid line wins.
int ini_handler(void *user, const char *section, const char *name, const char *value)
{
    ParseState *st = (ParseState *)user;
    Mapping *m = st->m;
    if (!name)
        return 1;
    if (strcasecmp(section, "axes") == 0) {
        int h = handset_axis(name);
        if (h < 0) {
            ignore(st, section, name, value, "not a handset axis");
            return 1;
        }
        // Stays -1 both for "none" and for an unknown word; the test on the value below separates
        // them.
        int a = -1;
        for (int i = 0; i < 6; i++)
            if (strcasecmp(value, axis_names[i]) == 0)
                a = i;
        // Raw numbers share one range with the names, so axis0 and leftx are both stored as 0.
        // What the number means is settled per device in read_axis.
        if (a < 0)
            a = numbered(value, "axis", MAX_RAW_AXES);
        if (a < 0 && strcasecmp(value, "none") != 0) {
            ignore(st, section, name, value, "not an axis");
            return 1;
        }
        m->axis[h] = a;
    } else if (strcasecmp(section, "invert") == 0) {
        int h = handset_axis(name);
        if (h < 0 || (strcmp(value, "0") != 0 && strcmp(value, "1") != 0)) {
            ignore(st, section, name, value, "needs a handset axis = 0 or 1");
            return 1;
        }
        m->invert[h] = value[0] == '1';
    } else if (strcasecmp(section, "options") == 0 && strcasecmp(name, "dead_zone") == 0) {
        char *end = nullptr;
        long v = strtol(value, &end, 10);
        // Refuses an empty value, trailing text such as "3%", and numbers out of range.
        if (!*value || *end || v < 0 || v > 50) {
            ignore(st, section, name, value, "needs 0..50 (percent)");
            return 1;
        }
        // Whole percent to hundredths: 3 becomes 300.
        m->dead_zone = (int)v * 100;
    } else if (strcasecmp(section, "buttons") == 0) {
        Action a;
        if (!parse_action(value, &a)) {
            ignore(st, section, name, value, "not a handset switch or button");
            return 1;
        }
        // Raw names are tried first; anything else is left to SDL's own button names, which index
        // ctrl_button.
        int raw = numbered(name, "button", MAX_RAW_BUTTONS);
        if (raw >= 0) {
            m->raw_button[raw] = a;
            return 1;
        }
        SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name);
        if (b == SDL_CONTROLLER_BUTTON_INVALID) {
            ignore(st, section, name, value, "not a controller button");
            return 1;
        }
        m->ctrl_button[b] = a;
    } else {
        ignore(st, section, name, value, "unknown section or key");
    }
    return 1;
}

// Follows symbolic links, so a link to a regular file passes while a folder or a pipe does not.
int is_regular(const char *path)
{
    struct stat sb;
    return stat(path, &sb) == 0 && S_ISREG(sb.st_mode);
}

// Writes the default file (and its folder) when there is none.
void write_default(const char *path)
{
    std::string dir = path;
    size_t slash = dir.rfind('/');
    if (slash != std::string::npos) {
        // For "/a/b/controller.ini" the folder is "/a/b", and the loop makes "/a" and then "/a/b".
        // Starting at 1 skips the leading slash. Results of mkdir are not looked at, since a
        // folder that already exists fails too; a real failure shows up at fopen.
        dir.resize(slash);
        // Create each missing folder of the path.
        for (size_t p = 1; p <= dir.size(); p++)
            if (p == dir.size() || dir[p] == '/')
                mkdir(dir.substr(0, p).c_str(), 0755);
    }
    // Written beside the target and renamed over it once complete, so a failed write never leaves
    // a partial mapping under the real name.
    std::string tmp = std::string(path) + ".tmp";
    FILE *f = fopen(tmp.c_str(), "w");
    if (!f)
        return;
    int ok = fwrite(default_file, 1, sizeof(default_file) - 1, f) == sizeof(default_file) - 1;
    // Buffered data may reach the disk only at fclose, so its result counts as part of the write.
    ok &= fclose(f) == 0;
    if (ok)
        ok = rename(tmp.c_str(), path) == 0;
    if (!ok)
        unlink(tmp.c_str());
}

// The lines the mapping file had to ignore (-1: it could not be read).
int load_mapping(const char *path)
{
    // Defaults go in before the file is touched, so each early return leaves a usable mapping.
    default_mapping(&map);
    struct stat sb;
    // Only a missing file is created. One that exists but cannot be examined is left as it is.
    if (stat(path, &sb) != 0 && errno == ENOENT)
        write_default(path);
    if (!is_regular(path)) {
        if (messages)
            fprintf(messages, "Controller mapping %s cannot be read: the defaults are used\n", path);
        return -1;
    }
    ParseState st{&map, path, 0};
    if (CONFIG_IniParse(path, ini_handler, &st) != 0) {
        if (messages)
            fprintf(messages, "Controller mapping %s has unreadable lines: they are ignored\n", path);
        // Adds one for the whole file, however many lines the parser could not read.
        st.ignored++;
    }
    return st.ignored;
}

// Looks up by instance id, which stays with a device while it is connected; SDL's device index can
// shift when others come or go.
Device *find_device(SDL_JoystickID id)
{
    for (Device &d : devices)
        if (d.joy && d.id == id)
            return &d;
    return nullptr;
}

// Takes an SDL device index, not an instance id. With every slot in use the device is left out.
void open_device(int index)
{
    Device *slot = nullptr;
    for (Device &d : devices)
        if (!d.joy) {
            slot = &d;
            break;
        }
    if (!slot)
        return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // SDL also queues an "added" event for devices present at start, which CTRL_Open has already
    // opened; without this test they would take a second slot.
    if (find_device(id))
        return;
    memset(slot, 0, sizeof(*slot));
    if (SDL_IsGameController(index)) {
        slot->pad = SDL_GameControllerOpen(index);
        slot->joy = slot->pad ? SDL_GameControllerGetJoystick(slot->pad) : nullptr;
    } else {
        slot->joy = SDL_JoystickOpen(index);
    }
    // Leaving joy null keeps the slot free for another device.
    if (!slot->joy) {
        slot->pad = nullptr;
        return;
    }
    slot->id = SDL_JoystickInstanceID(slot->joy);
    printf("Controller connected: %s%s\n", SDL_JoystickName(slot->joy),
           slot->pad ? "" : " (plain joystick, raw axes)");
}

void apply_action(const Action &a, int down);

// Closes the device, releases what it held and frees the slot.
void close_device(Device *d)
{
    // Closing the controller also closes its joystick, so only one of the two calls is made.
    if (d->pad)
        SDL_GameControllerClose(d->pad);
    else if (d->joy)
        SDL_JoystickClose(d->joy);
    // The handset buttons this device held are let go.
    for (int b = 0; b < (int)sizeof(d->pressed); b++) {
        if (!d->pressed[b])
            continue;
        const Action &a = d->pad ? map.ctrl_button[b < NUM_CTRL_BUTTONS ? b : 0] : map.raw_button[b];
        // A switch keeps the position it was advanced to; only held buttons have something to
        // undo.
        if (a.kind == ACT_BUTTON)
            apply_action(a, 0);
    }
    memset(d, 0, sizeof(*d));
}

s32 read_axis(Device *d, int axis)
{
    int raw;
    // On a game controller numbers 0..5 go through SDL's mapping and higher ones read the
    // underlying joystick. A plain joystick reads them all raw, and an axis it lacks reads as 0.
    if (d->pad && axis < SDL_CONTROLLER_AXIS_MAX)
        raw = SDL_GameControllerGetAxis(d->pad, (SDL_GameControllerAxis)axis);
    else if (axis < SDL_JoystickNumAxes(d->joy))
        raw = SDL_JoystickGetAxis(d->joy, axis);
    else
        return 0;
    // Full deflection of 32767 becomes exactly CHAN_MAX_VALUE. The limits below keep the range
    // symmetric, so poll_device can negate the value and stay within it.
    s32 v = (s32)((s64)raw * CHAN_MAX_VALUE / 32767);
    if (v > CHAN_MAX_VALUE)
        v = CHAN_MAX_VALUE;
    if (v < -CHAN_MAX_VALUE)
        v = -CHAN_MAX_VALUE;
    return v;
}

// A switch steps on the press only, through six positions: 5 goes back to 0. A button sets its bit
// while held, code 1 being bit 0, so a button code must be at least 1.
void apply_action(const Action &a, int down)
{
    if (a.kind == ACT_SWITCH && down) {
        int *sw[4] = {&gui.rud_dr, &gui.gear, &gui.ele_dr, &gui.ail_dr};
        *sw[a.code] = (*sw[a.code] + 1) % 6;
    } else if (a.kind == ACT_BUTTON) {
        u32 bit = 1u << (a.code - 1);
        if (down)
            gui.buttons |= bit;
        else
            gui.buttons &= ~bit;
    }
}

// Compares the device's present state with the last poll and passes on only the changes, which
// lets the keyboard and other devices keep an axis this one is not moving.
void poll_device(Device *d)
{
    for (int h = 0; h < NUM_STICK_INPUTS; h++) {
        int axis = map.axis[h];
        if (axis < 0)
            continue;
        s32 v = read_axis(d, axis);
        if (map.invert[h])
            v = -v;
        // With a dead zone of 300, 299 reads as 0 but 300 stays 300: values outside are not
        // rescaled. This comes before the comparison, so jitter around the centre does not count
        // as movement.
        if (v > -map.dead_zone && v < map.dead_zone)
            v = 0;
        // Whichever moved last sets the axis: this device takes it over
        // when its value moved from what it last gave.
        if (d->seen[h] && v == d->last[h])
            continue;
        int first = !d->seen[h];
        d->seen[h] = 1;
        d->last[h] = v;
        if (first && v == 0)
            continue;  // a device at rest does not take the axis on connection
        gui.stick_value[h + 1] = v;
        // Marks the input as set, using its 1-based number: h 0 sets bit 1, h 3 sets bit 4.
        gui.stick_set |= (u8)(1u << (h + 1));
    }
    int nbuttons = d->pad ? NUM_CTRL_BUTTONS : SDL_JoystickNumButtons(d->joy);
    // A joystick may report more buttons than raw_button has entries; the extra ones are not read.
    if (nbuttons > MAX_RAW_BUTTONS && !d->pad)
        nbuttons = MAX_RAW_BUTTONS;
    for (int b = 0; b < nbuttons; b++) {
        int down = d->pad ? SDL_GameControllerGetButton(d->pad, (SDL_GameControllerButton)b)
                          : SDL_JoystickGetButton(d->joy, b);
        down = down ? 1 : 0;
        // Without this a held button would advance its switch again on every poll.
        if (down == d->pressed[b])
            continue;
        d->pressed[b] = (u8)down;
        apply_action(d->pad ? map.ctrl_button[b] : map.raw_button[b], down);
    }
}

}  // namespace

const char *CTRL_DefaultPath(char *buf, size_t len)
{
    const char *xdg = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset. The path is cut to fit when buf is too short.
    if (xdg && xdg[0] == '/')
        snprintf(buf, len, "%s/ruzu7z-emu/controller.ini", xdg);
    else
        snprintf(buf, len, "%s/.config/ruzu7z-emu/controller.ini", getenv("HOME") ? getenv("HOME") : "");
    return buf;
}

int CTRL_ReadMapping(const char *path) { return load_mapping(path); }

void CTRL_SetMessages(FILE *out) { messages = out; }

int CTRL_Open(const char *path)
{
    // Set before SDL starts. SDL otherwise holds back joystick input while the program has no
    // focused SDL window.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        fprintf(stderr, "Game controllers ignored: %s\n", SDL_GetError());
        // With sdl_up still 0, CTRL_Poll and CTRL_Close do nothing.
        return 0;
    }
    sdl_up = 1;
    char buf[1024];
    load_mapping(path ? path : CTRL_DefaultPath(buf, sizeof(buf)));
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        open_device(i);
    return 1;
}

void CTRL_Poll(void)
{
    if (!sdl_up)
        return;
    SDL_Event ev;
    // Only connection changes are handled here; axis and button events are drained and dropped,
    // since poll_device reads the state itself. Finishing the queue first means a removed device
    // is closed before the polling below.
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_JOYDEVICEADDED) {
            // For an added device this field is a device index, for a removed one an instance id.
            open_device(ev.jdevice.which);
        } else if (ev.type == SDL_JOYDEVICEREMOVED) {
            Device *d = find_device(ev.jdevice.which);
            if (d) {
                // The name has to be read before close_device clears the slot.
                printf("Controller removed: %s\n", SDL_JoystickName(d->joy));
                close_device(d);
            }
        }
    }
    SDL_GameControllerUpdate();
    for (Device &d : devices)
        if (d.joy)
            poll_device(&d);
}

void CTRL_Close(void)
{
    if (!sdl_up)
        return;
    // Devices are closed while SDL is still running, which also releases the handset buttons they
    // held.
    for (Device &d : devices)
        if (d.joy)
            close_device(&d);
    SDL_Quit();
    sdl_up = 0;
}

int CTRL_DeviceCount(void)
{
    int n = 0;
    for (Device &d : devices)
        n += d.joy != nullptr;
    return n;
}

// Starts and stops SDL by itself, so call it only while the module is closed: its SDL_Quit would
// also end the SDL parts that CTRL_Open started.
int CTRL_List(FILE *out)
{
    if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        fprintf(out, "SDL cannot list devices: %s\n", SDL_GetError());
        return 0;
    }
    int n = SDL_NumJoysticks();
    fprintf(out, "%d device%s\n", n, n == 1 ? "" : "s");
    for (int i = 0; i < n; i++) {
        SDL_Joystick *j = SDL_JoystickOpen(i);
        // A device that cannot be opened gets no line but is still part of the returned count.
        if (!j)
            continue;
        int pad = SDL_IsGameController(i);
        fprintf(out, "%d: %s%s: %d axes (axis0..axis%d), %d buttons (button0..button%d)\n", i,
                SDL_JoystickName(j), pad ? " [game controller: leftx lefty rightx righty, a b x y ...]" : "",
                SDL_JoystickNumAxes(j), SDL_JoystickNumAxes(j) - 1, SDL_JoystickNumButtons(j),
                SDL_JoystickNumButtons(j) - 1);
        SDL_JoystickClose(j);
    }
    SDL_Quit();
    return n;
}

// An index out of range reads as an unmapped axis, and in the next function as not inverted.
int CTRL_AxisSource(int h) { return h >= 0 && h < NUM_STICK_INPUTS ? map.axis[h] : -1; }
int CTRL_AxisInverted(int h) { return h >= 0 && h < NUM_STICK_INPUTS ? map.invert[h] : 0; }
int CTRL_DeadZone(void) { return map.dead_zone; }
