// virrtool image: a PCX or JPEG picture through the demo's own loaders, saved as PNG.
#include <cstdio>
#include <cstring>
#include <string>

#include "content/lib/png_write.h"
#include "resources/image.h"
#include "resources/memory.h"
#include "virrtool/command.h"

static int cmd_image(int argc, char** argv);
static VirrCommand image_command(
    "image", "convert a PCX or JPEG picture to PNG through the demo's loaders",
    "virrtool image IN OUT.png\n"
    "  IN is read as JPEG when it starts like one, otherwise as PCX; OUT is an 8-bit RGB PNG\n"
    "  of exactly the picture's width and height",
    cmd_image);

static bool starts_like_jpeg(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    unsigned char magic[2] = {0, 0};
    size_t n = std::fread(magic, 1, 2, f);
    std::fclose(f);
    return n == 2 && magic[0] == 0xFF && magic[1] == 0xD8;
}

static int cmd_image(int argc, char** argv) {
    if (argc != 3) return virr_usage_error(image_command, "expected IN and OUT.png");
    const char* in = argv[1];
    const char* out = argv[2];
    Image image{};
    if (starts_like_jpeg(in)) {
        // The loader fills a caller's buffer; the largest picture we accept fits this one.
        uint32_t* pixels = static_cast<uint32_t*>(mm_alloc(uint32_t(IMAGE_MAX_PIXELS * 4)));
        image_load_jpeg(in, pixels, uint32_t(IMAGE_MAX_PIXELS));
        image = image_wrap(last_image_width, last_image_height, pixels);
    } else {
        image = image_load_pcx(in);
    }
    if (image.width == 0 || image.height == 0) {
        std::fprintf(stderr, "virrtool image: %s: empty picture\n", in);
        return 1;
    }
    if (!png_write_rgb(out, int(image.width), int(image.height), image.pixels)) {
        std::fprintf(stderr, "virrtool image: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
