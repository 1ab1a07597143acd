// The mono listener: weights, mixing, caches, drawing, JSON and parameters.
#include "tarnwick/scene/EntityIcon.h"
#include "tarnwick/scene/Listener.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Random.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

// Turns the generators around a point into one mono signal and shows what it heard. The main
// thread sizes the caches first; then each sample sums the weighted generators, moves the smoothed
// volume and raises the peak. Drawing works from copies of the peak and the lines, so a sync has
// to come before a draw for the picture to be current.
TarnwickListener::TarnwickListener() { pickable = true; }
TarnwickListener::~TarnwickListener() = default;

size_t TarnwickListener::cache_length(int largest_generator_id) {
    if (largest_generator_id < 0) return 0;
    // Id 5 needs 6 entries, because id 0 has one too. The cap at max_entity_id bounds the memory,
    // and a higher id takes the uncached path in contribution.
    return static_cast<size_t>(std::min(largest_generator_id, max_entity_id)) + 1;
}

void TarnwickListener::prepare_caches(int largest_generator_id) {
    const size_t n = cache_length(largest_generator_id);
    if (smoothed_weights.size() < n) {
        // Vectors only grow, so running glides keep their values, while a new entry starts at 0
        // and its generator fades in.
        smoothed_weights.resize(n, 0.0f);
        target_weights.resize(n, 0.0f);
    }
    // the target vector follows the smoothed one so the two always have one length
    target_weights.resize(smoothed_weights.size(), 0.0f);
    // contribution appends a line only while there is spare capacity, so without this reserve no
    // lines would be collected.
    if (live_lines.capacity() < n) live_lines.reserve(n);
}

void TarnwickListener::set_volume(float v) {
    // std::clamp would let NaN through, hence the test; an infinite value ends at 0 or 4.
    if (!std::isnan(v)) volume = std::clamp(v, 0.0f, 4.0f);
}

// ---- audio thread ---------------------------------------------------------------------------

void TarnwickListener::glide_volume() {
    const float target = mute ? 0.0f : volume;
    // With smoothing at 0.001, a mute at volume 1 gives 0.999 after one sample and about 0.37
    // after 1000, which avoids a click.
    smoothed_volume += (target - smoothed_volume) * smoothing;
}

void TarnwickListener::listen(GeneratorList generators, float& left, float& right) {
    const bool refresh = advance_refresh();
    float      sum     = 0.0f;
    for (const auto& generator : generators) {
        if (generator) sum += contribution(*generator, refresh);
    }
    glide_volume();
    const float out = smoothed_volume * sum;
    peak            = std::max(std::fabs(out), peak);
    left            = out;
    right           = out;
}

// ---- main thread ----------------------------------------------------------------------------

void TarnwickListener::sync_draw_state() {
    TarnwickEntity::sync_draw_state();
    drawn_peak  = peak;
    // Copied, not moved, because live_lines must keep its reserved storage for the audio thread.
    drawn_lines = live_lines;
}

void TarnwickListener::draw(velumo::PGraphics& g) {
    g.pushStyle();
    float jitter = velumo::random(10.0f, 20.0f);
    // A peak of 0.5 turns the 10 to 20 range into 5 to 10, so the circle's diameter lies between
    // 58 and 68; above 1 it grows no further.
    if (drawn_peak <= 1.0f) jitter *= drawn_peak;
    const float opacity = mute ? 80.0f / 255.0f : 1.0f;

    g.strokeWeight(1.0f);
    g.noFill();
    const float x = drawn_position.x, y = drawn_position.y;
    for (const ReachLine& line : drawn_lines) {
        g.stroke(foreground_color(line.weight < 1.0f ? line.weight * opacity : opacity));
        g.line(x, y, line.x, line.y);
    }
    g.stroke(foreground_color(opacity));
    if (drawn_peak > 0.0f && std::isfinite(jitter)) g.circle(x, y, (jitter + 24.0f) * 2.0f);
    g.popStyle();
    draw_entity_icon(g, *this, drawn_icon_position, opacity, 48.0f);
}

std::vector<TweakParameter> TarnwickListener::get_tweak_parameters() {
    std::vector<TweakParameter> list;
    TweakParameter              v;
    v.name        = "VOLUME";
    v.get         = [this] { return volume; };
    v.set         = [this](float value) { set_volume(value); };
    v.step        = 0.01f;
    v.coarse_step = 0.1f;
    v.min         = 0.0f;
    v.max         = 4.0f;
    v.format      = [this] { return format_gain(volume, volume); };
    list.push_back(std::move(v));
    list.push_back(TweakParameter::make_bool("MUTE", [this] { return mute; }, [this](bool m) { mute = m; }));
    return list;
}

void TarnwickListener::save_fields(velumo::JSONObject& out) { save_vec2(out, "position", place); }

void TarnwickListener::load_fields(const velumo::JSONObject& in) {
    Vec3 p;
    // Only x and y are stored, so z is put back to 0.
    if (load_vec2(in, "position", p)) set_position({p.x, p.y, 0.0f});
}

void TarnwickListener::save(velumo::JSONObject& out) {
    save_common(out);
    save_fields(out);
    out.setFloat("volume", volume);
    out.setBoolean("mute", mute);
}

void TarnwickListener::load(const velumo::JSONObject& in) {
    load_common(in);
    load_fields(in);
    if (const auto v = load_clamped_float(in, "volume", 0.0f, 4.0f, "TarnwickListener::load")) {
        volume          = *v;
        // Set together with the volume so that a loaded listener starts at its level instead of
        // gliding there.
        smoothed_volume = *v;
    }
    if (in.hasKey("mute")) mute = in.getBoolean("mute");
}

} // namespace tarnwick
