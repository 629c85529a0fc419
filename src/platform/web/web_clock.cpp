// The clock: real milliseconds from performance.now(), or a stepped clock for the page's
// frame tests that advances a fixed amount per present, as the offline capture's does.
#include <emscripten.h>

#include "platform/web/web.h"
#include "platform/web/web_layer.h"

namespace {
bool stepped = false;
uint32_t step_numerator = 0, step_denominator = 1;
uint32_t presents_at_start = 0;
}  // namespace

double web_real_ms() { return emscripten_get_now(); }

void web_clock_step_per_present(uint32_t numerator_ms, uint32_t denominator) {
    stepped = true;
    step_numerator = numerator_ms;
    step_denominator = denominator ? denominator : 1;
    presents_at_start = web_presents;
}

uint32_t plat_clock_ms() {
    if (!stepped) return uint32_t(uint64_t(emscripten_get_now()));
    const uint64_t k = web_presents - presents_at_start;
    return uint32_t(k * step_numerator / step_denominator);
}

uint64_t plat_clock_us() {
    if (!stepped) return uint64_t(emscripten_get_now() * 1000.0);
    return uint64_t(plat_clock_ms()) * 1000;
}
