// Handles of the AB and path transporters.
#include "tarnwick/scene/Handle.h"

#include <cmath>

#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/Transporter.h"

namespace tarnwick {

// Gives a transporter's drag point its icon, name, kind and stored form. Name and kind are asked
// of the owner at each call, so they follow it, and a handle without an owner answers fixed
// values. Saving and loading both run the common part before the fields.
TarnwickHandle::TarnwickHandle(const Vec3& position, float radius, TarnwickTransporter* owner)
    : point(position), handle_radius(radius), owner_(owner) {}

void TarnwickHandle::draw(velumo::PGraphics& g) { draw_entity_icon(g, *this, drawn_icon_position, opacity, 48.0f); }

void TarnwickHandle::set_radius(float r) {
    // Zero and negative radii pass, since only finiteness is tested.
    if (std::isfinite(r)) handle_radius = r;
}

std::string TarnwickHandle::display_name() const {
    return owner_ != nullptr ? owner_->display_name() + "(Handle)" : "Handle";
}

TarnwickEntity* TarnwickHandle::owner() const { return owner_; }

int TarnwickHandle::kind() const { return owner_ != nullptr ? owner_->kind() : KIND_TRANSPORTER; }

void TarnwickHandle::save(velumo::JSONObject& out) {
    save_common(out);
    save_fields(out);
}

void TarnwickHandle::load(const velumo::JSONObject& in) {
    load_common(in);
    load_fields(in);
}

} // namespace tarnwick
