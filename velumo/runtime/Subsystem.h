#pragma once
// The subsystem records the runtime drives, and their three extensions.
//
// A subsystem is a plain record of function pointers, not a class: the
// runtime calls each slot at a fixed point of the lifecycle, and a null slot
// means "nothing to do here". Creators zero the whole record (value-
// initialise it) before filling it. Every extension begins with the base
// record, so a pointer to an extension is also a pointer to its Subsystem.
#include <chrono>
#include <cstdint>

#include "velumo/runtime/FrameworkEvent.h"
#include "velumo/runtime/SubsystemFlags.h"

namespace velumo {

class PGraphics;
class PAudio;
class LibraryListener;
struct AudioSettings;

struct Subsystem {
    int8_t id = 0; // registration number, written by add_subsystem
    SubsystemFlags (*get_flags)()                          = nullptr;
    bool (*init)()                                         = nullptr;
    void (*setup_pre)()                                    = nullptr;
    void (*setup_post)()                                   = nullptr;
    void (*update_loop)()                                  = nullptr;
    void (*draw_pre)()                                     = nullptr;
    void (*draw_post)()                                    = nullptr;
    void (*shutdown)()                                     = nullptr;
    void (*event)(const FrameworkEvent& event)             = nullptr;
    void (*event_in_update_loop)(FrameworkEvent& event)    = nullptr;
    const char* (*name)()                                  = nullptr;
    void (*hint)(uint16_t code)                            = nullptr;
};

struct SubsystemGraphics : Subsystem {
    PGraphics* (*create_graphics)(bool render_to_buffer) = nullptr;
    void* (*get_renderer)()                              = nullptr; // the OpenGL context or the SDL renderer
    int (*get_renderer_type)()                           = nullptr;
    // true when the buffer swap paces frames: `swap_rate` is the rate it may
    // pace to (0: none), `frame_rate` the rate the frames keep (0: every turn)
    bool (*set_frame_pacing)(float swap_rate, float frame_rate) = nullptr;
};

struct SubsystemAudio : Subsystem {
    void (*start_device)(PAudio* device)                          = nullptr;
    void (*stop_device)(PAudio* device)                           = nullptr;
    PAudio* (*create_audio_device)(const AudioSettings& settings) = nullptr;
    // The run ends from inside a call that cannot return (EndInPlace.h):
    // every device stops handing blocks to the sketch's audio hooks, and a
    // callback under way is waited for until it returns, or until all it
    // does is wait for a lock the ending thread holds, or until `deadline`:
    // false when one still ran then. The devices stay open to the process's
    // end.
    bool (*silence)(std::chrono::steady_clock::time_point deadline) = nullptr;
    // The run's orderly end, before the sketch's shutdown keeps its work:
    // every device stops handing blocks to the sketch's audio hooks, and a
    // callback under way is waited for. The devices close after that
    // shutdown (`shutdown`), since closing one waits for its own thread,
    // which a device that accepts no more sound holds for ever. A record
    // without it is shut down whole before the sketch's shutdown.
    void (*stop_callbacks)() = nullptr;
};

struct SubsystemLibraries : Subsystem {
    void (*register_listener)(LibraryListener* listener)   = nullptr;
    void (*unregister_listener)(LibraryListener* listener) = nullptr;
    // `shutdown` in its two parts, which the run's end runs apart
    // (Shutdown.h): the listeners that keep a module's work, beside the
    // sketch's shutdown, and those that take down windows
    // (`LibraryListener::tears_down_windows`), within the way out's bound.
    // A record without both is shut down whole, as a module.
    void (*shutdown_modules)() = nullptr;
    void (*shutdown_windows)() = nullptr;
};

} // namespace velumo
