// Fuzz target for the other settings readers: the same bytes as the tunes
// file, the voice table, the display theme, tx.ini and hardware.ini, each
// read by its own reader. Besides what the sanitizers catch, every table
// must stay within its bounds.
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common.h"
#include "config/display.h"
#include "config/hardware.h"
#include "config/tx.h"
#include "config/voice.h"
#include "extended_audio.h"
#include "music.h"

static void write_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        abort();
    if (size)
        fwrite(data, 1, size, fh);
    fclose(fh);
}

// The firmware names its files relative to the current directory; the
// fuzzer's corpus paths are relative to where it started, so each run
// switches into the private directory and back.
static int work_dir = -1, start_dir = -1;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    (void)argv;
    char tmpl[] = "/tmp/ruzu7z-fuzz-settings-XXXXXX";
    start_dir = open(".", O_RDONLY | O_DIRECTORY);
    const char *dir = mkdtemp(tmpl);
    if (!dir || chdir(dir) != 0)
        abort();
    work_dir = open(".", O_RDONLY | O_DIRECTORY);
    mkdir("media", 0755);
    tfp_set_console_fd(open("/dev/null", O_WRONLY));
    if (fchdir(start_dir) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (fchdir(work_dir) != 0)
        abort();
    write_file("media/sound.ini", data, size);
    write_file("media/voice.ini", data, size);
    write_file("media/config.ini", data, size);
    write_file("tx.ini", data, size);
    write_file("hardware.ini", data, size);

    for (u16 id = 0; id < MUSIC_TOTAL; id++) {
        MUSIC_GetSound(id);
        if (music.num_notes > MAX_MUSIC_NOTES)
            abort();
    }
    CONFIG_VoiceParse();
    if (voice_map_entries > MAX_VOICEMAP_ENTRIES)
        abort();
    CONFIG_ReadDisplay();
    TX_SetDefaults();
    MCU_InitModules();
    CONFIG_LoadHardware();
    CONFIG_LoadTx();
    if (fchdir(start_dir) != 0)
        abort();
    return 0;
}
