// A frame's 2D operations drawn strip by strip while the strip is in cache.
//
// Between frame_pass_begin and frame_pass_end, an operation over the frame's rows (a
// clear, a copy, a blit, the conversion for the display) is not run at once but kept, in
// order. frame_pass_end then cuts the frame into strips a few rows high and takes each
// strip through every kept operation before the next strip: the layers of a 4K frame
// meet in the cache instead of each making its own trip through main memory.
//
// Every kept operation works row by row on its own rows only, so the frame is the same
// pixel for pixel as when each runs whole. Anything else that runs in bands (the scene's
// fill, an operation over another number of rows) first runs what is kept, so the order
// of operations is always the order of the calls.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>

#include "resources/bands.h"

using FrameOperation = std::function<void(int32_t first, int32_t end)>;

// Opens a pass over a frame of `rows` rows of `row_words` words each.
void frame_pass_begin(int32_t rows, uint32_t row_words);
// Runs what is kept and closes the pass; without an open pass it does nothing.
void frame_pass_end();
// Runs what is kept, leaving the pass open.
void frame_pass_flush();

// True while a pass over `rows` rows is open (and the caller is not inside a strip).
bool frame_pass_takes_rows(int32_t rows);
// The same for an operation over `words` words of a frame-sized buffer.
bool frame_pass_takes_words(uint32_t words);
// Keeps an operation over rows; the pass must take its rows.
void frame_pass_keep(FrameOperation operation);
// Words of a row of the open pass.
uint32_t frame_pass_row_words();

// Runs work over rows [0, rows) of `row_words` words each in bands as bands_run does. When
// an open pass takes rows of that shape, each band first runs what the pass keeps for its
// rows, then work, and the pass is left empty: for work that reads and writes no frame row
// outside its band. Rows of another width run after what is kept.
void frame_pass_run_with(int32_t rows, uint32_t row_words, BandWork work, void* context);

// Runs f(first, end) over rows [0, rows) in bands, or keeps it for the open pass.
// f is kept by value: it must not refer to anything that ends before the pass does.
template <class F>
void frame_rows(int32_t rows, F f) {
    if (frame_pass_takes_rows(rows)) return frame_pass_keep(std::move(f));
    bands_for(rows, f);
}

// Runs f(first, end) over words [0, count) in parts, or, for a frame-sized run, keeps it
// for the open pass with each strip's rows as words.
template <class F>
void frame_words(uint32_t count, F f) {
    if (frame_pass_takes_words(count)) {
        const uint32_t w = frame_pass_row_words();
        return frame_pass_keep([f, w](int32_t first, int32_t end) { f(uint32_t(first) * w, uint32_t(end) * w); });
    }
    bands_split(count, f);
}
