#pragma once
// The smallest concrete entity: a position and a radius of its own, set_radius
// clamping to at least 0 as the classes with a radius do.
#include <string>

#include "tarnwick/scene/TarnwickEntity.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick_test {

class TestEntity : public tarnwick::TarnwickEntity {
public:
    tarnwick::Vec3 place;
    float          size = 10.0f;
    int            draws = 0;

    void            draw(velumo::PGraphics&) override { ++draws; }
    tarnwick::Vec3* position() override { return &place; }
    void            set_position(const tarnwick::Vec3& p) override { place = p; }
    float           radius() override { return size; }
    void            set_radius(float r) override { size = r < 0.0f ? 0.0f : r; }
    std::string     type_id() const override { return "test_entity"; }
    void            save(velumo::JSONObject& out) override {
        save_common(out);
        save_fields(out);
    }
    void load(const velumo::JSONObject& in) override {
        load_common(in);
        load_fields(in);
    }

    // places both drawn positions, as sync_draw_state would from `place`
    void place_at(float x, float y, float z = 0.0f) {
        place = {x, y, z};
        sync_draw_state();
    }
};

} // namespace tarnwick_test
