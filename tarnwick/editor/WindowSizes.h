#pragma once
// The window sizes the command line (or the remembered settings) choose, the
// open second window, and the windowed size that leaving fullscreen
// restores. Every value starts at its default before `main`. Main thread only.
namespace velumo {
struct PWindow;
}

namespace tarnwick {

extern int window_width;  // 1920
extern int window_height; // 1080
extern int second_window_width;   // 960
extern int second_window_height;  // 540
extern int second_window_display; // -1: not given
extern velumo::PWindow* second_window; // the open second window; its close callback sets it back to null
extern bool fullscreen_request;        // "--fullscreen" or the remembered "fullscreen"
// the size to restore when leaving fullscreen; 0 = use the window size
extern int saved_window_width;
extern int saved_window_height;

} // namespace tarnwick
