#pragma once
// The interface by which library modules and secondary windows hook into
// the frame. The "Client Libraries" subsystem relays its lifecycle slots to
// every registered listener (SubsystemLibraries.h).
//
// A module's `shutdown()` is its last chance to keep its work: the run's
// end runs it to its end right after the sketch's own `shutdown()`, under
// the same stop rules (Shutdown.h). A listener whose shutdown only takes
// down windows, GL contexts or what lives in them says so
// (`tears_down_windows`): that teardown may wait on the window server for
// ever, so it runs later, within the bound of the way out (TeardownBound.h).
#include "velumo/runtime/FrameworkEvent.h"

namespace velumo {

class LibraryListener {
public:
    virtual ~LibraryListener()                              = default;
    virtual void setup_pre()                                = 0;
    virtual void setup_post()                               = 0;
    virtual void update()                                   = 0;
    virtual void draw_pre()                                 = 0;
    virtual void draw_post()                                = 0;
    virtual void event(const FrameworkEvent& event)         = 0;
    virtual void event_in_update_loop(FrameworkEvent& event) = 0;
    virtual void shutdown()                                 = 0;
    // true: `shutdown()` keeps nothing, it takes down windows and GPU resources
    virtual bool tears_down_windows() const { return false; }
};

} // namespace velumo
