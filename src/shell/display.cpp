// The display on top of the platform layer: the mode rules, every display error text and
// the lock retries.
#include "shell/display.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "resources/memory.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"

DisplayMode mode_table[MODE_TABLE_SIZE];
int32_t mode_count = 0;
// The 256 palette entries of three bytes each, taken by display_open when the mode ends up 8-bit;
// its first entry is stored as black, as vga_palette_save gives it.
uint8_t saved_palette[768];

// display_create sets the first flag; display_open sets the other two once the primary and back
// surfaces exist, and display_lock checks them before it locks.
bool display_video_ready = false;
bool display_primary_ready = false;
bool display_back_ready = false;

// Set by display_lock and returned by display_surface_pointer; display_present does not clear it.
static uint8_t* locked_pixels = nullptr;

void display_create() {
    const PlatVideoStart start = plat_video_init();
    if (start == PLAT_VIDEO_NO_DISPLAY) {
        // No message box either: there is nowhere to show one.
        std::fprintf(stderr, "%s: cannot open a window (no display)\n",
                     app_title ? app_title : "VIRRASTEL BY Quelmora 1099");
        resources_exit(1);
    }
    if (start == PLAT_VIDEO_FAILED) fatal_error("Error: can't create directdraw object");
    // Modes beyond the table's room are not offered.
    PlatMode modes[MODE_TABLE_SIZE];
    // plat_list_modes is given the table's room, so mode_count, and each index below it, fits
    // mode_table.
    mode_count = plat_list_modes(modes, MODE_TABLE_SIZE);
    for (int32_t i = 0; i < mode_count; i++)
        mode_table[i] = {modes[i].width, modes[i].height, modes[i].bpp};
    display_video_ready = true;
}

// 5-5-5 and 5-6-5 both report 16 bits; only the red mask tells them apart.
static int32_t depth_of(const PlatPixelFormat& format) {
    int32_t bpp = format.bits & 0xFF;
    // Only the low byte counts as the depth; a 16-bit format whose red mask is not 0xF800 (5-5-5,
    // red mask 0x7C00) reports 15.
    if (format.bits == 16 && format.red_mask != 0xF800) bpp = 15;
    return bpp;
}

int32_t window_multiple(int32_t width, int32_t height) {
    int32_t area_width = 0, area_height = 0;
    if (width <= 0 || height <= 0 || !plat_desktop_area(&area_width, &area_height)) return 1;
    // The largest whole scale that fits both ways: a 640x480 frame on a 1920x1080 desktop gives
    // min(3, 2) = 2, a 1280x960 window; a frame larger than the desktop, or an unknown desktop,
    // gives 1.
    int32_t multiple = area_width / width < area_height / height ? area_width / width
                                                                  : area_height / height;
    return multiple > 1 ? multiple : 1;
}

void display_open(int32_t width, int32_t height, int32_t bpp, int32_t* out_width,
                  int32_t* out_height, uint8_t* out_bpp) {
    // An index outside the table counts as no choice.
    if (selected_mode != SELECTED_MODE_NONE && selected_mode >= 0 && selected_mode < mode_count) {
        width = mode_table[selected_mode].width;
        height = mode_table[selected_mode].height;
        bpp = mode_table[selected_mode].bpp & 0xFF;
    }

    bool fullscreen = windowed_mode == 0;
    int32_t multiple = fullscreen ? 1 : window_multiple(width, height);
    if (!plat_window_open(app_title, width * multiple, height * multiple, fullscreen,
                          always_on_top != 0))
        fatal_error(fullscreen ? "Error: can't set exclusive fullscreen mode"
                               : "Error: can't set windowed mode");
    // From here on, fatal errors go through fatal_line_show.
    resources_fatal_hook = fatal_line_show;

    if (!fullscreen) {
        // The depth comes from the desktop, whatever the chosen mode said.
        PlatPixelFormat desktop;
        if (!plat_desktop_format(&desktop)) fatal_error("Error: can't create primary surface");
        display_primary_ready = true;
        bpp = depth_of(desktop);
        if (bpp == 8 &&
            !plat_message_box_yes_no(app_title,
                                     "Warning: 8 bit windowed mode may disort display. Continue?")) {
            // Declining the warning releases the display before the process ends with status 1.
            display_shutdown();
            resources_exit(1);
        }
        if (!plat_surface_create(width, height, bpp))
            fatal_error("Error: can't create backbuffer surface");
        display_back_ready = true;
    } else {
        // A depth of 0 asks display_set_mode_auto to pick one from the table.
        if (bpp != 0)
            display_set_mode_exact(width, height, bpp);
        else
            display_set_mode_auto(width, height, &bpp);
        PlatPixelFormat format;
        // An unrecognised format still gets a surface created and flagged ready before its fatal
        // error is raised.
        bool rgb = plat_mode_format(bpp, &format);
        if (rgb) bpp = depth_of(format);
        if (!plat_surface_create(width, height, bpp))
            fatal_error("Error: can't create primary surface");
        display_primary_ready = true;
        if (!rgb) fatal_error("Error: Invalid pixel format");
    }

    // Only an 8-bit mode takes a copy of the palette.
    if (bpp == 8) vga_palette_save(saved_palette);
    *out_width = width;
    *out_height = height;
    *out_bpp = uint8_t(bpp);
}

void display_set_mode_exact(int32_t width, int32_t height, int32_t bpp) {
    // Width, height and depth must all match a table entry; the call only checks, and a missing
    // mode is fatal.
    int32_t match = -1;
    for (int32_t i = 0; i < mode_count; i++)
        if (mode_table[i].width == width && mode_table[i].height == height &&
            mode_table[i].bpp == bpp)
            match = i;
    if (match < 0) {
        char text[256];
        std::snprintf(text, sizeof text, "Error: no %ix%ix%ibpp mode avalible, try manual config",
                      width, height, bpp);
        fatal_error(text);
    }
    // The desktop mode is never changed: the window scales the frame instead.
}

void display_set_mode_auto(int32_t width, int32_t height, int32_t* out_bpp) {
    // Takes the last entry of that size with any positive depth, so the table's order decides
    // which depth wins.
    int32_t match = -1;
    for (int32_t i = 0; i < mode_count; i++)
        if (mode_table[i].width == width && mode_table[i].height == height && mode_table[i].bpp > 0)
            match = i;
    if (match < 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Error: no %ix%i mode avalible, i tried 32,24,16,15,8 bpp, try manual config",
                      width, height);
        fatal_error(text);
    }
    *out_bpp = mode_table[match].bpp & 0xFF;
}

void display_lock(int32_t width, int32_t height, int32_t* pitch, int32_t* surface_width,
                  int32_t* surface_height) {
    // Messages are polled before and after the lock, so the window keeps answering while a frame
    // is drawn.
    poll_messages();
    if (!display_primary_ready) fatal_error("Error: primary surface not valid");
    bool windowed = windowed_mode != 0;
    if (windowed && !display_back_ready) fatal_error("Error: backbuffer surface not valid");

    PlatLock lock = {};
    int32_t attempt = 0;
    for (; attempt < LOCK_ATTEMPTS; attempt++) {
        PlatLockResult result = plat_surface_lock(&lock);
        if (result == PLAT_LOCK_OK) break;
        // A lost surface is restored and the lock tried again; any other failure just counts as an
        // attempt.
        if (result == PLAT_LOCK_LOST) plat_surface_restore();
    }
    // The counter reaches LOCK_ATTEMPTS only when no attempt succeeded.
    if (attempt == LOCK_ATTEMPTS)
        fatal_error(windowed ? "Error: can't lock backbuffer surface for write"
                             : "Error: can't lock primary surface for write");

    locked_pixels = lock.pixels;
    *pitch = lock.pitch;
    *surface_width = lock.width;
    *surface_height = lock.height;
    poll_messages();
}

uint8_t* display_surface_pointer() { return locked_pixels; }

void display_present() {
    poll_messages();
    // Windowed, one unlock is tried and the frame is shown whatever it returns; fullscreen retries
    // up to UNLOCK_ATTEMPTS and, if all fail, returns without showing the frame.
    if (windowed_mode != 0) {
        plat_surface_unlock();
    } else {
        int32_t attempt = 0;
        while (attempt < UNLOCK_ATTEMPTS && !plat_surface_unlock()) attempt++;
        if (attempt == UNLOCK_ATTEMPTS) return;
    }
    plat_surface_show();
    poll_messages();
}

void vga_palette_load(const uint8_t* source) { plat_palette_set(source); }

void vga_palette_save(uint8_t* destination) {
    uint8_t work[768];
    plat_palette_get(work);
    // The copy's entry 0 is set to black before it reaches the destination; the palette in use is
    // left as it is.
    work[0] = work[1] = work[2] = 0;
    std::memcpy(destination, work, sizeof work);
}
