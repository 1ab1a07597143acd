#pragma once
// The smallest manipulator a scene can tick: it adds a fixed pitch offset to
// every generator, can raise restart requests on every transporter, and keeps
// what it saw when the tick called it.
#include <cstddef>
#include <string>
#include <vector>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/SceneManipulator.h"
#include "tarnwick/scene/Transporter.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick_test {

class TestManipulator : public tarnwick::SceneManipulator {
public:
    tarnwick::Vec3 place;
    float          pitch_offset      = 0.5f;
    bool           request_restarts  = false;
    std::size_t    cache_entries     = 0;    // the last prepare_caches argument
    float          offset_seen       = -1.0f; // the first generator's pitch offset when modulate began
    tarnwick::Vec3 first_passenger_seen;      // where the first transporter's first passenger stood
    int            modulate_calls    = 0;
    int            affect_calls      = 0;

    void            draw(velumo::PGraphics&) override {}
    tarnwick::Vec3* position() override { return &place; }
    void            set_position(const tarnwick::Vec3& p) override { place = p; }
    float           radius() override { return 1.0f; }
    void            set_radius(float) override {}
    std::string     type_id() const override { return "test_manipulator"; }
    void            save(velumo::JSONObject&) override {}
    void            load(const velumo::JSONObject&) override {}

    void modulate(tarnwick::GeneratorList generators) override {
        ++modulate_calls;
        bool first = true;
        for (const auto& g : generators) {
            if (!g) continue;
            tarnwick::ModulationRecord* pitch = g->modulation(tarnwick::MODULATION_PITCH);
            if (pitch == nullptr) continue;
            if (first) offset_seen = pitch->offset;
            first = false;
            pitch->offset += pitch_offset;
        }
    }
    void affect_transporters(tarnwick::TransporterList transporters) override {
        ++affect_calls;
        bool first = true;
        for (const auto& t : transporters) {
            if (!t) continue;
            if (first && !t->passengers.empty()) first_passenger_seen = *t->passengers.front()->position();
            first = false;
            if (request_restarts) t->restart_request += 1;
        }
    }
    void prepare_caches(std::size_t generator_entries) override { cache_entries = generator_entries; }
};

} // namespace tarnwick_test
