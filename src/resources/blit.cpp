#include "resources/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "resources/frame_list.h"
#include "resources/memory.h"

// The part of a source rectangle that lands inside the destination.
struct BlitSpan {
    uint32_t src_x, src_y;  // first source column and row drawn
    uint32_t dst_x, dst_y;
    uint32_t width, height;  // 0: nothing to draw
};

// Cuts the rectangle of w x h at (x, y) to columns 0..limit_w-1 and rows 0..limit_h-1.
// The cut-off part on the left and above moves the source start with it.
static BlitSpan blit_clip(int64_t x, int64_t y, int64_t w, int64_t h, int64_t limit_w, int64_t limit_h) {
    BlitSpan span{};
    w = std::min(w, limit_w - x);
    h = std::min(h, limit_h - y);
    if (x < 0) {
        span.src_x = uint32_t(std::min(-x, w < 0 ? 0 : w));
        w += x;
        x = 0;
    }
    if (y < 0) {
        span.src_y = uint32_t(std::min(-y, h < 0 ? 0 : h));
        h += y;
        y = 0;
    }
    if (w <= 0 || h <= 0) return BlitSpan{};
    span.dst_x = uint32_t(x);
    span.dst_y = uint32_t(y);
    span.width = uint32_t(w);
    span.height = uint32_t(h);
    return span;
}

static BlitSpan blit_clip(int32_t x, int32_t y, const Image& src, const Image& dst) {
    return blit_clip(x, y, src.width, src.height, dst.width, dst.height);
}

// The command drawing a span: target rows dst_y.. of dst, `value` and `bias` its parameters.
static FrameCommand span_command(FrameKind kind, const BlitSpan& span, const Image& dst, uint32_t value = 0,
                                 int32_t bias = 0) {
    FrameCommand c{};
    c.kind = kind;
    c.first_row = int32_t(span.dst_y);
    c.end_row = int32_t(span.dst_y + span.height);
    c.row_words = c.last_row_words = span.width;
    c.value = value;
    c.bias = bias;
    const uintptr_t stride = uintptr_t(dst.width) * 4;
    c.access[0] = frame_access(uintptr_t(dst.pixels), stride, uintptr_t(span.dst_x) * 4, c.first_row, c.end_row,
                               span.width * 4, true);
    c.access_count = 1;
    return c;
}

// Adds a source read at the span's own offset: target row y reads its row y - dst_y + src_y.
static void span_reads(FrameCommand& c, const BlitSpan& span, const Image& src) {
    const uintptr_t stride = uintptr_t(src.width) * 4;
    const uintptr_t origin = uintptr_t(src.pixels) + (uintptr_t(span.src_y) - uintptr_t(span.dst_y)) * stride;
    c.access[c.access_count++] =
        frame_access(origin, stride, uintptr_t(span.src_x) * 4, c.first_row, c.end_row, span.width * 4, false);
}

void image_blit_keyed(int32_t x, int32_t y, const Image& src, const Image& dst) {
    const BlitSpan span = blit_clip(x, y, src, dst);
    FrameCommand c = span_command(FRAME_KEYED, span, dst);
    span_reads(c, span, src);
    frame_submit(c);
}

void image_blit_fade(int32_t x, int32_t y, uint8_t level, const Image& src, const Image& dst) {
    const BlitSpan span = blit_clip(x, y, src, dst);
    FrameCommand c = span_command(FRAME_FADE, span, dst, level);
    span_reads(c, span, src);
    frame_submit(c);
}

void image_blit_fade_map(int32_t x, int32_t y, int32_t bias, const Image& src, const Image& map, const Image& dst) {
    // The map moves with the source; a map smaller than the source limits what is drawn
    // rather than being read past its end.
    BlitSpan span = blit_clip(x, y, std::min(src.width, map.width), std::min(src.height, map.height), dst.width,
                              dst.height);
    // Beyond +-256 the clamped level no longer changes; this also keeps the sum in range.
    FrameCommand c = span_command(FRAME_FADE_MAP, span, dst, 0, std::clamp(bias, -256, 256));
    span_reads(c, span, src);
    span_reads(c, span, map);
    frame_submit(c);
}

void image_blit_add(int32_t x, int32_t y, const Image& src, const Image& dst, uint8_t level_blue,
                    uint8_t level_green, uint8_t level_red) {
    // This one stops one short of the right and bottom edges.
    BlitSpan span = blit_clip(x, y, src.width, src.height, int64_t(dst.width) - 1, int64_t(dst.height) - 1);
    const uint32_t levels = uint32_t(level_blue) | uint32_t(level_green) << 8 | uint32_t(level_red) << 16;
    FrameCommand c = span_command(FRAME_ADD, span, dst, levels);
    span_reads(c, span, src);
    frame_submit(c);
}

// A run of `count` words as rows of the frame's width: word i is at row i / width.
static FrameCommand words_command(FrameKind kind, uint32_t* dst, uint32_t count, uint32_t value = 0) {
    FrameCommand c{};
    const uint32_t width = frame_row_words();
    c.kind = kind;
    c.first_row = 0;
    c.end_row = int32_t((uint64_t(count) + width - 1) / width);
    c.row_words = width;
    c.last_row_words = count - uint32_t(c.end_row - 1) * width;
    c.value = value;
    c.access[0] = frame_access(uintptr_t(dst), uintptr_t(width) * 4, 0, 0, c.end_row, c.last_row_words * 4, true);
    c.access_count = 1;
    return c;
}

static void words_reads(FrameCommand& c, const uint32_t* src) {
    c.access[c.access_count++] =
        frame_access(uintptr_t(src), uintptr_t(c.row_words) * 4, 0, 0, c.end_row, c.last_row_words * 4, false);
}

void pixels_copy(uint32_t* dst, const uint32_t* src, uint32_t bytes) {
    if (bytes / 4 == 0) return;
    FrameCommand c = words_command(FRAME_COPY, dst, bytes / 4);
    words_reads(c, src);
    frame_submit(c);
}

void pixels_fill(uint32_t* dst, uint32_t value, uint32_t bytes) {
    if (bytes / 4 == 0) return;
    frame_submit(words_command(FRAME_FILL, dst, bytes / 4, value));
}

void pixels_invert(const uint32_t* src, uint32_t* dst, uint32_t count) {
    if (count == 0) return;
    FrameCommand c = words_command(FRAME_INVERT, dst, count);
    words_reads(c, src);
    frame_submit(c);
}

void image_resample(Image& image, const Image& reference, int32_t design_width, int32_t design_height) {
    const double new_width = std::trunc(double(reference.width) / design_width * image.width);
    const double new_height = std::trunc(double(reference.height) / design_height * image.height);
    // A design size of 0 or below, or an empty picture, has no sensible scale: keep it.
    if (!(new_width >= 1 && new_height >= 1 && new_width * new_height <= double(IMAGE_MAX_PIXELS)) ||
        image.width == 0 || image.height == 0)
        return;
    const uint32_t width = uint32_t(new_width), height = uint32_t(new_height);
    frame_run();  // the picture is read and freed here, outside the frame
    uint32_t* pixels = static_cast<uint32_t*>(mm_alloc(width * height * 4));
    const float step_x = float(image.width) / float(width);
    const float step_y = float(image.height) / float(height);
    // Single-precision accumulators, as the pictures were always scaled; the clamps only
    // guard against rounding running past the last source pixel.
    uint32_t* out = pixels;
    float source_y = 0;
    for (uint32_t y = 0; y < height; y++, source_y += step_y) {
        const uint32_t* row = image.pixel_block + size_t(std::min(uint32_t(source_y), image.height - 1)) * image.width;
        float source_x = 0;
        for (uint32_t x = 0; x < width; x++, source_x += step_x) *out++ = row[std::min(uint32_t(source_x), image.width - 1)];
    }
    mm_free(image.pixel_block);
    image.width = width;
    image.height = height;
    image.pixels = pixels;
    image.pixel_block = pixels;
}
