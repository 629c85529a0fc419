// What every fuzz target shares: the process end turned into an exception, per-input memory
// released, and a scratch directory for loaders that read files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "resources/memory.h"
#include "support/exit_trap.h"
#include "support/scratch.h"

// Releases what this input allocated and forgets it, so that long runs neither fill the
// allocation table nor look like leaks.
inline void release_since(int32_t first) {
    for (int32_t i = first; i < mm_table.entry_count; i++) mm_free(mm_table.entries[i].block);
    mm_table.entry_count = first;
}

// Moves into a fresh directory, memory-backed where /dev/shm exists (every input goes through
// a file there), removed again when the fuzzer ends; file_error ends become ProcessEnd and the
// loaders' one-line reports go nowhere (libFuzzer reports on standard error).
inline void fuzz_enter_scratch(const char* leaf) {
    static Scratch scratch(leaf, access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path());
    scratch.enter();
    resources_exit_hook = throw_process_end;
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}
