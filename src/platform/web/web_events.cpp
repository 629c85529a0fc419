// Keys typed into the page reach the show as window characters (page.js queues them from
// keydown); the console key buffer is fed by S and s as in the other layers.
#include <emscripten.h>

#include <deque>

#include "platform/platform.h"
#include "platform/web/web.h"

namespace {

std::deque<int> console_keys;

EM_JS(int32_t, web_key_take, (), { return virrPage.takeKey(); });
EM_JS(void, web_key_push, (int32_t ch), { virrPage.pushKey(ch); });

}  // namespace

bool plat_poll_event(PlatEvent* event) {
    const int32_t ch = web_key_take();
    if (ch < 0) return false;
    *event = {PLAT_EVENT_CHAR, uint16_t(ch)};
    return true;
}

void web_push_window_char(uint16_t ch) { web_key_push(ch); }

bool plat_kbhit() { return !console_keys.empty(); }

int plat_getch() {
    if (console_keys.empty()) return 0;
    int ch = console_keys.front();
    console_keys.pop_front();
    return ch;
}

void plat_console_key_push(int ch) { console_keys.push_back(ch); }
