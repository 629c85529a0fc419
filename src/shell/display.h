// The display: the mode table for the setup dialog, opening the window and surface in the
// chosen mode, locking and presenting, and the 8-bit colour table.
#pragma once
#include <cstdint>

struct DisplayMode {
    int32_t width, height, bpp;  // bpp as listed: 8, 16, 24 or 32
};

constexpr int32_t MODE_TABLE_SIZE = 100;
constexpr int32_t LOCK_ATTEMPTS = 1000;
constexpr int32_t UNLOCK_ATTEMPTS = 1000;

extern DisplayMode mode_table[MODE_TABLE_SIZE];
extern int32_t mode_count;
extern uint8_t saved_palette[768];  // the desktop's colour table while an 8-bit display is open

// What exists, as the release and the lock see it.
extern bool display_video_ready;    // the video system is up and the modes are listed
extern bool display_primary_ready;  // windowed: the desktop format was read; full screen: surface
extern bool display_back_ready;     // windowed: the off-screen surface

// Starts the video system and fills mode_table.
void display_create();
// Windowed: the largest whole multiple of the frame that fits the desktop's free area, at
// least 1 (the window opens at that multiple, the frame is scaled up crisply).
int32_t window_multiple(int32_t width, int32_t height);
// Opens the window and the surface. bpp 0 picks a depth; a mode chosen in the dialog replaces
// the size and depth asked for. The outputs receive what is in use (bpp 8, 15, 16, 24, 32).
void display_open(int32_t width, int32_t height, int32_t bpp, int32_t* out_width,
                  int32_t* out_height, uint8_t* out_bpp);
// Full screen: the last listed mode of exactly this size and depth, or a fatal error.
void display_set_mode_exact(int32_t width, int32_t height, int32_t bpp);
// Full screen: the last listed mode of this size with any depth; its depth goes to out_bpp.
void display_set_mode_auto(int32_t width, int32_t height, int32_t* out_bpp);
// Locks the surface for writing; pitch in bytes, sizes in pixels.
void display_lock(int32_t width, int32_t height, int32_t* pitch, int32_t* surface_width,
                  int32_t* surface_height);
uint8_t* display_surface_pointer();
// Unlocks and shows what was written.
void display_present();

// The display's 256-entry colour table, R, G, B 6-bit values per entry.
void vga_palette_load(const uint8_t* source);
void vga_palette_save(uint8_t* destination);  // entry 0 saved as black
