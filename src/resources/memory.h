// All memory of the demo's own code: zero-filled blocks, each recorded in one fixed table.
// Failures never reach the caller: running out of memory prints "MEM ERROR" and ends the process.
#pragma once
#include <cstdint>

constexpr int32_t MM_TABLE_SIZE = 100000;

struct AllocEntry {
    void* block;      // null once released
    uint32_t length;  // requested bytes; 0 once released
};

// One per process. Records are appended in call order and cleared (not removed) on release.
// When all MM_TABLE_SIZE records have been used, the first released record is taken again;
// when none is free either, the block is handed out unrecorded and mm_free leaves it alone.
struct AllocTable {
    AllocEntry entries[MM_TABLE_SIZE];
    int32_t entry_count;
};
extern AllocTable mm_table;

// length zero bytes, or null for length 0. Never null otherwise.
void* mm_alloc(uint32_t length);
// Releases a block that the table holds; anything else (including a second release) is ignored.
void mm_free(void* block);
// Stores zero into length / 4 consecutive 32-bit words; the remainder bytes stay.
void words_clear(void* dst, uint32_t length);

// Every place where the resources code ends the process goes through here. Tests and fuzzers
// set resources_exit_hook to a function that throws or jumps instead; if it returns, the
// process ends as usual.
extern void (*resources_exit_hook)(int status);
[[noreturn]] void resources_exit(int status);

// The lines that end the program (FILE ERROR, MEM ERROR, MP3 ERROR, the 3ds errors): `line`
// is printed on standard output exactly as given, then shown to the user through
// resources_fatal_hook when one is set (the shell sets it once a window exists, since a
// windowed program's standard output is seldom seen), then resources_exit(1). `detail`
// (may be null) is more for the user, such as where a file was looked for: it goes to the
// hook after the line, or to standard error when there is no hook.
extern void (*resources_fatal_hook)(const char* text);
[[noreturn]] void resources_fatal(const char* line, const char* detail = nullptr);
