// The instruction-set levels the span kernels are built for, and the one this run uses.
#pragma once
#include <cstdint>

enum CpuLevel : int32_t { CPU_SSE2, CPU_AVX2, CPU_AVX512, CPU_LEVELS };

// "sse2", "avx2", "avx512": the names VIRR_CPU takes.
const char* cpu_level_name(CpuLevel level);
// Whether this processor, and the system's saved register state, run the level. SSE2
// always: it is the baseline of the native build, and the page's WebAssembly SIMD stands in
// for it. AVX-512 needs its foundation and byte/word parts.
bool cpu_level_supported(CpuLevel level);
// The best supported level, or `request` (a VIRR_CPU value) when given. An unknown name,
// or a level this processor lacks, ends the process with a line on standard error.
CpuLevel cpu_level_choose(const char* request);
// cpu_level_choose(VIRR_CPU), worked out once at the first call.
CpuLevel cpu_level_chosen();
