#pragma once
// One of the program's own windows destroyed by another X client (a
// `xdotool windowclose`, a window manager's "destroy"), while the display
// itself lives on.
//
// The program learns it in two ways. The session's watch (X11SessionWatch.h)
// hears the window's DestroyNotify when it happens,
// whatever the main thread is doing (a library's reload makes no call to the
// server for many seconds); it records the loss at once, and long work that
// looks at the stop ends. And the next request of the program that names the
// window fails with an X protocol error (BadWindow, BadDrawable, the GL
// driver's GLXBadDrawable on its buffer swap), which Xlib's default handler
// would print before it exits the process from inside that call, with the
// audio thread still running. The handler installed here records the loss
// once, through the notice it was given, and returns: the failed request is
// dropped, and the run ends on its next look at the stop as any stop ends.
//
// Only the program's own windows count, each told here by its X id once it
// exists. One exception: once a window of the program's is gone (heard, or
// the server says so), an error that names any window is taken as that
// loss too. SDL, taking the events of a resize, asks where the window lies
// and goes on from the failed answer it never got: its next request names
// whatever id that left behind.
//
// Every other error is one request that failed and had no effect, and the
// run goes on without it, after one line on standard error that names the
// error and the request (a request that fails again and again, in every
// frame, is named again at its 10th, 100th, 1000th... failure, with the
// count): Xlib's own handler would end the process for it,
// with no shutdown and nothing kept. Some requests fail by nature: SDL
// gives the keyboard to a window it has just shown when no window manager
// announced itself, and a manager that is still starting, or that maps a
// window before the frame around it, leaves it not yet viewable, which the
// server answers with BadMatch. An error about another resource of the
// program (a pixmap it freed, an id it never used) or another client's
// window (a drag's source gone) is dropped the same way. Only the loss of
// the display ends the run (X11ConnectionLoss.h).
//
// The program's own destroy of a window another client destroyed never
// waits for it: SDL hides a window before it destroys it, asks the server
// whether it is mapped (and reads an answer it never got when the window is
// gone) and then waits for the window's UnmapNotify, which for a window that
// is gone may never come (under a reparenting window manager such as
// openbox it often does not). Such a window gets one put back in SDL's
// queue first, which SDL takes at once: it then holds the window as hidden,
// and its destroy neither asks nor waits.
//
// A window destroyed before its first show has returned ends the run at
// the first request that fails for it (the show's own, its GL context's):
// the start-up would go on making a window that is gone. That can only
// happen while the program opens its windows, before anything was drawn or
// edited, so the handler then runs the ending it was given in place, on the
// thread whose request failed, and ends the process with the status the
// ending gives (one line, nothing to keep). The ending makes no call to the
// display.
//
// Xlib's error handler is per process, and SDL's video puts back at its end
// the handler it found at its start, before it closes its connection (where
// the last request on a destroyed window fails): so the handler goes in
// before SDL's video starts. It goes in again once SDL's video has started,
// above the handler SDL puts in then: on any error, that one puts back the
// display's desktop mode (after a fullscreen in a mode of its own) with
// requests of its own on the connection whose error it is handling, which
// wait for ever. Until the notice is given the handler only drops, with
// its line, every error.
#include "velumo/platform/PlatformHandles.h"

namespace velumo::platform {

// Called once, on the thread that learnt the loss; it may only record (no
// display, no blocking).
using WindowGoneNotice = void (*)();

// The run's end when a window went before it was shown: no call into SDL's
// video or GL. Gives the process's exit status.
using WindowGoneEnding = int (*)();

// Puts the handler in: before SDL's video starts, and again once it has.
void place_window_gone_handler();

// Once the video driver is X11: the notice and the ending the handler and
// the watch use; starts the watch. Once per process.
void stop_on_window_gone(WindowGoneNotice notice, WindowGoneEnding ending);

// The program's own windows, told by the code that makes them (main thread):
// made (hidden, not yet shown), its first show returned, and destroyed by the
// program itself (before it does; a window gone by then, heard or found so
// on the watch's connection, gets the UnmapNotify that SDL's hide waits for,
// and SDL takes it: SDL's events are pumped there).
// The first window also tells the watch of SDL's connection. Other video
// drivers: nothing.
void note_own_window(Window* window);
void note_window_shown(Window* window);
void forget_own_window(Window* window);

// Whether the program knows the window gone: its destroy by another client
// was heard, or a request naming it failed (main thread). The GL door
// (PlatformGL.h) asks it before every make-current and swap. False for a
// window never told, and on other video drivers.
bool window_gone(Window* window);

// Before SDL's video closes its connection: the watch forgets it, so that
// the program's own end of it is never heard as a killed client.
void video_ends();

} // namespace velumo::platform
