#pragma once
// TarnwickManipulatorTrigger: fires TRIGGERED generators within its radius
// and asks one-shot transporters whose carrier comes within it to restart.
// It modulates nothing and has no curve.
//
// Each reached generator gets bit (id mod 64) of its trigger mask and one
// more trigger count, so triggers whose ids are equal modulo 64 share a bit;
// negative and huge ids are safe (`trigger_bit`).
//
// `new_reach` is the one value shared outside `scene_mutex`: the audio thread
// sets it when more generators were reached, or more transporters triggered,
// than on the previous sample; `draw` takes it with an exchange and flashes
// for 120 ms. `flash_until` belongs to `draw` alone.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "tarnwick/scene/Manipulator.h"
#include "tarnwick/scene/TriggerRestarts.h"

namespace tarnwick {

// the modulation target index of the trigger (it has no record)
constexpr int trigger_target = 5;
constexpr int64_t trigger_flash_ms = 120;

class TarnwickManipulatorTrigger : public TarnwickManipulator {
public:
    std::atomic<bool> new_reach{false};
    int32_t           generators_reached     = 0;
    int32_t           transporters_triggered = 0;
    int64_t           flash_until            = 0;

    TarnwickManipulatorTrigger() : TarnwickManipulator(0.2f) {}

    void        draw(velumo::PGraphics& g) override;
    std::string type_id() const override { return "manipulator_trigger"; }
    std::string display_name() const override { return "Manipulator Trigger"; }
    int         kind() const override { return KIND_TRIGGER; }
    std::vector<TweakParameter> get_tweak_parameters() override;

    int   target() const override { return trigger_target; }
    void  modulate(GeneratorList generators) override;
    float offset_step() const override { return 0.01f; }
    float offset_display_factor() const override { return 100.0f; }
    float offset_min() const override { return -1.0f; }
    float offset_max() const override { return 3.0f; }
    bool  has_offset() const override { return false; }

    // Asks the looping transporters whose carrier is in reach to restart.
    void affect_transporters(TransporterList transporters) override;

    // One sample of restart requests over a transporter list (the body of
    // `affect_transporters` for the scene's transporter type).
    template <class Transporter>
    void request_transporter_restarts(std::span<const std::unique_ptr<Transporter>> transporters) {
        const int count = mute ? 0 : request_restarts(transporters, *this, place, manipulator_radius);
        note_transporters_triggered(count);
    }

    // raises `new_reach` when count grew since the previous sample, then stores it
    void note_transporters_triggered(int32_t count);

    // draw with the given `millis` value
    void draw_at(velumo::PGraphics& g, int64_t now_ms);
};

} // namespace tarnwick
