#pragma once
// How the ALSA output sets a device up, apart so that it can be checked
// against ALSA's own null device.
#include "platform/audio/WaveOut.h"

#include <alsa/asoundlib.h>

namespace plat {

// Sets the format, a buffer of about a quarter second and the period (which
// is also when playback starts and when the writer is woken). False when the
// device does not take the format.
bool ConfigureAlsaPcm(snd_pcm_t *pcm, const WAVEFORMATEX &format);

} // namespace plat
