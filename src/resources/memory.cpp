#include "resources/memory.h"

#include "resources/frame_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

AllocTable mm_table;
void (*resources_exit_hook)(int status) = nullptr;

void resources_exit(int status) {
    std::fflush(stdout);
    if (resources_exit_hook) resources_exit_hook(status);
    std::exit(status);
}

void (*resources_fatal_hook)(const char* text) = nullptr;

void resources_fatal(const char* line, const char* detail) {
    std::fputs(line, stdout);
    std::fflush(stdout);
    std::string text(line);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (detail && *detail) {
        if (!resources_fatal_hook) std::fprintf(stderr, "%s\n", detail);
        text += "\n\n";
        text += detail;
    }
    if (resources_fatal_hook) resources_fatal_hook(text.c_str());
    resources_exit(1);
}

[[noreturn]] static void mm_error(const char* text) {
    char line[256];  // no allocation on the way out of a failed one
    std::snprintf(line, sizeof line, "MEM ERROR: %s\n", text);
    resources_fatal(line);
}

// Where to record a new block: the next unused record, or once all have been used, the
// first released one (the table must not stop a long run); -1 when every record is live.
static int32_t mm_record_slot() {
    if (mm_table.entry_count < MM_TABLE_SIZE) return mm_table.entry_count++;
    for (int32_t i = 0; i < MM_TABLE_SIZE; i++)
        if (!mm_table.entries[i].block) return i;
    return -1;
}

void* mm_alloc(uint32_t length) {
    if (length == 0) return nullptr;
    // calloc gives zeroed pages from the system for large blocks without touching them.
    void* block = std::calloc(length, 1);
    if (!block) mm_error("Not enough memory...buy yourself more ram\n");
    int32_t slot = mm_record_slot();
    if (slot >= 0) mm_table.entries[slot] = {block, length};
    return block;
}

void mm_free(void* block) {
    if (!block) return;
    frame_run();  // a recorded command may still draw into or from the block
    for (int32_t i = 0; i < mm_table.entry_count; i++) {
        if (mm_table.entries[i].block == block) {
            std::free(block);
            mm_table.entries[i] = {nullptr, 0};
            return;
        }
    }
}

void words_clear(void* dst, uint32_t length) {
    std::memset(dst, 0, length / 4 * 4);
}
