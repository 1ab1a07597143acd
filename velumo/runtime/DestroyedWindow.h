#pragma once
// A window of the run destroyed by another program while the display lives
// on: a stop taken as SIGHUP (its status, 129), named "a window was
// destroyed by another program", recorded once, when the destroy happens.
// The run then ends as any stop ends it (Shutdown.h: the sketch's shutdown
// keeps the user's work before the windows are taken down, and taking down
// the destroyed one waits for nothing, X11WindowGone.h), instead of Xlib
// ending the process on the error. A window destroyed before it was first
// shown ends the run in place (EndInPlace.h), at the first of its requests
// that fails.
namespace velumo {

// Start-up calls it once the video driver is up.
void stop_run_on_destroyed_window();

} // namespace velumo
