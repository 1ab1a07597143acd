#pragma once
// The interface by which library modules and secondary windows hook into
// the frame. The "Client Libraries" subsystem relays its lifecycle slots to
// every registered listener (SubsystemLibraries.h).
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
};

} // namespace velumo
