#pragma once
// TarnwickTransporterCircle: carries its passengers around a circle. Phase 0
// lies at `rotation` degrees from straight up (the window's y axis points
// down) and growing phase turns clockwise on screen. A closed course: the
// wrap from phase 1 to 0 is continuous, so its passengers never jump.
#include "tarnwick/scene/Transporter.h"

namespace tarnwick {

class TarnwickTransporterCircle : public TarnwickTransporter {
public:
    Vec3  carrier;               // written by advance
    Vec3  centre;                // the entity's position
    float ring_radius = 100.0f;  // scene units; finite, at most max_scene_coordinate in size
    float rotation    = 0.0f;    // degrees, 0 .. 360

    TarnwickTransporterCircle(float sample_rate, const Vec3& centre = {});

    void        draw(velumo::PGraphics& g) override;
    Vec3*       position() override { return &centre; }
    void        set_position(const Vec3& p) override { centre = p; }
    float       radius() override { return ring_radius; }
    void        set_radius(float r) override; // not finite: ignored
    std::string type_id() const override { return "transporter_circle"; }
    std::string display_name() const override { return "TransporterCircle"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;
    // the base keys, with a loaded "radius" clamped to 0 .. max_scene_coordinate
    void        load_fields(const velumo::JSONObject& in) override;

    Vec3* carrier_position() override { return &carrier; }
    void  advance(bool playing) override;

    // any finite value wraps into 0 .. 360; others are ignored
    void           set_rotation(float degrees);
    TweakParameter rotation_tweak_parameter();
};

} // namespace tarnwick
