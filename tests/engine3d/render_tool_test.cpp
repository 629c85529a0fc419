// virrtool render end to end: fixture files in, PNG out.
#ifdef VIRRTOOL_PATH
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "content/lib/pcx_write.h"
#include "render_fixture.h"
#include "support/scratch.h"

using namespace render_test;

namespace {

// Each test gets its own scratch directory. run drives the tool through the shell and collects its
// error text, and read_png decodes the tool's output so pixels can be compared with 0xRRGGBB
// constants.
struct RenderTool : testing::Test {
    Scratch scratch{"virr_render_tool"};
    const std::filesystem::path& dir = scratch.dir;
    std::string path(const char* name) const { return (dir / name).string(); }

    // Runs virrtool render with args; returns the exit status and standard error.
    int run(const std::string& args, std::string* err = nullptr) {
        // Redirections apply left to right: standard error first joins the pipe, then standard
        // output goes to /dev/null. The pipe therefore carries only standard error.
        const std::string command = std::string(VIRRTOOL_PATH) + " render " + args + " 2>&1 >/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 256> buffer{};
        std::string text;
        while (std::fgets(buffer.data(), int(buffer.size()), pipe)) text += buffer.data();
        const int status = pclose(pipe);
        if (err) *err = text;
        // A run ended by a signal reports -1, which keeps it apart from the tool's exit codes 0, 1
        // and 2.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<uint32_t> read_png(const std::string& file, int* w, int* h) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        std::vector<uint32_t> pixels;
        // On an unreadable file the vector comes back empty and w and h are left as they were, so
        // the callers' size assertions fail.
        if (!png_image_begin_read_from_file(&image, file.c_str())) return pixels;
        image.format = PNG_FORMAT_BGRA;  // little-endian words 0xAARRGGBB
        pixels.resize(size_t(image.width) * image.height);
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        // BGRA bytes read as little-endian words give 0xAARRGGBB. Masking drops the alpha so
        // values match 0xRRGGBB.
        for (uint32_t& p : pixels) p &= 0xFFFFFF;
        *w = int(image.width);
        *h = int(image.height);
        return pixels;
    }
};

TEST_F(RenderTool, PlainMeshFileIsFramedAndLit) {
    Scene3dsDesc plain;
    plain.meshes = {square("plain", 3, 0)};
    // Raising one corner makes the mesh a bent quad, so framing is checked on geometry that is not
    // a flat square.
    plain.meshes[0].vertices[2].z += 2;  // not a square: the framing must not depend on it
    ASSERT_TRUE(write3ds_file(path("plain.3ds").c_str(), plain));
    ASSERT_EQ(run(path("plain.3ds") + " " + path("plain.png") + " --size 160x100"), 0);
    int w = 0, h = 0;
    const auto pixels = read_png(path("plain.png"), &w, &h);
    ASSERT_EQ(w, 160);
    ASSERT_EQ(h, 100);
    EXPECT_NE(pixels[50 * 160 + 80], 0u);  // centre of the box, facing the default light
    // Empty first and last pixels show the whole mesh fits inside the 160 x 100 frame.
    EXPECT_EQ(pixels[0], 0u);               // and all of it inside the frame
    EXPECT_EQ(pixels[160 * 100 - 1], 0u);
}

TEST_F(RenderTool, TexturesFromTheGivenDirectory) {
    std::vector<uint32_t> texture(64 * 64, 0x3366CC);
    write_file_bytes(path("WALL.pcx").c_str(), pcx_encode_rgb(64, 64, texture.data()));
    Scene3dsDesc d;
    d.materials = {{"wall", "WALL.PCX", std::nullopt, false}};  // the ending is lower-cased
    d.meshes = {square("sq", 1, 0, "wall")};
    d.cameras = {camera_at(4)};
    ASSERT_TRUE(write3ds_file(path("wall.3ds").c_str(), d));
    // With no --size the image is 640 wide. The texture is one colour, so its centre pixel at
    // (320, 240) must be that colour exactly.
    ASSERT_EQ(run(path("wall.3ds") + " " + path("wall.png") + " --frame 0 --textures " + dir.string()), 0);
    int w = 0, h = 0;
    const auto pixels = read_png(path("wall.png"), &w, &h);
    ASSERT_EQ(w, 640);
    EXPECT_EQ(pixels[240 * 640 + 320], 0x3366CCu);
}

TEST_F(RenderTool, RefusalsAndUsage) {
    Scene3dsDesc d;
    d.materials = {{"wall", "../secret.pcx", std::nullopt, false}};
    d.meshes = {square("sq", 1, 0, "wall")};
    ASSERT_TRUE(write3ds_file(path("evil.3ds").c_str(), d));
    std::string out;
    // A refused texture name gives status 1 and no PNG. The message carries the tool's prefix and
    // the joined path.
    EXPECT_EQ(run(path("evil.3ds") + " " + path("evil.png") + " --textures " + dir.string(), &out), 1);
    EXPECT_EQ(out, "virrtool render: FILE ERROR: texture name leaves the data directory (" + dir.string() + "/../secret.pcx)\n");
    EXPECT_FALSE(std::filesystem::exists(path("evil.png")));
    // A zero width, --mode without a value, or a missing output path are usage errors, each giving
    // status 2.
    EXPECT_EQ(run(path("evil.3ds") + " " + path("x.png") + " --size 0x5"), 2);
    EXPECT_EQ(run(path("evil.3ds") + " " + path("x.png") + " --mode"), 2);
    EXPECT_EQ(run(path("evil.3ds")), 2);
    EXPECT_EQ(run(path("missing.3ds") + " " + path("x.png"), &out), 1);
    // rfind at position 0 is a starts-with test, so only the message prefix for the missing file
    // is fixed.
    EXPECT_EQ(out.rfind("virrtool render: FILE ERROR: ", 0), 0u);
}

}  // namespace
#endif
