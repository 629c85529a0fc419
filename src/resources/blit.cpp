#include "resources/blit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "resources/bands.h"
#include "resources/frame_pass.h"
#include "resources/blit_rows.h"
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

// Whether span row r reads source row r, rows `width` words apart in both.
static bool rows_line_up(const BlitSpan& span, const Image& src, uint32_t width) {
    return span.src_y == span.dst_y && src.width == width;
}

static bool overlaps(const Image& a, const Image& b) {
    const uintptr_t a0 = uintptr_t(a.pixels), a1 = a0 + uintptr_t(a.width) * a.height * 4;
    const uintptr_t b0 = uintptr_t(b.pixels), b1 = b0 + uintptr_t(b.width) * b.height * 4;
    return a0 < b1 && b0 < a1;
}

// Whether a strip of the destination may read `src` while a frame pass keeps operations.
// A kept strip reads the source rows it needs when they are drawn in the same strip by the
// kept operations that write the source; other rows may not be drawn yet. Kept operations
// write row r of a buffer of the pass's rows in the strip that holds r, and words of a
// buffer of the pass's words by rows of the pass's width; a source of neither shape is
// never written by them.
static bool strips_may_read(const BlitSpan& span, const Image& src) {
    const uint64_t words = uint64_t(src.width) * src.height;
    const bool row_written = frame_pass_takes_rows(int32_t(std::min<uint32_t>(src.height, INT32_MAX)));
    const bool word_written = words <= UINT32_MAX && frame_pass_takes_words(uint32_t(words));
    if (!row_written && !word_written) return true;
    return word_written ? rows_line_up(span, src, frame_pass_row_words()) : span.src_y == span.dst_y;
}

// Runs rows(first, end) over the span's rows (0 = its first row), cut where the bands of
// the destination's rows are cut, so each thread writes the destination rows it always
// writes. Within a frame pass the blit is kept (whatever its size, to keep its place
// among the others), so rows holds copies of what it draws with; a blit that may not be
// drawn strip by strip (strips_may_read) runs after what is kept instead.
template <class Rows>
static void span_bands(const BlitSpan& span, const Image& dst, std::initializer_list<const Image*> sources,
                       Rows rows) {
    if (span.height == 0) return;
    auto cut = [span, rows](int32_t first, int32_t end) {
        const uint32_t top = std::max(uint32_t(first), span.dst_y);
        const uint32_t bottom = std::min(uint32_t(end), span.dst_y + span.height);
        if (top < bottom) rows(top - span.dst_y, bottom - span.dst_y);
    };
    if (frame_pass_takes_rows(int32_t(dst.height))) {
        bool keep = true;
        for (const Image* src : sources) keep = keep && strips_may_read(span, *src);
        if (keep) return frame_pass_keep(cut);
        frame_pass_flush();
    }
    // A source inside the destination, rows shifted: bands would read rows that other
    // threads are writing. Drawn top to bottom on this thread, as in one piece.
    for (const Image* src : sources)
        if (overlaps(*src, dst) && !rows_line_up(span, *src, dst.width)) {
            frame_pass_flush();
            return rows(0u, span.height);
        }
    if (uint64_t(span.width) * span.height < BANDS_MIN_ITEMS) {
        frame_pass_flush();
        return rows(0u, span.height);
    }
    bands_for(int32_t(dst.height), cut);
}

// The source and destination rows of span row `row`.
static const uint32_t* source_row(const BlitSpan& span, const Image& src, uint32_t row) {
    return src.pixels + (size_t(span.src_y) + row) * src.width + span.src_x;
}
static uint32_t* destination_row(const BlitSpan& span, const Image& dst, uint32_t row) {
    return dst.pixels + (size_t(span.dst_y) + row) * dst.width + span.dst_x;
}

void image_blit_keyed(int32_t x, int32_t y, const Image& src, const Image& dst) {
    const BlitSpan span = blit_clip(x, y, src, dst);
    span_bands(span, dst, {&src}, [=](uint32_t first, uint32_t end) {
        for (uint32_t row = first; row < end; row++)
            blit_row_keyed(source_row(span, src, row), destination_row(span, dst, row), span.width);
    });
}

void image_blit_fade(int32_t x, int32_t y, uint8_t level, const Image& src, const Image& dst) {
    const BlitSpan span = blit_clip(x, y, src, dst);
    span_bands(span, dst, {&src}, [=](uint32_t first, uint32_t end) {
        for (uint32_t row = first; row < end; row++)
            blit_row_fade(source_row(span, src, row), destination_row(span, dst, row), span.width, level);
    });
}

void image_blit_fade_map(int32_t x, int32_t y, int32_t bias, const Image& src, const Image& map, const Image& dst) {
    // The map moves with the source; a map smaller than the source limits what is drawn
    // rather than being read past its end.
    BlitSpan span = blit_clip(x, y, std::min(src.width, map.width), std::min(src.height, map.height), dst.width,
                              dst.height);
    // Beyond +-256 the clamped level no longer changes; this also keeps the sum in range.
    bias = std::clamp(bias, -256, 256);
    span_bands(span, dst, {&src, &map}, [=](uint32_t first, uint32_t end) {
        for (uint32_t row = first; row < end; row++)
            blit_row_fade_map(source_row(span, src, row), source_row(span, map, row), destination_row(span, dst, row),
                              span.width, bias);
    });
}

void image_blit_add(int32_t x, int32_t y, const Image& src, const Image& dst, uint8_t level_blue,
                    uint8_t level_green, uint8_t level_red) {
    // This one stops one short of the right and bottom edges.
    BlitSpan span = blit_clip(x, y, src.width, src.height, int64_t(dst.width) - 1, int64_t(dst.height) - 1);
    const uint32_t levels = uint32_t(level_blue) | uint32_t(level_green) << 8 | uint32_t(level_red) << 16;
    span_bands(span, dst, {&src}, [=](uint32_t first, uint32_t end) {
        for (uint32_t row = first; row < end; row++)
            blit_row_add(source_row(span, src, row), destination_row(span, dst, row), span.width, levels);
    });
}

void pixels_copy(uint32_t* dst, const uint32_t* src, uint32_t bytes) {
    frame_words(bytes / 4, [=](uint32_t first, uint32_t end) {
        std::memcpy(dst + first, src + first, size_t(end - first) * 4);
    });
}

static void words_fill(uint32_t* dst, uint32_t value, uint32_t count) {
    uint32_t i = 0;
#if defined(__SSE2__)
    // Four words a store; the compiler leaves the plain loop at one word a store.
    const __m128i v = _mm_set1_epi32(int(value));
    for (; i + 4 <= count; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
#endif
    for (; i < count; i++) dst[i] = value;
}

void pixels_fill(uint32_t* dst, uint32_t value, uint32_t bytes) {
    frame_words(bytes / 4, [=](uint32_t first, uint32_t end) { words_fill(dst + first, value, end - first); });
}

void pixels_invert(const uint32_t* src, uint32_t* dst, uint32_t count) {
    frame_words(count, [=](uint32_t first, uint32_t end) { blit_row_invert(src + first, dst + first, end - first); });
}

void image_resample(Image& image, const Image& reference, int32_t design_width, int32_t design_height) {
    const double new_width = std::trunc(double(reference.width) / design_width * image.width);
    const double new_height = std::trunc(double(reference.height) / design_height * image.height);
    // A design size of 0 or below, or an empty picture, has no sensible scale: keep it.
    if (!(new_width >= 1 && new_height >= 1 && new_width * new_height <= double(IMAGE_MAX_PIXELS)) ||
        image.width == 0 || image.height == 0)
        return;
    const uint32_t width = uint32_t(new_width), height = uint32_t(new_height);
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
