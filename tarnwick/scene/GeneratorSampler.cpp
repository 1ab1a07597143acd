// The sampler generator: configuring and stepping its player, pending
// actions, JSON and parameters.
#include "tarnwick/scene/GeneratorSampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SampleNames.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {
// Least distance kept between IN and OUT, as a fraction of the sample. Each of the two setters
// stops this far from the other end, so IN and OUT cannot meet or cross.
constexpr float section_gap    = 0.001f;
constexpr float min_crossfade  = 0.005f;
constexpr float max_crossfade  = 2.0f;
constexpr float edge_fade_time = 0.002f;
constexpr float action_fade    = 0.005f;

// Below the minimum the crossfade is switched off, not raised: 0.003 becomes 0, while 3.0 becomes
// 2.0. The test is negated because a comparison with NaN is false, which sends NaN to the 0
// branch.
float clamped_crossfade(float seconds) {
    if (!(seconds >= min_crossfade)) return 0.0f; // NaN included
    return std::min(seconds, max_crossfade);
}

// trunc(fraction x last) as a frame index, in 64 bits so that no product overflows
int64_t fraction_frame(float fraction, int32_t last) {
    // A large `last` rounds when it becomes a float: 16777219 turns into 16777220, so a fraction
    // of 1 can land beyond the end. apply_section therefore checks the result before narrowing it
    // to 32 bits.
    return static_cast<int64_t>(std::trunc(fraction * static_cast<float>(last)));
}
} // namespace

TarnwickGeneratorSampler::TarnwickGeneratorSampler(float rate) : TarnwickGenerator(rate) { sample_field_ = &output; }

TarnwickGeneratorSampler::~TarnwickGeneratorSampler() = default;

float TarnwickGeneratorSampler::playback_rate() const {
    const float rate = pitch_record.base * pitch_record.factor;
    // A base of 0 times an infinite factor is NaN, which std::clamp would pass through, so it
    // becomes a standstill first. Infinity needs no case of its own, it clamps: SPEED 2 times a
    // factor of 40 gives 64, not 80.
    if (std::isnan(rate)) return 0.0f;
    return std::clamp(rate, -max_sampler_rate, max_sampler_rate);
}

// ---- the player ---------------------------------------------------------------------------

void TarnwickGeneratorSampler::install_player(std::unique_ptr<Player> new_player) {
    // freed here, under scene_mutex: no render can be reading the old player or its data
    player         = std::move(new_player);
    pending_action = PLAYER_NONE;
    fade_level     = 1.0f;
    if (!player) {
        playing = false;
        return;
    }
    sample_name = player->name;
    player->addListener(this);
    player->amplitude     = 0.7f;
    player->interpolation = 1;
    apply_section();
    start_player(playback == PLAYBACK_TRIGGERED ? PLAYER_STOP : PLAYER_LOOP);
}

void TarnwickGeneratorSampler::start_player(int action) {
    if (!player) return;
    if (action == PLAYER_STOP) {
        player->stop();
        playing = false;
        return;
    }
    if (action != PLAYER_ONCE && action != PLAYER_LOOP) return;
    player->setSpeed(playback_rate());
    if (action == PLAYER_ONCE) {
        // A player that looped before would go on looping if the flag stayed set. The loop branch
        // hands over the crossfade on each start, because set_loop_crossfade passes a new length
        // on only while the player loops.
        player->loop = false;
    } else {
        player->setLoopCrossfade(loop_crossfade);
    }
    player->play();
    playing = true;
}

void TarnwickGeneratorSampler::apply_section() {
    if (!player || player->frame_count <= 1) return;
    const int32_t last = player->frame_count - 1;
    // With 48001 frames `last` is 48000, so IN 0.25 and OUT 0.5 give the frames 12000 and 24000.
    // The end is settled before the start, which is clamped against it; afterwards 0 <= start <=
    // end <= last holds.
    const int64_t o    = fraction_frame(section_out, last);
    const int64_t i    = fraction_frame(section_in, last);
    if (o > last) {
        player->section_end   = last;
        player->section_start = static_cast<int32_t>(std::clamp<int64_t>(i, 0, last));
    } else {
        player->section_end   = static_cast<int32_t>(std::max<int64_t>(o, 0));
        player->section_start = static_cast<int32_t>(std::clamp<int64_t>(i, 0, player->section_end));
    }
    // A section covering the whole sample gets no edge fade; any other gets 2 ms, 88 frames at
    // 44100 Hz. Frames are compared, not fractions, so an IN too small to reach frame 1 still
    // counts as the beginning.
    if (i == 0 && o == last) {
        player->edge_fade = 0;
    } else {
        // the player's rate comes from a file: keep the product within int32
        const double frames = std::trunc(static_cast<double>(edge_fade_time * player->sample_rate));
        player->edge_fade   = frames > 0.0 ? static_cast<int32_t>(std::min<double>(frames, INT32_MAX)) : 0;
    }
    if (player->loop) player->setLoopCrossfade(loop_crossfade);
}

void TarnwickGeneratorSampler::set_section_in(float value) {
    if (std::isnan(value)) return;
    section_in = value < 0.0f ? 0.0f : std::min(value, section_out - section_gap);
    apply_section();
}

void TarnwickGeneratorSampler::set_section_out(float value) {
    if (std::isnan(value)) return;
    // The lower limit moves with IN: at IN 0.4 a request for 0.2 gives 0.401. The order of calls
    // therefore matters: to move 0.1..0.2 up to 0.6..0.8, set OUT first, or IN stops at 0.199.
    section_out = value < section_in + section_gap ? section_in + section_gap : std::min(value, 1.0f);
    apply_section();
}

void TarnwickGeneratorSampler::set_loop_crossfade(float seconds) {
    if (std::isnan(seconds)) return;
    loop_crossfade = clamped_crossfade(seconds);
    if (player && player->loop) player->setLoopCrossfade(loop_crossfade);
}

// ---- audio thread -------------------------------------------------------------------------

void TarnwickGeneratorSampler::render() {
    TarnwickGenerator::render();
    pitch_record.update_factor();
    if (!player) {
        output = 0.0f;
        return;
    }

    const float rate = playback_rate();
    // This comparison relies on playback_rate() not returning NaN, which would differ from any
    // stored speed and call setSpeed at each sample.
    if (rate != player->speed) player->setSpeed(rate);

    float gain_now = 1.0f;
    if (pending_action != PLAYER_NONE) {
        // A linear ramp with one step per sample: at 44100 Hz the step is 1/220.5, so the action
        // runs at the 221st sample. A request arriving during the fade replaces pending_action but
        // leaves fade_level alone, so the ramp is not lengthened.
        fade_level -= 1.0f / (action_fade * sample_rate);
        if (fade_level <= 0.0f) {
            const int action = pending_action;
            pending_action   = PLAYER_NONE;
            fade_level       = 1.0f;
            start_player(action);
        } else {
            gain_now = fade_level;
        }
    }

    // The mute test follows the fade, so a waiting action is still carried out while muted.
    // process() is skipped, though, and the player does not advance.
    if (mute) {
        output = 0.0f;
        return;
    }
    output = output_stage(player->process() * gain_now);
}

ModulationRecord* TarnwickGeneratorSampler::modulation(int target) {
    if (target == MODULATION_PITCH) return &pitch_record;
    return TarnwickGenerator::modulation(target);
}

void TarnwickGeneratorSampler::restart() {
    TarnwickGenerator::restart();
    // A CONTINUOUS generator loops on through a restart and keeps a waiting action. A TRIGGERED
    // one stops at once, without the fade, and drops the waiting action, so it stays silent until
    // the next trigger.
    if (playback != PLAYBACK_TRIGGERED) return;
    pending_action = PLAYER_NONE;
    fade_level     = 1.0f;
    if (player) {
        player->stop();
        playing = false;
    }
}

void TarnwickGeneratorSampler::trigger() {
    if (!player) return;
    // A sounding player fades out first, then render() starts it again. A second trigger within
    // those 5 ms sets the same action once more, so the two give a single restart. A silent player
    // has nothing to fade and starts right away.
    if (playing) {
        pending_action = PLAYER_ONCE;
        return;
    }
    pending_action = PLAYER_NONE;
    fade_level     = 1.0f;
    start_player(PLAYER_ONCE);
}

void TarnwickGeneratorSampler::reset_playback(bool immediate) {
    const int action = playback == PLAYBACK_TRIGGERED ? PLAYER_STOP : PLAYER_LOOP;
    // The fade is used only if something sounds and the caller can wait; otherwise the action runs
    // directly below. Without a player, an immediate reset just clears the pending state, and any
    // other reset does nothing.
    if (!immediate && player && playing) {
        pending_action = action;
        return;
    }
    if (!player && !immediate) return;
    pending_action = PLAYER_NONE;
    fade_level     = 1.0f;
    start_player(action);
}

// ---- drawing ------------------------------------------------------------------------------

void TarnwickGeneratorSampler::draw(velumo::PGraphics& g) { draw_generator_body(g, foreground_color(1.0f)); }

// ---- JSON ---------------------------------------------------------------------------------

void TarnwickGeneratorSampler::save(velumo::JSONObject& out) {
    TarnwickGenerator::save(out);
    out.setString("sample_name", sample_name);
    out.setFloat("loop_crossfade", loop_crossfade);
    out.setFloat("in", section_in);
    out.setFloat("out", section_out);
    // the pitch record's base is the SPEED; its bounds go under "pitch_"
    out.setFloat("speed", pitch_record.base);
    out.setFloat("pitch_min", pitch_record.min);
    out.setFloat("pitch_max", pitch_record.max);
}

void TarnwickGeneratorSampler::load(const velumo::JSONObject& in) {
    TarnwickGenerator::load(in);
    constexpr std::string_view where = "TarnwickGeneratorSampler::load";

    if (const auto v = load_clamped_float(in, "speed", -max_sampler_rate, max_sampler_rate, where)) {
        pitch_record.base = *v;
    }
    if (const auto v = load_finite_float(in, "pitch_min", where)) pitch_record.min = *v;
    if (const auto v = load_finite_float(in, "pitch_max", where)) pitch_record.max = *v;
    // The bounds are read one by one, so a file holding only pitch_min 8 meets the default maximum
    // of 4. The swap makes that 4..8 and keeps min <= max.
    if (pitch_record.min > pitch_record.max) std::swap(pitch_record.min, pitch_record.max);

    if (const auto v = load_finite_float(in, "loop_crossfade", where)) set_loop_crossfade(*v);
    // "out" first: the default IN of 0 leaves it its whole range
    if (const auto v = load_finite_float(in, "out", where)) set_section_out(*v);
    if (const auto v = load_finite_float(in, "in", where)) set_section_in(*v);
    // Only the name is taken; no player is built from it here. It stays in place until
    // install_player brings a player with its own name.
    if (in.hasKey("sample_name")) sample_name = in.getString("sample_name");
}

// ---- parameters -----------------------------------------------------------------------------

std::vector<TweakParameter> TarnwickGeneratorSampler::section_tweak_parameters() {
    auto section_text = [this](float fraction) {
        std::string text = velumo::nf(fraction, 3);
        if (player && player->sample_rate > 0.0f) {
            // Frames over rate gives seconds: 88200 frames at 44100 Hz and a fraction of 0.25 read
            // as 0.5 s. Without a player, or with a rate of 0 or less, the fraction stands alone.
            const float seconds = static_cast<float>(player->frame_count) * fraction / player->sample_rate;
            text += " ( " + velumo::nf(seconds, 2) + "s )";
        }
        return text;
    };

    std::vector<TweakParameter> list;

    TweakParameter in_parameter;
    in_parameter.name        = "IN";
    // The callbacks hold `this`, so the list must not be used after the generator is gone. Writing
    // goes through the setter, so IN still stops below OUT although the range here is 0..1.
    in_parameter.get         = [this] { return section_in; };
    in_parameter.set         = [this](float v) { set_section_in(v); };
    in_parameter.step        = 0.001f;
    in_parameter.coarse_step = 0.01f;
    in_parameter.min         = 0.0f;
    in_parameter.max         = 1.0f;
    in_parameter.format      = [this, section_text] { return section_text(section_in); };
    list.push_back(std::move(in_parameter));

    TweakParameter out_parameter;
    out_parameter.name        = "OUT";
    out_parameter.get         = [this] { return section_out; };
    out_parameter.set         = [this](float v) { set_section_out(v); };
    out_parameter.step        = 0.001f;
    out_parameter.coarse_step = 0.01f;
    out_parameter.min         = 0.0f;
    out_parameter.max         = 1.0f;
    out_parameter.format      = [this, section_text] { return section_text(section_out); };
    list.push_back(std::move(out_parameter));

    TweakParameter crossfade;
    crossfade.name        = "CROSSFADE";
    crossfade.get         = [this] { return loop_crossfade; };
    crossfade.set         = [this](float v) { set_loop_crossfade(v); };
    crossfade.step        = 0.01f;
    crossfade.coarse_step = 0.1f;
    crossfade.min         = 0.0f;
    crossfade.max         = max_crossfade;
    crossfade.format      = [this] {
        return loop_crossfade > 0.0f ? velumo::nf(loop_crossfade, 2) + "s" : std::string("OFF");
    };
    list.push_back(std::move(crossfade));
    return list;
}

std::vector<TweakParameter> TarnwickGeneratorSampler::get_tweak_parameters() {
    std::vector<TweakParameter> list;

    const std::vector<std::string> names = sample_names();
    TweakParameter sample = TweakParameter::make_enum(
        "SAMPLE", names,
        [this] {
            if (!player) return -1;
            // The names are fetched again on each call, so the index refers to the library as it
            // is now and not to the `names` taken when the list was built.
            const std::vector<std::string> current = sample_names();
            const auto found = std::find(current.begin(), current.end(), sample_name);
            return found == current.end() ? -1 : static_cast<int>(found - current.begin());
        },
        [this](int index) {
            const std::vector<std::string> current = sample_names();
            // An index outside the current list is ignored, and if find_sample gives nothing the
            // old player goes on. install_player needs scene_mutex, so whoever calls this setter
            // must hold it.
            if (index < 0 || static_cast<size_t>(index) >= current.size()) return;
            if (auto found = find_sample(current[static_cast<size_t>(index)])) install_player(std::move(found));
        });
    sample.format = [this] { return player ? sample_name : "( " + sample_name + " missing )"; };
    list.push_back(std::move(sample));

    TweakParameter speed;
    speed.name        = "SPEED";
    speed.get         = [this] { return pitch_record.base; };
    speed.set         = [this](float v) {
        // negative plays backward; beyond the player's limit the value would only mislead
        if (!std::isnan(v)) pitch_record.base = std::clamp(v, -max_sampler_rate, max_sampler_rate);
    };
    speed.step        = 0.01f;
    speed.coarse_step = 0.1f;
    // the modulated side shows the rate actually played, after the limit
    speed.format = [this] {
        return format_modulated(velumo::nf(pitch_record.base, 2), velumo::nf(playback_rate(), 2), "x");
    };
    list.push_back(std::move(speed));

    list.push_back(playback_tweak_parameter());
    for (auto& p : section_tweak_parameters()) list.push_back(std::move(p));
    for (auto& p : generator_tweak_parameters()) list.push_back(std::move(p));
    return list;
}

} // namespace tarnwick
