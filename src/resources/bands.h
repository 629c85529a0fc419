// Horizontal bands of the frame, drawn side by side by a fixed pool of worker threads.
//
// An operation's rows are cut into strips of nearly equal height, a few per thread, and
// the calling thread and the workers take strips in turn until none is left (a thread
// that the system keeps waiting for a core, or whose rows hold more triangles, simply
// takes fewer). An operation run in strips does exactly what it does in one piece, row
// by row: every pixel is computed by the same code from the same inputs, whichever thread
// draws it, so frames are bit-identical for any thread count.
//
// With one thread there are no workers: everything runs on the calling thread.
#pragma once
#include <cstdint>
#include <type_traits>

constexpr int32_t BANDS_MAX = 16;
// Each operation is cut into this many strips of rows per thread (bands.cpp says why).
constexpr int32_t BANDS_STRIPS_PER_THREAD = 4;

// Threads that draw a frame (the calling thread and band_count - 1 workers); 1 until
// bands_start.
extern int32_t band_count;

// What bands_start uses when given 0: band_threads_option when set (a tool's --threads),
// else VIRR_THREADS when set, else one thread per core.
extern int32_t band_threads_option;
int32_t bands_default_threads();
// Starts the pool with `threads` threads in all (clamped to 1..BANDS_MAX; 0: the default).
// Once, with the display; starting again with another count replaces the pool, with the
// same count changes nothing.
void bands_start(int32_t threads);
// Ends the workers.
void bands_stop();

// Runs work(context, first, end) once per strip of `rows` rows, the strips side by side,
// and returns when all are done; every row is in exactly one strip. Called from inside a
// strip, or with one thread, it runs all rows at once on the calling thread.
using BandWork = void (*)(void* context, int32_t first, int32_t end);
void bands_run(int32_t rows, BandWork work, void* context);
// The same cut into `strips` strips (at most 65535; one thread takes them in order). It
// does not first run what an open frame pass keeps (frame_pass.h): bands_run does.
void bands_run_strips(int32_t rows, int32_t strips, BandWork work, void* context);
// True on a thread while it draws a strip.
bool bands_inside();

// Runs work over `count` items (words of a buffer) cut into band_count nearly equal parts.
// Small counts run at once on the calling thread.
template <class F>
void bands_split(uint32_t count, F&& f);

// The same for any callable f(first, end).
template <class F>
void bands_for(int32_t rows, F&& f) {
    using Work = std::remove_reference_t<F>;
    bands_run(rows, [](void* context, int32_t first, int32_t end) { (*static_cast<Work*>(context))(first, end); },
              const_cast<void*>(static_cast<const void*>(&f)));
}

// Below this many items an operation is not worth waking the workers for.
constexpr uint32_t BANDS_MIN_ITEMS = 16384;

// Runs what an open frame pass keeps (frame_pass.h).
void frame_pass_flush();

template <class F>
void bands_split(uint32_t count, F&& f) {
    if (count < BANDS_MIN_ITEMS) {
        // After what a frame pass keeps, as it was called first.
        frame_pass_flush();
        return f(uint32_t(0), count);
    }
    const uint64_t n = uint64_t(band_count);
    bands_for(band_count, [&](int32_t first, int32_t end) {
        f(uint32_t(count * uint64_t(first) / n), uint32_t(count * uint64_t(end) / n));
    });
}
