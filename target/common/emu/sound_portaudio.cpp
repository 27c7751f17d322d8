// Buzzer output of the window board: a PortAudio callback stream on the
// default output device (44100 Hz, two float channels, 64 frames a buffer)
// fed by the shared tone generator.
#include "sound_portaudio.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>
#include <stdlib.h>

#include "common.h"
#include "emu.h"
#include "sound.h"

static PaStreamParameters outputParameters;
static PaStream *stream;

static int pa_callback(const void *input, void *output, unsigned long frames,
                       const PaStreamCallbackTimeInfo *time, PaStreamCallbackFlags status, void *user)
{
    (void)input;
    (void)time;
    (void)status;
    (void)user;
    return SOUND_Generate((float *)output, frames) ? paContinue : paComplete;
}

static void alsa_quiet(const char *, int, const char *, int, const char *, ...) {}
static void jack_quiet(const char *) {}

// Before main: the device is opened on a thread of its own, and the
// environment must not change while the main thread may be reading it.
__attribute__((constructor)) static void jack_no_server(void)
{
    setenv("JACK_NO_START_SERVER", "1", 0);
}

// Without a sound card ALSA and JACK print dozens of lines while PortAudio
// probes them; the console should show only the emulator's own message.
static void silence_backends(void)
{
    snd_lib_error_set_handler(alsa_quiet);
    typedef void (*jack_set_fn)(void (*)(const char *));
    jack_set_fn f = (jack_set_fn)dlsym(RTLD_DEFAULT, "jack_set_error_function");
    if (f)
        f(jack_quiet);
    f = (jack_set_fn)dlsym(RTLD_DEFAULT, "jack_set_info_function");
    if (f)
        f(jack_quiet);
}

int PA_SoundOpen(void)
{
    silence_backends();
    if (Pa_Initialize() != paNoError) {
        tfp_printf("Sound initialization failed.  Disabling sound\n");
        Pa_Terminate();
        return 0;
    }
    PaDeviceIndex dev = Pa_GetDefaultOutputDevice();
    if (dev == paNoDevice) {
        tfp_printf("Error: No default output device.\n");
        Pa_Terminate();
        return 0;
    }
    const PaDeviceInfo *info = Pa_GetDeviceInfo(dev);
    outputParameters.device = dev;
    outputParameters.channelCount = 2;
    outputParameters.sampleFormat = paFloat32;
    outputParameters.suggestedLatency = info ? info->defaultLowOutputLatency : 0.05;
    outputParameters.hostApiSpecificStreamInfo = NULL;
    return 1;
}

void PA_SoundStop(void)
{
    if (!stream)
        return;
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
    stream = NULL;
}

int PA_SoundStart(void)
{
    PA_SoundStop();
    if (Pa_OpenStream(&stream, NULL, &outputParameters, SOUND_RATE, SOUND_FRAMES_PER_BUFFER,
                      paClipOff, pa_callback, NULL) != paNoError) {
        stream = NULL;
        return 0;
    }
    if (Pa_StartStream(stream) != paNoError) {
        Pa_CloseStream(stream);
        stream = NULL;
        return 0;
    }
    return 1;
}

void PA_SoundClose(void)
{
    PA_SoundStop();
    Pa_Terminate();
}
