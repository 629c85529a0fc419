/*
 * Tests jpeg_save by saving a 320x200 frame, checking the JPEG header and reading the pixels back
 * through image_load_jpeg, then saving a 16x8 picture under the same name to check that it
 * replaces the first. A second test checks that a path inside a missing directory ends the process
 * with status 1 and one line.
 */
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include "resources/image.h"
#include "resources/screenshot.h"
#include "resources_fixture.h"

using Screenshot = ResourcesTest;

struct JpegInfo {
    int width, height, components;
};

// Only jpeg_read_header runs, so no scanlines are decoded; the decompressor is destroyed before
// the file is closed.
static JpegInfo jpeg_info(const char* path) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    FILE* f = std::fopen(path, "rb");
    jpeg_stdio_src(&cinfo, f);
    jpeg_read_header(&cinfo, TRUE);
    JpegInfo info{int(cinfo.image_width), int(cinfo.image_height), cinfo.num_components};
    jpeg_destroy_decompress(&cinfo);
    std::fclose(f);
    return info;
}

TEST_F(Screenshot, WritesTheFrameAsRgbAndReplacesTheLastShot) {
    // Byte 2 set (red) on the left half, byte 0 (blue) on the right; byte 3 is dropped.
    std::vector<uint32_t> frame(320 * 200);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) frame[size_t(y * 320 + x)] = x < 160 ? 0xAAFF0000u : 0x000000FFu;
    jpeg_save("shoot.jpg", 320, 200, frame.data(), 100);
    JpegInfo info = jpeg_info("shoot.jpg");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 200);
    EXPECT_EQ(info.components, 3);
    std::vector<uint32_t> back(320 * 200);
    image_load_jpeg("shoot.jpg", back.data(), uint32_t(back.size()));
    // Samples are taken at x=40 and x=280 on row 100, far from the colour edge at x=160, and the
    // 240 and 15 bounds leave room for JPEG loss.
    EXPECT_GT((back[100 * 320 + 40] >> 16) & 0xFF, 240u);
    EXPECT_LT(back[100 * 320 + 40] & 0xFF, 15u);
    EXPECT_GT(back[100 * 320 + 280] & 0xFF, 240u);
    EXPECT_LT((back[100 * 320 + 280] >> 16) & 0xFF, 15u);

    std::vector<uint32_t> small(16 * 8, 0x808080);
    // The same file name is used again, so the header must now report 16x8 rather than 320x200.
    jpeg_save("shoot.jpg", 16, 8, small.data(), 100);
    info = jpeg_info("shoot.jpg");
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(info.height, 8);
    // Only the picture is left in the directory: the temporary file was renamed.
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST_F(Screenshot, UncreatableFileEndsWithOneLine) {
    uint32_t pixel = 0;
    // The directory "no/such/dir" does not exist in the scratch directory, so the file cannot be
    // created.
    Ending end = run_to_end([&] { jpeg_save("no/such/dir/shoot.jpg", 1, 1, &pixel, 100); });
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(end.out, "FILE ERROR: can't create JPEG file (no/such/dir/shoot.jpg)\n");
}
