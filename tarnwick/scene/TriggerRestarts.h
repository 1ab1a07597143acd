#pragma once
// How a trigger manipulator asks one-shot transporters to restart: every
// transporter of the list that does not loop, whose carrier (or a handle)
// lies within the trigger's radius and that does not move the trigger gets
// one more restart request; the scene tick turns requests into restarts.
//
// Written over the transporter type so that it needs nothing of it but
// `loop`, `passengers`, `restart_request`, `carrier_in_range` and `carries`.
// A trigger never restarts the transporter that moves it: not when it rides
// as a passenger itself, nor through another transporter (or a handle of one)
// that carries it. Audio thread, under `scene_mutex`; allocates nothing.
#include <memory>
#include <span>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

// whether one of t's passengers is the trigger, is owned by it, or is (or is
// owned by) a transporter other than t that carries it
template <class Transporter>
bool transporter_moves_trigger(const Transporter& t, const TarnwickEntity& trigger) {
    for (const TarnwickEntity* passenger : t.passengers) {
        if (passenger == nullptr) continue;
        if (passenger == &trigger || passenger->owner() == &trigger) return true;
        for (const TarnwickEntity* candidate : {passenger, static_cast<const TarnwickEntity*>(passenger->owner())}) {
            const auto* other = dynamic_cast<const Transporter*>(candidate);
            if (other != nullptr && other != &t && other->carries(&trigger)) return true;
        }
    }
    return false;
}

// Raises the restart request of every transporter the trigger at p with
// radius r reaches; returns how many. A radius of 0 or less (or NaN) reaches none.
template <class Transporter>
int request_restarts(std::span<const std::unique_ptr<Transporter>> transporters, const TarnwickEntity& trigger,
                     const Vec3& p, float r) {
    if (!(r > 0.0f)) return 0;
    int count = 0;
    for (const auto& t : transporters) {
        if (!t || t->loop) continue;
        if (!t->carrier_in_range(p, r)) continue;
        if (transporter_moves_trigger(*t, trigger)) continue;
        ++t->restart_request;
        ++count;
    }
    return count;
}

} // namespace tarnwick
