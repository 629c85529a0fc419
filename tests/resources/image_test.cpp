/*
 * Exercises the picture loaders against files the tests build themselves. PCX files come from the
 * PCX encoders or from pcx_raw, a bare header in front of hand-written run-length data. JPEG files
 * come from jpeg_save or a direct libjpeg greyscale writer. Each file is written through the
 * fixture and read back through image_load_pcx, pcx_load_pixels, image_load_jpeg or the
 * extension-choosing image_load_pixels. After a load, the tests read the dimensions from the
 * globals last_image_width and last_image_height. Failures run under run_to_end, which must report
 * status 1 and exactly one printed line.
 */
#include <cstddef>
#include <cstdio>
#include <jpeglib.h>

#include <random>

#include "content/lib/pcx_write.h"
#include "resources/image.h"
#include "resources/screenshot.h"
#include "resources_fixture.h"

using Images = ResourcesTest;

// A PCX with the given planes and raw encoded data after the 128-byte header.
static std::vector<uint8_t> pcx_raw(int width, int height, int planes, std::vector<uint8_t> data) {
    // Every header field this helper does not set stays zero, so xmin and ymin are 0 and the
    // picture spans 0..width-1.
    data.insert(data.begin(), 128, 0);  // the header in front
    // These are the PCX manufacturer byte, version 5, run-length encoding and 8 bits per pixel per
    // plane; the damaged-file test overwrites byte 3 to try other depths.
    data[0] = 0x0A, data[1] = 5, data[2] = 1, data[3] = 8;
    // The 16-bit little-endian xmax is width - 1. A width of 0x10000 stores 0xFFFF, which the
    // damaged-file cases use as their zero-width picture.
    data[8] = uint8_t(width - 1), data[9] = uint8_t((width - 1) >> 8);
    data[10] = uint8_t(height - 1), data[11] = uint8_t((height - 1) >> 8);
    // Byte 65 is the plane count: 1 for a palette picture, 3 for separate red, green and blue
    // lines.
    data[65] = uint8_t(planes);
    return data;
}

// A 256-colour palette follows its 0x0C marker byte, with index i mapped to grey i. A decoded
// index v therefore becomes v * 0x010101, which is what the run-length test expects.
static void append_grey_palette(std::vector<uint8_t>& pcx) {
    pcx.push_back(0x0C);
    for (int i = 0; i < 256; i++) pcx.insert(pcx.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
}

// Writes a one-component greyscale JPEG with every pixel at level. Quality 100 keeps a flat
// picture exact, so the reader's grey-to-RGB expansion can be checked with equality.
static void write_grey_jpeg(const char* path, int width, int height, uint8_t level) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager must be attached before jpeg_create_compress, which reports through it.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    FILE* f = std::fopen(path, "wb");
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // jpeg_set_defaults picks its settings from in_color_space and input_components, so those two
    // must be set first.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // One constant row is handed to libjpeg again for every scanline.
    std::vector<uint8_t> row(size_t(width), level);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
    // Finishing writes the remaining data and the end marker through the stdio destination, so it
    // must come before fclose.
    jpeg_finish_compress(&cinfo);
    std::fclose(f);
    jpeg_destroy_compress(&cinfo);
}

// Both loaders read back exactly what the writers encode, odd widths included, with rows of
// exactly `width` pixels and byte 3 zero.
TEST_F(Images, PcxRoundTripThroughBothLoaders) {
    // A fixed seed makes a failing size and plane count repeat from run to run.
    std::mt19937 rng(7);
    struct Size {
        int width, height;
    } sizes[] = {{1, 1}, {4, 3}, {5, 3}, {7, 2}, {64, 48}, {333, 5}};
    for (Size s : sizes) {
        for (int planes : {1, 3}) {
            const size_t n = size_t(s.width) * size_t(s.height);
            std::vector<uint32_t> expected(n);
            std::vector<uint8_t> file;
            if (planes == 3) {
                // Runs and literals of 0xC0 and more both occur.
                for (size_t i = 0; i < n; i++) expected[i] = (rng() % 3 == 0) ? 0x00C0C1FF : rng() & 0xFFFFFF;
                // pcx_encode_rgb takes 0xRRGGBB words, the same layout the loaders are expected to
                // return.
                file = pcx_encode_rgb(s.width, s.height, expected.data());
            } else {
                uint8_t palette[768];
                for (uint8_t& b : palette) b = uint8_t(rng());
                std::vector<uint8_t> indices(n);
                for (size_t i = 0; i < n; i++) {
                    // Every fifth index is 0xC7, a value at or above 0xC0 that cannot be written
                    // as a bare literal byte.
                    indices[i] = (i % 5 == 0) ? 0xC7 : uint8_t(rng());
                    const uint8_t* rgb = palette + indices[i] * 3;
                    // The expected pixel packs the palette entry as 0xRRGGBB with byte 3 zero. For
                    // example, palette bytes 12 34 56 give 0x00123456.
                    expected[i] = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
                }
                file = pcx_encode_indexed(s.width, s.height, indices.data(), palette);
            }
            write_file("pic.pcx", file);
            std::string what = std::to_string(s.width) + "x" + std::to_string(s.height) + "/" + std::to_string(planes);

            Image image = image_load_pcx("pic.pcx");
            ASSERT_EQ(image.width, uint32_t(s.width)) << what;
            ASSERT_EQ(image.height, uint32_t(s.height)) << what;
            // The pixels start at the block itself, so freeing pixel_block below releases the
            // whole picture.
            EXPECT_EQ(image.pixels, image.pixel_block);
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.pixels)) << what;
            mm_free(image.pixel_block);

            // A sentinel in one extra word catches any write past the n pixels the loader was
            // allowed.
            std::vector<uint32_t> dst(n + 1, 0);
            dst[n] = 0xFEEDFACE;
            pcx_load_pixels("pic.pcx", dst.data(), uint32_t(n));
            EXPECT_EQ(last_image_width, uint32_t(s.width));
            EXPECT_EQ(last_image_height, uint32_t(s.height));
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dst.begin())) << what;
            EXPECT_EQ(dst[n], 0xFEEDFACEu) << what;
        }
    }
}

TEST_F(Images, PcxRunLengthRules) {
    // 1 plane, 4 x 2: C3 7F -> 7F 7F 7F; 12 literal; C0 99 writes nothing; C1 C5 -> C5;
    // C5 01 runs past the picture's end and is cut after three bytes.
    std::vector<uint8_t> one = pcx_raw(4, 2, 1, {0xC3, 0x7F, 0x12, 0xC0, 0x99, 0xC1, 0xC5, 0xC5, 0x01});
    append_grey_palette(one);
    write_file("one.pcx", one);
    std::vector<uint32_t> dst(9, 0xAB000000u);  // byte 3 is not the loader's to write
    pcx_load_pixels("one.pcx", dst.data(), 8);
    const uint32_t grey[8] = {0x7F, 0x7F, 0x7F, 0x12, 0xC5, 0x01, 0x01, 0x01};
    // Index 0x12, for example, must come back as 0xAB121212: the three colour bytes are grey and
    // the preserved byte 3 is 0xAB.
    for (int i = 0; i < 8; i++) EXPECT_EQ(dst[size_t(i)], 0xAB000000u | grey[i] * 0x010101u) << i;
    EXPECT_EQ(dst[8], 0xAB000000u);

    // 3 planes, 2 x 1: a red run of 5 is cut at the line's end and does not spill into green.
    write_file("three.pcx", pcx_raw(2, 1, 3, {0xC5, 0x10, 0x20, 0x21, 0xC2, 0x30}));
    Image image = image_load_pcx("three.pcx");
    // The red plane's run of 5 stops after 2 bytes (10 10), green is the literals 20 21 and blue
    // is the run 30 30. That gives 0x102030 and 0x102130.
    EXPECT_EQ(image.pixels[0], 0x102030u);
    EXPECT_EQ(image.pixels[1], 0x102130u);
}

// Pictures the loaders cannot draw whole used to come out black or part black with status
// 0; both loaders now refuse them with one line.
TEST_F(Images, DamagedPcxEndsWithOneLine) {
    // Builds a 2 x 1 picture with two 0x10 data bytes per plane, then rewrites the bits-per-pixel
    // byte. Each combination used below is one the loaders refuse.
    auto with_bits = [](int bits, int planes) {
        std::vector<uint8_t> pcx = pcx_raw(2, 1, planes, std::vector<uint8_t>(size_t(2 * planes), 0x10));
        pcx[3] = uint8_t(bits);
        append_grey_palette(pcx);
        return pcx;
    };
    std::vector<uint32_t> colours(64 * 48);
    // Multiplying by 2654435761 scatters the colours, and the mask keeps them to 24 bits.
    for (size_t i = 0; i < colours.size(); i++) colours[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint8_t> rgb = pcx_encode_rgb(64, 48, colours.data());
    // Dropping the final byte leaves the data short inside the last line.
    std::vector<uint8_t> rgb_cut(rgb.begin(), rgb.end() - 1);
    uint8_t palette[768];
    std::vector<uint8_t> indices(64 * 48);
    for (size_t i = 0; i < indices.size(); i++) indices[i] = uint8_t(i * 37 + i / 64);
    for (int i = 0; i < 768; i++) palette[i] = uint8_t(i);
    std::vector<uint8_t> indexed = pcx_encode_indexed(64, 48, indices.data(), palette);
    // Cut in the middle of its data: what is left over the cut decoded as indices before.
    std::vector<uint8_t> indexed_cut(indexed.begin(), indexed.begin() + 128 + (indexed.size() - 128) / 2);
    std::vector<uint8_t> short_runs = pcx_raw(4, 2, 1, {0xC3, 0x7F});  // 3 of 8 indices
    append_grey_palette(short_runs);

    // The zero-width and zero-height cases pass 0x10000 to pcx_raw, which stores 0xFFFF in the
    // 16-bit field.
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"3 bits in 7 planes", with_bits(3, 7)},
        {"8 bits in 2 planes", with_bits(8, 2)},
        {"8 bits in 4 planes", with_bits(8, 4)},
        {"1 bit in 1 plane", with_bits(1, 1)},
        {"4 bits in 1 plane", with_bits(4, 1)},
        {"zero width", pcx_raw(0x10000, 2, 3, std::vector<uint8_t>(12, 0))},
        {"zero height", pcx_raw(2, 0x10000, 3, std::vector<uint8_t>(12, 0))},
        {"3 planes, data end in the last line", rgb_cut},
        {"3 planes, a run without its value", pcx_raw(2, 1, 3, {0x10, 0x20, 0x30, 0x40, 0x50, 0xC2})},
        {"1 plane, file cut in its data", indexed_cut},
        {"1 plane, data end before the palette", short_runs},
    };
    // The buffer holds 64 x 48 pixels, large enough for every case, so the buffer-size check is
    // never what refuses these files.
    std::vector<uint32_t> dst(64 * 48);
    for (const Case& c : cases) {
        write_file("bad.pcx", c.file);
        // Both loaders are driven with the same file and must end with the same single line.
        Ending end = run_to_end([&] { pcx_load_pixels("bad.pcx", dst.data(), uint32_t(dst.size())); });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, "FILE ERROR: pcx file is damaged (bad.pcx)\n") << c.what;
        end = run_to_end([] { image_load_pcx("bad.pcx"); });
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, "FILE ERROR: pcx file is damaged (bad.pcx)\n") << c.what;
    }
    // The whole files they were cut from load.
    for (const auto& whole : {rgb, indexed}) {
        write_file("good.pcx", whole);
        // The uncut files loading shows that the refusals above come from the cuts, not from the
        // encoders.
        pcx_load_pixels("good.pcx", dst.data(), uint32_t(dst.size()));
        EXPECT_EQ(last_image_width, 64u);
    }
}

// libjpeg's warnings about data cut short or corrupt refuse the file as its errors do; a
// harmless one (a newer JFIF revision in the header) does not.
TEST_F(Images, DamagedJpegEndsWithOneLine) {
    std::vector<uint32_t> frame(48 * 32);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    // This saved file is the source of every damaged variant below.
    jpeg_save("whole.jpg", 48, 32, frame.data(), 90);
    std::vector<uint8_t> jpeg;
    {
        FILE* f = std::fopen("whole.jpg", "rb");
        int c;
        while ((c = std::fgetc(f)) != EOF) jpeg.push_back(uint8_t(c));
        std::fclose(f);
    }
    const size_t scan = jpeg.size() / 2;  // inside the entropy-coded data
    std::vector<uint8_t> cut(jpeg.begin(), jpeg.begin() + ptrdiff_t(scan));
    std::vector<uint8_t> no_end(jpeg.begin(), jpeg.end() - 2);  // without its EOI marker
    std::vector<uint8_t> extraneous = jpeg;  // after the JFIF segment, before the next marker
    // The JFIF segment's big-endian length at bytes 4-5 counts its own two bytes, so offset 4 +
    // length is where the next marker should begin. The three bytes are inserted exactly there.
    extraneous.insert(extraneous.begin() + 4 + (jpeg[4] << 8 | jpeg[5]), {0x12, 0x34, 0x56});
    std::vector<uint8_t> marker = jpeg;  // a restart marker where none may be
    // 0xFF 0xD3 is a restart marker, placed in a scan that has no restart interval.
    marker[scan] = 0xFF;
    marker[scan + 1] = 0xD3;
    std::vector<uint8_t> huffman = jpeg;  // a run of one bits (stuffed 0xFF bytes): no code is that long
    // Four stuffed 0xFF 0x00 pairs decode as 32 one bits in a row.
    for (size_t i = 0; i < 8; i += 2) huffman[scan + i] = 0xFF, huffman[scan + i + 1] = 0x00;

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* warning;  // libjpeg's own line on standard error
    } cases[] = {
        {"cut in its data", cut, "Premature end of JPEG file"},
        {"no end marker", no_end, "Premature end of JPEG file"},
        {"bytes between two markers", extraneous, "Corrupt JPEG data: 3 extraneous bytes"},
        {"stray marker in the data", marker, "Corrupt JPEG data"},
        {"bad Huffman code", huffman, "Corrupt JPEG data: bad Huffman code"},
    };
    std::vector<uint32_t> dst(48 * 32);
    for (const Case& c : cases) {
        write_file("bad.jpg", c.file);
        // libjpeg prints its warnings on standard error. Capturing it lets the test check both the
        // warning and the loader's own line on standard output.
        testing::internal::CaptureStderr();
        Ending end = run_to_end([&] { image_load_jpeg("bad.jpg", dst.data(), uint32_t(dst.size())); });
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, "FILE ERROR: error loading JPEG file (bad.jpg)\n") << c.what;
        EXPECT_NE(err.find(c.warning), std::string::npos) << c.what << ": " << err;
    }
    // The uncut file is decoded once to serve as the reference picture for the revision check.
    image_load_jpeg("whole.jpg", dst.data(), uint32_t(dst.size()));
    EXPECT_EQ(last_image_width, 48u);
    const std::vector<uint32_t> whole = dst;

    std::vector<uint8_t> revision = jpeg;  // JFIF 2.01: libjpeg warns, the picture is whole
    // The APP0 identifier is "JFIF" plus its terminating zero at bytes 6-10, so the version bytes
    // follow at 11 and 12.
    ASSERT_EQ(std::string(revision.begin() + 6, revision.begin() + 11), std::string("JFIF", 5));
    revision[11] = 2, revision[12] = 1;
    write_file("revision.jpg", revision);
    dst.assign(dst.size(), 0);
    testing::internal::CaptureStderr();
    image_load_jpeg("revision.jpg", dst.data(), uint32_t(dst.size()));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown JFIF revision number 2.01"), std::string::npos);
    // This warning does not stop decoding: the picture must match the uncut decode pixel for
    // pixel.
    EXPECT_EQ(dst, whole);
}

TEST_F(Images, JpegColourGreyAndFromACompressedPackEntry) {
    // Quadrants red, green, blue, white: channel order survives writing and reading.
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::vector<uint32_t> frame(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) frame[size_t(y * 32 + x)] = colours[(y / 16) * 2 + x / 16];
    // Quality 100 keeps the quadrant colours within the small tolerance checked below.
    jpeg_save("colour.jpg", 32, 32, frame.data(), 100);
    write_grey_jpeg("grey.jpg", 8, 4, 77);

    std::vector<uint32_t> dst(32 * 32);
    image_load_jpeg("colour.jpg", dst.data(), uint32_t(dst.size()));
    EXPECT_EQ(last_image_width, 32u);
    EXPECT_EQ(last_image_height, 32u);
    for (int q = 0; q < 4; q++) {
        // Each quadrant is sampled at its centre, away from the edges where compression blends
        // neighbouring colours. For q = 3 the sample is (1*16*32) + 8*32 + 16 + 8 = 792, which is
        // row 24, column 24.
        uint32_t p = dst[size_t((q / 2) * 16 * 32 + 8 * 32 + (q % 2) * 16 + 8)];
        EXPECT_EQ(p >> 24, 0u);
        // Each channel may drift by up to 6 after lossy compression; byte 3 must stay zero
        // exactly.
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(int((p >> (8 * c)) & 0xFF), int((colours[q] >> (8 * c)) & 0xFF), 6) << q << "/" << c;
    }

    image_load_jpeg("grey.jpg", dst.data(), uint32_t(dst.size()));
    EXPECT_EQ(last_image_width, 8u);
    EXPECT_EQ(last_image_height, 4u);
    // A grey sample of 77 is copied into all three channels; dst[31] is the last pixel of the 8 x
    // 4 picture.
    EXPECT_EQ(dst[0], 77u * 0x010101u);
    EXPECT_EQ(dst[31], 77u * 0x010101u);

    std::vector<uint8_t> jpeg;
    {
        FILE* f = std::fopen("colour.jpg", "rb");
        int c;
        while ((c = std::fgetc(f)) != EOF) jpeg.push_back(uint8_t(c));
        std::fclose(f);
    }
    // The same JPEG bytes go into a pack entry stored gzip-compressed. Loading by the entry's name
    // must give the same pixels as the file on disk.
    std::vector<uint8_t> pack, zipped = gzip(jpeg);
    pack_entry(pack, "data\\tex.jpg", "ZLIB", jpeg, &zipped);
    open_pack(pack);
    std::vector<uint32_t> again(32 * 32);
    image_load_jpeg("data\\tex.jpg", again.data(), uint32_t(again.size()));
    // dst was overwritten by the grey picture, so the disk copy is loaded again for the
    // comparison.
    image_load_jpeg("colour.jpg", dst.data(), uint32_t(dst.size()));  // from disk
    EXPECT_EQ(again, dst);
}

TEST_F(Images, LoadFailuresEndWithOneLine) {
    // The header alone claims 100 x 100 pixels against a 100-word buffer. With no data present,
    // the refusal must come from the size check.
    write_file("big.pcx", pcx_raw(100, 100, 3, {}));
    // 0x2000 x 0x4000 is 2^27 pixels. image_load_pcx has no caller buffer, yet still refuses a
    // picture this large.
    write_file("huge.pcx", pcx_raw(0x2000, 0x4000, 3, {}));
    // At 50 bytes the file is shorter than the 128-byte header.
    write_file("short.pcx", std::vector<uint8_t>(50, 0));
    // A one-plane picture needs the 0x0C palette at its end; this file has none.
    write_file("nopal.pcx", pcx_raw(2, 2, 1, {1, 2, 3, 4}));
    write_file("bad.jpg", bytes_of("\xFF\xD8 this is not really a JPEG file at all"));
    std::vector<uint32_t> frame(64 * 64, 0x123456);
    jpeg_save("big.jpg", 64, 64, frame.data(), 90);
    std::vector<uint32_t> dst(100);
    // The lambdas capture d by value, so each case writes into the same 100-word buffer.
    uint32_t* d = dst.data();

    struct Case {
        const char* what;
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {"missing picture", [] { image_load_pcx("Data\\Nope.pcx"); }, "pcx file doesn't exist Data\\Nope.pcx\n"},
        {"missing pcx", [d] { pcx_load_pixels("data\\nope.pcx", d, 100); },
         "FILE ERROR: pcx file doesn't exist (data\\nope.pcx)\n"},
        {"missing jpeg", [d] { image_load_jpeg("data\\nope.jpg", d, 100); },
         "FILE ERROR: JPEG file doesn't exist (data\\nope.jpg)\n"},
        {"pcx over the buffer", [d] { pcx_load_pixels("big.pcx", d, 100); },
         "FILE ERROR: picture too large for its buffer (big.pcx)\n"},
        {"jpeg over the buffer", [d] { image_load_jpeg("big.jpg", d, 100); },
         "FILE ERROR: picture too large for its buffer (big.jpg)\n"},
        {"pcx over the limit", [] { image_load_pcx("huge.pcx"); },
         "FILE ERROR: picture too large for its buffer (huge.pcx)\n"},
        {"pcx shorter than its header", [] { image_load_pcx("short.pcx"); },
         "FILE ERROR: pcx file is damaged (short.pcx)\n"},
        {"palette picture without a palette", [d] { pcx_load_pixels("nopal.pcx", d, 100); },
         "FILE ERROR: pcx file is damaged (nopal.pcx)\n"},
        {"damaged jpeg", [d] { image_load_jpeg("bad.jpg", d, 100); }, "FILE ERROR: error loading JPEG file (bad.jpg)\n"},
    };
    for (const Case& c : cases) {
        // Each call runs to its end; only the status and the single output line are compared.
        Ending end = run_to_end(c.call);
        EXPECT_EQ(end.status, 1) << c.what;
        EXPECT_EQ(end.out, c.line) << c.what;
    }
}

TEST_F(Images, LoadPixelsChoosesByExtension) {
    std::vector<uint32_t> red(8 * 8, 0xFF0000);
    jpeg_save("pic.jpg", 8, 8, red.data(), 100);
    uint32_t blue = 0x0000FF;
    write_file("pic.pcx", pcx_encode_rgb(1, 1, &blue));

    struct Case {
        int substitution;
        const char* name;
        const char* name_after;
        uint32_t width_after;  // 8: the JPEG, 1: the PCX, 999: nothing loaded
        const char* out;
    } cases[] = {
        {1, "pic.tga", "pic.jpg", 8, ""},   {1, "pic.png", "pic.jpg", 8, ""},
        {1, "pic.gif", "pic.jpg", 8, ""},   {1, "pic.pcx", "pic.pcx", 1, ""},
        {0, "pic.jpg", "pic.jpg", 8, ""},   {0, "pic.tga", "pic.tga", 999, "tga not supported yet...\n"},
        {0, "pic.png", "pic.png", 999, ""}, {0, "pic.PCX", "pic.PCX", 999, ""},
        {1, "pc", "pc", 999, ""},
    };
    for (const Case& c : cases) {
        // With substitution on, tga, png and gif names are rewritten to .jpg and a pcx name is
        // kept. With it off, only .jpg loads, and names matching neither rule (the upper-case PCX,
        // or "pc" with no extension) load nothing and print nothing.
        jpeg_substitution = c.substitution;
        // The loader sets this value only when a picture loads, so 999 remaining afterwards means
        // nothing was read.
        last_image_width = 999;
        std::vector<uint32_t> dst(64, 0xDEADBEEF);
        // The loader can rewrite the extension in the caller's string, so it gets a writable copy
        // whose text is compared afterwards.
        std::string name = c.name;
        testing::internal::CaptureStdout();
        image_load_pixels(name.data(), dst.data(), uint32_t(dst.size()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.name;
        EXPECT_EQ(name, c.name_after) << c.name;
        EXPECT_EQ(last_image_width, c.width_after) << c.name;
        if (c.width_after == 999) {
            EXPECT_EQ(dst[0], 0xDEADBEEFu) << c.name;
        }
    }
    // The global is reset so that later tests see substitution off.
    jpeg_substitution = 0;
}

// The two resampler checks are independent of the fixture's files.
TEST(Texture, Resample256) {
    std::vector<uint32_t> wide(512 * 128), dst(256 * 256);
    // Each source pixel holds its own index, so every output value shows which source pixel it
    // came from.
    for (uint32_t i = 0; i < wide.size(); i++) wide[i] = i;
    texture_resample_256(512, 128, wide.data(), dst.data());
    for (uint32_t v : {0u, 1u, 2u, 255u})
        for (uint32_t u : {0u, 1u, 255u}) EXPECT_EQ(dst[v * 256 + u], (v / 2) * 512 + 2 * u) << v << "," << u;

    std::vector<uint32_t> same(256 * 256);
    for (uint32_t i = 0; i < same.size(); i++) same[i] = i * 2654435761u;
    // A 256 x 256 source must come through unchanged.
    texture_resample_256(256, 256, same.data(), dst.data());
    EXPECT_EQ(dst, same);
}
