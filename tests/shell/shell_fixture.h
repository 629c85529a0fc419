// A fresh shell on a fresh headless platform for every test.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/headless/headless.h"
#include "resources/memory.h"
#include "shell/display.h"
#include "shell/raster_driver.h"
#include "shell/shell.h"

// Printed on the way out of a process that ends through the shell, so that death tests can
// see what state the desktop was left in.
inline void shell_report_exit(int status) {
    std::fprintf(stderr, "[exit %d window=%d saver=%d saver_changes=%d]\n", status,
                 headless_window().open ? 1 : 0, plat_screensaver_active() ? 1 : 0,
                 headless_screensaver_changes());
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "fast");
        screensaver_was_active = 0;
        screen_bpp = 0;
        display_shutdown();  // forget what an earlier test opened
        app_title = "VIRRASTEL BY Quelmora 1099";
        windowed_mode = 0;
        always_on_top = 0;
        selected_mode = SELECTED_MODE_NONE;
        screensaver_was_active = 0;
        last_key_char = 0;
        mode_count = 0;
        screen_width = screen_height = 0;
        screen_bpp = 0;
        raster32_driver.frame_buffer = nullptr;
        raster32_driver.depth_buffer = nullptr;
        current_driver = &raster32_driver;
        resources_exit_hook = shell_report_exit;
        headless_reset();  // display_shutdown above may have touched the pretend desktop
    }
    void TearDown() override { resources_exit_hook = nullptr; }

    // Opens the display the way the demo does, with the given modes and choices.
    void open(const std::vector<PlatMode>& modes, int32_t chosen, bool windowed) {
        headless_set_modes(modes);
        display_create();
        selected_mode = chosen;
        windowed_mode = windowed ? 1 : 0;
        raster32_driver.init(0, 0);
    }
};
