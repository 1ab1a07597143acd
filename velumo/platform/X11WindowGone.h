#pragma once
// One of the program's own windows destroyed by another X client (a
// `xdotool windowclose`, a window manager's "destroy"), while the display
// itself lives on.
//
// The program learns it as an X protocol error on its next request that
// names the window (BadWindow, BadDrawable: SDL's event handling, the GL
// driver's buffer swap, the XInput extension), and Xlib's default handler
// would print it and exit the process from inside that call, with the audio
// thread still running. The handler installed here records the loss once,
// through the notice it was given, and returns: the failed request is
// dropped, and the run ends on its next look at the stop as any stop ends.
// A resource is the program's own when it carries this connection's
// resource base; errors about other clients' windows (a drag's source gone)
// and every other error go on to the handler that stood before (SDL's).
// Xlib's error handler is per process, and SDL's video puts back at its end
// the handler it found at its start, before it closes its connection (where
// the last request on a destroyed window fails): so the handler goes in
// before SDL's video starts, under SDL's own, which passes every error on to
// it. Until the notice is given it passes every error on to Xlib's.
namespace velumo::platform {

// Called once, on the thread whose request failed; it may only record (no
// display, no blocking).
using WindowGoneNotice = void (*)();

// Before SDL's video starts: puts the handler under it. Once per process.
void place_window_gone_handler();

// Once the video driver is X11: the notice the handler gives.
void stop_on_window_gone(WindowGoneNotice notice);

} // namespace velumo::platform
