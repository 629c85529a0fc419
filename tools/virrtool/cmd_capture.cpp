// virrtool capture: the whole show offline, frame-exact. demo_run runs on the headless layer
// with a virtual clock that advances exactly 1/fps second per presented frame; every present
// becomes a PNG (or goes to ffmpeg), and what the sound kit played becomes a WAV.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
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
#include "resources/thread_pool.h"
#include "virrtool/command.h"
#include "virrtool/headless_show.h"

namespace {

int run_capture(int argc, char** argv);

// Binds the name "capture", its summary and its usage text to run_capture, which is declared above
// so that it can be named here.
VirrCommand capture_command(
    "capture", "the whole show offline, frame-exact, to PNG frames + WAV or a video file",
    "virrtool capture --size WxH --fps N --out DIR|FILE.mp4|FILE.mkv [--end-seconds S]\n"
    "                 [--start-seconds S] [--quality CRF] [--preset NAME] [--threads N]\n"
    "  Runs the show on the headless layer at W x H, 32 bits, the clock advancing exactly\n"
    "  1/N second per frame, from the loading screen to S seconds (default 5) of the end\n"
    "  screen. A folder receives frame_000000.png ... and sound.wav (what the sound kit\n"
    "  played); a .mp4 or .mkv file is encoded with ffmpeg (H.264 and AAC), which must be\n"
    "  installed. The folder, or the file's folder, must be in a folder that exists.\n"
    "  --start-seconds S  leave out the first S seconds (the frames are still drawn, so\n"
    "                     the show is the same; numbering starts at 0 with the first kept)\n"
    "  --quality CRF      x264's constant rate factor, 0 (lossless) to 51 (default 18)\n"
    "  --preset NAME      x264's speed preset, ultrafast to veryslow (default medium)\n"
    "  --threads N        draw each frame with N threads side by side (default: one per core)\n"
    "  On a terminal a progress line shows the frames done, the rate and the time left.",
    run_capture);

// Holds the settings that parse_options reads from the command line. classify_out completes them,
// and only it sets video. width, fps and out stay zero or empty until given, and the check for
// required options depends on that.
struct CaptureOptions {
    int32_t width = 0, height = 0;
    int32_t fps = 0;
    // Seconds of the end screen to keep after the show. It becomes a frame count by rounding
    // seconds times fps.
    double end_seconds = 5.0;
    double start_seconds = 0.0;
    int32_t quality = 18;           // x264 CRF
    std::string preset = "medium";  // x264 preset
    std::string out;
    bool video = false;  // .mp4 / .mkv through ffmpeg
};

// Used only to check --preset, so a name missing from this list is refused before ffmpeg ever sees
// it.
constexpr const char* X264_PRESETS[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                        "medium",    "slow",      "slower",   "veryslow", "placebo"};

// A child process fed through its standard input (ffmpeg); arguments are passed as they
// are, never through a shell.
struct PipeProcess {
    // pid stays -1 until fork. In the parent it then holds the child's id, and finish resets it to
    // -1 so that a second finish or the destructor does not wait twice.
    pid_t pid = -1;
    FILE* in = nullptr;

    // Makes a pipe and forks. The child makes the pipe's read end its standard input, then
    // replaces itself with args[0] found on PATH. args[0] is also passed as the child's own
    // argv[0].
    bool start(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        // On the child side both pipe ends are closed after dup2, so only descriptor 0 refers to
        // the read end. If execvp returns, the program could not be run, and exit code 127 makes
        // finish report failure.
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
        // The parent keeps only the write end. With the read end closed here, closing `in` later
        // gives the child end-of-file.
        close(fds[0]);
        in = fdopen(fds[1], "wb");
        return in != nullptr;
    }
    // Closes the input and waits; true when the child exited with 0.
    bool finish() {
        // The write end is closed first so that a child reading standard input to its end, like
        // ffmpeg with -i -, can exit and the wait below can return.
        if (in) std::fclose(in);
        in = nullptr;
        if (pid <= 0) return false;
        int status = 0;
        // Retries the wait while a signal interrupts it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        pid = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // A process dropped without finish, for instance on an early return, still has its pipe closed
    // and is waited for.
    ~PipeProcess() {
        if (pid > 0) finish();
    }
};

// Runs a command to completion with an empty standard input, because finish closes the pipe
// straight away. The result is true only for exit status 0.
bool run_process(const std::vector<std::string>& args) {
    PipeProcess p;
    return p.start(args) && p.finish();
}

// Writes a 44-byte PCM header and then the 16-bit samples, interleaved by channel. Every field is
// written little-endian by hand, whatever the machine's byte order.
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
    // Each sample takes two bytes. For example, 1000 samples give 2000 data bytes and a RIFF size
    // of 2036, where the 36 covers the rest of the header after its first 8 bytes.
    uint32_t data_bytes = uint32_t(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);  // PCM
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // Byte rate and block align: 44100 Hz stereo gives 176400 bytes a second and 4 bytes per
    // sample frame.
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data_bytes);
    for (int16_t s : samples) u16(uint16_t(s));
    // Write errors are checked once, at the end. fclose can still fail while flushing, so both
    // checks must pass.
    bool ok = std::ferror(f) == 0;
    ok = std::fclose(f) == 0 && ok;
    // A full disk must not leave a truncated file that looks like the soundtrack.
    if (!ok) std::remove(path.c_str());
    return ok;
}

// Everything the present sink needs between frames.
struct Capture {
    CaptureOptions options;
    int64_t frame_index = 0;       // frames of the show presented (kept or left out)
    int64_t skip_frames = 0;       // the first frames, left out by --start-seconds
    int64_t end_frames_wanted = 0; // frames of the end screen to keep
    // Frames of the end screen passed on so far, counted up to end_frames_wanted.
    int64_t end_frames = 0;
    // Escape is pushed only once, at the first end-screen frame beyond the wanted count. Later
    // presents are ignored until the show stops.
    bool escape_sent = false;
    int64_t music_start_frame = -1;  // first frame with the music playing
    int64_t music_stop_frame = -1;   // first frame after it stopped
    int64_t expected_frames = 0;     // estimate for the progress line, known after loading
    // Set when standard error is a terminal.
    bool show_progress = false;
    std::chrono::steady_clock::time_point started, last_drawn;
    // Once set, the sink writes nothing more, and error keeps the first message.
    bool failed = false;
    std::string error;
    // Reused from frame to frame to pack the rows, without pitch padding, for the PNG writer.
    std::vector<uint32_t> row_buffer;
    PipeProcess ffmpeg;
    // The video-only file that ffmpeg encodes during the show. The sound is added to it afterwards
    // and then this file is removed.
    std::string video_temp;
};

// Converts show ticks, 60 to a second, into frames, with the division truncating. For example, 600
// ticks at 30 fps give 300 frames.
int64_t ticks_to_frames(int64_t ticks, int32_t fps) { return ticks * fps / 60; }

// "1h02m03s", "4m05s", "6s".
std::string duration_text(double seconds) {
    // Rounds to the nearest second first, so 3723.4 gives "1h02m03s" and 59.6 gives "1m00s".
    const int64_t s = int64_t(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lldh%02lldm%02llds", (long long)(s / 3600), (long long)(s / 60 % 60),
                      (long long)(s % 60));
    else if (s >= 60)
        std::snprintf(text, sizeof text, "%lldm%02llds", (long long)(s / 60), (long long)(s % 60));
    else
        std::snprintf(text, sizeof text, "%llds", (long long)s);
    return text;
}

// One line, redrawn in place at most four times a second: bar, frames done of the
// expected count, frames per second of wall time, and the time left at that rate.
void progress_draw(Capture& c) {
    if (!c.show_progress) return;
    bool show_began = false;
    // The total is estimated once, at the first present inside a segment. It is the frames already
    // spent loading, plus every segment's length in frames, plus the end frames wanted.
    if (c.expected_frames == 0 && demo_segment >= 1) {
        int64_t ticks = 0;
        for (int32_t k = 1; k <= SEGMENT_COUNT; k++) ticks += segment_end(k);
        c.expected_frames = c.frame_index + ticks_to_frames(ticks, c.options.fps) + c.end_frames_wanted;
        show_began = true;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first line with a total is drawn at once: a short capture can end within one interval.
    if (!show_began && now - c.last_drawn < std::chrono::milliseconds(250)) return;
    c.last_drawn = now;
    const double elapsed = std::chrono::duration<double>(now - c.started).count();
    const double rate = elapsed > 0 ? double(c.frame_index) / elapsed : 0.0;
    char line[160];
    if (c.expected_frames == 0) {
        std::snprintf(line, sizeof line, "loading: frame %lld, %.1f fps", (long long)c.frame_index, rate);
    } else {
        // The total is never below the frames done, so the count stays sensible if the estimate
        // was short. The percent is held at 99 until the capture ends.
        const int64_t total = std::max(c.expected_frames, c.frame_index);
        const int percent = int(std::min<int64_t>(99, c.frame_index * 100 / total));
        constexpr int WIDTH = 30;
        char bar[WIDTH + 1];
        // For example, 150 of 600 frames is 25%, which fills 25*30/100 = 7 cells. At 50 fps the
        // 450 frames left read "9s".
        for (int i = 0; i < WIDTH; i++) bar[i] = i < percent * WIDTH / 100 ? '#' : '.';
        bar[WIDTH] = 0;
        const std::string left = rate > 0 ? duration_text(double(total - c.frame_index) / rate) : "?";
        std::snprintf(line, sizeof line, "[%s] %3d%% frame %lld/%lld, %.1f fps, %s left", bar, percent,
                      (long long)c.frame_index, (long long)total, rate, left.c_str());
    }
    // The carriage return redraws over the previous line, and padding to 79 columns blanks out a
    // longer earlier line.
    std::fprintf(stderr, "\r%-79s", line);
    std::fflush(stderr);
}

// The headless layer calls this at every present, in order. frame_index counts only the frames
// passed on here. End-screen frames past the wanted count, and frames after a failure, leave no
// trace in the numbering or the soundtrack.
void capture_sink(const HeadlessFrame& frame, void* user) {
    Capture& c = *static_cast<Capture*>(user);
    if (c.failed) return;
    // On the end screen, the first end_frames_wanted frames are kept like any other. The next one
    // sends Escape (character 27) to end the show.
    if (demo_segment == DEMO_END_SCREEN) {
        if (c.end_frames >= c.end_frames_wanted) {
            if (!c.escape_sent) headless_push_window_char(27);
            c.escape_sent = true;
            return;
        }
        c.end_frames++;
    }
    // Music start and stop are noted as frame numbers so that soundtrack_samples can place the
    // sample on the frames' timeline.
    if (headless_sound.playing && c.music_start_frame < 0) c.music_start_frame = c.frame_index;
    if (!headless_sound.playing && c.music_start_frame >= 0 && c.music_stop_frame < 0)
        c.music_stop_frame = c.frame_index;

    // Rows below are read as 4 bytes per pixel, so any other depth ends the capture.
    if (frame.bpp != 32) {
        c.failed = true;
        c.error = "the display did not open at 32 bits";
        return;
    }
    const int64_t kept = c.frame_index - c.skip_frames;  // number of the frame in the output
    if (kept < 0) {
        // Left out by --start-seconds: drawn (the show must run its course), not written.
    } else if (c.options.video) {
        // Rows are sent one at a time because the pitch may be wider than the row. ffmpeg receives
        // exactly width*4 bytes per row, as raw bgr0.
        for (int32_t y = 0; y < frame.height; y++)
            std::fwrite(frame.pixels + size_t(y) * frame.pitch, 4, size_t(frame.width), c.ffmpeg.in);
        // With SIGPIPE ignored, an ffmpeg that has exited shows up here as a stream error instead
        // of killing the process.
        if (std::ferror(c.ffmpeg.in)) {
            c.failed = true;
            c.error = "ffmpeg stopped taking frames";
        }
    } else {
        // Packs the rows into one contiguous width*height block, which is what png_write_rgb is
        // given, since it takes no pitch.
        c.row_buffer.resize(size_t(frame.width) * frame.height);
        for (int32_t y = 0; y < frame.height; y++)
            std::memcpy(&c.row_buffer[size_t(y) * frame.width], frame.pixels + size_t(y) * frame.pitch,
                        size_t(frame.width) * 4);
        char name[64];
        // Named by the kept index, so the first kept frame is frame_000000.png whatever
        // --start-seconds left out.
        std::snprintf(name, sizeof name, "frame_%06lld.png", (long long)kept);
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
    // Maps a video frame to a sound sample frame. For example, frame 90 at 30 fps and 44100 Hz
    // starts at sample frame 132300.
    auto frames_at = [&](int64_t frame) { return frame * *rate / fps; };
    int64_t total = frames_at(c.frame_index);
    // Starts as silence over every counted frame; only the span while the music played is filled
    // in.
    std::vector<int16_t> out(size_t(total) * *channels, 0);
    // The frames left out by --start-seconds take their sound with them.
    auto keep_from_start = [&]() {
        // skipped is clamped to the buffer. For example, skip_frames 75 at 30 fps and 44100 Hz
        // drops 110250 sample frames from the front, and resize then trims the rest to the kept
        // frames' length.
        const int64_t skipped = std::min(frames_at(c.skip_frames), total);
        const int64_t kept = frames_at(std::max<int64_t>(0, c.frame_index - c.skip_frames));
        out.erase(out.begin(), out.begin() + skipped * *channels);
        out.resize(size_t(kept) * *channels);
        return out;
    };
    // If the music never started, the track is all silence.
    if (c.music_start_frame < 0) return keep_from_start();
    // Music still playing at the last counted frame runs to the end of the capture.
    int64_t stop = c.music_stop_frame >= 0 ? c.music_stop_frame : c.frame_index;
    int64_t from = frames_at(c.music_start_frame), to = frames_at(stop);
    const std::vector<uint8_t>& pcm = headless_sound.pcm;
    const int64_t bytes_per_frame = int64_t(*channels) * 2;
    // The number of whole sample frames in the recorded PCM. An empty buffer gives silence.
    const int64_t sample_frames = int64_t(pcm.size()) / bytes_per_frame;
    if (sample_frames == 0) return keep_from_start();
    // Loop points are byte offsets, turned here into sample frames. A loop whose end is not after
    // its start, or lies past the data, loops over the whole sample.
    int64_t loop_start = headless_sound.loop ? headless_sound.loop_start / bytes_per_frame : 0;
    int64_t loop_end = headless_sound.loop ? headless_sound.loop_end / bytes_per_frame : sample_frames;
    if (loop_end <= loop_start || loop_end > sample_frames) loop_end = sample_frames;
    int64_t pos = 0;
    // Playback starts at the sample's first frame and wraps to loop_start at loop_end. Without a
    // loop it stops after the sample, and the rest stays silent.
    for (int64_t f = from; f < to; f++) {
        if (pos >= loop_end) {
            if (!headless_sound.loop) break;
            pos = loop_start;
        }
        // Copies the raw bytes of one sample frame, all channels, into the interleaved output.
        std::memcpy(&out[size_t(f) * *channels], &pcm[size_t(pos * bytes_per_frame)], size_t(bytes_per_frame));
        pos++;
    }
    return keep_from_start();
}

// Every option takes the next argument as its value, so an option at the end of the line has none
// and is refused. The "%d%c" scans return 1 only when nothing follows the number, which refuses
// "30fps".
bool parse_options(int argc, char** argv, CaptureOptions* o, std::string* error) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // An option's value, or null at the end of the line.
        const char* given = i + 1 < argc ? argv[++i] : nullptr;
        char extra = 0;
        if (arg == "--size") {
            if (!given || !virr_parse_size(given, &o->width, &o->height)) {
                *error = VIRR_SIZE_ERROR;
                return false;
            }
        } else if (arg == "--fps") {
            if (!given || std::sscanf(given, "%d%c", &o->fps, &extra) != 1 || o->fps < 1 || o->fps > 1000) {
                *error = "--fps wants a whole number from 1 to 1000";
                return false;
            }
        } else if (arg == "--out") {
            if (!given || !*given) {
                *error = "--out wants a folder, a .mp4 or a .mkv file";
                return false;
            }
            o->out = given;
        } else if (arg == "--threads") {
            if (!given || std::sscanf(given, "%d%c", &pool_threads_option, &extra) != 1 || pool_threads_option < 1 ||
                pool_threads_option > POOL_MAX_THREADS) {
                *error = "--threads wants a whole number from 1 to 16";
                return false;
            }
        } else if (arg == "--end-seconds" || arg == "--start-seconds") {
            double* seconds = arg == "--end-seconds" ? &o->end_seconds : &o->start_seconds;
            // `!(*seconds >= 0)` also refuses a NaN, which compares false with everything.
            if (!given || std::sscanf(given, "%lf%c", seconds, &extra) != 1 || !(*seconds >= 0) || *seconds > 3600) {
                *error = arg + " wants a number of seconds from 0 to 3600";
                return false;
            }
        } else if (arg == "--quality") {
            if (!given || std::sscanf(given, "%d%c", &o->quality, &extra) != 1 || o->quality < 0 || o->quality > 51) {
                *error = "--quality wants a constant rate factor from 0 (lossless) to 51";
                return false;
            }
        } else if (arg == "--preset") {
            // A missing value matches no preset, so it gets the same message.
            auto named = [&](const char* preset) { return given && !std::strcmp(given, preset); };
            if (std::none_of(std::begin(X264_PRESETS), std::end(X264_PRESETS), named)) {
                *error = "--preset wants one of ultrafast, superfast, veryfast, faster, fast, medium, slow, "
                         "slower, veryslow, placebo";
                return false;
            }
            o->preset = given;
        } else {
            *error = "unknown option " + arg;
            return false;
        }
    }
    // Checked after the loop because the options may come in any order.
    if (!o->width || !o->fps || o->out.empty()) {
        *error = "--size, --fps and --out are required";
        return false;
    }
    return true;
}

// What --out names: an existing folder, or by its ending a video file, or a new folder.
// False with a usage message for an ending that capture cannot write.
bool classify_out(CaptureOptions* o, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An existing folder wins whatever its name, so a folder called out.mp4 receives PNG frames.
    if (fs::is_directory(o->out, ec)) return true;
    std::string ext = fs::path(o->out).extension().string();
    // The ending is lowercased so that .MP4 and .Mkv count as video. A name with no ending at all
    // means a new folder.
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    o->video = ext == ".mp4" || ext == ".mkv";
    if (!o->video && !ext.empty()) {
        *error = "cannot write " + ext + " files: --out wants a folder (of PNG frames), a .mp4 or a .mkv file";
        return false;
    }
    return true;
}

// True when `name` is an executable file in one of PATH's folders.
bool program_installed(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // `<=` lets a trailing colon yield a last, empty entry, which stands for the current folder.
    // For example, "/usr/bin:" checks /usr/bin and then ".".
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Processor time, user plus system, of ended children that were waited for. Here that is both
// ffmpeg runs, since each is finished before this is read.
double children_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The order of steps matters. Options and the output are checked before anything is drawn. ffmpeg
// or the folder is ready before demo_run. The soundtrack and the final file come only after the
// show has ended, when every frame has been counted.
int run_capture(int argc, char** argv) {
    namespace fs = std::filesystem;
    Capture c;
    std::string error;
    if (!parse_options(argc, argv, &c.options, &error) || !classify_out(&c.options, &error))
        return virr_usage_error(capture_command, error.c_str());
    const CaptureOptions& o = c.options;

    // Only the last level is made: a mistyped parent must not grow a tree from the root.
    std::error_code ec;
    fs::path parent = fs::path(o.out).parent_path();
    if (parent.empty()) parent = ".";
    if (!fs::is_directory(parent, ec))
        return virr_fail(capture_command, "the folder %s does not exist", parent.c_str());
    if (o.video && !program_installed("ffmpeg"))
        return virr_fail(capture_command, "ffmpeg is not installed (it encodes .mp4 and .mkv; a folder of PNG frames "
                                          "needs nothing)");
    // A file-size limit then shows as a failed write, which cleans up after itself.
    std::signal(SIGXFSZ, SIG_IGN);

    if (o.video) {
        // A failed ffmpeg must end the capture with a message, not with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        // The encoded video goes first to out + ".video.mkv". The finished file is made by a
        // second ffmpeg run that adds the sound.
        c.video_temp = o.out + ".video.mkv";
        std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
        // Raw bgr0 frames of W x H at fps arrive on standard input. pad rounds odd sizes up to
        // even, which yuv420p needs, so 641x481 is encoded as 642x482.
        if (!c.ffmpeg.start({"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "bgr0", "-s", size,
                             "-r", std::to_string(o.fps), "-i", "-", "-vf", "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                             "-c:v", "libx264", "-preset", o.preset, "-crf", std::to_string(o.quality),
                             "-pix_fmt", "yuv420p", c.video_temp}))
            return virr_fail(capture_command, "cannot start ffmpeg");
    } else {
        // Only a missing last level is created. The is_directory check afterwards catches both a
        // failed create and an existing path that is not a folder.
        fs::create_directory(o.out, ec);
        if (!fs::is_directory(o.out)) return virr_fail(capture_command, "cannot create the folder %s", o.out.c_str());
    }

    // 2.5 seconds at 30 fps skips 75 frames; end_seconds is rounded the same way.
    c.skip_frames = int64_t(std::llround(o.start_seconds * o.fps));
    c.end_frames_wanted = int64_t(std::llround(o.end_seconds * o.fps));
    c.show_progress = isatty(2);
    c.started = std::chrono::steady_clock::now();
    headless_show_display(o.width, o.height);
    headless_clock_set(0);
    // Ties the virtual clock to presents, so each frame advances show time by one frame at --fps
    // instead of by wall time.
    headless_clock_step_per_present(1000, uint32_t(o.fps));
    // The sink must be in place before demo_run, which returns only after Escape ends the show. It
    // is removed after the display closes.
    headless_set_present_sink(capture_sink, &c);
    demo_run();
    display_shutdown();
    headless_set_present_sink(nullptr, nullptr);
    // Blanks the progress line so that later messages start on a clean line.
    if (c.show_progress) std::fprintf(stderr, "\r%79s\r", "");

    const int64_t kept = c.frame_index - c.skip_frames;
    // Nothing kept means --start-seconds reached past the whole capture.
    if (!c.failed && kept <= 0) {
        c.failed = true;
        c.error = "--start-seconds " + std::to_string(o.start_seconds) + " leaves nothing: the capture is " +
                  std::to_string(double(c.frame_index) / o.fps) + " seconds long";
    }
    int32_t channels = 0, rate = 0;
    std::vector<int16_t> sound = soundtrack_samples(c, &channels, &rate);
    if (o.video) {
        // ffmpeg is finished even after a failure, so its process is waited for in every case.
        bool encoded = c.ffmpeg.finish();
        if (!c.failed && !encoded) {
            c.failed = true;
            c.error = "ffmpeg could not encode the frames";
        }
        std::string wav = o.out + ".sound.wav";
        // For video, the sound goes to a side file next to out. The second ffmpeg run then copies
        // the video as encoded and encodes the sound to AAC.
        if (!c.failed && !wav_write(wav, sound, channels, rate)) {
            c.failed = true;
            c.error = "cannot write " + wav;
        }
        if (!c.failed && !run_process({"ffmpeg", "-y", "-loglevel", "error", "-i", c.video_temp, "-i", wav,
                                       "-map", "0:v", "-map", "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a",
                                       "192k", o.out})) {
            c.failed = true;
            c.error = "ffmpeg could not write " + o.out;
            fs::remove(o.out, ec);
        }
        // Both side files are removed whether or not the final run worked. If that run failed, the
        // partial output is removed too.
        fs::remove(c.video_temp, ec);
        fs::remove(wav, ec);
    } else if (!c.failed) {
        std::string wav = (fs::path(o.out) / "sound.wav").string();
        if (!wav_write(wav, sound, channels, rate)) {
            c.failed = true;
            c.error = "cannot write " + wav;
        }
    }
    if (c.failed) return virr_fail(capture_command, "%s", c.error.c_str());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - c.started).count();
    std::string took = "in " + duration_text(wall);
    // For video, ffmpeg's processor time is reported next to the wall time.
    if (o.video) took += ", ffmpeg used " + duration_text(children_cpu_seconds()) + " of processor time";
    std::fprintf(stderr, "virrtool capture: %lld frames at %d fps to %s %s\n", (long long)kept, o.fps, o.out.c_str(),
                 took.c_str());
    return 0;
}

}  // namespace
