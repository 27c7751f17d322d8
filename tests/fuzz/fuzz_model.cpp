// Fuzz target for the model file reader: arbitrary bytes as a model file,
// a template file and a layout file, then written back and read again.
// Besides what the sanitizers catch, the loaded record must hold terminated
// names and a mixer list whose destinations exist.
#include <string.h>

#include "common.h"
#include "fuzz_support.h"
#include "config/model.h"
#include "config/voice.h"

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

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::make_work_dir("model", {"models", "template", "layout"});
    fuzz::FuzzInWorkDir in_work_dir;
    static const char layout[] = "[gui-128x64]\nV-trim=1,12,1\nBig-box=8,12,Timer1\nModel=70,12\n";
    fuzz::write_file("layout/default.ini", (const uint8_t *)layout, sizeof(layout) - 1);
    // A few custom voice messages, so the voice section has valid numbers.
    for (unsigned i = 200; i < 210; i++)
        voice_map[i].duration = 1000;
    MODEL_SetDefaults();
    TX_SetDefaults();
    MCU_InitModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::FuzzInWorkDir in_work_dir;
    fuzz::write_file("models/model1.ini", data, size);
    fuzz::write_file("template/fuzz.ini", data, size);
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
    return 0;
}
