// The setup dialog as the page's form and message boxes as a page overlay. Both wait for
// the viewer's click (asyncify), as the modal dialogs of the other layers do.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/sound_kit.h"
#include "platform/web/web_layer.h"

namespace {

// The form's answer packed in one number: bits 0-15 the list position (0xFFFF: none), bit 16
// Fullscreen, bit 17 sound on.
EM_ASYNC_JS(int32_t, web_form_run, (const char* caption, const char* labels, int32_t default_index), {
    return await virrPage.setupForm(UTF8ToString(caption), UTF8ToString(labels).split("\n"), default_index);
});

EM_ASYNC_JS(int32_t, web_overlay_box, (const char* caption, const char* text, int32_t yes_no), {
    return await virrPage.messageBox(UTF8ToString(caption), UTF8ToString(text), yes_no != 0) ? 1 : 0;
});

}  // namespace

PlatDialogResult plat_setup_dialog(const char* caption, const char* const* mode_labels,
                                   int32_t mode_count, int32_t default_index) {
    if (web_autostart_mode.width > 0) {
        // The shell lists the modes in this layer's order.
        PlatMode modes[64];
        const int32_t count = plat_list_modes(modes, 64);
        for (int32_t i = 0; i < count && i < mode_count; i++)
            if (modes[i].width == web_autostart_mode.width && modes[i].height == web_autostart_mode.height)
                return {PLAT_DIALOG_START, i, false, false};
    }
    std::string labels;
    for (int32_t i = 0; i < mode_count; i++) {
        if (i > 0) labels += '\n';
        labels += mode_labels[i];
    }
    const int32_t answer = web_form_run(caption, labels.c_str(), default_index);
    SoundKitSettings sound = {};
    sound.no_sound = !(answer & 1 << 17);
    sound_kit_choose(sound);
    const int32_t index = answer & 0xFFFF;
    return {PLAT_DIALOG_START, index == 0xFFFF ? -1 : index, (answer & 1 << 16) != 0, false};
}

void plat_message_box_error(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    web_overlay_box(caption, text, 0);
}

bool plat_message_box_yes_no(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    return web_overlay_box(caption, text, 1) != 0;
}
