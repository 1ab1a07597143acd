#pragma once
// TarnwickHandle: a point of a transporter's course that the user drags. It
// belongs to its transporter (never to a scene list), answers the owner's kind
// and a display name derived from the owner's, and is drawn and picked in the
// transporter's place.
//
// Threads: the position is read by the audio thread (the AB and path carrier,
// `carrier_in_range`) and written by the main thread under `scene_mutex`.
// `opacity` is written by the owner's `draw` and read only on the main thread.
#include <string>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick {

class TarnwickTransporter;

class TarnwickHandle : public TarnwickEntity {
public:
    Vec3  point;           // the handle's point of the course
    float handle_radius;   // kept equal to the owner's radius by the owner's set_radius
    float opacity = 1.0f;  // icon opacity, set by the owner before it draws the handle

    // takes the next entity id; `owner` may be null for a handle made on its own
    TarnwickHandle(const Vec3& position, float radius, TarnwickTransporter* owner);

    void            draw(velumo::PGraphics& g) override; // the icon at the drawn icon position
    Vec3*           position() override { return &point; }
    void            set_position(const Vec3& p) override { point = p; }
    float           radius() override { return handle_radius; }
    void            set_radius(float r) override; // ignores a value that is not finite
    std::string     type_id() const override { return "handle"; }
    std::string     display_name() const override; // the owner's name + "(Handle)", or "Handle"
    TarnwickEntity* owner() const override;
    int             kind() const override; // the owner's, 4 without owner
    void            save(velumo::JSONObject& out) override;
    void            load(const velumo::JSONObject& in) override;

    TarnwickTransporter* transporter() const { return owner_; }

private:
    TarnwickTransporter* owner_;
};

} // namespace tarnwick
