// Pictures in memory: one 32-bit word per pixel, 0x00RRGGBB (byte 0 blue, 1 green, 2 red),
// rows top first without gaps. Loaders for PCX and JPEG files read through virtual files.
#pragma once
#include <cstdint>

// A plain record copied by value; copies share the pixel memory.
struct Image {
    char name[256];         // left unset by the constructors; nothing reads it
    uint32_t width;         // also the row length used to address pixels
    uint32_t height;
    uint32_t* pixels;       // may be moved inside the block (scrolling)
    uint32_t* pixel_block;  // start of the owning memory; never moved
};

// Size of the most recent picture loaded into a caller's buffer.
extern uint32_t last_image_width;
extern uint32_t last_image_height;
// When 1, names ending in "gif", "tga", "tif" or "png" are loaded as ".jpg" (set by the demo).
extern int jpeg_substitution;

// Largest picture image_load_pcx accepts (pixels), so a damaged header cannot ask for
// gigabytes.
constexpr uint64_t IMAGE_MAX_PIXELS = uint64_t(1) << 26;

// A new image from a PCX file. Missing file: "pcx file doesn't exist %s\n", status 1.
// Both PCX loaders take 8 bits per pixel in 1 plane (palette) or 3 planes (red, green,
// blue); any other combination, a zero width or height, or run-length data that end before
// the picture is complete: file_error("pcx file is damaged", name).
Image image_load_pcx(const char* name);
// A new image of that size, every pixel 0.
Image image_create(uint32_t width, uint32_t height);
// An image over existing memory; nothing is allocated or copied.
Image image_wrap(uint32_t width, uint32_t height, uint32_t* pixels);

// The loaders into a caller's buffer of dst_capacity pixels. A picture with more pixels
// than that is refused with file_error. Rows are exactly the picture's width.
// By the name's last three characters: "jpg", "pcx", "tga" (not supported), and with
// jpeg_substitution "gif"/"tga"/"tif"/"png" rewritten in place to "jpg".
void image_load_pixels(char* name, uint32_t* dst, uint32_t dst_capacity);
void pcx_load_pixels(const char* name, uint32_t* dst, uint32_t dst_capacity);
// libjpeg's errors and its warnings (data cut short or corrupt) alike:
// file_error("error loading JPEG file", name), after libjpeg's own message on stderr.
void image_load_jpeg(const char* name, uint32_t* dst, uint32_t dst_capacity);

// Nearest-neighbour scaling to 256 x 256 (dst row length 256).
void texture_resample_256(uint32_t src_width, uint32_t src_height, const uint32_t* src, uint32_t* dst);
