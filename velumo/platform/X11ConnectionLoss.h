#pragma once
// The X server going away under a running program (the display server
// crashed, the user logged out), or the program's connection to it closed by
// the server (another client killed it: `xkill`, a window manager's
// force-quit).
//
// Xlib meets the broken connection inside whatever call is talking to the
// server (SDL's event pump, the GL driver's buffer swap), calls its IO error
// handler and then exits the process itself: by default after printing
// "X connection ... broken", with status 1, while the audio thread still runs
// and static destructors free what it reads. Nothing may go back into that
// call: the driver's state is half gone, and every later call that reaches
// the server fails or crashes. So the handler installed here never returns.
// It runs the ending it was given, with no display, on the thread that met
// the loss, and ends the process with the status the ending gives, without
// exit handlers or destructors (their objects may belong to the dead
// connection, and the ending has said and written all there is).
//
// Xlib only meets the loss at the program's next call to the server, which
// long work on the main thread (a library's reload, a long decode) puts off
// by many seconds. So the session's watch (X11SessionWatch.h) learns it when
// it happens: the server's end, or the program's own connection closed by
// the server while it lives on (a killed client, whose windows go with it).
// It runs the notice it was given (the run records a stop, which every long
// work looks at); the program's next call to the server then meets the loss
// and this handler ends the process.
//
// A second thread that meets the loss while the first still ends the
// process waits for it. Other video drivers than X11: nothing is installed.
namespace velumo::platform {

// The ending: no call into SDL's video or into GL, the display is gone.
// Gives the process's exit status.
using DisplayLossEnding = int (*)();

// The notice: called once, on the watch's thread, when the server hangs up
// or closes the program's connection. It may only record (no display, no
// blocking).
using DisplayLossNotice = void (*)();

// Installs the handler and starts the watch once the video driver is up
// (Xlib is per process: a connection opened later, for a query, is covered
// too). Once per process.
void end_on_display_loss(DisplayLossEnding ending, DisplayLossNotice notice);

// Whether the loss was heard or met: from then on no call may reach the
// server (the ending's own work, a sketch's shutdown reading its window's
// picture, would fail inside the driver). Any thread.
bool display_lost();

} // namespace velumo::platform
