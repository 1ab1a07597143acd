#pragma once
// Creating the main window with its OpenGL 3.3 core context, and taking both
// down again. The GL attributes go to the platform first, then the window is
// made hidden, registered with the runtime, placed, given its context, fitted
// to the desktop, shown and the GL functions loaded; the window is shown only
// once the context is current.
//
// Under a window manager the window fits the desktop frame and all: before
// it is shown the window manager says what frame it will draw
// (platform/WindowFrame.h), the window is cut so that it and its frame lie
// in the display's usable area, and the frame is centred there. A window
// manager that does not say what frame it draws (twm) is measured once the
// window shows, and the window is cut and centred then. Without one the
// window is cut to the display. Secondary windows are fitted the same way,
// each with its own frame (a resizable window's may have a grip below).
//
// Multisampling is asked of the window's visual, and a driver that has no
// visual with that many samples refuses the window itself: the request then
// falls to half the samples, down to 2, then to none, and one warning says
// what the window got. The window is never lost to a sample count; when
// even none fails, the failure was not the samples' and is reported as it is.
//
// Every path that destroys the window (failure or shutdown) unregisters it
// from the runtime first, and the OpenGL GPU back end lives exactly as long
// as the loaded context.
#include "velumo/platform/PlatformHandles.h"
#include "velumo/platform/WindowFrame.h"

namespace velumo {

struct GLContextRequest {
    int  major_version   = 3;
    int  minor_version   = 3;
    int  profile         = 1; // the core profile bit
    int  width           = 0;
    int  height          = 0;
    int  depth_bits      = 24;
    int  stencil_bits    = 8;
    bool double_buffered = true;
};

namespace SUBSYSTEM_GRAPHICS_OPENGL {

// The sample counts tried for a requested count: n, n/2, ... down to 2, then
// 0; {0} when n is below 2.
int sample_fallback(int samples);

// true: window created and shown, context current, GL loaded, GPU back end
// installed. false: both handles null, nothing registered, the reason in
// SDL's error (the caller's line names what could not start).
bool init(platform::Window*& window, void*& context, const GLContextRequest& request);

// The GPU back end removed, the context destroyed, the window unregistered
// and destroyed; both handles null. Null handles are skipped.
void destroy(platform::Window*& window, void*& context);

// A window (the main one or a secondary one) fitted to the desktop from the
// size asked for: cut without a warning to the display before it is made,
// then, hidden, to its frame and the usable area with one warning, and once
// shown to a frame the window manager would not tell.
struct DesktopFit {
    int                    asked_w = 0, asked_h = 0; // the size asked for
    int                    w = 0, h = 0;             // the size it has
    platform::FrameExtents frame;                    // the window manager's frame, once known
    bool                   measure_once_shown = false;
};
// the size to make a window at: asked_w/asked_h cut to what the display holds
DesktopFit begin_desktop_fit(int width, int height);
// The hidden window cut and its frame centred in the display's usable area;
// `framed_window` false (a fullscreen window) asks no window manager.
void fit_hidden_window(platform::Window* window, DesktopFit& fit, const char* who, bool framed_window);
// Once shown: the frame measured, and the window cut and centred, when the
// window manager runs but did not say what frame it draws.
void fit_shown_window(platform::Window* window, DesktopFit& fit, const char* who);

// Cuts a window size down to what can be shown and drawn, with a warning
// that names `who` (true when it did): not past the usable area of the
// display the window opens on (the display less a window manager's panels,
// and less the frame it drew around the main window; only with a real
// screen: the offscreen and dummy video drivers have none) and, while a GL
// context is current, not past the driver's largest texture, renderbuffer
// and viewport. A size beyond either would allocate gigabytes of
// framebuffer that the driver then cannot use.
bool fit_window_size(int& width, int& height, const char* who);

// the samples the window was finally created with (0: none)
int window_samples();
// whether the driver accepted the swap interval init set (a virtual X server
// may offer no swap control at all)
bool swap_interval_adjustable();

} // namespace SUBSYSTEM_GRAPHICS_OPENGL

} // namespace velumo
