#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "resources/memory.h"
#include "support/sanitizer.h"

static bool table_holds(void* block) {
    for (int32_t i = 0; i < mm_table.entry_count; i++)
        if (mm_table.entries[i].block == block) return true;
    return false;
}

TEST(Memory, BlocksAreZeroAndRecordedInCallOrder) {
    const int32_t before = mm_table.entry_count;
    uint8_t* a = static_cast<uint8_t*>(mm_alloc(1000));
    uint8_t* b = static_cast<uint8_t*>(mm_alloc(3));
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(a[i], 0);
    EXPECT_EQ(mm_table.entry_count, before + 2);
    EXPECT_EQ(mm_table.entries[before].block, a);
    EXPECT_EQ(mm_table.entries[before].length, 1000u);
    EXPECT_EQ(mm_table.entries[before + 1].block, b);

    EXPECT_EQ(mm_alloc(0), nullptr);
    EXPECT_EQ(mm_table.entry_count, before + 2);

    // Released records are cleared in place; a second release changes nothing.
    mm_free(a);
    EXPECT_EQ(mm_table.entries[before].block, nullptr);
    EXPECT_EQ(mm_table.entries[before].length, 0u);
    mm_free(a);
    EXPECT_EQ(mm_table.entry_count, before + 2);
    EXPECT_EQ(mm_table.entries[before + 1].block, b);
    mm_free(b);
}

TEST(Memory, ForeignBlockIsLeftAlone) {
    void* foreign = std::malloc(16);
    std::memset(foreign, 0x5A, 16);
    mm_free(foreign);
    EXPECT_EQ(static_cast<uint8_t*>(foreign)[15], 0x5A);  // still ours to use
    std::free(foreign);
}

TEST(Memory, FullTableReusesReleasedRecordsThenHandsOutUnrecorded) {
    auto saved = std::make_unique<AllocTable>(mm_table);
    // Every record used and live, except one released record in the middle.
    int marker;
    for (int32_t i = 0; i < MM_TABLE_SIZE; i++) mm_table.entries[i] = {&marker, 4};
    mm_table.entry_count = MM_TABLE_SIZE;
    mm_table.entries[777] = {nullptr, 0};

    void* reused = mm_alloc(8);
    EXPECT_EQ(mm_table.entries[777].block, reused);
    void* unrecorded = mm_alloc(8);
    ASSERT_NE(unrecorded, nullptr);
    EXPECT_FALSE(table_holds(unrecorded));
    mm_free(unrecorded);  // unknown to the table: ignored
    EXPECT_EQ(mm_table.entry_count, MM_TABLE_SIZE);

    std::free(reused);
    std::free(unrecorded);
    mm_table = *saved;
}

TEST(Memory, WordsClearLeavesTheRemainder) {
    uint8_t bytes[12];
    std::memset(bytes, 0xEE, sizeof bytes);
    words_clear(bytes, 10);
    for (int i = 0; i < 8; i++) EXPECT_EQ(bytes[i], 0) << i;
    for (int i = 8; i < 12; i++) EXPECT_EQ(bytes[i], 0xEE) << i;
}

#ifdef VIRR_ASAN
// The address-space limit below would stop the sanitizer from starting; its own allocation cap
// makes the same request fail instead.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
#endif

static void allocate_beyond_the_limit() {
    dup2(2, 1);  // the line goes to standard output; let the death test see it
#ifndef VIRR_ASAN
    rlimit limit{size_t(512) << 20, size_t(512) << 20};
    setrlimit(RLIMIT_AS, &limit);
#endif
    mm_alloc(0xF0000000u);
}

TEST(MemoryDeathTest, OutOfMemoryPrintsMemErrorAndExits1) {
    EXPECT_EXIT(allocate_beyond_the_limit(), testing::ExitedWithCode(1),
                "MEM ERROR: Not enough memory...buy yourself more ram\n\n");
}
