#pragma once
// TarnwickTransporterPath: carries its passengers along a polyline through
// its handles, open or closed, at constant speed along the line's length
// whatever the spacing of the handles. The path owns its handles; it may have
// none while the editor builds it, and then it neither moves nor answers
// set_position. The polyline length is measured afresh at every sample: no
// cache to keep in step with dragged handles, and no allocation.
#include <memory>
#include <vector>

#include "tarnwick/scene/Handle.h"
#include "tarnwick/scene/Transporter.h"

namespace tarnwick {

class TarnwickTransporterPath : public TarnwickTransporter {
public:
    std::vector<std::unique_ptr<TarnwickHandle>> handles; // the course in order
    Vec3  carrier;
    float path_radius = 20.0f; // copied to every handle
    bool  closed      = true;  // the course returns from the last handle to the first

    explicit TarnwickTransporterPath(float sample_rate);
    ~TarnwickTransporterPath() override; // destroys the handles in list order

    // A new handle (next entity id, the path's radius) inserted before
    // min(index, number of handles); a negative index inserts at the front.
    TarnwickHandle* insert_handle(int index, const Vec3& position);

    void        draw(velumo::PGraphics& g) override;
    Vec3*       position() override; // the last handle's, or the carrier without handles
    void        set_position(const Vec3& p) override; // moves the last handle
    float       radius() override { return path_radius; }
    void        set_radius(float r) override; // also every handle; not finite: ignored
    std::string type_id() const override { return "transporter_path"; }
    std::string display_name() const override { return "TransporterPath"; }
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
