// Templates ("template/*.ini"): partial models applied on top of the loaded
// one with the model reader, and the reset of a model to the default model.
#include "config/model_file.h"
#include "config/safe_file.h"
#include "mixer_standard.h"
#include "protocol/interface.h"
#include "remap_channels.h"

using namespace modelfile;

// A template replaces the mixer part of the model: mixers, templates, trims,
// swash type and inversion, with the record defaults reapplied to them and
// to mixer mode, swash mix, limits and PPM settings.
static void clear_mixer_part(void)
{
    memset(Model.mixers, 0, sizeof(Model.mixers));
    memset(Model.templates, 0, sizeof(Model.templates));
    memset(Model.trims, 0, sizeof(Model.trims));
    Model.swash_type = SWASH_TYPE_NONE;
    Model.swash_invert = 0;
    MODEL_ApplyDefaults();
}

u8 CONFIG_ReadTemplate(const char *filename)
{
    char file[SAFEFILE_PATH_LEN];
    tfp_snprintf(file, sizeof(file), "template/%s", filename);
    return CONFIG_ReadTemplateFile(file);
}

u8 CONFIG_ReadTemplateFile(const char *file)
{
    clear_mixer_part();
    auto_map = 0;
    if (parse_model_file(file) != 0) {
        tfp_printf("Failed to parse Model file: %s\n", file);
        return 0;
    }
    if (auto_map)
        RemapChannelsForProtocol(EATRG);
    MIXER_RegisterTrimButtons();
    STDMIXER_Preset();
    if (Model.mixer_mode == MIXER_STANDARD)
        STDMIXER_SetChannelOrderByProtocol();
    return 1;
}

void CONFIG_ResetModel(void)
{
    u8 model_num = Transmitter.current_model;
    PROTOCOL_DeInit();
    CONFIG_ReadModel(0);
    Transmitter.current_model = model_num;
    tfp_snprintf(Model.name, sizeof(Model.name), "Model%d", model_num);
    // The reset replaces what the model's file holds: it must be saved.
    crc32 = Crc(&Model, sizeof(Model)) ^ 1;
}
