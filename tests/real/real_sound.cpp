// Plays through the program's own ALSA output (no ZIBOR_AUDIO) the four
// kinds of sound the windows play, each by the path they take: the click by
// the main window's player, the stop sound and an introduction part by the
// system-sound call, and a prompt by the item player. scripts/real-sound
// records the sound server's output and compares it with the resources.
// With --peer each sound is played in turn by the program and by a plain
// player, the yardstick for the program's latency (its samples negated, so
// that the recording tells the two apart).
// Writes events.txt into the folder given: one line a play, with who played
// it and the moments (monotonic clock, ns) of its call and of its end.
#include "audio/StockAudioPlayer.h"
#include "audio/WaveUtils.h"
#include "platform/audio/PlaySound.h"
#include "platform/core/Streams.h"

#include <QCoreApplication>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC, as the recorder's stamps

long long Ns(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::vector<uint8_t> Resource(const char *name)
{
    std::vector<uint8_t> bytes;
    if (!plat::FindResourceBytes("WAV", name, bytes)) {
        std::fprintf(stderr, "real_sound: no WAV resource %s\n", name);
        std::exit(2);
    }
    return bytes;
}

// Plays a sound through a player to its end (the player's deactivation).
bool PlayThrough(TStockAudioPlayer &player, const std::vector<uint8_t> &bytes)
{
    std::mutex m;
    std::condition_variable cv;
    bool ended = false;
    player.OnDeactivate = [&](plat::TObject *) {
        std::lock_guard g(m);
        ended = true;
        cv.notify_all();
    };
    plat::TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    const bool ok = player.PlayWaveStream(&stream);
    std::unique_lock lk(m);
    cv.wait_for(lk, std::chrono::seconds(30), [&] { return ended; });
    const bool done = ended;
    lk.unlock();
    player.OnDeactivate = nullptr;
    return ok && done;
}

struct Pcm {
    unsigned channels = 0, rate = 0, bits = 0;
    std::vector<uint8_t> data;
};

// The format and samples of a WAV resource, read as the program reads its
// sounds; only what the resources hold (PCM, 16 bits).
Pcm ReadWave(const char *name)
{
    plat::TResourceStream stream("WAV", name);
    PWaveFormat format;
    uint32_t size = 0, offset = 0;
    if (!GetStreamWaveHeader(stream, format, size, offset) || format->wFormatTag != plat::WAVE_FORMAT_PCM ||
        format->wBitsPerSample != 16 || offset + uint64_t(size) > uint64_t(stream.Size())) {
        std::fprintf(stderr, "real_sound: the WAV resource %s is not 16-bit PCM\n", name);
        std::exit(2);
    }
    Pcm pcm;
    pcm.channels = format->nChannels;
    pcm.rate = format->nSamplesPerSec;
    pcm.bits = format->wBitsPerSample;
    pcm.data.assign(stream.Memory() + offset, stream.Memory() + offset + size);
    return pcm;
}

// The same sound upside down: the same work for ALSA and the server, and a
// recording in which it is never taken for the program's.
Pcm Negated(Pcm pcm)
{
    for (size_t i = 0; i + 1 < pcm.data.size(); i += 2) {
        const int v = -int(int16_t(pcm.data[i] | pcm.data[i + 1] << 8));
        const auto n = static_cast<uint16_t>(std::min(v, 32767));
        pcm.data[i] = uint8_t(n);
        pcm.data[i + 1] = uint8_t(n >> 8);
    }
    return pcm;
}

// A plain player, as a few lines of any program write one: ALSA's default
// device with ALSA's own buffer, period and start (at the first write), the
// whole sound written, drained, closed. The call is timed from the open, as
// the program's from its play call, which opens the device too.
bool PlayPlain(const Pcm &pcm)
{
    snd_pcm_t *h = nullptr;
    if (snd_pcm_open(&h, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    snd_pcm_hw_params_t *hw;
    snd_pcm_hw_params_alloca(&hw);
    bool ok = snd_pcm_hw_params_any(h, hw) >= 0 &&
              snd_pcm_hw_params_set_access(h, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
              snd_pcm_hw_params_set_format(h, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
              snd_pcm_hw_params_set_channels(h, hw, pcm.channels) >= 0 &&
              snd_pcm_hw_params_set_rate(h, hw, pcm.rate, 0) >= 0 && snd_pcm_hw_params(h, hw) >= 0;
    const size_t frameBytes = pcm.channels * 2;
    for (size_t frame = 0, frames = pcm.data.size() / frameBytes; ok && frame < frames;) {
        const snd_pcm_sframes_t w = snd_pcm_writei(h, &pcm.data[frame * frameBytes], frames - frame);
        if (w >= 0)
            frame += size_t(w);
        else
            ok = snd_pcm_recover(h, int(w), 1) >= 0;
    }
    ok = ok && snd_pcm_drain(h) >= 0;
    snd_pcm_close(h);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool peer = argc == 4 && argv[3] == std::string("--peer");
    if (argc < 3 || (argc > 3 && !peer)) {
        std::fprintf(stderr, "usage: real_sound OUTDIR SETS [--peer]\n");
        return 2;
    }
    const std::string out = argv[1];
    const int sets = std::atoi(argv[2]);
    std::ofstream events(out + "/events.txt");

    struct Sound {
        const char *kind, *name;
        std::vector<uint8_t> bytes;
        Pcm negated;
    };
    std::vector<Sound> sounds = {{"click", "Start", Resource("Start"), {}},
                                 {"stop", "Tstop", Resource("Tstop"), {}},
                                 {"intro", "FWN04", Resource("FWN04"), {}},
                                 {"prompt", "FWAI02A", Resource("FWAI02A"), {}}};
    for (Sound &s : sounds)
        s.negated = Negated(ReadWave(s.name));
    std::unique_ptr<TStockAudioPlayer> clicks(CreateStockAudioPlayer1(nullptr));
    std::unique_ptr<TStockAudioPlayer> prompts(CreateFWItemPlayer(nullptr));
    auto playByProgram = [&](const Sound &s) {
        if (s.kind == std::string("click"))
            return PlayThrough(*clicks, s.bytes);
        if (s.kind == std::string("prompt"))
            return PlayThrough(*prompts, s.bytes);
        return plat::PlaySoundMemory(s.bytes.data(), s.bytes.size(), plat::SND_MEMORY | plat::SND_SYNC);
    };
    int failed = 0;
    for (int set = 0; set < sets; ++set)
        for (const Sound &s : sounds)
            // Who plays first changes from set to set, so that whatever the
            // order costs falls on both alike.
            for (int turn = 0; turn < (peer ? 2 : 1); ++turn) {
                const bool byPeer = peer && (turn + set) % 2;
                const auto t0 = Clock::now();
                const bool ok = byPeer ? PlayPlain(s.negated) : playByProgram(s);
                const auto t1 = Clock::now();
                events << (byPeer ? "peer" : "program") << ' ' << s.kind << ' ' << s.name << ' ' << ok << ' '
                       << Ns(t0) << ' ' << Ns(t1) << std::endl;
                failed += !ok && !byPeer; // the plain player's failures are told, not the program's
                // Quiet between the sounds, so that each one's start stands out.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
    return failed ? 1 : 0;
}
