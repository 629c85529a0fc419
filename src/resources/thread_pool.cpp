#include "resources/thread_pool.h"

#include <pthread.h>
#ifndef __EMSCRIPTEN__
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

int32_t pool_threads = 1;
int32_t pool_threads_option = 0;

namespace {

// A spinning thread tells the core it waits (WebAssembly has no spin hint).
inline void spin_pause() {
#ifndef __EMSCRIPTEN__
    _mm_pause();
#endif
}

// Work is cut into a few strips of rows per thread, and the threads take strips in turn
// from one counter: a thread whose rows are quick to draw, or that the
// system lets run while another waits for a core, takes more of them. The caller never
// waits for a worker that has not started, only for strips being drawn.

// One job at a time, described by one word: its generation (bits 32-63), its number of
// strips (bits 16-31) and the next strip to take (bits 0-15). Taking a strip is one
// compare-and-swap on the word, so a worker that wakes late can never take a strip of a
// later job by mistake, and the job's other fields are read only with a strip in hand.
struct Pool {
    std::thread workers[POOL_MAX_THREADS];
    int32_t worker_count = 0;
    std::atomic<uint64_t> job{0};
    std::atomic<int32_t> strips_done{0};
    std::atomic<bool> stopping{false};
    // Sleeping: workers wait on `wake` for a new generation, the caller on `done` for the
    // last strip; both are announced under the mutex.
    std::mutex mutex;
    std::condition_variable wake, done;
    // The job's rows and work; written before its word is published.
    int32_t rows = 0;
    StripWork work = nullptr;
    void* context = nullptr;

    void stop();
};
// Never destroyed: the workers sleep through the process's exit, and a forked child (a
// death test, say) inherits condition variables that the parent's workers wait on and
// must not tear them down.
Pool& pool = *new Pool;

uint32_t generation_of(uint64_t job) { return uint32_t(job >> 32); }
int32_t strips_of(uint64_t job) { return int32_t((job >> 16) & 0xFFFF); }
int32_t next_of(uint64_t job) { return int32_t(job & 0xFFFF); }

// Set on the pool's threads while they draw a strip, so that an operation inside a strip
// runs in one piece instead of waiting on the pool it is part of.
thread_local bool inside_strip = false;

// A frame runs its work back to back: waiting threads spin this long before they
// sleep, so the next operation finds them awake.
constexpr auto SPIN_TIME = std::chrono::microseconds(200);

template <class Ready>
void wait_until(std::condition_variable& signal, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int i = 0; !ready(); ++i) {
        spin_pause();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
            std::unique_lock<std::mutex> lock(pool.mutex);
            signal.wait(lock, ready);
            return;
        }
    }
}

// Publishes a job word; the workers wake for its generation.
void publish(uint64_t job) {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.job.store(job, std::memory_order_release);
    }
    pool.wake.notify_all();
}

// Draws strips of job `generation` until none is left.
void run_strips(uint32_t generation) {
    uint64_t job = pool.job.load(std::memory_order_acquire);
    for (;;) {
        if (generation_of(job) != generation || next_of(job) >= strips_of(job)) return;
        if (!pool.job.compare_exchange_weak(job, job + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            continue;
        const int32_t strip = next_of(job), strips = strips_of(job);
        const int32_t first = int32_t(int64_t(pool.rows) * strip / strips);
        const int32_t end = int32_t(int64_t(pool.rows) * (strip + 1) / strips);
        inside_strip = true;
        if (first < end) pool.work(pool.context, first, end);
        inside_strip = false;
        if (pool.strips_done.fetch_add(1, std::memory_order_acq_rel) + 1 == strips) {
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.done.notify_one();
        }
        job = pool.job.load(std::memory_order_acquire);
    }
}

// `seen` is the generation when the worker was made: a job published before the thread
// got going is still its to draw.
void worker_main(uint32_t seen) {
    for (;;) {
        wait_until(pool.wake, [&] { return generation_of(pool.job.load(std::memory_order_acquire)) != seen; });
        seen = generation_of(pool.job.load(std::memory_order_acquire));
        if (pool.stopping.load(std::memory_order_acquire)) return;
        run_strips(seen);
    }
}

void Pool::stop() {
    if (!worker_count) return;
    stopping.store(true, std::memory_order_release);
    publish(uint64_t(generation_of(job.load()) + 1) << 32);
    for (int32_t i = 0; i < worker_count; ++i) workers[i].join();
    worker_count = 0;
    stopping.store(false, std::memory_order_relaxed);
    pool_threads = 1;
}

// A forked child has none of the workers: it forgets their handles without joining them
// and draws everything itself.
void forget_workers() {
    for (int32_t i = 0; i < pool.worker_count; ++i) new (&pool.workers[i]) std::thread();
    pool.worker_count = 0;
    pool_threads = 1;
}

}  // namespace

int32_t pool_default_threads() {
    if (pool_threads_option > 0) return pool_threads_option > POOL_MAX_THREADS ? POOL_MAX_THREADS : pool_threads_option;
    if (const char* text = std::getenv("VIRR_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == 0 && n >= 1) return n > POOL_MAX_THREADS ? POOL_MAX_THREADS : int32_t(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 1 ? 1 : cores > unsigned(POOL_MAX_THREADS) ? POOL_MAX_THREADS : int32_t(cores);
}

void pool_start(int32_t threads) {
    if (threads <= 0) threads = pool_default_threads();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    threads = 1;  // the page built without shared memory: everything on the calling thread
#endif
    if (threads > POOL_MAX_THREADS) threads = POOL_MAX_THREADS;
    if (threads == pool_threads) return;
    pool.stop();
    const uint32_t generation = generation_of(pool.job.load());
    for (int32_t i = 0; i + 1 < threads; ++i) pool.workers[i] = std::thread(worker_main, generation);
    pool.worker_count = threads - 1;
    static const bool fork_handled = pthread_atfork(nullptr, nullptr, forget_workers) == 0;
    (void)fork_handled;
    pool_threads = threads;
}

void pool_stop() { pool.stop(); }

int32_t pool_strips() { return pool_threads == 1 ? 1 : pool_threads * POOL_STRIPS_PER_THREAD; }

void pool_run(int32_t rows, int32_t strips, StripWork work, void* context) {
    if (rows <= 0) return;
    if (inside_strip) return work(context, 0, rows);
    strips = std::clamp(std::min(strips, rows), 1, 0xFFFF);
    if (pool_threads == 1 || strips == 1) {
        // One thread takes the strips in order; one strip is not worth waking the workers.
        inside_strip = true;
        for (int32_t strip = 0; strip < strips; ++strip) {
            const int32_t first = int32_t(int64_t(rows) * strip / strips);
            const int32_t end = int32_t(int64_t(rows) * (strip + 1) / strips);
            if (first < end) work(context, first, end);
        }
        inside_strip = false;
        return;
    }
    pool.rows = rows;
    pool.work = work;
    pool.context = context;
    pool.strips_done.store(0, std::memory_order_relaxed);
    const uint32_t generation = generation_of(pool.job.load(std::memory_order_relaxed)) + 1;
    publish(uint64_t(generation) << 32 | uint64_t(strips) << 16);
    run_strips(generation);
    wait_until(pool.done, [=] { return pool.strips_done.load(std::memory_order_acquire) == strips; });
}

bool pool_inside_strip() { return inside_strip; }
