// The page around the show: its address's parameters, its threads, start-up without the
// form, the report.
#include <emscripten.h>

#include "platform/sound_kit.h"
#include "platform/web/web.h"
#include "platform/web/web_layer.h"

namespace {

// Length of the value written (cut to fit), or -1 without the parameter.
EM_JS(int32_t, web_param_js, (const char* name, char* out, int32_t capacity), {
    const value = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (value === null) return -1;
    return stringToUTF8(value, out, capacity);
});
EM_JS(int32_t, web_threads_js, (), { return virrPage.threads; });
EM_JS(int32_t, web_isolated_js, (), { return self.crossOriginIsolated ? 1 : 0; });
EM_JS(void, web_report_open_js, (), { virrPage.reportOpen(); });
EM_JS(void, web_report_live_js, (const char* line), { virrPage.reportLive(UTF8ToString(line)); });
EM_JS(void, web_report_append_js, (const char* line), { virrPage.reportAppend(UTF8ToString(line)); });
EM_JS(void, web_report_done_js, (), { virrPage.reportDone(); });

}  // namespace

// Returns false without touching out when capacity is 0 or less; otherwise out starts empty, so a
// missing parameter leaves an empty string, while a present but empty parameter still returns
// true.
bool web_page_param(const char* name, char* out, int32_t capacity) {
    if (capacity <= 0) return false;
    out[0] = 0;
    return web_param_js(name, out, capacity) >= 0;
}

int32_t web_threads() { return web_threads_js(); }
bool web_isolated() { return web_isolated_js() != 0; }

// A width above 0 here makes plat_setup_dialog skip the form and pick the listed mode of this
// size; the sound choice goes through sound_kit_choose, as the form's does, for sound_kit_startup
// to take up.
void web_autostart(int32_t width, int32_t height, bool sound) {
    // Always 32 bits, the only depth plat_list_modes keeps.
    web_autostart_mode = {width, height, 32};
    SoundKitSettings settings = {};
    settings.no_sound = !sound;
    sound_kit_choose(settings);
}

void web_report_open() { web_report_open_js(); }
void web_report_live(const char* line) { web_report_live_js(line); }
void web_report_append(const char* line) { web_report_append_js(line); }
void web_report_done() { web_report_done_js(); }
