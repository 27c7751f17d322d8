// Fuzz target for the model file reader: arbitrary bytes as a model file,
// a template file and a layout file, then written back and read again.
// Besides what the sanitizers catch, the loaded record must hold terminated
// names and a mixer list whose destinations exist.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common.h"
#include "config/model.h"
#include "config/voice.h"

static void write_file(const char *path, const uint8_t *data, size_t size)
{
    FILE *fh = fopen(path, "wb");
    if (!fh)
        abort();
    if (size)
        fwrite(data, 1, size, fh);
    fclose(fh);
}

static void check_model(void)
{
    if (!memchr(Model.name, 0, sizeof(Model.name)) || !memchr(Model.icon, 0, sizeof(Model.icon)))
        abort();
    for (unsigned i = 0; i < NUM_VIRTUAL_CHANNELS; i++) {
        if (!memchr(Model.virtname[i], 0, sizeof(Model.virtname[i])))
            abort();
    }
    for (unsigned i = 0; i < NUM_MIXER_SLOTS; i++) {
        if (Model.mixers[i].src && Model.mixers[i].dest >= NUM_MIXER_DESTS)
            abort();
    }
    if ((Model.num_ppmin & 0x3f) > NUM_PPM_INPUTS)
        abort();
}

// The firmware names its files relative to the current directory; the
// fuzzer's own corpus paths are relative to the directory it started in.
// Each run therefore switches into the private directory and back.
static int work_dir = -1, start_dir = -1;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    (void)argv;
    // In memory when possible: every save is synced to the disk.
    char shm[] = "/dev/shm/ruzu7z-fuzz-model-XXXXXX";
    char tmp[] = "/tmp/ruzu7z-fuzz-model-XXXXXX";
    start_dir = open(".", O_RDONLY | O_DIRECTORY);
    const char *dir = mkdtemp(shm);
    if (!dir)
        dir = mkdtemp(tmp);
    if (!dir || chdir(dir) != 0)
        abort();
    work_dir = open(".", O_RDONLY | O_DIRECTORY);
    mkdir("models", 0755);
    mkdir("template", 0755);
    mkdir("layout", 0755);
    static const char layout[] = "[gui-128x64]\nV-trim=1,12,1\nBig-box=8,12,Timer1\nModel=70,12\n";
    write_file("layout/default.ini", (const uint8_t *)layout, sizeof(layout) - 1);
    // A few custom voice messages, so the voice section has valid numbers.
    for (unsigned i = 200; i < 210; i++)
        voice_map[i].duration = 1000;
    tfp_set_console_fd(open("/dev/null", O_WRONLY));
    MODEL_SetDefaults();
    TX_SetDefaults();
    MCU_InitModules();
    if (fchdir(start_dir) != 0)
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (fchdir(work_dir) != 0)
        abort();
    write_file("models/model1.ini", data, size);
    write_file("template/fuzz.ini", data, size);
    CONFIG_ReadModel(1);
    check_model();
    CONFIG_ReadTemplate("fuzz.ini");
    check_model();
    CONFIG_ReadLayout("models/model1.ini");
    check_model();
    if (!CONFIG_WriteModel(2))
        abort();
    CONFIG_ReadModel(2);
    check_model();
    if (fchdir(start_dir) != 0)
        abort();
    return 0;
}
