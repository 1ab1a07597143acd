#pragma once
// The one watch over the program's X session. Whatever the program's threads
// are doing (a library's reload makes no call to the server for many
// seconds), a thread of its own hears each of the three ends that come from
// outside, when they happen:
//   - the server's end (it crashed, the user logged out): the watch's own
//     connection hangs up;
//   - the program's own connection closed by the server that lives on (a
//     killed client: `xkill`, `xdotool windowkill`, a window manager's
//     force-quit): SDL's socket hangs up, which the watch sees through a
//     descriptor of its own for it;
//   - one of the program's windows destroyed by another client: its
//     DestroyNotify (the watch asks for each window's structure events), or,
//     for a window already gone when it is told, the failure of that request.
// The connection is XCB's, which never calls Xlib's process-wide handlers,
// and it stays open to the process's end (closing it would speak to the
// server, and the thread waits on it). The program's other questions that
// must never reach those handlers are asked on it too (SessionQuestions):
// they need no connection or thread of their own.
//
// A killed client's windows go with it: the server closes the client's
// connection before it frees the client's resources, so their DestroyNotify
// always comes after the socket's hang-up and is heard as the kill, never
// as another client's destroy. The server's end and a kill are told as the
// connection's loss, once; the watch then ends. Destroys are told each time.
#include <cstdint>

// XCB's connection, named without XCB's header
struct xcb_connection_t;

namespace velumo::platform {

// Called on the watch's thread; they may only record (no display, no
// blocking). Either may be set before or after the watch starts, and is
// read when it is told.
using ConnectionLost = void (*)();
using WindowDestroyed = void (*)(unsigned long window);
void set_connection_lost_notice(ConnectionLost notice);
void set_window_destroyed_notice(WindowDestroyed notice);

// Connects and starts the thread, once; nothing when the server cannot be
// reached (the program's next call to the server then meets what happened).
void start_session_watch();

// SDL's connection to the server, from its first window on (any thread): the
// watch takes a descriptor of its own for the socket. Forgotten before the
// program closes that connection itself (SDL's video ends), so that its own
// end is never heard as a kill.
void watch_program_connection(int socket);
void forget_program_connection();

// Any thread: the window's destroy is to be heard.
void watch_for_destroy(unsigned long window);

// Whether the window still exists, asked on the watch's connection (a round
// trip that never reaches Xlib's handlers); true when it cannot be asked.
bool window_exists(unsigned long window);

// Questions asked on the watch's connection, from any thread, for as long as
// the object lives: send the requests, then read their replies. Reading a
// reply reads whatever the server sent before it, events for the watch
// too (a destroy), into XCB's queue, where the watch's wait on the socket
// does not see them: the object's end wakes the watch to take them.
class SessionQuestions {
public:
    SessionQuestions();
    ~SessionQuestions();
    SessionQuestions(const SessionQuestions&)            = delete;
    SessionQuestions& operator=(const SessionQuestions&) = delete;

    // Null while the watch has not started (no server to ask).
    xcb_connection_t* connection() const { return connection_; }
    // The root window of the display's default screen.
    std::uint32_t root() const { return root_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t     root_       = 0;
};

} // namespace velumo::platform
