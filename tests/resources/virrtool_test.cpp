// virrtool pack and image, run as the scripts run them.
#include <png.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "content/lib/pcx_write.h"
#include "resources/screenshot.h"
#include "resources_fixture.h"
#include "support/sanitizer.h"

#ifdef VIRRTOOL_PATH

using Virrtool = ResourcesTest;

struct ToolRun {
    int status;
    std::string out, err;
};

static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// shell_prefix runs in the same shell first (a memory limit, say).
static ToolRun virrtool(const std::string& args, const std::string& shell_prefix = "") {
    int raw = std::system((shell_prefix + std::string(VIRRTOOL_PATH) + " " + args + " >out.txt 2>err.txt").c_str());
    ToolRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp("out.txt"), slurp("err.txt")};
    std::remove("out.txt");
    std::remove("err.txt");
    return r;
}

TEST_F(Virrtool, PackCreateListExtract) {
    write_file("in/Data/Load.PCX", bytes_of("picture bytes"));
    write_file("in/Data/Tex.JPG", bytes_of("jpeg bytes"));
    write_file("in/music.mp3", std::vector<uint8_t>(5000, 'm'));
    write_file("in/a.txt", {});

    ASSERT_EQ(virrtool("pack create one.dat in").status, 0);
    ASSERT_EQ(virrtool("pack create two.dat in").status, 0);
    EXPECT_EQ(slurp("one.dat"), slurp("two.dat"));  // same input, same bytes

    ToolRun list = virrtool("pack list one.dat");
    EXPECT_EQ(list.status, 0);
    std::istringstream lines(list.out);
    std::string a, load, tex, music;
    std::getline(lines, a);
    std::getline(lines, load);
    std::getline(lines, tex);
    std::getline(lines, music);
    EXPECT_EQ(a.substr(0, a.rfind('\t')), "a.txt\tZLIB\t0");
    EXPECT_EQ(load.substr(0, load.rfind('\t')), "data\\load.pcx\tZLIB\t13");
    EXPECT_EQ(tex, "data\\tex.jpg\tNCMP\t10\t10");
    EXPECT_EQ(music.substr(0, music.rfind('\t')), "music.mp3\tZLIB\t5000");

    ASSERT_EQ(virrtool("pack create stored.dat in --store").status, 0);
    EXPECT_NE(virrtool("pack list stored.dat").out.find("music.mp3\tNCMP\t5000\t5000\n"), std::string::npos);

    EXPECT_EQ(virrtool("pack extract one.dat 'DATA\\LOAD.PCX' load.out").status, 0);
    EXPECT_EQ(slurp("load.out"), "picture bytes");
    EXPECT_EQ(virrtool("pack extract one.dat music.mp3 music.out").status, 0);
    EXPECT_EQ(slurp("music.out"), std::string(5000, 'm'));

    ToolRun missing = virrtool("pack extract one.dat nothing.pcx x.out");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "FILE ERROR: File not found in library (nothing.pcx)\n");

    ToolRun usage = virrtool("pack create only-one");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
    EXPECT_EQ(virrtool("pack --help").status, 0);

    // A damaged header claiming nearly 4 GiB for a few bytes: one line, no attempt to hold it all.
    std::vector<uint8_t> claims, packed = gzip(bytes_of("a few bytes"));
    pack_entry(claims, "big", "ZLIB", bytes_of("a few bytes"), &packed);
    claims[3 + 1 + 4] = claims[3 + 1 + 4 + 1] = claims[3 + 1 + 4 + 2] = claims[3 + 1 + 4 + 3] = 0xFF;
    write_file("claims.dat", claims);
    ToolRun claimed = virrtool("pack extract claims.dat big big.out", virr_memory_cap_1g());
    EXPECT_EQ(claimed.status, 1);
    EXPECT_EQ(claimed.out, "FILE ERROR: Library file is damaged (./claims.dat)\n");
}

// pack list, pack extract and the show (bench loads it as the demo does) refuse the same
// packs, through the one rule of pack_check.
TEST_F(Virrtool, DamagedPackIsRefusedAlikeEverywhere) {
    std::vector<uint8_t> trailing = stored_length_off_pack(0);
    trailing.insert(trailing.end(), {'d', 'a', 't', 'a'});
    std::vector<uint8_t> crc = stored_length_off_pack(0);
    const std::string first = "data\\trapp.3ds";
    const size_t stored = crc[stored_field(first)] | size_t(crc[stored_field(first) + 1]) << 8;
    crc[stored_field(first) + 4 + stored - 8] ^= 0x01;  // the first entry's CRC-32
    struct Case {
        const char* what;
        std::vector<uint8_t> pack;
    } cases[] = {
        {"bytes after the last entry", trailing},
        {"stored length 3 bytes long", stored_length_off_pack(3)},
        {"stored length 3 bytes short", stored_length_off_pack(-3)},
        {"crc-32 of an entry changed", crc},
    };
    for (const Case& c : cases) {
        write_file("virr.dat", c.pack);
        ToolRun list = virrtool("pack list virr.dat");
        EXPECT_EQ(list.status, 1) << c.what;
        EXPECT_NE(list.err.find("damaged pack"), std::string::npos) << c.what << ": " << list.err;
        ToolRun extract = virrtool("pack extract virr.dat 'data\\tun1.3ds' tun1.out");
        EXPECT_EQ(extract.status, 1) << c.what;
        EXPECT_EQ(extract.out, "FILE ERROR: Library file is damaged (./virr.dat)\n") << c.what;
        ToolRun bench = virrtool("bench --size 32x24 --frames 1");
        EXPECT_EQ(bench.status, 1) << c.what;
        EXPECT_EQ(bench.out, "FILE ERROR: Library file is damaged (virr.dat)\n") << c.what;
    }
    write_file("virr.dat", stored_length_off_pack(0));
    ToolRun list = virrtool("pack list virr.dat");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out.substr(list.out.find('\n') + 1), "data\\tun1.3ds\tNCMP\t6\t6\n");
    EXPECT_EQ(virrtool("pack extract virr.dat 'data\\tun1.3ds' tun1.out").status, 0);
    EXPECT_EQ(slurp("tun1.out"), "tunnel");
}

static std::vector<uint32_t> read_png(const char* path, uint32_t& width, uint32_t& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr);
    width = image.width;
    height = image.height;
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = uint32_t(rgb[i * 3]) << 16 | uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return pixels;
}

TEST_F(Virrtool, ImageWritesThePictureAsPng) {
    std::vector<uint32_t> pixels(5 * 3);
    for (uint32_t i = 0; i < pixels.size(); i++) pixels[i] = i * 0x0F1E2D;
    write_file("odd.pcx", pcx_encode_rgb(5, 3, pixels.data()));
    ASSERT_EQ(virrtool("image odd.pcx odd.png").status, 0);
    uint32_t w = 0, h = 0;
    EXPECT_EQ(read_png("odd.png", w, h), pixels);
    EXPECT_EQ(w, 5u);
    EXPECT_EQ(h, 3u);

    std::vector<uint32_t> grey(24 * 10, 0x808080);
    jpeg_save("pic.jpg", 24, 10, grey.data(), 100);
    ASSERT_EQ(virrtool("image pic.jpg pic.png").status, 0);
    read_png("pic.png", w, h);
    EXPECT_EQ(w, 24u);
    EXPECT_EQ(h, 10u);

    ToolRun missing = virrtool("image none.pcx none.png");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "pcx file doesn't exist none.pcx\n");
    EXPECT_EQ(virrtool("image one-argument").status, 2);
}

#endif
