// The setup dialog's decisions, kept apart from the toolkit that shows it.
#pragma once
#include <cstdint>
#include <string>

#include "shell/display.h"

constexpr const char* SETUP_DIALOG_CAPTION = "Virrastel by Quelmora 1099";

// The list entry of a mode, "%ix%ix%ibpp" (640x480x16bpp).
std::string setup_mode_label(const DisplayMode& mode);
// The mode selected when the dialog opens: the last 320x240 entry with a positive depth;
// without one the first entry; -1 for an empty table.
int32_t setup_default_selection();
// When Start! was pressed (plat_clock_us), for measuring how long the show takes to begin;
// 0 until then.
extern uint64_t setup_start_us;
// What Start! stores (and when): the list position (-1 or out of range: no choice), the window/full
// screen choice and the topmost choice.
void setup_store_start(int32_t combo_index, bool fullscreen, bool on_top);
// Shows the dialog; returns only on Start!, Exit and the close box end the process (1).
void setup_dialog_run();
