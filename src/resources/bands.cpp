#include "resources/bands.h"

#include <pthread.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

int32_t band_count = 1;
int32_t band_threads_option = 0;

namespace {

// One job at a time: the caller publishes it under a new generation number, each worker
// runs its band of it and counts itself off in `pending`.
struct Pool {
    std::thread workers[BANDS_MAX];
    int32_t worker_count = 0;
    std::atomic<uint32_t> generation{0};
    std::atomic<int32_t> pending{0};
    std::atomic<bool> stopping{false};
    // Sleeping: workers wait on `wake` for a new generation, the caller on `done` for
    // `pending` to reach 0; both are changed or announced under the mutex.
    std::mutex mutex;
    std::condition_variable wake, done;
    // The job of the current generation; written before the generation is advanced.
    int32_t rows = 0;
    BandWork work = nullptr;
    void* context = nullptr;

    void stop();
};
// Never destroyed: the workers sleep through the process's exit, and a forked child (a
// death test, say) inherits condition variables that the parent's workers wait on and
// must not tear them down.
Pool& pool = *new Pool;

// Set on the pool's threads while they run a band, so that an operation inside a band
// runs in one piece instead of waiting on the pool it is part of.
thread_local bool inside_band = false;

// A frame issues its operations back to back: waiting threads spin this long before they
// sleep, so the next operation finds them awake.
constexpr auto SPIN_TIME = std::chrono::microseconds(200);

template <class Ready>
void wait_until(std::condition_variable& signal, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (int i = 0; !ready(); ++i) {
        _mm_pause();
        if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) {
            std::unique_lock<std::mutex> lock(pool.mutex);
            signal.wait(lock, ready);
            return;
        }
    }
}

// Advances the generation: the workers start on the job published before.
void publish() {
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    pool.wake.notify_all();
}

void run_band(int32_t band) {
    const BandRows r = band_rows(band, pool.rows);
    if (r.first < r.end) {
        inside_band = true;
        pool.work(pool.context, r.first, r.end);
        inside_band = false;
    }
}

// `seen` is the generation when the worker was made: a job published before the thread
// got going is still its to run.
void worker_main(int32_t band, uint32_t seen) {
    for (;;) {
        wait_until(pool.wake, [&] { return pool.generation.load(std::memory_order_acquire) != seen; });
        seen = pool.generation.load(std::memory_order_acquire);
        if (pool.stopping.load(std::memory_order_acquire)) return;
        run_band(band);
        if (pool.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(pool.mutex);
            pool.done.notify_one();
        }
    }
}

void Pool::stop() {
    if (!worker_count) return;
    stopping.store(true, std::memory_order_release);
    publish();
    for (int32_t i = 0; i < worker_count; ++i) workers[i].join();
    worker_count = 0;
    stopping.store(false, std::memory_order_relaxed);
    band_count = 1;
}

// A forked child has none of the workers: it forgets their handles without joining them
// and draws everything itself.
void forget_workers() {
    for (int32_t i = 0; i < pool.worker_count; ++i) new (&pool.workers[i]) std::thread();
    pool.worker_count = 0;
    pool.pending.store(0, std::memory_order_relaxed);
    band_count = 1;
}

}  // namespace

int32_t bands_default_threads() {
    if (band_threads_option > 0) return band_threads_option > BANDS_MAX ? BANDS_MAX : band_threads_option;
    if (const char* text = std::getenv("VIRR_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(text, &end, 10);
        if (end != text && *end == 0 && n >= 1) return n > BANDS_MAX ? BANDS_MAX : int32_t(n);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return cores < 1 ? 1 : cores > unsigned(BANDS_MAX) ? BANDS_MAX : int32_t(cores);
}

void bands_start(int32_t threads) {
    if (threads <= 0) threads = bands_default_threads();
    if (threads > BANDS_MAX) threads = BANDS_MAX;
    if (threads == band_count) return;
    pool.stop();
    for (int32_t band = 1; band < threads; ++band) pool.workers[band - 1] = std::thread(worker_main, band, pool.generation.load());
    pool.worker_count = threads - 1;
    static const bool fork_handled = pthread_atfork(nullptr, nullptr, forget_workers) == 0;
    (void)fork_handled;
    band_count = threads;
}

void bands_stop() { pool.stop(); }

BandRows band_rows(int32_t band, int32_t rows) {
    const int64_t n = band_count;
    return {int32_t(int64_t(rows) * band / n), int32_t(int64_t(rows) * (band + 1) / n)};
}

void bands_run(int32_t rows, BandWork work, void* context) {
    if (rows <= 0) return;
    if (band_count == 1 || inside_band) return work(context, 0, rows);
    pool.rows = rows;
    pool.work = work;
    pool.context = context;
    pool.pending.store(band_count - 1, std::memory_order_relaxed);
    publish();
    run_band(0);
    wait_until(pool.done, [] { return pool.pending.load(std::memory_order_acquire) == 0; });
}
