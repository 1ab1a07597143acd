#pragma once
// The process entry of a sketch: hands the four lifecycle callbacks
// (Startup.h, FrameLoop.h, EventDispatch.h, Shutdown.h) to the platform's
// application loop and answers its exit code.
//
// The framework's `main` (in the separate `velumo_main` library, so that
// programs with a `main` of their own, such as test runners, still link
// with the framework) starts the watch over untaken stops (StopWatchdog.h)
// and calls run_sketch. No exception leaves a callback: one that escapes
// the sketch is logged and ends the run as a failure.
namespace velumo {

// 0 after a run that ended normally, 1 after a failed start-up or a failure,
// and 128 + n after a run that a stop signal n ended (StopSignals.h).
int run_sketch(int argc, char** argv);

} // namespace velumo
