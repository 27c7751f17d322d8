// Fuzz target for the other settings readers: the same bytes as the tunes
// file, the voice table, the display theme, tx.ini and hardware.ini, each
// read by its own reader. Besides what the sanitizers catch, every table
// must stay within its bounds.
#include "common.h"
#include "config/display.h"
#include "config/hardware.h"
#include "config/tx.h"
#include "config/voice.h"
#include "fuzz_support.h"
#include "extended_audio.h"
#include "music.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::make_work_dir("settings", {"media"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInWorkDir in_work_dir;
    fuzz::write_file("media/sound.ini", data, size);
    fuzz::write_file("media/voice.ini", data, size);
    fuzz::write_file("media/config.ini", data, size);
    fuzz::write_file("tx.ini", data, size);
    fuzz::write_file("hardware.ini", data, size);

    // Every tune is a section of the one file, read by the same code: each
    // input is read for one tune, chosen by its length.
    MUSIC_GetSound((u16)(size % MUSIC_TOTAL));
    if (music.num_notes > MAX_MUSIC_NOTES)
        abort();
    CONFIG_VoiceParse();
    if (voice_map_entries > MAX_VOICEMAP_ENTRIES)
        abort();
    CONFIG_ReadDisplay();
    TX_SetDefaults();
    MCU_InitModules();
    CONFIG_LoadHardware();
    CONFIG_LoadTx();
    return 0;
}
