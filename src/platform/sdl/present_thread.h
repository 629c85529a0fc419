// The window surface shown on a thread of its own. On X11 an update sends the frame to
// the server and waits until the server has copied it; meanwhile the show can go on
// drawing the next frame into its own buffer. Whoever touches the window surface or makes
// another video call waits for the update first (present_thread_wait).
#pragma once
#include <SDL.h>

// Hands the window surface over to be shown and returns at once.
void present_thread_show(SDL_Window* window);
// Returns once the last update handed over is done.
void present_thread_wait();
// True while an update is under way.
bool present_thread_busy();
// Waits for the last update and ends the thread.
void present_thread_stop();
