// Command line of the emulator:
//   ruzu7z-emu [--fs DIR] [--wav FILE] [--spi-log FILE] [--radio echo|chips]
//   ruzu7z-emu --headless [--script FILE] [--fs DIR] [--wav FILE] [--spi-log FILE]
//              [--radio echo|chips] [--protocol-us]
//   ruzu7z-emu --check [--fs DIR] FILE...
// The script is read and checked completely before anything else happens.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common.h"
#include "emu.h"
#include "emu_clock.h"
#include "radio.h"
#include "script.h"
#include "sound.h"

struct EmuOptions emu_options;


static const char usage[] =
    "usage: ruzu7z-emu [--headless [--script FILE] [--protocol-us]] [--fs DIR] [--wav FILE]\n"
    "                  [--spi-log FILE] [--radio echo|chips] [--scale N]\n"
    "       ruzu7z-emu --check [--fs DIR] FILE...\n"
    "       ruzu7z-emu --list-controllers\n"
    "  (no option)      open the emulator window\n"
    "  --headless       run without window and sound device on simulated time,\n"
    "                   driven by a script (standard input without --script)\n"
    "  --script FILE    the headless script\n"
    "  --fs DIR         file-system root (default filesystem/ruzu7z)\n"
    "  --wav FILE       record everything the buzzer plays (44.1 kHz WAV)\n"
    "  --spi-log FILE   log the RF modules' SPI bus, one line per transaction\n"
    "  --radio MODE     echo: the bus echoes every byte (default); chips: models\n"
    "                   of the RF chips answer\n"
    "  --protocol-us    headless: the protocol timer counts microseconds on the\n"
    "                   simulated clock (real air timing) instead of milliseconds\n"
    "  --scale N        window: the LCD enlarged N times, 1..6 (default 2)\n"
    "  --list-controllers  list the game controllers and joysticks SDL sees, with\n"
    "                   their axis and button numbers (for the mapping file)\n"
    "  --check FILE...  check model, template and layout files and list every\n"
    "                   problem as FILE:LINE: section key: what (status 1 if any)\n"
    "  --help           this text\n";

static void err(const char *a, const char *b = "")
{
    std::string m = std::string("ruzu7z-emu: ") + a + b + "\n";
    ssize_t r = write(2, m.data(), m.size());
    (void)r;
}

// Absolute form of a path given relative to the start directory (the
// firmware changes into the file-system root later).
static std::string absolute(const char *path)
{
    if (!path || path[0] == '/')
        return path ? path : "";
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)))
        return path;
    return std::string(cwd) + "/" + path;
}

static std::string opt_script, opt_fs, opt_wav, opt_spi, opt_radio;

// The file-system root is looked at before anything runs. One that does
// not exist is a typing error: the run stops with status 2 (headless or
// given with --fs; the window started on the default root without one
// goes into USB mode, as a handset whose drive cannot be mounted). One
// that exists but cannot be used (not a directory, no access) is such a
// drive: the start-up goes into USB mode. Either way the message names it.
static void check_root(const char *root, int given)
{
    std::string quoted = std::string("file-system directory '") + root + "'";
    struct stat st;
    int found = stat(root, &st) == 0;
    int err_no = errno;
    if (!found && (err_no == ENOENT || err_no == ENOTDIR)) {
        if (given || emu_options.headless) {
            err(quoted.c_str(), " does not exist");
            exit(2);
        }
        err(quoted.c_str(), " does not exist: USB mode (start where filesystem/ruzu7z is, or give --fs DIR)");
        return;
    }
    const char *why = NULL;
    if (!found)
        why = strerror(err_no);
    else if (!S_ISDIR(st.st_mode))
        why = strerror(ENOTDIR);
    else if (access(root, R_OK | X_OK) != 0)
        why = strerror(errno);
    if (why)
        err(quoted.c_str(), (std::string(" cannot be used: ") + why + ": USB mode").c_str());
}

static int read_all(FILE *fh, std::string *out)
{
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), fh)) > 0)
        out->append(buf, n);
    return !ferror(fh);
}

// The window module beside the program, loaded once (null: none, or it
// cannot be loaded, which is said on standard error).
static void *window_module(void)
{
    static void *lib;
    static int tried;
    if (tried)
        return lib;
    tried = 1;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0)
        return NULL;
    self[n] = 0;
    std::string module(self);
    module.erase(module.rfind('/') + 1);
    module += "ruzu7z-window.so";
    if (access(module.c_str(), F_OK) != 0)
        return NULL;  // a build without the window
    lib = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        err("cannot load the window: ", dlerror());
    return lib;
}

const struct EmuBoard *EMU_WindowBoard(void)
{
    void *lib = window_module();
    typedef const struct EmuBoard *(*entry_fn)(void);
    entry_fn entry = lib ? (entry_fn)dlsym(lib, "ruzu7z_window_board") : NULL;
    return entry ? entry() : NULL;
}

int EMU_ListControllers(void)
{
    void *lib = window_module();
    typedef int (*list_fn)(void);
    list_fn list = lib ? (list_fn)dlsym(lib, "ruzu7z_list_controllers") : NULL;
    return list ? list() : -1;
}

int EMU_Setup(int argc, char **argv)
{
    // The model-file checker and the controller listing run nothing else.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--check") == 0)
            exit(EMU_Check(argc, argv));
        if (strcmp(argv[i], "--list-controllers") == 0) {
            if (EMU_ListControllers() < 0) {
                err("this build has no game controller support (SDL2)");
                exit(2);
            }
            exit(0);
        }
    }
    memset(&emu_options, 0, sizeof(emu_options));
    int has_script = 0, protocol_us = 0, has_scale = 0;
    emu_options.scale = 2;
    opt_radio = "echo";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](std::string *dst) {
            if (i + 1 >= argc) {
                err("missing value for ", a.c_str());
                exit(2);
            }
            *dst = argv[++i];
        };
        if (a == "--help" || a == "-h") {
            ssize_t r = write(1, usage, sizeof(usage) - 1);
            (void)r;
            exit(0);
        } else if (a == "--headless") {
            emu_options.headless = 1;
        } else if (a == "--script") {
            value(&opt_script);
            has_script = 1;
        } else if (a == "--fs") {
            value(&opt_fs);
        } else if (a == "--wav") {
            value(&opt_wav);
        } else if (a == "--spi-log") {
            value(&opt_spi);
        } else if (a == "--radio") {
            value(&opt_radio);
            if (opt_radio != "echo" && opt_radio != "chips") {
                err("--radio needs echo or chips, not ", opt_radio.c_str());
                exit(2);
            }
        } else if (a == "--protocol-us") {
            protocol_us = 1;
        } else if (a == "--scale") {
            std::string v;
            value(&v);
            if (v.size() != 1 || v[0] < '1' || v[0] > '6') {
                err("--scale needs a whole number 1..6, not ", v.c_str());
                exit(2);
            }
            emu_options.scale = v[0] - '0';
            has_scale = 1;
        } else {
            err("unknown option ", a.c_str());
            ssize_t r = write(2, usage, sizeof(usage) - 1);
            (void)r;
            exit(2);
        }
    }
    if (has_script && !emu_options.headless) {
        err("--script needs --headless");
        exit(2);
    }
    if (has_scale && emu_options.headless) {
        err("--scale is for the window, not --headless");
        exit(2);
    }
    if (protocol_us && !emu_options.headless) {
        err("--protocol-us needs --headless");
        exit(2);
    }
    // The script checks its radio commands against the mode.
    EMU_RadioSetMode(opt_radio == "chips" ? EMU_RADIO_CHIPS : EMU_RADIO_ECHO);
    emu_options.radio_chips = opt_radio == "chips";
    emu_options.protocol_us = protocol_us;

    const struct EmuBoard *board = &headless_board;
    if (!emu_options.headless) {
        board = EMU_WindowBoard();
        if (!board) {
            err("this build has no window; use --headless");
            exit(2);
        }
    }

    check_root(opt_fs.empty() ? FS_Root() : opt_fs.c_str(), !opt_fs.empty());

    if (emu_options.headless) {
        std::string text;
        FILE *fh = has_script ? fopen(opt_script.c_str(), "r") : stdin;
        if (!fh) {
            err("cannot read script ", opt_script.c_str());
            exit(2);
        }
        int ok = read_all(fh, &text);
        if (fh != stdin)
            fclose(fh);
        if (!ok) {
            err("cannot read script ", has_script ? opt_script.c_str() : "from standard input");
            exit(2);
        }
        char cwd[4096];
        if (!getcwd(cwd, sizeof(cwd)))
            cwd[0] = 0;
        if (!SCRIPT_LoadText(text.data(), text.size(), has_script ? opt_script.c_str() : NULL, cwd))
            exit(2);
        emu_options.script = has_script ? opt_script.c_str() : NULL;
    }

    if (!opt_fs.empty()) {
        opt_fs = absolute(opt_fs.c_str());
        emu_options.fs_root = opt_fs.c_str();
        FS_SetRoot(opt_fs.c_str());
    }
    if (!opt_wav.empty()) {
        opt_wav = absolute(opt_wav.c_str());
        emu_options.wav = opt_wav.c_str();
        if (!WAV_Open(opt_wav.c_str())) {
            err("cannot write ", opt_wav.c_str());
            exit(2);
        }
    }
    // Virtual time before the SPI log opens: a real-rate log stamps
    // microseconds.
    if (emu_options.headless) {
        EMU_ClockSetVirtual(1, 0);
        EMU_ClockSetProtocolMicros(protocol_us);
    }
    if (!opt_spi.empty()) {
        opt_spi = absolute(opt_spi.c_str());
        emu_options.spi_log = opt_spi.c_str();
        if (!SPI_LogOpen(opt_spi.c_str())) {
            err("cannot write ", opt_spi.c_str());
            exit(2);
        }
    }

    EMU_SetBoard(board);
    return 0;
}
