/*
 * Runs SDL_UpdateWindowSurface on one worker thread. A pending window pointer and a stop flag,
 * under one mutex, are shared with that thread, and a single condition variable wakes both sides.
 * Each call waits until no update is pending, so at most one update is queued at a time. The
 * thread starts on the first show.
 */
#include "platform/sdl/present_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct PresentThread {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable signal;
    SDL_Window* window = nullptr;  // to show; null when nothing is pending
    bool stopping = false;
};
PresentThread& present = *new PresentThread;  // never destroyed: the thread may outlive exit

void present_main() {
    std::unique_lock<std::mutex> lock(present.mutex);
    for (;;) {
        present.signal.wait(lock, [] { return present.window != nullptr || present.stopping; });
        if (present.window) {
            SDL_Window* window = present.window;
            // The mutex is released during the update, but window stays non-null, so busy reports
            // true and every waiter keeps waiting until it is cleared below.
            lock.unlock();
            SDL_UpdateWindowSurface(window);
            lock.lock();
            present.window = nullptr;
            present.signal.notify_all();
        } else if (present.stopping) {
            return;
        }
    }
}

}  // namespace

void present_thread_show(SDL_Window* window) {
    std::unique_lock<std::mutex> lock(present.mutex);
    present.signal.wait(lock, [] { return present.window == nullptr; });
    // After stop has joined the thread it is no longer joinable, so the next show starts a fresh
    // one.
    if (!present.thread.joinable()) present.thread = std::thread(present_main);
    present.window = window;
    present.signal.notify_all();
}

void present_thread_wait() {
    std::unique_lock<std::mutex> lock(present.mutex);
    present.signal.wait(lock, [] { return present.window == nullptr; });
}

bool present_thread_busy() {
    std::lock_guard<std::mutex> lock(present.mutex);
    return present.window != nullptr;
}

void present_thread_stop() {
    {
        std::unique_lock<std::mutex> lock(present.mutex);
        present.signal.wait(lock, [] { return present.window == nullptr; });
        if (!present.thread.joinable()) return;
        present.stopping = true;
        present.signal.notify_all();
    }
    present.thread.join();
    // Cleared after the join so that a thread started by a later show does not exit at once.
    present.stopping = false;
}
