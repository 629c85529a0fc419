// A fixed pool of threads that run work over strips of rows.
//
// pool_run cuts rows [0, rows) into strips of nearly equal height, and the calling thread
// and the workers take strips in turn until none is left (a thread that the system keeps
// waiting for a core, or whose rows take longer, simply takes fewer). Work that computes
// each row from the same inputs whichever thread draws it gives the same bits for any
// thread count. The pool knows nothing of what the work is.
//
// With one thread there are no workers: everything runs on the calling thread.
#pragma once
#include <cstdint>

constexpr int32_t POOL_MAX_THREADS = 16;
// Work is cut into this many strips of rows per thread when nothing else says how many
// (thread_pool.cpp says why).
constexpr int32_t POOL_STRIPS_PER_THREAD = 4;

// Threads that run strips (the calling thread and pool_threads - 1 workers); 1 until
// pool_start.
extern int32_t pool_threads;

// What pool_start uses when given 0: pool_threads_option when set (a tool's --threads),
// else VIRR_THREADS when set, else one thread per core.
extern int32_t pool_threads_option;
int32_t pool_default_threads();
// Starts the pool with `threads` threads in all (clamped to 1..POOL_MAX_THREADS; 0: the
// default). Starting again with another count replaces the pool, with the same count
// changes nothing.
void pool_start(int32_t threads);
// Ends the workers; pool_threads is 1 again.
void pool_stop();

// Runs work(context, first_row, end_row) once per strip of rows [0, rows) cut into
// `strips` strips (clamped to 1..min(rows, 65535)), the strips side by side, and returns
// when all are done; every row is in exactly one strip. With one thread the strips run in
// order on the calling thread. Called from inside a strip, it runs all rows at once there.
using StripWork = void (*)(void* context, int32_t first_row, int32_t end_row);
void pool_run(int32_t rows, int32_t strips, StripWork work, void* context);
// The usual cut: one strip with one thread, else POOL_STRIPS_PER_THREAD per thread.
int32_t pool_strips();
// True on a thread while it runs a strip.
bool pool_inside_strip();
