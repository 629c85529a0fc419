// The sound kit's configuration dialog: the SDL audio output devices and "No sound". OK makes
// the choice that start-up applies; Cancel or closing keeps the one before.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/sdl/alsa_quiet.h"
#include "platform/sound_kit.h"

namespace {

std::vector<std::string> sound_output_devices() {
    std::vector<std::string> names;
    alsa_quiet();
    const bool started = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    if (started && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
    const int count = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 0)) names.emplace_back(name);
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return names;
}

// The window the dialog was opened from (the setup dialog), so it stays on top of it.
GtkWindow* sound_dialog_parent() {
    GtkWindow* parent = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (gtk_window_is_active(GTK_WINDOW(w->data))) parent = GTK_WINDOW(w->data);
    g_list_free(windows);
    return parent;
}

}  // namespace

void sound_kit_config_dialog() {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "sound setup: no display for the dialog\n");
        return;
    }
    const std::vector<std::string> devices = sound_output_devices();

    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        "Sound setup", sound_dialog_parent(), GTK_DIALOG_MODAL, "_Cancel", GTK_RESPONSE_CANCEL, "_OK",
        GTK_RESPONSE_OK, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_box_set_spacing(GTK_BOX(box), 8);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Sound output:"), FALSE, FALSE, 0);

    // Entries: the system's default device, each device by name, then "No sound".
    GtkWidget* combo = gtk_combo_box_text_new();
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), "Default device");
    for (const std::string& name : devices)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), name.c_str());
    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), "No sound");
    const int no_sound_index = static_cast<int>(devices.size()) + 1;

    int active = 0;
    if (sound_kit_settings.no_sound) {
        active = no_sound_index;
    } else {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i] == sound_kit_settings.device_name) active = static_cast<int>(i) + 1;
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), active);
    gtk_box_pack_start(GTK_BOX(box), combo, FALSE, FALSE, 0);
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(combo);

    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        const int index = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
        SoundKitSettings choice{};
        choice.no_sound = index == no_sound_index;
        if (index >= 1 && index < no_sound_index)
            std::snprintf(choice.device_name, sizeof choice.device_name, "%s",
                          devices[static_cast<size_t>(index - 1)].c_str());
        sound_kit_choose(choice);
        // Shown in the dialog next time even before start-up applies it.
        sound_kit_settings = choice;
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending()) gtk_main_iteration();
}
