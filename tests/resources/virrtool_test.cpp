// virrtool pack and image, run as the scripts run them.
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/lib/pcx_write.h"
#include "content/lib/write3ds.h"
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

    // A shell user's '/' finds the entry stored with '\'.
    EXPECT_EQ(virrtool("pack extract one.dat data/Load.pcx slash.out").status, 0);
    EXPECT_EQ(slurp("slash.out"), "picture bytes");

    // The loaders' lines are errors here: standard error, nothing on standard output.
    ToolRun missing = virrtool("pack extract one.dat nothing.pcx x.out");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "virrtool pack: FILE ERROR: File not found in library (nothing.pcx)\n");

    // A usage error is one line pointing at the help, not the help itself.
    ToolRun usage = virrtool("pack create only-one");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, "virrtool pack: create takes OUT and DIR; see 'virrtool pack --help'\n");
    EXPECT_EQ(virrtool("pack --help").status, 0);

    // A damaged header claiming nearly 4 GiB for a few bytes: one line, no attempt to hold it all.
    std::vector<uint8_t> claims, packed = gzip(bytes_of("a few bytes"));
    pack_entry(claims, "big", "ZLIB", bytes_of("a few bytes"), &packed);
    claims[3 + 1 + 4] = claims[3 + 1 + 4 + 1] = claims[3 + 1 + 4 + 2] = claims[3 + 1 + 4 + 3] = 0xFF;
    write_file("claims.dat", claims);
    ToolRun claimed = virrtool("pack extract claims.dat big big.out", virr_memory_cap_1g());
    EXPECT_EQ(claimed.status, 1);
    EXPECT_EQ(claimed.err, "virrtool pack: FILE ERROR: Library file is damaged (./claims.dat)\n");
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
        EXPECT_EQ(extract.err, "virrtool pack: FILE ERROR: Library file is damaged (./virr.dat)\n") << c.what;
        ToolRun bench = virrtool("bench --size 32x24 --frames 1");
        EXPECT_EQ(bench.status, 1) << c.what;
        // The first line; the headless display's message box repeats it under the caption.
        EXPECT_EQ(bench.err.substr(0, bench.err.find('\n') + 1),
                  "virrtool bench: FILE ERROR: Library file is damaged (virr.dat)\n") << c.what;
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

    EXPECT_EQ(virrtool("image one-argument").status, 2);
}

// Mistakes a user makes: each ends with one line on standard error naming what is wrong,
// nothing on standard output, status 1 for input the command cannot use and 2 for a
// command line it does not understand, and leaves no file behind.
TEST_F(Virrtool, RefusesMistakesWithAStatusAndALine) {
    std::vector<uint32_t> pixels(4 * 4, 0x123456);
    write_file("pic.pcx", pcx_encode_rgb(4, 4, pixels.data()));
    Scene3dsDesc scene;
    scene.meshes = {{"box", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 0}}}};
    scene.keyframer = true;
    scene.first_frame = 10;
    scene.last_frame = 40;
    ASSERT_TRUE(write3ds_file("scene.3ds", scene));

    struct Case {
        const char* args;
        int status;
        const char* message;    // part of standard error
        const char* not_made;   // a path that must not exist afterwards
    };
    const Case cases[] = {
        {"image scene.3ds out.png", 1, "scene.3ds is not a PCX or JPEG picture", "out.png"},
        {"image none.pcx out.png", 1, "cannot open none.pcx", "out.png"},
        {"mp3 pic.pcx out.raw", 1, "virrtool mp3: MP3 ERROR: no audio in pic.pcx", "out.raw"},
        {"3ds-info pic.pcx", 1, "virrtool 3ds-info: FILE ERROR: Not a valid 3ds file (pic.pcx)", nullptr},
        {"pack list pic.pcx", 1, "virrtool pack: pic.pcx: not a pack file", nullptr},
        {"render scene.3ds out.png --frame -5", 1, "frame -5 is outside the scene's frames 0 to 40", "out.png"},
        {"render scene.3ds out.png --frame 41", 1, "frame 41 is outside the scene's frames 0 to 40", "out.png"},
        {"render scene.3ds out.png --size 0x10", 2, "each side from 1 to 16384 and at most 67108864 pixels", "out.png"},
        {"render scene.3ds out.png --size 9000x9000", 2, "at most 67108864 pixels", "out.png"},
        {"render scene.3ds out.png --bogus", 2, "unknown option --bogus", "out.png"},
        {"bench --bogus", 2, "unknown option --bogus", nullptr},
        {"bench --size 64x48 --bogus 3", 2, "unknown option --bogus", nullptr},
        {"bench --size 20000x10", 2, "each side from 1 to 16384", nullptr},
        {"bench --size 64x48 --segment 6", 2, "--segment wants a whole number from 1 to 5", nullptr},
        {"3ds-info --bogus", 2, "unknown option --bogus", nullptr},
        {"mp3 --bogus in out", 2, "unknown option --bogus", nullptr},
        {"pack list --bogus x", 2, "unknown option --bogus", nullptr},
        {"capture --size 64x48 --fps 2 --out x.avi", 2, "cannot write .avi files", "x.avi"},
        {"capture --size 64x48 --fps 2 --out frames --bogus 1", 2, "unknown option --bogus", "frames"},
        {"capture --size 64x48 --fps 2 --out x.mp4 --quality 52", 2, "--quality wants", "x.mp4"},
        {"capture --size 64x48 --fps 2 --out x.mp4 --preset quick", 2, "--preset wants one of", "x.mp4"},
        {"capture --size 64x48 --fps 2 --out x --start-seconds -1", 2, "--start-seconds wants", "x"},
        {"capture --size 64x48 --fps 2 --out no/such/sub", 1, "the folder no/such does not exist", "no"},
        {"capture --size 64x48 --fps 2 --out no/x.mkv", 1, "the folder no does not exist", "no"},
        // Places no one may write, root included: refused before the show, by the user's name.
        {"capture --size 64x48 --fps 2 --out /sys/clip.mp4", 1, "cannot write /sys/clip.mp4: ", nullptr},
        {"capture --size 64x48 --fps 2 --out /sys/frames", 1, "cannot create the folder /sys/frames: ", nullptr},
        {"--bogus", 2, "unknown option --bogus", nullptr},
        {"frobnicate", 2, "unknown command 'frobnicate'", nullptr},
    };
    for (const Case& c : cases) {
        ToolRun r = virrtool(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        // One line, naming the command it came from (or the tool, for no command).
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
        const std::string command = std::string(c.args).substr(0, std::string(c.args).find(' '));
        const std::string tag = command[0] == '-' || command == "frobnicate" ? "virrtool: " : "virrtool " + command + ": ";
        EXPECT_EQ(r.err.rfind(tag, 0), 0u) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        if (c.not_made) {
            EXPECT_FALSE(std::filesystem::exists(c.not_made)) << c.args;
        }
    }

    // libjpeg's own line comes tagged like the rest.
    std::vector<uint32_t> grey(24 * 10, 0x808080);
    jpeg_save("whole.jpg", 24, 10, grey.data(), 90);
    std::string cut = slurp("whole.jpg");
    write_file("cut.jpg", bytes_of(cut.substr(0, cut.size() / 2)));
    ToolRun damaged = virrtool("image cut.jpg out.png");
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.err, "virrtool image: Premature end of JPEG file\n"
                           "virrtool image: FILE ERROR: error loading JPEG file (cut.jpg)\n");

    // The show draws a scene at its clock modulo the last frame: frames before the first key
    // are drawn too.
    EXPECT_EQ(virrtool("render scene.3ds zero.png --frame 0").status, 0);
    EXPECT_TRUE(std::filesystem::exists("zero.png"));

    // Without ffmpeg a video capture is refused before the show starts.
    ToolRun no_ffmpeg = virrtool("capture --size 64x48 --fps 2 --out x.mp4", "PATH=/nonexistent ");
    EXPECT_EQ(no_ffmpeg.status, 1);
    EXPECT_NE(no_ffmpeg.err.find("ffmpeg is not installed"), std::string::npos) << no_ffmpeg.err;

    ToolRun version = virrtool("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "virrtool " VIRR_VERSION "\n");
}

#endif
