// The ALSA output's device setup, against ALSA's own null device: the
// period a sound server schedules by, the slack the buffer leaves, and when
// playback starts.
#include "platform/audio/AudioDeviceAlsa.h"

#include <gtest/gtest.h>

#include <string>

using namespace plat;

namespace {

// A null playback device from a configuration of its own, so that the test
// reads no system or user ALSA setup.
class NullPcm {
public:
    NullPcm()
    {
        snd_input_t *in = nullptr;
        const char *text = "pcm.probe { type null }";
        if (snd_config_top(&conf_) < 0 || snd_input_buffer_open(&in, text, -1) < 0)
            return;
        const int loaded = snd_config_load(conf_, in);
        snd_input_close(in);
        if (loaded >= 0)
            snd_pcm_open_lconf(&pcm_, "probe", SND_PCM_STREAM_PLAYBACK, 0, conf_);
    }
    ~NullPcm()
    {
        if (pcm_)
            snd_pcm_close(pcm_);
        if (conf_)
            snd_config_delete(conf_);
    }
    snd_pcm_t *Get() const { return pcm_; }

private:
    snd_config_t *conf_ = nullptr;
    snd_pcm_t *pcm_ = nullptr;
};

WAVEFORMATEX Pcm(uint32_t rate, uint16_t channels, uint16_t bits)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

} // namespace

// PipeWire runs its graph in steps of the shortest period of its clients, and
// a step that the server or a client misses is lost from the sound: with a
// 10 ms period the prompts lost pieces under load. Steps of 50 ms and more
// lose none but when the machine itself stands still. The buffer still holds
// two periods, so that the writer, woken when a period is free, has a
// period's play left to refill in; and playback starts and the writer wakes
// on a whole period.
TEST(AlsaConfig, PeriodIsLongAndTheBufferHoldsTwo)
{
    struct Case {
        uint32_t rate;
        uint16_t channels, bits;
    };
    for (const Case c : {Case{16000, 1, 16}, Case{44100, 2, 16}, Case{8000, 1, 8}, Case{22050, 2, 8}}) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, " +
                     std::to_string(c.bits) + " bits");
        NullPcm pcm;
        ASSERT_NE(pcm.Get(), nullptr);
        ASSERT_TRUE(ConfigureAlsaPcm(pcm.Get(), Pcm(c.rate, c.channels, c.bits)));

        snd_pcm_hw_params_t *hw;
        snd_pcm_hw_params_alloca(&hw);
        ASSERT_GE(snd_pcm_hw_params_current(pcm.Get(), hw), 0);
        unsigned rate = 0, channels = 0;
        snd_pcm_format_t format{};
        snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
        snd_pcm_hw_params_get_channels(hw, &channels);
        snd_pcm_hw_params_get_format(hw, &format);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(format, c.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE);

        snd_pcm_uframes_t period = 0, buffer = 0;
        snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
        snd_pcm_hw_params_get_buffer_size(hw, &buffer);
        EXPECT_GE(period * 1000, 50u * c.rate) << "period of " << period << " frames";
        EXPECT_GE(buffer, 2 * period);
        EXPECT_LE(buffer * 1000, 300u * c.rate) << "buffer of " << buffer << " frames";

        snd_pcm_sw_params_t *sw;
        snd_pcm_sw_params_alloca(&sw);
        ASSERT_GE(snd_pcm_sw_params_current(pcm.Get(), sw), 0);
        snd_pcm_uframes_t start = 0, wake = 0;
        snd_pcm_sw_params_get_start_threshold(sw, &start);
        snd_pcm_sw_params_get_avail_min(sw, &wake);
        EXPECT_EQ(start, period);
        EXPECT_EQ(wake, period);
    }
}

// A format the device cannot take is refused, not half set up.
TEST(AlsaConfig, RefusesWhatTheDeviceCannotTake)
{
    NullPcm pcm;
    ASSERT_NE(pcm.Get(), nullptr);
    EXPECT_FALSE(ConfigureAlsaPcm(pcm.Get(), Pcm(16000, 0, 16)));
}
