// SDL never takes the stop signals in a program that links the framework.
//
// SDL_Init (and SDL_InitSubSystem with events or video) installs handlers
// for SIGINT and SIGTERM that only queue a quit event. A program that starts
// SDL and never reads its events, as a benchmark or a tool with a window of
// its own does, then runs on past every SIGINT and SIGTERM until SIGKILL.
// The stop signals belong to the framework (velumo/core/StopSignals.h), whose
// handlers only the sketch runner installs, and its frame loop reads them; in
// every other program they keep their default action and end it.
//
// So the hint that keeps SDL's handlers out is set while the program loads,
// before any `main` can start SDL, and at the highest priority, so neither
// the environment nor a later SDL_SetHint brings them back. The framework is
// a static library, whose files join a program only when something in them
// is used: the library's link option names `velumo_sdl_leaves_stop_signals`
// (CMakeLists.txt), which pulls this file into every program that links it.
#include <SDL2/SDL.h>

extern "C" {
// named by the framework's link option; nothing reads it
extern const int velumo_sdl_leaves_stop_signals;
const int        velumo_sdl_leaves_stop_signals = 1;
}

namespace velumo::platform {

namespace {

struct SdlSignalHandlersOff {
    SdlSignalHandlersOff() { SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE); }
};

const SdlSignalHandlersOff sdl_signal_handlers_off;

} // namespace

} // namespace velumo::platform
