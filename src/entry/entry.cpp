// Program entry: the dialog, the show, the desktop given back.
#include "entry/entry.h"

#include "demo/demo.h"
#include "platform/platform.h"
#include "shell/display.h"
#include "shell/setup_dialog.h"
#include "shell/shell.h"

int shell_main() {
    if (!app_title) app_title = "VIRRASTEL BY Quelmora 1099";
    poll_messages();
    display_create();
    setup_dialog_run();  // returns only on Start!

    screensaver_was_active = plat_screensaver_active() ? 1 : 0;
    if (screensaver_was_active == 1) plat_screensaver_set(false);

    poll_messages();
    demo_run();
    poll_messages();
    display_shutdown();
    return 0;
}
