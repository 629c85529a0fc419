/*
 * Picks the span-kernel instruction-set level for this run: the best one the processor supports,
 * or the one named by VIRR_CPU. A named level that is unknown or unsupported ends the process with
 * a message. cpu_level_chosen caches the choice in a function-local static, so the environment is
 * read once.
 */
#include "engine3d/cpu_level.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "resources/memory.h"

namespace {

// The order must match CpuLevel, because a level's value indexes this table.
const char* const NAMES[CPU_LEVELS] = {"sse2", "avx2", "avx512"};

}  // namespace

const char* cpu_level_name(CpuLevel level) { return level >= 0 && level < CPU_LEVELS ? NAMES[level] : "?"; }

bool cpu_level_supported(CpuLevel level) {
    switch (level) {
        // Outside x86, and in Emscripten builds, only this case answers true; every other level
        // falls to the default.
        case CPU_SSE2: return true;
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__EMSCRIPTEN__)
        // The compiler's checks include the system's support for the wider registers.
        case CPU_AVX2: return __builtin_cpu_supports("avx2");
        case CPU_AVX512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
#endif
        default: return false;
    }
}

CpuLevel cpu_level_choose(const char* request) {
    if (!request || !*request) {
        // Tries the widest level first and stops above SSE2, the fallback. For example, a
        // processor with AVX2 but not AVX-512 gets CPU_AVX2.
        for (int32_t level = CPU_LEVELS - 1; level > CPU_SSE2; --level)
            if (cpu_level_supported(CpuLevel(level))) return CpuLevel(level);
        return CPU_SSE2;
    }
    for (int32_t level = 0; level < CPU_LEVELS; ++level) {
        // The comparison is exact and case-sensitive, so "AVX2" is an unknown level.
        if (std::strcmp(request, NAMES[level]) != 0) continue;
        if (cpu_level_supported(CpuLevel(level))) return CpuLevel(level);
        std::fprintf(stderr, "VIRR_CPU=%s: this processor does not run %s; leave VIRR_CPU unset to use the best it has\n",
                     request, request);
        resources_exit(2);
    }
    std::fprintf(stderr, "VIRR_CPU=%s: unknown level; use sse2, avx2 or avx512\n", request);
    resources_exit(2);
}

CpuLevel cpu_level_chosen() {
    static const CpuLevel chosen = cpu_level_choose(std::getenv("VIRR_CPU"));
    return chosen;
}
