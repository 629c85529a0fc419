// virrtool capture and bench as programs: their output forms and files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace {

std::filesystem::path program_dir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

bool tool_missing() {
    return !std::filesystem::exists(program_dir() / "virr.dat") || !std::filesystem::exists(program_dir() / "virrtool");
}

// Runs a command; returns its standard output and sets the exit status.
std::string run(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int s = pclose(p);
    *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return out;
}

std::string virrtool() { return (program_dir() / "virrtool").string(); }

struct TempDir : Scratch {
    TempDir() : Scratch("virr_tool") {}
};

TEST(VirrtoolShow, BenchPrintsOneLinePerSegmentAndTheOverallLine) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    int status = -1;
    std::string out = run(virrtool() + " bench --size 64x48 --frames 3", &status);
    ASSERT_EQ(status, 0);
    std::regex line("(segment [1-5]|overall): (3|15) frames, [0-9]+\\.[0-9]{3} ms/frame, [0-9]+\\.[0-9] fps");
    std::vector<std::string> lines;
    size_t start = 0;
    // Loader diagnostics could precede the table; only the last six lines are the table.
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    ASSERT_GE(lines.size(), 6u);
    const char* labels[] = {"segment 1:", "segment 2:", "segment 3:", "segment 4:", "segment 5:", "overall: 15"};
    for (size_t i = 0; i < 6; i++) {
        const std::string& l = lines[lines.size() - 6 + i];
        EXPECT_TRUE(std::regex_match(l, line)) << l;
        EXPECT_EQ(l.rfind(labels[i], 0), 0u) << l;
    }
    // One segment alone: its line and an overall line of the same frames.
    out = run(virrtool() + " bench --size 64x48 --frames 3 --segment 4", &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(out.find("segment 4: 3 frames"), std::string::npos) << out;
    EXPECT_NE(out.find("overall: 3 frames"), std::string::npos) << out;
    EXPECT_EQ(out.find("segment 1:"), std::string::npos) << out;
    run(virrtool() + " bench --frames 3 2>/dev/null", &status);
    EXPECT_EQ(status, 2);  // --size is required
}

uint32_t le32(const std::vector<char>& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Frames numbered from 0, one per present at 1/fps second, and a WAV as long as the frames.
TEST(VirrtoolShow, CaptureWritesNumberedFramesAndTheSoundOfTheSameLength) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    TempDir temp;
    std::filesystem::path out = temp.dir / "frames";
    int status = -1;
    run(virrtool() + " capture --size 64x48 --fps 2 --end-seconds 1 --out " + out.string() + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    int frames = 0;
    while (std::filesystem::exists(out / ("frame_" + std::string(6 - std::to_string(frames).size(), '0') +
                                          std::to_string(frames) + ".png")))
        frames++;
    EXPECT_GT(frames, 100);
    std::ifstream wav(out / "sound.wav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
    const uint32_t channels = uint8_t(bytes[22]), rate = le32(bytes, 24), data = le32(bytes, 40);
    EXPECT_EQ(channels, 2u);
    EXPECT_EQ(data, uint32_t(int64_t(frames) * rate / 2) * 4);
    // Sound is there between the silent loading screen and the silent end screen.
    bool heard = false;
    for (size_t i = 44; i + 1 < bytes.size() && !heard; i += 2) heard = bytes[i] || bytes[i + 1];
    EXPECT_TRUE(heard);
}

std::vector<char> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --start-seconds leaves out the first frames and their sound: what is kept is the same show,
// numbered from 0.
TEST(VirrtoolShow, CaptureFromALaterStartKeepsTheSameFramesAndSound) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    TempDir temp;
    int status = -1;
    const std::string common = virrtool() + " capture --size 64x48 --fps 2 --end-seconds 1 --out ";
    run(common + (temp.dir / "all").string() + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    run(common + (temp.dir / "late").string() + " --start-seconds 100 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(file_bytes(temp.dir / "late/frame_000000.png"), file_bytes(temp.dir / "all/frame_000200.png"));
    EXPECT_EQ(file_bytes(temp.dir / "late/frame_000010.png"), file_bytes(temp.dir / "all/frame_000210.png"));
    const std::vector<char> all = file_bytes(temp.dir / "all/sound.wav"), late = file_bytes(temp.dir / "late/sound.wav");
    ASSERT_GT(late.size(), 44u);
    const size_t skipped = size_t(100) * le32(all, 24) * 4;  // 100 s of 16-bit stereo
    ASSERT_EQ(late.size() - 44, all.size() - 44 - skipped);
    EXPECT_TRUE(std::equal(late.begin() + 44, late.end(), all.begin() + 44 + long(skipped)));

    run(common + (temp.dir / "none").string() + " --start-seconds 3600 2>/dev/null", &status);
    EXPECT_EQ(status, 1);  // nothing left to keep
}

// A video through ffmpeg with the chosen encoder settings; ffprobe reads back its length.
TEST(VirrtoolShow, CaptureToAVideoFile) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    TempDir temp;
    const std::filesystem::path video = temp.dir / "show.mkv";
    int status = -1;
    run(virrtool() + " capture --size 64x48 --fps 2 --end-seconds 1 --start-seconds 150 --preset ultrafast "
                     "--quality 30 --out " + video.string() + " 2>/dev/null", &status);
    ASSERT_EQ(status, 0);
    std::string duration = run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + video.string(), &status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(std::stod(duration), 11.5, 0.6);  // 161.5 s of capture less the first 150
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.dir), {}), 1);  // no temporary files left
}

// On a terminal the capture says how far it is, how fast it goes and how long it has left.
TEST(VirrtoolShow, CaptureShowsProgressOnATerminal) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    TempDir temp;
    int status = -1;
    // script(1) gives the capture a terminal.
    std::string out = run("script -qfec '" + virrtool() + " capture --size 32x24 --fps 2 --end-seconds 0 --out " +
                              (temp.dir / "f").string() + "' /dev/null",
                          &status);
    ASSERT_EQ(status, 0);
    std::regex progress("frame [0-9]+/[0-9]+, [0-9]+\\.[0-9] fps, [0-9hms]+ left");
    EXPECT_TRUE(std::regex_search(out, progress)) << out;
    // Not on a pipe: only the closing line.
    std::string err = run(virrtool() + " capture --size 32x24 --fps 2 --end-seconds 0 --out " +
                              (temp.dir / "g").string() + " 2>&1",
                          &status);
    EXPECT_EQ(err.find(" left"), std::string::npos) << err;
}

// A sound.wav that cannot be written whole (here a file-size limit stands in for a full disk)
// is removed, not left truncated.
TEST(VirrtoolShow, CaptureRemovesASoundFileItCouldNotFinish) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    TempDir temp;
    const std::filesystem::path out = temp.dir / "f";
    int status = -1;
    // 2 MB: every 64x48 frame fits, the soundtrack does not.
    std::string err = run("ulimit -f 2000; " + virrtool() + " capture --size 64x48 --fps 2 --end-seconds 0 --out " +
                              out.string() + " 2>&1",
                          &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("cannot write " + (out / "sound.wav").string()), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(out / "frame_000000.png"));
    EXPECT_FALSE(std::filesystem::exists(out / "sound.wav"));
}

// Ctrl-C in the middle of a video capture: the unfinished video is removed, the user is told,
// and the tool ends by the signal as a shell expects.
TEST(VirrtoolShow, CaptureInterruptedRemovesTheUnfinishedVideo) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    TempDir temp;
    const std::filesystem::path out = temp.dir / "out", err = temp.dir / "err.txt";
    std::filesystem::create_directory(out);
    const std::string tool = virrtool(), clip = (out / "clip.mkv").string();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(err.c_str(), "w", stderr)) _exit(127);
        execl(tool.c_str(), "virrtool", "capture", "--size", "64x48", "--fps", "30", "--preset", "ultrafast", "--out",
              clip.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(clip + ".video.mkv") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the show
    kill(pid, SIGINT);
    int status = 0;
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > given_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            FAIL() << "the capture did not end after Ctrl-C";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find("virrtool capture: interrupted; removed the unfinished " + clip + ".video.mkv"),
              std::string::npos) << said;
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

TEST(VirrtoolShow, CaptureRefusesBadArguments) {
    if (tool_missing()) GTEST_SKIP() << "no virrtool or virr.dat beside the test program";
    int status = -1;
    for (const char* args : {"--size 64 --fps 2 --out x", "--size 64x48 --fps 0 --out x", "--size 64x48 --fps 2",
                             "--size 64x48 --fps 2 --out x --end-seconds -1", "--size 64x48 --fps 2 --out x --bogus 1"}) {
        run(virrtool() + " capture " + args + " 2>/dev/null", &status);
        EXPECT_EQ(status, 2) << args;
    }
}

}  // namespace
