// The console key buffer: keys typed in the terminal (when standard input is one) and S/s
// typed into the demo window. The terminal is switched to unbuffered, silent input on first
// use and put back at exit and on the usual termination signals.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>

#include "platform/platform.h"

namespace {

std::deque<int> keys;
bool terminal_checked = false;
bool terminal_raw = false;
termios saved_terminal;

void terminal_restore() {
    if (terminal_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_raw = false;
}

void terminal_restore_on_signal(int signal_number) {
    terminal_restore();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void terminal_prepare() {
    if (terminal_checked) return;
    terminal_checked = true;
    // Only a terminal we own in the foreground; a background job must not touch its mode.
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return;
    if (tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
    termios raw = saved_terminal;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return;
    terminal_raw = true;
    std::atexit(terminal_restore);
    for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV}) ::signal(s, terminal_restore_on_signal);
}

// Moves what the terminal has into the buffer, without waiting.
void terminal_read() {
    terminal_prepare();
    if (!terminal_raw) return;
    pollfd fd = {STDIN_FILENO, POLLIN, 0};
    while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
        unsigned char c;
        if (read(STDIN_FILENO, &c, 1) != 1) break;
        keys.push_back(c);
    }
}

}  // namespace

bool plat_kbhit() {
    terminal_read();
    return !keys.empty();
}

int plat_getch() {
    terminal_read();
    if (keys.empty()) return 0;
    int ch = keys.front();
    keys.pop_front();
    return ch;
}

void plat_console_key_push(int ch) { keys.push_back(ch); }
