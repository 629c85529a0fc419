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
    "  IN is read as JPEG when it starts like one, as PCX when it starts like one (and is\n"
    "  refused otherwise); OUT is an 8-bit RGB PNG of exactly the picture's width and height",
    cmd_image);

enum class PictureKind { MISSING, JPEG, PCX, OTHER };

// By the first bytes: JPEG's start-of-image marker, or a PCX header (maker 0x0A, run-length
// encoding 1).
static PictureKind picture_kind(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return PictureKind::MISSING;
    unsigned char magic[3] = {0, 0, 0};
    size_t n = std::fread(magic, 1, 3, f);
    std::fclose(f);
    if (n >= 2 && magic[0] == 0xFF && magic[1] == 0xD8) return PictureKind::JPEG;
    if (n == 3 && magic[0] == 0x0A && magic[2] == 1) return PictureKind::PCX;
    return PictureKind::OTHER;
}

static int cmd_image(int argc, char** argv) {
    if (argc != 3) return virr_usage_error(image_command, "expected IN and OUT.png");
    const char* in = argv[1];
    const char* out = argv[2];
    Image image{};
    switch (picture_kind(in)) {
        case PictureKind::MISSING:
            return virr_fail(image_command, "cannot open %s", in);
        case PictureKind::OTHER:
            return virr_fail(image_command, "%s is not a PCX or JPEG picture", in);
        case PictureKind::JPEG: {
            // The loader fills a caller's buffer; the largest picture we accept fits this one.
            uint32_t* pixels = static_cast<uint32_t*>(mm_alloc(uint32_t(IMAGE_MAX_PIXELS * 4)));
            image_load_jpeg(in, pixels, uint32_t(IMAGE_MAX_PIXELS));
            image = image_wrap(last_image_width, last_image_height, pixels);
            break;
        }
        case PictureKind::PCX:
            image = image_load_pcx(in);
            break;
    }
    if (image.width == 0 || image.height == 0) return virr_fail(image_command, "%s: empty picture", in);
    if (!png_write_rgb(out, int(image.width), int(image.height), image.pixels))
        return virr_fail(image_command, "cannot write %s", out);
    return 0;
}
