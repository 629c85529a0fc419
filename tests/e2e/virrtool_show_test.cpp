// virrtool capture and bench as programs: their output forms and files.
#include <gtest/gtest.h>
#include <unistd.h>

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
