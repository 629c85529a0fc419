// The setup dialog in GTK 3: our background picture with the controls laid over it at the
// dialog's own positions, push-like toggles, Start! as the default button. GTK runs only
// while the dialog is up; it is gone, and its events drained, before SDL opens a window.
#include <SDL.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/setup_art.h"
#include "platform/sound_kit.h"

namespace {

// The dialog is laid out in dialog units: 357 x 242 of them cover the 536 x 395 picture.
constexpr int DIALOG_UNITS_X = 357, DIALOG_UNITS_Y = 242;
constexpr int DIALOG_PIXELS_X = 536, DIALOG_PIXELS_Y = 395;
int px(int units) { return units * DIALOG_PIXELS_X / DIALOG_UNITS_X; }
int py(int units) { return units * DIALOG_PIXELS_Y / DIALOG_UNITS_Y; }

struct DialogState {
    GtkWidget* window;
    GtkWidget* fullscreen;
    GtkWidget* combo;
    GtkWidget* sound_config;
    GtkWidget* start;
    GtkWidget* exit;
    GtkWidget* on_top;
    PlatDialogResult result;
    bool done;
};

void finish(DialogState* d, PlatDialogOutcome outcome) {
    if (d->done) return;
    d->result.outcome = outcome;
    if (outcome == PLAT_DIALOG_START) {
        d->result.combo_index = gtk_combo_box_get_active(GTK_COMBO_BOX(d->combo));
        d->result.fullscreen = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d->fullscreen));
        d->result.always_on_top = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d->on_top));
    }
    d->done = true;
    gtk_main_quit();
}

void on_start_clicked(GtkButton*, gpointer user) { finish(static_cast<DialogState*>(user), PLAT_DIALOG_START); }
void on_exit_clicked(GtkButton*, gpointer user) { finish(static_cast<DialogState*>(user), PLAT_DIALOG_EXIT); }
void on_sound_config(GtkButton*, gpointer) { sound_kit_config_dialog(); }

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer user) {
    finish(static_cast<DialogState*>(user), PLAT_DIALOG_CLOSE);
    return TRUE;
}

// Enter presses the default button unless another push button has the focus; Escape does
// nothing at all.
gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer user) {
    DialogState* d = static_cast<DialogState*>(user);
    if (event->keyval == GDK_KEY_Escape) return TRUE;
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter ||
        event->keyval == GDK_KEY_ISO_Enter) {
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
        if (focus == d->exit || focus == d->sound_config)
            gtk_button_clicked(GTK_BUTTON(focus));
        else
            finish(d, PLAT_DIALOG_START);
        return TRUE;
    }
    return FALSE;
}

// Ctrl-C in the terminal reaches SDL as a quit request; while the dialog is up it counts as
// the close box.
gboolean check_quit(gpointer user) {
    SDL_PumpEvents();
    if (SDL_HasEvent(SDL_QUIT)) {
        finish(static_cast<DialogState*>(user), PLAT_DIALOG_CLOSE);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

GdkPixbuf* pixbuf_from_art(const ArtImage& art) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, art.width, art.height);
    guchar* rows = gdk_pixbuf_get_pixels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < art.height; y++)
        for (int x = 0; x < art.width; x++) {
            uint32_t p = art.pixels[y * art.width + x];
            guchar* out = rows + y * stride + x * 4;
            out[0] = guchar(p >> 16);
            out[1] = guchar(p >> 8);
            out[2] = guchar(p);
            out[3] = guchar(p >> 24);
        }
    return pixbuf;
}

GtkCssProvider* dialog_css = nullptr;

// Applies the dialog's style to a widget and everything inside it.
void style(GtkWidget* widget, gpointer) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(dialog_css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), style, nullptr);
}

GtkWidget* place(GtkWidget* fixed, GtkWidget* widget, int x, int y, int w, int h) {
    style(widget, nullptr);
    gtk_widget_set_size_request(widget, px(w), py(h));
    gtk_fixed_put(GTK_FIXED(fixed), widget, px(x), py(y));
    return widget;
}

// The dialog's controls are laid out for a small 8-point face; the theme's padding would
// push them off their places on the picture. A pressed toggle is a solid blue with white
// text: the theme's own pressed look differs from the released one by a shade.
constexpr const char* DIALOG_CSS =
    "* { font-size: 8pt; }"
    "button { padding: 0px 2px; min-height: 0px; min-width: 0px; }"
    "combobox button { padding: 0px 4px; min-height: 0px; }"
    "button.toggle:checked, button.toggle:checked:hover { background-image: none;"
    "  background-color: #1d5fd0; border-color: #0b2f73; color: #ffffff;"
    "  box-shadow: inset 0px 2px 3px rgba(0, 0, 0, 0.5); }"
    "button.toggle:checked:hover { background-color: #3274e0; }"
    "button.toggle:checked label { color: #ffffff; }";

void drain_events() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace

PlatDialogResult plat_setup_dialog(const char* caption, const char* const* mode_labels,
                                   int32_t mode_count, int32_t default_index) {
    DialogState d = {};
    d.result = {PLAT_DIALOG_CLOSE, -1, true, false};
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "%s: cannot open the setup dialog (no display)\n", caption);
        return d.result;
    }

    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, DIALOG_CSS, -1, nullptr);
    dialog_css = css;

    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d.window), caption);
    gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
    gtk_window_set_position(GTK_WINDOW(d.window), GTK_WIN_POS_CENTER);
    if (window_icon.pixels) {
        GdkPixbuf* icon = pixbuf_from_art(window_icon);
        gtk_window_set_icon(GTK_WINDOW(d.window), icon);
        g_object_unref(icon);
    }

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, DIALOG_PIXELS_X, DIALOG_PIXELS_Y);
    gtk_container_add(GTK_CONTAINER(d.window), fixed);

    // The picture goes in first so that every control is drawn over it.
    if (setup_dialog_background.pixels) {
        GdkPixbuf* picture = pixbuf_from_art(setup_dialog_background);
        gtk_fixed_put(GTK_FIXED(fixed), gtk_image_new_from_pixbuf(picture), 0, 0);
        g_object_unref(picture);
    }

    // Controls in tab order.
    d.fullscreen = place(fixed, gtk_toggle_button_new_with_label("Fullscreen"), 2, 191, 53, 20);
    d.combo = gtk_combo_box_text_new();
    for (int32_t i = 0; i < mode_count; i++)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(d.combo), mode_labels[i]);
    place(fixed, d.combo, 241, 22, 112, 14);
    d.sound_config = place(fixed, gtk_button_new_with_label("SoundConfig"), 2, 166, 53, 21);
    d.start = place(fixed, gtk_button_new_with_label("Start!"), 299, 206, 52, 15);
    d.exit = place(fixed, gtk_button_new_with_label("Exit"), 299, 223, 52, 15);
    d.on_top = place(fixed, gtk_toggle_button_new_with_label("Always on top"), 2, 215, 54, 20);

    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = nullptr;
    for (GtkWidget* w : {d.fullscreen, d.combo, d.sound_config, d.start, d.exit, d.on_top})
        chain = g_list_append(chain, w);
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed), chain);
    g_list_free(chain);
    G_GNUC_END_IGNORE_DEPRECATIONS

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.fullscreen), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.on_top), FALSE);
    if (default_index >= 0) gtk_combo_box_set_active(GTK_COMBO_BOX(d.combo), default_index);

    gtk_widget_set_can_default(d.start, TRUE);
    gtk_window_set_default(GTK_WINDOW(d.window), d.start);

    g_signal_connect(d.start, "clicked", G_CALLBACK(on_start_clicked), &d);
    g_signal_connect(d.exit, "clicked", G_CALLBACK(on_exit_clicked), &d);
    g_signal_connect(d.sound_config, "clicked", G_CALLBACK(on_sound_config), &d);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(on_delete), &d);
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(on_key), &d);

    gtk_widget_show_all(d.window);
    gtk_widget_grab_focus(d.fullscreen);
    guint quit_timer = g_timeout_add(100, check_quit, &d);
    gtk_main();
    if (g_main_context_find_source_by_id(nullptr, quit_timer)) g_source_remove(quit_timer);

    gtk_widget_destroy(d.window);
    g_object_unref(css);
    dialog_css = nullptr;
    drain_events();
    return d.result;
}
