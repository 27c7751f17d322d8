// Voice output: the message table, the announcement queue and playback.
//
// Messages are queued by the tune layer (MUSIC_Play, MUSIC_PlayValue) and
// played one after the other from the 100 ms tick, each given the time its
// file lasts. The voice module shares its serial port with the PPM
// trainer port, so voice is unavailable while the model uses PPM.
#include "extended_audio.h"

#include "config/hardware.h"
#include "config/voice.h"
#include "emu_clock.h"
#include "music.h"
#include "protocol/interface.h"
#include "voice_player.h"

struct VoiceMap voice_map[MAX_VOICEMAP_ENTRIES];
u16 voice_map_entries = CUSTOM_ALARM_ID;
u16 audio_queue[AUDIO_QUEUE_LENGTH];
u8 num_audio;
u8 next_audio;
u32 audio_queue_time;

// audio_queue_time holds a clock value (set by the hold-off or by a
// message start); until then a first message may start at once.
static u8 queue_time_set;

// Player volume scale at full voice volume.
#define PLAYER_FULL_SCALE 32786

static int ppm_port_in_use(void)
{
    return (Model.num_ppmin >> 6) != PPM_IN_OFF || Model.protocol == PROTOCOL_PPM;
}

void AUDIO_ResetState(void)
{
    memset(voice_map, 0, sizeof(voice_map));
    voice_map_entries = CUSTOM_ALARM_ID;
    memset(audio_queue, 0, sizeof(audio_queue));
    num_audio = 0;
    next_audio = 0;
    audio_queue_time = 0;
    queue_time_set = 0;
    CONFIG_VoiceResetState();
    VOICE_PlayerReset();
}

void AUDIO_SetVolume(void)
{
    if (ppm_port_in_use()) {
        tfp_printf("Voice: PPM port in use, cannot set volume\n");
        return;
    }
    tfp_printf("Voice: Setting external audio volume to %d\n", Transmitter.audio_vol);
}

void AUDIO_Init(void)
{
    if (Transmitter.audio_player == AUDIO_DISABLED)
        CONFIG_LoadHardware();
    tfp_printf("Voice: Initializing UART for extended-audio\n");
    if (ppm_port_in_use()) {
        tfp_printf("Voice: Cannot initialize UART for extended-audio, PPM in use\n");
        UART_SetDataRate(0);
    } else {
        tfp_printf("Voice: Setting up UART for extended-audio\n");
        UART_SetDataRate(9600);
    }
    AUDIO_SetVolume();
}

int AUDIO_VoiceAvailable(void)
{
    int ppm = ppm_port_in_use();
    if (ppm)
        tfp_printf("Voice: PPM port in use\n");
    if (!ppm && Transmitter.audio_player != AUDIO_NONE &&
        Transmitter.audio_player != AUDIO_DISABLED && Transmitter.audio_vol != 0)
        return 1;
    num_audio = 0;
    next_audio = 0;
    return 0;
}

int AUDIO_CanSpeak(u16 music)
{
    if (ppm_port_in_use() || Transmitter.audio_player == AUDIO_NONE ||
        Transmitter.audio_player == AUDIO_DISABLED || Transmitter.audio_vol == 0)
        return 0;
    return music < voice_map_entries && voice_map[music].duration != 0;
}

int AUDIO_AddQueue(u16 music)
{
    if (music >= voice_map_entries) {
        tfp_printf("Voice: mp3 #%d is not in the voice table\n", music);
        return 0;
    }
    if (num_audio >= AUDIO_QUEUE_LENGTH) {
        tfp_printf("Voice: Queue full, cannot add new mp3 #%d\n", music);
        return 0;
    }
    if (voice_map[music].duration == 0) {
        tfp_printf("Voice: mp3 length is zero\n");
        return 0;
    }
    if (num_audio == 0) {
        // A fresh queue may start at the very next service, in the same
        // pass. The end time of a drained queue is forgotten, so after a
        // long silence it cannot look like the future (the clock wraps).
        u32 now = CLOCK_getms();
        if (!queue_time_set || CLOCK_Passed(now, audio_queue_time)) {
            audio_queue_time = now - 1;
            queue_time_set = 1;
        }
    }
    audio_queue[num_audio++] = music;
    return 1;
}

int AUDIO_Play(u16 music)
{
    if (music == MUSIC_KEY_PRESSING || music == MUSIC_MAXLEN) {
        tfp_printf("Voice: beep only\n");
        return 0;
    }
    if (music >= voice_map_entries)
        return 0;
    const struct VoiceMap *vm = &voice_map[music];
    tfp_printf("Voice: Playing mp3 #%d (%s)\n", vm->id, vm->label);
    int scale = Transmitter.audio_vol * PLAYER_FULL_SCALE / 10;
    VOICE_PlayerStart(vm->id, scale, vm->duration, CLOCK_getms());
    return 1;
}

void AUDIO_CheckQueue(void)
{
    u32 now = CLOCK_getms();
    VOICE_PlayerService(now);
    if (next_audio < num_audio) {
        if (CLOCK_Passed(now, audio_queue_time)) {
            u16 music = audio_queue[next_audio];
            AUDIO_Play(music);
            audio_queue_time = CLOCK_getms() + (music < voice_map_entries ? voice_map[music].duration : 0);
            queue_time_set = 1;
            next_audio++;
        }
    } else if (num_audio && CLOCK_Passed(now, audio_queue_time)) {
        tfp_printf("Voice: Queue finished, resetting.\n");
        num_audio = 0;
        next_audio = 0;
        queue_time_set = 0;  // the last message has ended
        AUDIO_SetVolume();
    }
}

void AUDIO_StartupHoldoff(void)
{
    audio_queue_time = CLOCK_getms() + 1500;
    queue_time_set = 1;
    num_audio++;
    next_audio++;
}

void AUDIO_WaitQueue(u32 limit_ms)
{
    u32 start = CLOCK_getms();
    for (;;) {
        AUDIO_CheckQueue();
        u32 now = CLOCK_getms();
        if (next_audio >= num_audio && !CLOCK_Passed(audio_queue_time, now))
            return;  // every queued message has started and the last one ended
        if (now - start >= limit_ms)
            return;
        EMU_Idle();
    }
}
