#pragma once
// The least transporter a trigger manipulator's restart requests need: a
// carrier point, the LOOP flag, passengers, the restart request and the loop
// guard `carries`, plus a handle entity owned by one. Enough to test the
// trigger without the real transporter kinds.
#include <cstdint>
#include <string>
#include <vector>

#include "tarnwick/scene/TarnwickEntity.h"

namespace tarnwick_test {

class FakeTransporter : public tarnwick::TarnwickEntity {
public:
    tarnwick::Vec3                         carrier;
    bool                                   loop = false;
    std::vector<tarnwick::TarnwickEntity*> passengers;
    int32_t                                restart_request = 0;

    void            draw(velumo::PGraphics&) override {}
    tarnwick::Vec3* position() override { return &carrier; }
    void            set_position(const tarnwick::Vec3& p) override { carrier = p; }
    float           radius() override { return 0.0f; }
    void            set_radius(float) override {}
    std::string     type_id() const override { return "fake_transporter"; }
    int             kind() const override { return tarnwick::KIND_TRANSPORTER; }
    void            save(velumo::JSONObject&) override {}
    void            load(const velumo::JSONObject&) override {}

    bool carrier_in_range(const tarnwick::Vec3& p, float r) { return tarnwick::distance(carrier, p) < r; }

    // whether e rides this transporter, directly or through carried transporters or their handles
    bool carries(const tarnwick::TarnwickEntity* e) const {
        for (const tarnwick::TarnwickEntity* p : passengers) {
            if (p == nullptr) continue;
            if (p == e) return true;
            const auto* t = dynamic_cast<const FakeTransporter*>(p);
            if (t == nullptr) t = dynamic_cast<const FakeTransporter*>(p->owner());
            if (t != nullptr && t != this && t->carries(e)) return true;
        }
        return false;
    }
};

class FakeHandle : public tarnwick::TarnwickEntity {
public:
    tarnwick::TarnwickEntity* owned_by = nullptr;
    tarnwick::Vec3            place;

    void                      draw(velumo::PGraphics&) override {}
    tarnwick::Vec3*           position() override { return &place; }
    void                      set_position(const tarnwick::Vec3& p) override { place = p; }
    float                     radius() override { return 0.0f; }
    void                      set_radius(float) override {}
    std::string               type_id() const override { return "fake_handle"; }
    tarnwick::TarnwickEntity* owner() const override { return owned_by; }
    void                      save(velumo::JSONObject&) override {}
    void                      load(const velumo::JSONObject&) override {}
};

} // namespace tarnwick_test
