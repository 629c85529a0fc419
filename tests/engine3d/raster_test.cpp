// Shading modes and material textures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content/lib/pcx_write.h"
#include "render_fixture.h"
#include "support/scratch.h"

using namespace render_test;

namespace {

// raster_set_mode writes into the current driver, so a copy of raster32_driver is installed and
// Restore puts the real driver back when the test's scope ends.
TEST(Raster, SetModeChoosesFillerByCode) {
    RasterDriver driver = raster32_driver;
    current_driver = &driver;
    struct Restore {
        ~Restore() { current_driver = &raster32_driver; }
    } restore;
    struct Case {
        int32_t code;
        TriangleFiller filler;  // null: the previous filler stays
    };
    // A null filler means the code must leave draw_triangle untouched. The mode field is still
    // expected to hold the code every time, including for codes with no filler of their own such
    // as 0, 4, 0x10, 0x50 and -1.
    const Case cases[] = {
        {1, fill_texture},        {2, fill_flat},          {3, fill_texture_table}, {5, fill_texture_shade},
        {8, fill_texture2},       {9, fill_texture_add},   {34, fill_flat},         {35, fill_depth},
        {36, fill_colour},        {37, fill_texture_colour}, {0, nullptr},          {0x50, nullptr},
        {4, nullptr},             {0x10, nullptr},         {-1, nullptr},           {0x41, fill_nothing},
    };
    for (const Case& c : cases) {
        // Resetting to fill_depth before each call lets a code that keeps the previous filler be
        // told apart from one that picks a new filler.
        driver.draw_triangle = fill_depth;
        raster_set_mode(c.code);
        EXPECT_EQ(driver.draw_triangle, c.filler ? c.filler : fill_depth) << c.code;
        EXPECT_EQ(driver.mode, c.code);
    }
    // The test expects each of these codes, 65 through 101, to select fill_nothing, like 0x41 (65)
    // in the table.
    for (int32_t code : {65, 66, 67, 69, 72, 73, 98, 99, 100, 101}) {
        raster_set_mode(code);
        EXPECT_EQ(driver.draw_triangle, fill_nothing) << code;
    }
}

struct TextureFiles : testing::Test {
    Scratch scratch{"virr_raster_textures"};
    const std::filesystem::path& dir = scratch.dir;
    // Each pixel value is x << 8 | y, so a read-back pixel names its source position. For example,
    // column 200 of row 5 holds 200 << 8 | 5.
    std::string write_pcx(const char* name, int w, int h) {
        std::vector<uint32_t> pixels(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = uint32_t(x << 8 | y);
        const std::string path = (dir / name).string();
        write_file_bytes(path.c_str(), pcx_encode_rgb(w, h, pixels.data()));
        return path;
    }
    // The trailing slash lets a texture name be appended directly.
    std::string prefix() const { return dir.string() + "/"; }
};

TEST_F(TextureFiles, LoadsFitsAndReusesTheStagedPicture) {
    write_pcx("TEX.pcx", 256, 256);
    Material m{};
    raster_load_material(&m, (prefix() + "TEX.PCX").c_str());  // ending lower-cased only
    ASSERT_NE(m.texture, nullptr);
    EXPECT_EQ(m.texture, m.texture_block);
    // A 256 x 256 picture is taken unscaled: row 5, column 200 of the texture holds source pixel
    // (200, 5).
    EXPECT_EQ(m.texture[5 * 256 + 200], uint32_t(200 << 8 | 5));

    // An empty texture name leaves the staging buffer as it was: a copy of the last picture.
    Material empty{};
    // The name is only the directory prefix, so no file name follows it.
    raster_load_material(&empty, prefix().c_str());
    EXPECT_EQ(std::memcmp(empty.texture, m.texture, TEXTURE_PIXELS * 4), 0);
    // Same contents, but the material gets its own buffer rather than the staged one.
    EXPECT_NE(empty.texture, m.texture);

    // 512 x 128: every second column, every row twice.
    write_pcx("wide.pcx", 512, 128);
    Material wide{};
    raster_load_material(&wide, (prefix() + "wide.pcx").c_str());
    // Destination column 100 reads source column 100 * 2 = 200, and destination row 9 reads source
    // row 9 / 2 = 4.
    EXPECT_EQ(wide.texture[9 * 256 + 100], uint32_t(200 << 8 | 4));
}

TEST_F(TextureFiles, NamesLeavingTheDataDirectoryAreRefused) {
    write_pcx("inside.pcx", 8, 8);
    // These cover parent steps with either slash, rooted or drive-letter names after the prefix,
    // and a relative name that climbs out through backslashes.
    const std::string refused[] = {prefix() + "../outside.pcx", prefix() + "..\\outside.pcx", prefix() + "/etc/x.pcx",
                                   prefix() + "\\x.pcx", prefix() + "c:\\x.pcx", "data\\sub\\..\\..\\x.pcx"};
    for (const std::string& name : refused) {
        Material m{};
        // The refusal ends the run with status 1. The message quotes the whole name as given, and
        // the material's texture stays null.
        const Ending end = run_to_end([&] { raster_load_material(&m, name.c_str()); });
        EXPECT_EQ(end.out, "FILE ERROR: texture name leaves the data directory (" + name + ")\n");
        EXPECT_EQ(end.status, 1) << name;
        EXPECT_EQ(m.texture, nullptr);
    }
    // Dots inside names are fine.
    Material ok{};
    // "in..side" contains two dots but not as a path component, so it stays inside the directory.
    std::filesystem::copy_file(dir / "inside.pcx", dir / "in..side.pcx");
    raster_load_material(&ok, (prefix() + "in..side.pcx").c_str());
    EXPECT_NE(ok.texture, nullptr);
}

}  // namespace
