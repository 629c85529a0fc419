// How late the audio thread comes back for the next buffer, per device buffer size, on the
// machine's real output (or SDL_AUDIODRIVER=disk, whose thread sleeps one buffer a round).
// A device holds about two buffers: a round that comes more than one buffer late lets it run
// dry, heard as a gap. The sizes take turns in short rounds, so a change of load meets all.
//
//   virr_sound_gaps [SECONDS] [FRAMES...]     (defaults: 60, then 256 512 1024 2048)
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Record {
    std::vector<uint64_t> at;  // performance counter at each callback
};

void record_callback(void* user, Uint8* stream, int length) {
    static_cast<Record*>(user)->at.push_back(SDL_GetPerformanceCounter());
    SDL_memset(stream, 0, size_t(length));
}

struct Totals {
    int frames;
    double period_ms;
    std::vector<double> late_ms;  // each round's gap beyond one period
};

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    std::vector<int> sizes;
    for (int i = 2; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {256, 512, 1024, 2048};
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<Totals> totals;
    for (int frames : sizes) totals.push_back({frames, 0, {}});
    const double frequency = double(SDL_GetPerformanceFrequency());
    const double turn_s = 2.0;
    for (double spent = 0; spent < seconds; spent += turn_s * double(sizes.size())) {
        for (Totals& t : totals) {
            Record record;
            record.at.reserve(4096);
            SDL_AudioSpec want{}, have{};
            want.freq = 44100;
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = Uint16(t.frames);
            want.callback = record_callback;
            want.userdata = &record;
            SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (!device) {
                std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
                return 1;
            }
            t.period_ms = 1000.0 * have.samples / have.freq;
            SDL_PauseAudioDevice(device, 0);
            SDL_Delay(Uint32(turn_s * 1000));
            SDL_CloseAudioDevice(device);
            // The first rounds fill the device; they say nothing of its rhythm.
            for (size_t i = 3; i < record.at.size(); i++)
                t.late_ms.push_back(double(record.at[i] - record.at[i - 1]) * 1000 / frequency - t.period_ms);
        }
    }
    std::printf("driver %s\n", SDL_GetCurrentAudioDriver());
    std::printf("frames  period ms  rounds  median late ms  p99.9 late ms  latest ms  rounds late > 1 period\n");
    for (Totals& t : totals) {
        std::vector<double>& l = t.late_ms;
        std::sort(l.begin(), l.end());
        if (l.empty()) continue;
        const size_t dry = size_t(std::count_if(l.begin(), l.end(), [&](double v) { return v > t.period_ms; }));
        std::printf("%6d  %9.2f  %6zu  %14.2f  %13.2f  %9.2f  %zu\n", t.frames, t.period_ms, l.size(),
                    l[l.size() / 2], l[std::min(l.size() - 1, l.size() * 999 / 1000)], l.back(), dry);
    }
    SDL_Quit();
    return 0;
}
