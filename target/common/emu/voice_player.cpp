// The emulated voice module: an external MP3 player per message.
#include "voice_player.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "common.h"

extern char **environ;

namespace {

// One running player. The deadline is in host_ms() time, and the killed mark keeps SIGKILL from
// being sent again while the process has not yet been collected.
struct Child {
    pid_t pid;        // 0: slot free
    uint32_t deadline;
    uint8_t killed;
};

// Static storage starts zeroed, so every slot is free at startup.
Child children[VOICE_PLAYER_MAX_CHILDREN];

// Cached settings.
uint8_t settings_read;
char player[256];
char output[32];
char mp3_dir[512];

// "Reported once" marks.
uint8_t reported_no_output;
uint8_t reported_no_player;
uint8_t reported_no_dir;
uint8_t reported_busy;
// One bit per message number: message 300 is bit 4 of byte 37. Each missing file is thus reported
// separately.
uint8_t reported_file[65536 / 8];

// The players are host processes: their deadlines run on the host's clock,
// not on the firmware clock, which on the headless board is simulated and
// runs far faster than a player can.
uint32_t host_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cut to 32 bits wraps after about 49.7 days, so these times must be compared with
    // CLOCK_Reached and not with a plain less-than.
    return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

int exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// A sound card with a playback device (/dev/snd/pcmC<card>D<dev>p).
int alsa_playback_present(void)
{
    DIR *d = opendir("/dev/snd");
    if (!d)
        return 0;
    int found = 0;
    struct dirent *de;
    while (!found && (de = readdir(d)) != nullptr) {
        size_t n = strlen(de->d_name);
        // The trailing p tells playback from capture: pcmC0D0p matches, pcmC0D0c does not.
        if (n > 4 && strncmp(de->d_name, "pcmC", 4) == 0 && de->d_name[n - 1] == 'p')
            found = 1;
    }
    closedir(d);
    return found;
}

// A PULSE_SERVER setting is accepted without trying to reach the server; otherwise the presence of
// the socket in the user's runtime directory decides.
int pulse_present(void)
{
    const char *server = getenv("PULSE_SERVER");
    if (server && server[0])
        return 1;
    const char *run = getenv("XDG_RUNTIME_DIR");
    if (!run || !run[0])
        return 0;
    char path[512];
    tfp_snprintf(path, sizeof(path), "%s/pulse/native", run);
    return exists(path);
}

// Reads the environment once and keeps the result until VOICE_PlayerReset clears the mark. An
// output named by the user skips the probing; without one, PulseAudio is preferred to ALSA.
void read_settings(void)
{
    if (settings_read)
        return;
    settings_read = 1;
    const char *p = getenv("RUZU7Z_MP3_PLAYER");
    strlcpy(player, p && p[0] ? p : "mpg123", sizeof(player));
    const char *o = getenv("RUZU7Z_MP3_OUTPUT");
    if (o) {
        strlcpy(output, strcmp(o, "none") == 0 ? "" : o, sizeof(output));
    } else if (pulse_present()) {
        strlcpy(output, "pulse", sizeof(output));
    } else if (alsa_playback_present()) {
        strlcpy(output, "alsa", sizeof(output));
    } else {
        output[0] = 0;
    }
    const char *d = getenv("RUZU7Z_MP3_DIR");
    // The default folder is relative, so it depends on the directory the emulator was started in.
    strlcpy(mp3_dir, d && d[0] ? d : "../../mp3", sizeof(mp3_dir));
}

// The message file: the first name (in name order) of the form
// NNNN*.mp3 with the four-digit number of `id`. 1 when found.
int find_file(unsigned id, char *path, size_t len)
{
    DIR *d = opendir(mp3_dir);
    if (!d) {
        if (!reported_no_dir) {
            reported_no_dir = 1;
            tfp_printf("Voice: mp3 folder '%s' not found\n", mp3_dir);
        }
        return 0;
    }
    char prefix[16];
    // Message 12 looks for names starting with 0012. A number above 9999 gives a longer prefix,
    // which is why the digit check below applies only to a prefix of four.
    tfp_snprintf(prefix, sizeof(prefix), "%04u", id);
    size_t plen = strlen(prefix);
    char best[256] = "";
    struct dirent *de;
    while ((de = readdir(d)) != nullptr) {
        const char *n = de->d_name;
        size_t nl = strlen(n);
        // The name must have room for the prefix and the extension, which also keeps the suffix
        // comparison inside the string. Names too long for the buffer are skipped rather than cut.
        if (nl < plen + 4 || nl >= sizeof(best) || strncmp(n, prefix, plen) != 0)
            continue;
        if (strcasecmp(n + nl - 4, ".mp3") != 0)
            continue;
        // Exactly four digits: "0012x.mp3" is not a file of message 1.
        if (plen == 4 && n[4] >= '0' && n[4] <= '9')
            continue;
        // readdir gives names in no particular order, so the smallest is tracked to make the
        // choice repeatable.
        if (!best[0] || strcmp(n, best) < 0)
            strlcpy(best, n, sizeof(best));
    }
    closedir(d);
    if (!best[0])
        return 0;
    tfp_snprintf(path, (int)len, "%s/%s", mp3_dir, best);
    return 1;
}

// Frees the slot of a finished player and kills one past its deadline. It never blocks, because
// both waits use WNOHANG.
void reap(Child *c)
{
    uint32_t now = host_ms();
    if (!c->pid)
        return;
    int status;
    pid_t r = waitpid(c->pid, &status, WNOHANG);
    // ECHILD means there is no such child left to wait for, so the slot is released instead of
    // staying taken for good.
    if (r == c->pid || (r < 0 && errno == ECHILD)) {
        c->pid = 0;
        return;
    }
    if (!c->killed && CLOCK_Reached(now, c->deadline)) {
        // A player that outlives its message is stuck (some output
        // back-ends spin and ignore SIGTERM): end it for sure.
        kill(c->pid, SIGKILL);
        c->killed = 1;
        // The killed process may not have ended yet. The slot then stays in use and a later call
        // collects it.
        r = waitpid(c->pid, &status, WNOHANG);
        if (r == c->pid)
            c->pid = 0;
    }
}

}  // namespace

// Makes the next start read the environment again and allows every message to be reported anew.
// Running players keep their slots and deadlines.
void VOICE_PlayerReset(void)
{
    settings_read = 0;
    reported_no_output = reported_no_player = reported_no_dir = reported_busy = 0;
    memset(reported_file, 0, sizeof(reported_file));
}

// Counts occupied slots without collecting, so a player that has ended still counts until the next
// service call.
int VOICE_PlayerRunning(void)
{
    int n = 0;
    for (const Child &c : children)
        n += c.pid != 0;
    return n;
}

void VOICE_PlayerService(uint32_t)
{
    for (Child &c : children)
        reap(&c);
}

// Starts a player for one message and returns 1 only if the process was created. Finished players
// are collected first so that their slots can be reused. Repeated failures do not flood the
// console, as each kind is marked once reported.
int VOICE_PlayerStart(unsigned id, int scale, unsigned duration_ms, uint32_t)
{
    read_settings();
    VOICE_PlayerService(0);
    if (!output[0]) {
        if (!reported_no_output) {
            reported_no_output = 1;
            tfp_printf("Voice: no audio output, mp3 player not started\n");
        }
        return 0;
    }
    char file[800];
    if (!find_file(id, file, sizeof(file))) {
        // The range test comes first because larger numbers have no bit in the table.
        if (id < 65536 && !(reported_file[id / 8] & (1 << (id % 8)))) {
            reported_file[id / 8] |= (u8)(1 << (id % 8));
            tfp_printf("Voice: no mp3 file for message #%u in '%s'\n", id, mp3_dir);
        }
        return 0;
    }
    Child *slot = nullptr;
    for (Child &c : children) {
        if (!c.pid) {
            slot = &c;
            break;
        }
    }
    if (!slot) {
        if (!reported_busy) {
            reported_busy = 1;
            tfp_printf("Voice: too many mp3 players running, message #%u skipped\n", id);
        }
        return 0;
    }

    char scale_str[16];
    tfp_snprintf(scale_str, sizeof(scale_str), "%d", scale);
    // A player chosen through the environment must accept these same options.
    char *argv[] = {player,          (char *)"-o", output, (char *)"-q", (char *)"-f",
                    scale_str,       file,         nullptr};

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // With all three standard streams on /dev/null, the player can neither take console input nor
    // write over the emulator's output.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // The player must not inherit a blocked tick signal mask or ignored
    // signals of ours: start it with default signal handling.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // A name containing a slash is used as a path; a bare name such as mpg123 is searched for in
    // PATH.
    int err = strchr(player, '/') ? posix_spawn(&pid, player, &fa, &attr, argv, environ)
                                  : posix_spawnp(&pid, player, &fa, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    // The spawn calls return the error number directly, so the message uses err and not errno.
    if (err != 0) {
        if (!reported_no_player) {
            reported_no_player = 1;
            tfp_printf("Voice: cannot start mp3 player '%s': %s\n", player, strerror(err));
        }
        return 0;
    }
    // The slot is filled only after a successful start, so a failed one leaves it free.
    slot->pid = pid;
    slot->killed = 0;
    // The player gets the message's length plus a margin before reap treats it as stuck.
    slot->deadline = host_ms() + duration_ms + VOICE_PLAYER_MARGIN_MS;
    return 1;
}
