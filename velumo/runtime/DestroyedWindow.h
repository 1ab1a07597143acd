#pragma once
// A window of the run destroyed by another program while the display lives
// on: a stop taken as SIGHUP (its status, 129), named "a window was
// destroyed by another program", recorded once. The run then ends as any
// stop ends it (the recovery copy of unsaved work, one line), instead of
// Xlib ending the process on the error (X11WindowGone.h).
namespace velumo {

// Start-up calls it once the video driver is up.
void stop_run_on_destroyed_window();

} // namespace velumo
