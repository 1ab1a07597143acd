#pragma once
// TarnwickTransporterAB: carries its passengers along the straight line from
// handle A (phase 0) to handle B (phase 1). An open course: a looping AB jumps
// from B back to A, and its passengers jump with it. The AB is never picked
// itself; selecting or dragging it works on its two handles, and its position
// is handle B's.
#include "tarnwick/scene/Handle.h"
#include "tarnwick/scene/Transporter.h"

namespace tarnwick {

class TarnwickTransporterAB : public TarnwickTransporter {
public:
    // declared in this order so A takes the id after the AB's and B the next;
    // destroyed B first, then A
    TarnwickHandle handle_a;
    TarnwickHandle handle_b;
    Vec3           carrier;
    float          line_radius = 20.0f; // copied to both handles

    // handle A at `a`, handle B at `b`
    TarnwickTransporterAB(float sample_rate, const Vec3& a = {}, const Vec3& b = {});

    void        draw(velumo::PGraphics& g) override;
    Vec3*       position() override { return handle_b.position(); }
    void        set_position(const Vec3& p) override { handle_b.set_position(p); }
    float       radius() override { return line_radius; }
    void        set_radius(float r) override; // also both handles; not finite: ignored
    std::string type_id() const override { return "transporter_ab"; }
    std::string display_name() const override { return "TransporterAB"; }
    void        draw_selection(velumo::PGraphics& g, float margin) override;
    void        append_children(std::vector<TarnwickEntity*>& out) override;
    std::vector<TweakParameter> get_tweak_parameters() override;
    void            save(velumo::JSONObject& out) override;
    void            load(const velumo::JSONObject& in) override;
    TarnwickEntity* pick(const Vec3& p, float& best_distance) override;
    void            save_fields(velumo::JSONObject& out) override;
    void            load_fields(const velumo::JSONObject& in) override;

    Vec3* carrier_position() override { return &carrier; }
    void  advance(bool playing) override;
    bool  carrier_in_range(const Vec3& p, float r) override;
    Vec3  nearest_anchor(const Vec3& p) override;
};

} // namespace tarnwick
