#pragma once
// Creating the main window with its OpenGL 3.3 core context, and taking both
// down again. The GL attributes go to the platform first, then the window is
// made hidden, registered with the runtime, placed, given its context, fitted
// to the desktop, shown and the GL functions loaded; the window is shown only
// once the context is current.
//
// The window fits the desktop frame and all (platform/WindowFit.h), as
// secondary windows do, each with its own frame (a resizable window's may
// have a grip below); once GL is loaded the driver's largest drawable
// limits it and every later size too.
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

// the samples the window was finally created with (0: none)
int window_samples();
// whether the driver accepted the swap interval init set (a virtual X server
// may offer no swap control at all)
bool swap_interval_adjustable();

} // namespace SUBSYSTEM_GRAPHICS_OPENGL

} // namespace velumo
