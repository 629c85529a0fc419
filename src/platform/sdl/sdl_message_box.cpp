// Message boxes through SDL; the text also goes to standard error, where it survives a
// session without a display.
#include <SDL.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/sdl/present_thread.h"

void plat_message_box_error(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    present_thread_wait();
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

bool plat_message_box_yes_no(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    const SDL_MessageBoxData box = {SDL_MESSAGEBOX_WARNING, nullptr, caption, text, 2, buttons,
                                    nullptr};
    int answer = 1;
    present_thread_wait();
    // A box that cannot be shown does not stop the show the viewer asked for.
    if (SDL_ShowMessageBox(&box, &answer) != 0) answer = 1;
    std::fprintf(stderr, "%s\n", answer == 1 ? "Yes" : "No");
    return answer == 1;
}
