// The stereo listener: orientation from motion, panning, drawing and JSON.
#include "tarnwick/scene/ListenerStereo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"
#include "velumo/graphics/PGraphics.h"

namespace tarnwick {

namespace {
// Places each generator between left and right by its direction relative to where the listener
// faces, and takes that facing from the listener's own movement. For every sample the motion is
// followed first, then weights and pans glide towards targets renewed on refresh samples, and last
// the volume is applied to both sums. Weights, volume, lines and the refresh counter are the base
// class's state; pans, gains and the motion ring are added here. Facing is a vector while running
// and degrees in the parameter and the JSON.
constexpr float quarter_pi = std::numbers::pi_v<float> / 4.0f;
} // namespace

// The cross product of facing and direction, divided by the distance, is the sine of the angle
// between them for a unit facing. Facing up (0, -1), a source at (1, 0) gives 1, fully right; one
// straight ahead or straight behind gives 0.
float pan_towards(float dx, float dy, float ox, float oy) {
    const float dist = std::sqrt(dx * dx + dy * dy);
    // A source exactly on the listener has no direction and is centred; the negated test also
    // catches NaN.
    if (!(dist > 0.0f)) return 0.0f;
    return (dx * (-oy) + dy * ox) / dist;
}

TarnwickListenerStereo::~TarnwickListenerStereo() = default;

void TarnwickListenerStereo::move_to(const Vec3& p) {
    set_position(p);
    // Moving the previous position along keeps this jump from counting as a step that would turn
    // the listener.
    previous_position     = p;
    has_previous_position = true;
    // Earlier steps are forgotten but the orientation stays. The ring index needs no reset, since
    // reading goes backwards from it over ring_count entries.
    ring_count            = 0;
}

void TarnwickListenerStereo::prepare_caches(int largest_generator_id) {
    TarnwickListener::prepare_caches(largest_generator_id);
    const size_t n = cache_length(largest_generator_id);
    if (smoothed_pans.size() < n) smoothed_pans.resize(n, 0.0f);
    target_pans.resize(smoothed_pans.size(), 0.0f);
    // Follows smoothed_pans, so it must come after that vector has grown.
    pan_gains_.resize(smoothed_pans.size());
}

float TarnwickListenerStereo::orientation_degrees() const {
    // Degrees run clockwise from up, with y pointing down: (0, -1) is 0 and (1, 0) is 90.
    float a = std::atan2(orientation.x, -orientation.y) * 57.29578f;
    if (a < 0.0f) a += 360.0f;
    return a >= 360.0f ? 0.0f : a; // -tiny + 360 rounds to 360
}

void TarnwickListenerStereo::set_orientation_degrees(float degrees) {
    if (!std::isfinite(degrees)) return;
    // The inner fmod keeps the sign, so -90 becomes 270 after the addition; the outer one brings
    // sums of 360 and more back below 360.
    const float wrapped = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
    const float a       = wrapped * 0.01745329f;
    orientation         = {std::sin(a), -std::cos(a), 0.0f};
}

// ---- audio thread -----------------------------------------------------------------------------

void TarnwickListenerStereo::follow_motion() {
    // The first call only records the place, otherwise the distance from the initial position
    // would count as motion.
    if (!has_previous_position) {
        previous_position     = place;
        has_previous_position = true;
        return;
    }
    const float step_x = place.x - previous_position.x, step_y = place.y - previous_position.y;
    const float len    = std::sqrt(step_x * step_x + step_y * step_y);
    // A shorter step leaves previous_position alone, so slow movement adds up over several samples
    // until it is long enough.
    if (!(len >= min_step)) return;

    previous_position                           = place;
    motion_ring[ring_index % motion_ring_size]  = {step_x, step_y, 0.0f};
    ring_index                                  = (ring_index + 1) % motion_ring_size;
    ring_count                                  = std::min<uint64_t>(ring_count + 1, motion_ring_size);

    float    sum_x = 0.0f, sum_y = 0.0f, path = 0.0f;
    uint64_t summed = 0;
    while (summed < ring_count) {
        // ring_index already points at the next slot to write, so the newest step is one before
        // it. Adding the ring size first keeps the subtraction from going below zero.
        const Vec3& s = motion_ring[(ring_index + motion_ring_size - 1 - summed) % motion_ring_size];
        sum_x += s.x;
        sum_y += s.y;
        path += std::sqrt(s.x * s.x + s.y * s.y);
        ++summed;
        // At least two steps are averaged when the ring has them, even if the newest alone covers
        // the averaging length.
        if (path >= averaging_length && summed >= 2) break;
    }
    const float length = std::sqrt(sum_x * sum_x + sum_y * sum_y);
    // Steps that cancel, such as (5, 0) and (-5, 0), leave no direction, so the old orientation is
    // kept and nothing is divided by almost zero.
    if (!(length > 0.0001f)) return;
    orientation = {sum_x / length, sum_y / length, 0.0f};

    const TarnwickGlobalSettings& settings = global_settings();
    // Only a newest step of at least half a grid cell snaps, 16 units on a grid of 32; smaller
    // steps turn the listener freely.
    if (settings.snap && len >= 0.5f * settings.grid) {
        const float angle   = std::atan2(orientation.y, orientation.x);
        // Rounds to multiples of 45 degrees: 30 degrees is 0.67 of a step and becomes 45.
        const float snapped = std::round(angle / quarter_pi) * quarter_pi; // halves away from zero
        orientation         = {std::cos(snapped), std::sin(snapped), 0.0f};
    }
}

void TarnwickListenerStereo::listen(GeneratorList generators, float& left, float& right) {
    // Comes first so that a refresh on this sample already pans with the new facing.
    follow_motion();
    const bool refresh = advance_refresh();
    // Sums, vectors and settings in locals: stores through references and
    // into float entries would otherwise make every pass reload them all.
    float sum_left  = 0.0f;
    float sum_right = 0.0f;
    // ids below this have every cache entry; the public vectors may have been resized apart
    const size_t cached_ids = std::min({smoothed_weights.size(), target_weights.size(), smoothed_pans.size(),
                                        target_pans.size(), pan_gains_.size()});
    float* const    weights_smoothed = smoothed_weights.data();
    float* const    weights_target   = target_weights.data();
    float* const    pans_smoothed    = smoothed_pans.data();
    float* const    pans_target      = target_pans.data();
    PanGains* const gains_by_id      = pan_gains_.data();
    const float     glide            = smoothing;
    const float     keep             = 1.0f - glide;
    const Vec3      here             = place;
    const Vec3      facing           = orientation;
    for (const auto& generator : generators) {
        if (!generator) continue;
        const auto index = static_cast<uint32_t>(generator->id);
        if (index >= cached_ids) {
            left_right_uncached(*generator, refresh, sum_left, sum_right);
            continue;
        }
        // the steps and their order are contribution()'s and the uncached path's, on flat entries
        if (refresh) {
            const float weight = reach_weight(*generator, here);
            if (weight > 0.0f && live_lines.size() < live_lines.capacity()) {
                live_lines.push_back({generator->place.x, generator->place.y, generator->place.z, weight});
            }
            weights_target[index] = weight;
            pans_target[index] =
                pan_towards(generator->place.x - here.x, generator->place.y - here.y, facing.x, facing.y);
        }
        float& smoothed_weight = weights_smoothed[index];
        // Weight and pan glide even while the generator is silent, so both are up to date when it
        // sounds again.
        smoothed_weight        = keep * smoothed_weight + glide * weights_target[index];
        const float c          = generator->sample_now() * smoothed_weight;
        float&      pan        = pans_smoothed[index];
        pan += (pans_target[index] - pan) * glide;
        if (c != 0.0f) {
            PanGains& gains = gains_by_id[index];
            // Cosine and sine are recomputed only when the pan has changed since the stored gains;
            // a NaN on either side counts as changed.
            if (!(gains.pan == pan)) {
                // Maps pan -1..1 to 0..90 degrees. Pan -1 gives gains 1 and 0, pan 0 gives about
                // 0.707 on both sides, so the squares add up to 1 and the power stays even across
                // the field.
                const float theta = (pan + 1.0f) * quarter_pi;
                gains.pan         = pan;
                gains.left        = std::cos(theta);
                gains.right       = std::sin(theta);
            }
            sum_left += c * gains.left;
            sum_right += c * gains.right;
        }
    }
    // Runs once per sample, outside the loop, so the glide's speed does not depend on the number
    // of generators.
    glide_volume();
    left  = sum_left * smoothed_volume;
    right = sum_right * smoothed_volume;
    peak  = std::max({std::fabs(left), std::fabs(right), peak});
}

// Adds one generator to the running sums, before volume. The weight comes from contribution, and
// the pan caches are checked separately, so an id may have a cached weight and still get a fresh
// pan.
void TarnwickListenerStereo::left_right_uncached(TarnwickGenerator& generator, bool refresh, float& left,
                                                 float& right) {
    const float c      = contribution(generator, refresh);
    const auto  index  = static_cast<uint32_t>(generator.id);
    const bool  cached = index < smoothed_pans.size() && index < target_pans.size();
    // the direction is needed on a refresh or for an uncached generator only
    const float p = refresh || !cached ? pan_towards(generator.place.x - place.x, generator.place.y - place.y,
                                                     orientation.x, orientation.y)
                                       : 0.0f;
    float pan = p;
    // Without cache entries the pan is the exact direction of this sample, with no glide.
    if (cached) {
        if (refresh) target_pans[index] = p;
        float& smoothed = smoothed_pans[index];
        smoothed += (target_pans[index] - smoothed) * smoothing;
        pan = smoothed;
    }
    if (c != 0.0f) {
        const float theta = (pan + 1.0f) * quarter_pi;
        left += c * std::cos(theta);
        right += c * std::sin(theta);
    }
}

// ---- main thread ------------------------------------------------------------------------------

void TarnwickListenerStereo::sync_draw_state() {
    TarnwickListener::sync_draw_state();
    drawn_orientation = orientation;
}

void TarnwickListenerStereo::draw(velumo::PGraphics& g) {
    TarnwickListener::draw(g);
    g.pushStyle();
    g.stroke(foreground_color(mute ? 80.0f / 255.0f : 1.0f));
    g.strokeWeight(4.0f);
    const float x = drawn_position.x, y = drawn_position.y;
    const float ox = drawn_orientation.x, oy = drawn_orientation.y;
    // The mark ahead is 20 units long and the one behind under 7, which shows the end that faces
    // forward.
    g.line(x + 28.0f * ox, y + 28.0f * oy, x + 48.0f * ox, y + 48.0f * oy);
    g.line(x - 28.0f * ox, y - 28.0f * oy, x - 34.666668f * ox, y - 34.666668f * oy);
    g.popStyle();
}

std::vector<TweakParameter> TarnwickListenerStereo::get_tweak_parameters() {
    std::vector<TweakParameter> list = TarnwickListener::get_tweak_parameters();
    TweakParameter              o;
    o.name        = "ORIENTATION";
    o.get         = [this] { return orientation_degrees(); };
    o.set         = [this](float degrees) { set_orientation_degrees(degrees); };
    o.step        = 1.0f;
    o.coarse_step = 45.0f;
    o.format      = [this] { return velumo::nf(orientation_degrees(), 0) + "deg"; };
    list.push_back(std::move(o));
    return list;
}

void TarnwickListenerStereo::save(velumo::JSONObject& out) {
    TarnwickListener::save(out);
    out.setFloat("orientation", orientation_degrees());
}

void TarnwickListenerStereo::load(const velumo::JSONObject& in) {
    TarnwickListener::load(in);
    // If no usable value comes back, the present orientation stays.
    if (const auto a = load_finite_float(in, "orientation", "TarnwickListenerStereo::load")) {
        set_orientation_degrees(*a);
    }
}

} // namespace tarnwick
