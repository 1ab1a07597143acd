// Riding and attach targets over the transporters of a scene.
#include "tarnwick/editor/AttachTarget.h"

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/scene/Transporter.h"
#include "tarnwick/scene/ViewState.h"

namespace tarnwick {

namespace {

TarnwickScene* current_scene_or_null() { return audio_loop_state().current_scene; }

TarnwickTransporter* as_transporter(TarnwickEntity* e) { return dynamic_cast<TarnwickTransporter*>(e); }

// e itself when a transporter, else its owner when that is one
TarnwickTransporter* transporter_of(TarnwickEntity* e) {
    if (e == nullptr) return nullptr;
    if (TarnwickTransporter* t = as_transporter(e)) return t;
    return as_transporter(e->owner());
}

// whether t rides c: a passenger of c is t, is a handle of t, or is (or is a
// handle of) another transporter that carries t
bool rides(const TarnwickTransporter& c, const TarnwickTransporter* t) {
    for (TarnwickEntity* p : c.passengers) {
        if (p == nullptr) continue;
        if (p == t || p->owner() == t) return true;
        const TarnwickTransporter* q = transporter_of(p);
        if (q != nullptr && q != &c && q->carries(t)) return true;
    }
    return false;
}

} // namespace

bool rides_transporter(const TarnwickScene& scene, TarnwickEntity* e) {
    if (e == nullptr) return false;
    for (const auto& t : scene.transporters) {
        if (t != nullptr && t->is_attached(e)) return true;
    }
    return false;
}

bool rides_transporter(TarnwickEntity* e) {
    const TarnwickScene* scene = current_scene_or_null();
    return scene != nullptr && rides_transporter(*scene, e);
}

float attach_reach() { return 4.0f * clamp_icon_size(48.0f); }

TarnwickTransporter* find_attach_target(const TarnwickScene& scene, TarnwickEntity* e) {
    if (e == nullptr || e->position() == nullptr) return nullptr;
    const Vec3                 at    = *e->position();
    const TarnwickTransporter* c     = transporter_of(e);
    const float                reach = attach_reach();

    TarnwickTransporter* best          = nullptr;
    float                best_distance = 0.0f;
    for (const auto& owned : scene.transporters) {
        TarnwickTransporter* t = owned.get();
        if (t == nullptr || t == e || t == e->owner()) continue;
        if (c != nullptr && rides(*c, t)) continue;
        const float d = distance(at, t->nearest_anchor(at));
        if (!(d < reach)) continue;
        if (best == nullptr || d < best_distance) {
            best          = t;
            best_distance = d;
        }
    }
    return best;
}

TarnwickTransporter* find_attach_target(TarnwickEntity* e) {
    const TarnwickScene* scene = current_scene_or_null();
    return scene != nullptr ? find_attach_target(*scene, e) : nullptr;
}

} // namespace tarnwick
