#pragma once
// The display lost under a running sketch (its X server crashed, the user
// logged out) ends the run as a stop: a windowed program's hangup, as
// SIGHUP is a terminal's. The stop is taken as SIGHUP (its status, 129) and
// named "the display was lost"; what a stop does on its way out runs as it
// would (the update thread joined, the audio devices closed, the sketch's
// shutdown, which says in one line what the stop left), but nothing that
// needs the display: the window, its GL context and SDL's video are left
// to the process's end. The loss can come inside any call that reaches the
// display, so this ending never returns to it (X11ConnectionLoss.h). The
// stop is recorded as soon as the server hangs up, so long work that looks
// at the stop ends before it next reaches the display; it is recorded once.
//
// A loss after the sketch's shutdown has run (a quit already on its way
// out) only ends the process, with the status that quit would have had.
namespace velumo {

// Start-up calls it once the video driver is up.
void end_run_on_display_loss();

} // namespace velumo
