// Plays through the program's own ALSA output (no ZIBOR_AUDIO) the four
// kinds of sound the windows play, each by the path they take: the click by
// the main window's player, the stop sound and an introduction part by the
// system-sound call, and a prompt by the item player. scripts/real-sound
// records the sound server's output and compares it with the resources.
// Writes events.txt into the folder given: one line a play, with the moments
// (monotonic clock, ns) of its call and of its end.
#include "audio/StockAudioPlayer.h"
#include "platform/audio/PlaySound.h"
#include "platform/core/Streams.h"

#include <QCoreApplication>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: real_sound OUTDIR SETS\n");
        return 2;
    }
    const std::string out = argv[1];
    const int sets = std::atoi(argv[2]);
    std::ofstream events(out + "/events.txt");

    struct Sound {
        const char *kind, *name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Sound> sounds = {{"click", "Start", Resource("Start")},
                                 {"stop", "Tstop", Resource("Tstop")},
                                 {"intro", "FWN04", Resource("FWN04")},
                                 {"prompt", "FWAI02A", Resource("FWAI02A")}};
    std::unique_ptr<TStockAudioPlayer> clicks(CreateStockAudioPlayer1(nullptr));
    std::unique_ptr<TStockAudioPlayer> prompts(CreateFWItemPlayer(nullptr));
    int failed = 0;
    for (int set = 0; set < sets; ++set)
        for (const Sound &s : sounds) {
            const auto t0 = Clock::now();
            bool ok;
            if (s.kind == std::string("click"))
                ok = PlayThrough(*clicks, s.bytes);
            else if (s.kind == std::string("prompt"))
                ok = PlayThrough(*prompts, s.bytes);
            else
                ok = plat::PlaySoundMemory(s.bytes.data(), s.bytes.size(), plat::SND_MEMORY | plat::SND_SYNC);
            const auto t1 = Clock::now();
            events << s.kind << ' ' << s.name << ' ' << ok << ' ' << Ns(t0) << ' ' << Ns(t1) << std::endl;
            failed += !ok;
            // Quiet between the sounds, so that each one's start stands out.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    return failed ? 1 : 0;
}
