#pragma once
// Hears the DestroyNotify of the program's own windows when another client
// destroys one, whatever the program's threads are doing: a thread with a
// connection of its own to the X server (XCB's, which never calls Xlib's
// process-wide handlers) asks for each window's structure events and waits.
// A window already gone when it is told is heard at once (the request
// naming it fails). The display's loss ends the watch quietly: that belongs
// to the display's own watch (X11ConnectionLoss.h).
namespace velumo::platform {

// Called on the watch's thread with the destroyed window's X id; it may
// only record.
using WindowDestroyed = void (*)(unsigned long window);

// Connects and starts the thread, once; nothing when the server cannot be
// reached (the program's next request on the window still fails).
void start_destroy_watch(WindowDestroyed heard);

// Any thread: the window's destroy is to be heard.
void watch_for_destroy(unsigned long window);

// Any thread, no Xlib: asks the server whether the window still exists
// (one round trip on the watch's connection). True when it cannot tell.
bool window_exists(unsigned long window);

} // namespace velumo::platform
