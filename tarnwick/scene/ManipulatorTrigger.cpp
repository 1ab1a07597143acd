// The trigger manipulator: reaching generators, the new-reach flag and its flash.
#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/ManipulatorTrigger.h"

#include <cmath>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Transporter.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/TimeUtils.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

// ---- audio thread ---------------------------------------------------------------------------

void TarnwickManipulatorTrigger::modulate(GeneratorList generators) {
    // Done even when muted, so that the lines disappear; the count then also falls to 0, and
    // unmuting over a generator counts as a new reach.
    live_lines.clear(); // keeps its storage
    int32_t     count = 0;
    const float r     = manipulator_radius;
    // The sign has to be tested before squaring, since a radius of -100 would otherwise reach as
    // far as 100.
    if (!mute && r > 0.0f) {
        const float    r2  = r * r;
        const uint64_t bit = trigger_bit(id);
        for (const auto& generator : generators) {
            if (!generator || generator->playback != PLAYBACK_TRIGGERED) continue;
            const float dx = place.x - generator->place.x, dy = place.y - generator->place.y;
            // The ring itself is outside: with radius 100, an offset of 60 and 80 gives 10000,
            // which is not below 10000. A NaN distance fails as well.
            if (!(dx * dx + dy * dy < r2)) continue;
            generator->trigger_mask |= bit;
            ++generator->trigger_count;
            ++count;
            add_line(generator->place, 1.0f);
        }
    }
    // Only a rise over the previous call's count raises the flag: 2 to 3 does, 3 to 2 or a steady
    // 3 does not. The comparison must come before the count is stored.
    if (generators_reached < count) new_reach.exchange(true);
    generators_reached = count;
}

void TarnwickManipulatorTrigger::note_transporters_triggered(int32_t count) {
    // Keeps its own count beside the generators' but raises the same flag, so either kind of reach
    // starts the flash.
    if (transporters_triggered < count) new_reach.exchange(true);
    transporters_triggered = count;
}

// ---- main thread ----------------------------------------------------------------------------

void TarnwickManipulatorTrigger::draw(velumo::PGraphics& g) { draw_at(g, velumo::millis()); }

void TarnwickManipulatorTrigger::draw_at(velumo::PGraphics& g, int64_t now_ms) {
    const float o = opacity();
    const float x = drawn_position.x, y = drawn_position.y;
    const float d = 2.0f * manipulator_radius;
    g.pushStyle();
    g.strokeWeight(1.0f);
    draw_lines(g, o);

    // Reading and clearing in one exchange makes each raised flag start one flash, and a reach
    // arriving between two separate steps cannot be lost. A new reach during a flash extends it.
    if (new_reach.exchange(false)) flash_until = now_ms + trigger_flash_ms;
    if (now_ms < flash_until && std::isfinite(d)) {
        g.noStroke();
        g.fill(foreground_color(0.3f));
        g.circle(x, y, d);
    }

    g.noFill();
    g.stroke(foreground_color(o));
    g.strokeWeight(1.0f);
    if (std::isfinite(d)) g.circle(x, y, d);
    g.popStyle();
    draw_entity_icon(g, *this, drawn_icon_position, opacity(), 48.0f);
}

std::vector<TweakParameter> TarnwickManipulatorTrigger::get_tweak_parameters() {
    std::vector<TweakParameter> list;
    // No offset or curve is offered, because reach is all or nothing here and every line has
    // weight 1.
    list.push_back(radius_tweak_parameter());
    list.push_back(TweakParameter::make_bool("MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return list;
}

void TarnwickManipulatorTrigger::affect_transporters(TransporterList transporters) {
    request_transporter_restarts(transporters);
}

} // namespace tarnwick
