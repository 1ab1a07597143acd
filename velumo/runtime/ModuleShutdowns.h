#pragma once
// The shutdowns that keep the user's work at the run's end, on each road
// that ends it (Shutdown.h, EndInPlace.h): the sketch's `shutdown()`, then
// each module's, last registered first: the subsystems the sketch
// registered and the library modules' listeners (LibraryListener.h).
//
// They run under the stop rules of the sketch's own shutdown, with no clock
// over them: the run's orderly end has taken one stop, so a single stop
// lets them finish, however long keeping the work takes, and a second ends
// the program (StopWatchdog.h). A shutdown that never returns is ended by
// that second stop too. What only tears down (the audio devices, the
// input events, the windows and their GL contexts, SDL) is left to the way
// out, whose waits on the world outside are bounded (TeardownBound.h).
namespace velumo {

struct Subsystem;

// Once per run (`sketch_shutdown_called`): the main thread's quit, or the
// thread that meets an end in place.
void run_work_keeping_shutdowns();

// The way out's part of a registered subsystem's shutdown: the whole of it
// for the graphics and input-events subsystems, the window listeners' part
// for the libraries, nothing for those whose shutdown ran with the work.
// Not for the audio subsystem, which the caller closes first.
void tear_down_subsystem(Subsystem& subsystem);

} // namespace velumo
