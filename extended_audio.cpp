// Voice queue and playback (being written).
#include "extended_audio.h"

struct VoiceMap voice_map[MAX_VOICEMAP_ENTRIES];
u16 voice_map_entries;
u16 audio_queue[AUDIO_QUEUE_LENGTH];
u8 num_audio;
u8 next_audio;
u32 audio_queue_time;
