#pragma once
// Start-up (`AppInit`): everything between the process entry and the first
// turn of the frame loop.
//
// The order is fixed and matters: the file-size signal is ignored before
// anything can write (a write past `ulimit -f` then fails instead of ending
// the process); the allocator's thresholds are fixed (AllocatorThresholds.h)
// before any GL context exists; the sketch's `arguments()` and
// `settings()` run first and may place their own subsystem records or
// creation callbacks; then the settings lock, the subsystems are created
// (graphics, audio, libraries, input events), the platform parts they need
// are started, every subsystem's init runs, and only then `g` and `a` are
// made. A graphics subsystem whose platform part cannot start ends start-up
// with a failure; every other problem is logged and start-up goes on.
#include <string>

#include "velumo/platform/AppLoop.h"
#include "velumo/runtime/Subsystem.h"

namespace velumo {

extern std::string executable_path; // the first entry of the argument vector

// Set by a sketch (in `settings()`) that builds its own graphics or audio
// subsystem; start-up calls it when the matching pointer is still null. The
// record must come from `new`: the runtime owns it and deletes it at quit.
extern SubsystemGraphics* (*create_subsystem_graphics_callback)();
extern SubsystemAudio* (*create_subsystem_audio_callback)();

// Which of the four subsystem pointers hold records the runtime created and
// must free; a sketch's own records are never freed by the runtime.
struct SubsystemOwnership {
    bool graphics   = false;
    bool audio      = false;
    bool libraries  = false;
    bool hid_events = false;
};
extern SubsystemOwnership subsystem_ownership;

platform::AppResult AppInit(void** app_state, int argc, char** argv);

} // namespace velumo
