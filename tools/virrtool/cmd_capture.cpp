// virrtool capture: the whole show offline, frame-exact. demo_run runs on the headless layer
// with a virtual clock that advances exactly 1/fps second per presented frame; every present
// becomes a PNG (or goes to ffmpeg), and what the sound kit played becomes a WAV.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content/lib/png_write.h"
#include "demo/demo.h"
#include "demo/script.h"
#include "platform/headless/headless.h"
#include "platform/headless/sound_kit_headless.h"
#include "shell/display.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"
#include "resources/bands.h"
#include "virrtool/command.h"
#include "virrtool/headless_show.h"

namespace {

int run_capture(int argc, char** argv);

VirrCommand capture_command(
    "capture", "the whole show offline, frame-exact, to PNG frames + WAV or a video file",
    "virrtool capture --size WxH --fps N --out DIR|FILE.mp4|FILE.mkv [--end-seconds S]\n"
    "                 [--threads N]\n"
    "  Runs the show on the headless layer at W x H, 32 bits, the clock advancing exactly\n"
    "  1/N second per frame, from the loading screen to S seconds (default 5) of the end\n"
    "  screen. A folder receives frame_000000.png ... and sound.wav (what the sound kit\n"
    "  played); a .mp4 or .mkv file is encoded with ffmpeg (H.264 and AAC). --threads draws\n"
    "  each frame in that many bands side by side (default: one per core).",
    run_capture);

struct CaptureOptions {
    int32_t width = 0, height = 0;
    int32_t fps = 0;
    double end_seconds = 5.0;
    std::string out;
    bool video = false;  // .mp4 / .mkv through ffmpeg
};

bool ends_with(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// A child process fed through its standard input (ffmpeg); arguments are passed as they
// are, never through a shell.
struct PipeProcess {
    pid_t pid = -1;
    FILE* in = nullptr;

    bool start(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            dup2(fds[0], 0);
            close(fds[0]);
            close(fds[1]);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[0]);
        in = fdopen(fds[1], "wb");
        return in != nullptr;
    }
    // Closes the input and waits; true when the child exited with 0.
    bool finish() {
        if (in) std::fclose(in);
        in = nullptr;
        if (pid <= 0) return false;
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~PipeProcess() {
        if (pid > 0) finish();
    }
};

bool run_process(const std::vector<std::string>& args) {
    PipeProcess p;
    return p.start(args) && p.finish();
}

bool wav_write(const std::string& path, const std::vector<int16_t>& samples, int32_t channels, int32_t rate) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, f);
    };
    auto u16 = [&](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, f);
    };
    uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data_bytes);
    for (int16_t s : samples) u16(uint16_t(s));
    bool ok = std::ferror(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// Everything the present sink needs between frames.
struct Capture {
    CaptureOptions options;
    int64_t frame_index = 0;       // frames written
    int64_t end_frames_wanted = 0; // frames of the end screen to keep
    int64_t end_frames = 0;
    bool escape_sent = false;
    int64_t music_start_frame = -1;  // first frame with the music playing
    int64_t music_stop_frame = -1;   // first frame after it stopped
    int64_t expected_frames = 0;     // estimate for the progress bar, known after loading
    int last_percent = -1;
    bool show_progress = false;
    bool failed = false;
    std::string error;
    std::vector<uint32_t> row_buffer;
    PipeProcess ffmpeg;
    std::string video_temp;
};

int64_t ticks_to_frames(int64_t ticks, int32_t fps) { return ticks * fps / 60; }

void progress_draw(Capture& c) {
    if (!c.show_progress) return;
    if (c.expected_frames == 0 && demo_segment >= 1) {
        int64_t ticks = 0;
        for (int32_t k = 1; k <= SEGMENT_COUNT; k++) ticks += segment_end(k);
        c.expected_frames = c.frame_index + ticks_to_frames(ticks, c.options.fps) + c.end_frames_wanted;
    }
    int percent = c.expected_frames ? int(std::min<int64_t>(99, c.frame_index * 100 / c.expected_frames)) : 0;
    if (percent == c.last_percent) return;
    c.last_percent = percent;
    constexpr int WIDTH = 40;
    char bar[WIDTH + 1];
    for (int i = 0; i < WIDTH; i++) bar[i] = i < percent * WIDTH / 100 ? '#' : '.';
    bar[WIDTH] = 0;
    const char* where = demo_segment == DEMO_LOADING ? "loading" : demo_segment == DEMO_END_SCREEN ? "end" : "segment";
    std::fprintf(stderr, "\r[%s] %3d%% frame %lld %s", bar, percent, (long long)c.frame_index, where);
    std::fflush(stderr);
}

void capture_sink(const HeadlessFrame& frame, void* user) {
    Capture& c = *static_cast<Capture*>(user);
    if (c.failed) return;
    if (demo_segment == DEMO_END_SCREEN) {
        if (c.end_frames >= c.end_frames_wanted) {
            if (!c.escape_sent) headless_push_window_char(27);
            c.escape_sent = true;
            return;
        }
        c.end_frames++;
    }
    if (headless_sound.playing && c.music_start_frame < 0) c.music_start_frame = c.frame_index;
    if (!headless_sound.playing && c.music_start_frame >= 0 && c.music_stop_frame < 0)
        c.music_stop_frame = c.frame_index;

    if (frame.bpp != 32) {
        c.failed = true;
        c.error = "the display did not open at 32 bits";
        return;
    }
    if (c.options.video) {
        for (int32_t y = 0; y < frame.height; y++)
            std::fwrite(frame.pixels + size_t(y) * frame.pitch, 4, size_t(frame.width), c.ffmpeg.in);
        if (std::ferror(c.ffmpeg.in)) {
            c.failed = true;
            c.error = "ffmpeg stopped taking frames";
        }
    } else {
        c.row_buffer.resize(size_t(frame.width) * frame.height);
        for (int32_t y = 0; y < frame.height; y++)
            std::memcpy(&c.row_buffer[size_t(y) * frame.width], frame.pixels + size_t(y) * frame.pitch,
                        size_t(frame.width) * 4);
        char name[64];
        std::snprintf(name, sizeof name, "frame_%06lld.png", (long long)c.frame_index);
        std::string path = (std::filesystem::path(c.options.out) / name).string();
        if (!png_write_rgb(path.c_str(), frame.width, frame.height, c.row_buffer.data())) {
            c.failed = true;
            c.error = "cannot write " + path;
        }
    }
    c.frame_index++;
    progress_draw(c);
    // Stop as soon as something failed: Escape ends the show at its next frame.
    if (c.failed) headless_push_window_char(27);
}

// What the kit played, on the frames' timeline: silence while loading, the looping sample
// from the frame the music started to the frame it stopped, silence on the end screen.
std::vector<int16_t> soundtrack_samples(const Capture& c, int32_t* channels, int32_t* rate) {
    *channels = headless_sound.channels > 0 ? headless_sound.channels : 2;
    *rate = headless_sound.rate > 0 ? headless_sound.rate : 44100;
    const int32_t fps = c.options.fps;
    auto frames_at = [&](int64_t frame) { return frame * *rate / fps; };
    int64_t total = frames_at(c.frame_index);
    std::vector<int16_t> out(size_t(total) * *channels, 0);
    if (c.music_start_frame < 0) return out;
    int64_t stop = c.music_stop_frame >= 0 ? c.music_stop_frame : c.frame_index;
    int64_t from = frames_at(c.music_start_frame), to = frames_at(stop);
    const std::vector<uint8_t>& pcm = headless_sound.pcm;
    const int64_t bytes_per_frame = int64_t(*channels) * 2;
    const int64_t sample_frames = int64_t(pcm.size()) / bytes_per_frame;
    if (sample_frames == 0) return out;
    int64_t loop_start = headless_sound.loop ? headless_sound.loop_start / bytes_per_frame : 0;
    int64_t loop_end = headless_sound.loop ? headless_sound.loop_end / bytes_per_frame : sample_frames;
    if (loop_end <= loop_start || loop_end > sample_frames) loop_end = sample_frames;
    int64_t pos = 0;
    for (int64_t f = from; f < to; f++) {
        if (pos >= loop_end) {
            if (!headless_sound.loop) break;
            pos = loop_start;
        }
        std::memcpy(&out[size_t(f) * *channels], &pcm[size_t(pos * bytes_per_frame)], size_t(bytes_per_frame));
        pos++;
    }
    return out;
}

bool parse_options(int argc, char** argv, CaptureOptions* o, std::string* error) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (i + 1 >= argc) {
            *error = "missing value after " + arg;
            return false;
        }
        const char* value = argv[++i];
        char extra = 0;
        if (arg == "--size") {
            if (std::sscanf(value, "%dx%d%c", &o->width, &o->height, &extra) != 2 || o->width < 1 ||
                o->height < 1 || o->width > 16384 || o->height > 16384) {
                *error = "--size wants WxH, for example 640x480";
                return false;
            }
        } else if (arg == "--fps") {
            if (std::sscanf(value, "%d%c", &o->fps, &extra) != 1 || o->fps < 1 || o->fps > 1000) {
                *error = "--fps wants a whole number from 1 to 1000";
                return false;
            }
        } else if (arg == "--out") {
            o->out = value;
        } else if (arg == "--threads") {
            if (std::sscanf(value, "%d%c", &band_threads_option, &extra) != 1 || band_threads_option < 1 ||
                band_threads_option > BANDS_MAX) {
                *error = "--threads wants a whole number from 1 to 16";
                return false;
            }
        } else if (arg == "--end-seconds") {
            if (std::sscanf(value, "%lf%c", &o->end_seconds, &extra) != 1 || !(o->end_seconds >= 0) ||
                o->end_seconds > 3600) {
                *error = "--end-seconds wants a number of seconds from 0 to 3600";
                return false;
            }
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    if (!o->width || !o->fps || o->out.empty()) {
        *error = "--size, --fps and --out are required";
        return false;
    }
    o->video = ends_with(o->out, ".mp4") || ends_with(o->out, ".mkv");
    return true;
}

int run_capture(int argc, char** argv) {
    Capture c;
    std::string error;
    if (!parse_options(argc, argv, &c.options, &error)) return virr_usage_error(capture_command, error.c_str());
    const CaptureOptions& o = c.options;

    std::error_code ec;
    if (o.video) {
        // A failed ffmpeg must end the capture with a message, not with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        c.video_temp = o.out + ".video.mkv";
        std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        if (!c.ffmpeg.start({"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size,
                             "-r", std::to_string(o.fps), "-i", "-", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                             "-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p",
                             c.video_temp})) {
            std::fprintf(stderr, "virrtool capture: cannot start ffmpeg\n");
            return 1;
        }
    } else {
        std::filesystem::create_directories(o.out, ec);
        if (!std::filesystem::is_directory(o.out)) {
            std::fprintf(stderr, "virrtool capture: cannot create the folder %s\n", o.out.c_str());
            return 1;
        }
    }

    c.end_frames_wanted = int64_t(std::llround(o.end_seconds * o.fps));
    c.show_progress = isatty(2);
    headless_show_display(o.width, o.height);
    headless_clock_set(0);
    headless_clock_step_per_present(1000, uint32_t(o.fps));
    headless_set_present_sink(capture_sink, &c);
    demo_run();
    display_shutdown();
    headless_set_present_sink(nullptr, nullptr);
    if (c.show_progress) std::fprintf(stderr, "\r%*s\r", 72, "");

    int32_t channels = 0, rate = 0;
    std::vector<int16_t> sound = soundtrack_samples(c, &channels, &rate);
    if (o.video) {
        bool encoded = c.ffmpeg.finish();
        if (!c.failed && !encoded) {
            c.failed = true;
            c.error = "ffmpeg could not encode the frames";
        }
        std::string wav = o.out + ".sound.wav";
        if (!c.failed && !wav_write(wav, sound, channels, rate)) {
            c.failed = true;
            c.error = "cannot write " + wav;
        }
        if (!c.failed && !run_process({"ffmpeg", "-y", "-loglevel", "error", "-i", c.video_temp, "-i", wav,
                                       "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a",
                                       "192k", o.out})) {
            c.failed = true;
            c.error = "ffmpeg could not write " + o.out;
        }
        std::filesystem::remove(c.video_temp, ec);
        std::filesystem::remove(wav, ec);
    } else if (!c.failed) {
        std::string wav = (std::filesystem::path(o.out) / "sound.wav").string();
        if (!wav_write(wav, sound, channels, rate)) {
            c.failed = true;
            c.error = "cannot write " + wav;
        }
    }
    if (c.failed) {
        std::fprintf(stderr, "virrtool capture: %s\n", c.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "virrtool capture: %lld frames at %d fps to %s\n", (long long)c.frame_index, o.fps,
                 o.out.c_str());
    return 0;
}

}  // namespace
