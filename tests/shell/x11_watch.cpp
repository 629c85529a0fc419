// Test helper: logs every top-level window created or mapped on the X display, one line
// each, so a test can tell that a short-lived program really opened a window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>

static int ignore_errors(Display*, XErrorEvent*) { return 0; }

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x11_watch: no display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    alarm(120);  // never outlive a stuck test
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("watching\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify) {
            std::printf("create 0x%lx %dx%d\n", event.xcreatewindow.window,
                        event.xcreatewindow.width, event.xcreatewindow.height);
        } else if (event.type == MapNotify) {
            char* name = nullptr;
            XFetchName(display, event.xmap.window, &name);
            std::printf("map 0x%lx name=%s\n", event.xmap.window, name ? name : "");
            if (name) XFree(name);
        } else if (event.type == DestroyNotify) {
            std::printf("destroy 0x%lx\n", event.xdestroywindow.window);
        }
        std::fflush(stdout);
    }
}
