// Whether this build runs under AddressSanitizer, which reserves terabytes of address space:
// an address-space limit (setrlimit, ulimit -v) stops it from starting, so the tests that
// provoke an allocation failure use its own allocation cap there instead.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define VIRR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VIRR_ASAN 1
#endif
#endif

#ifdef VIRR_ASAN
constexpr bool virr_asan = true;
#else
constexpr bool virr_asan = false;
#endif

// A shell prefix that caps a child program's memory at 1 GiB: ulimit -v normally, the
// sanitizer's allocation cap (failing allocations return null) under ASan.
inline const char* virr_memory_cap_1g() {
    return virr_asan ? "ASAN_OPTIONS=max_allocation_size_mb=1024:allocator_may_return_null=1 "
                     : "ulimit -v 1048576; ";
}
