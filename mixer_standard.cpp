// Placeholder unit: the implementation follows in the next commits.
#include "mixer_standard.h"
struct MappedSimpleChannels mapped_std_channels;
const char *STDMIXER_ModeName(int mode) { return mode == MIXER_ADVANCED ? "Advanced" : "Standard"; }
