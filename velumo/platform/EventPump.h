#pragma once
// Turns SDL2 events into platform events (PlatformEvent.h), one at a time.
//
// Two things need state the SDL2 event does not carry. A window size change
// also yields a pixel-size-changed event, but only when the window's
// drawable size really differs from the last one seen. A drop event's file
// name is the receiver's to free in SDL2: the pump owns it, keeps it alive
// while the event is delivered, and frees it when the next event is asked
// for or the pump goes away.
#include "velumo/platform/PlatformEvent.h"

#include <SDL2/SDL_events.h>

namespace velumo::platform {

// Translates one SDL2 event into up to two platform events; returns how
// many (0 for SDL2 events that duplicate another, such as SDL2's second
// resize notice). Each result's `native` points at `in`.
int translate_sdl2_event(const SDL_Event& in, PlatformEvent out[2]);

class EventPump {
public:
    EventPump() = default;
    ~EventPump();
    EventPump(const EventPump&)            = delete;
    EventPump& operator=(const EventPump&) = delete;

    // The next platform event, or false when SDL2 has none waiting. The
    // event (and its `native` and drop text) stays valid until the next call.
    bool next(PlatformEvent& out);

private:
    void release_owned_text();

    SDL_Event     native_{};
    PlatformEvent pending_[2];
    int           pending_count_ = 0;
    int           pending_index_ = 0;
    char*         owned_text_    = nullptr;
};

} // namespace velumo::platform
