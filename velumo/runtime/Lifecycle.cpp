// The process entry of a sketch: see Lifecycle.h.
#include "velumo/runtime/Lifecycle.h"

#include <exception>

#include "velumo/core/Logging.h"
#include "velumo/core/StopSignals.h"
#include "velumo/platform/AppLoop.h"
#include "velumo/runtime/EventDispatch.h"
#include "velumo/runtime/FrameLoop.h"
#include "velumo/runtime/RunState.h"
#include "velumo/runtime/Shutdown.h"
#include "velumo/runtime/Startup.h"

namespace velumo {

namespace {

using platform::AppResult;

// Runs the platform's application loop with the four lifecycle callbacks and turns the outcome
// into an exit status. Each callback is wrapped by this template, which logs an escaping exception
// under the callback's name and answers Failure, so nothing unwinds into the loop that called it.
// Once the loop returns, run_sketch picks the status from three sources in a fixed order.
template <typename Call>
AppResult guarded(const char* callback, Call call) {
    try {
        return call();
    } catch (const std::exception& failure) {
        error("'", callback, "' :: ", "uncaught exception: ", failure.what());
    } catch (...) {
        error("'", callback, "' :: ", "uncaught exception");
    }
    return AppResult::Failure;
}

AppResult guarded_init(void** state, int argc, char** argv) {
    return guarded("AppInit", [&] { return AppInit(state, argc, argv); });
}

AppResult guarded_iterate(void* state) {
    return guarded("AppIterate", [&] { return AppIterate(state); });
}

AppResult guarded_event(void* state, const platform::PlatformEvent& event) {
    return guarded("AppEvent", [&] { return AppEvent(state, event); });
}

// AppQuit answers nothing, so Success only satisfies guarded's return type; an exception here is
// logged without changing the exit status.
void guarded_quit(void* state, AppResult result) {
    guarded("AppQuit", [&] {
        AppQuit(state, result);
        return AppResult::Success;
    });
}

} // namespace

int run_sketch(int argc, char** argv) {
    platform::AppCallbacks callbacks;
    callbacks.init    = guarded_init;
    callbacks.iterate = guarded_iterate;
    callbacks.event   = guarded_event;
    callbacks.quit    = guarded_quit;
    const int status  = platform::run_app(argc, argv, callbacks);
    // a stopped run says so to the shell, whatever its last turn answered;
    // a stop after the sketch's shutdown only ended the way out's waits
    const bool stopped = take_stop_signal() != 0;
    // -1 means no status was recorded, and the exchange puts it back so that a later run does not
    // inherit this one's. A recorded status, 0 included, wins over a stop, and a stop wins over
    // the loop's own status.
    const int  ended   = ended_run_status.exchange(-1);
    if (ended >= 0) return ended;
    return stopped ? stopped_exit_status() : status;
}

} // namespace velumo
