#pragma once
// The display lost under a running sketch (its X server crashed, the user
// logged out, or another client killed the program's connection to it:
// `xkill`, a window manager's force-quit) ends the run as a stop: a windowed
// program's hangup, as SIGHUP is a terminal's. The stop is taken as SIGHUP
// (its status, 129) and named "the display was lost"; the run then ends in
// place (EndInPlace.h): the sketch's shutdown keeps the user's work and says
// in one line what the stop left, and nothing waits on the display or on
// the audio thread. The loss can come inside any call that reaches the
// display, so this ending never returns to it (X11ConnectionLoss.h). The
// stop is recorded as soon as the session's watch hears the server hang up
// or close the program's connection, so long work that looks at the stop
// ends before it next reaches the display; it is recorded once.
//
// A loss after the sketch's shutdown has run (a quit already on its way
// out) only ends the process, with the status that quit would have had.
namespace velumo {

// Start-up calls it once the video driver is up.
void end_run_on_display_loss();

} // namespace velumo
