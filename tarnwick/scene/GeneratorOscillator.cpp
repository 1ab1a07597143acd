// The oscillator generator: render, playback switching, JSON and parameters.
#include "tarnwick/scene/GeneratorOscillator.h"

#include <algorithm>
#include <cmath>

#include "tarnwick/scene/FrequencyStepping.h"
#include "tarnwick/scene/LoadNumbers.h"
#include "tarnwick/scene/ViewState.h"
#include "velumo/core/Logging.h"
#include "velumo/core/NumberFormat.h"
#include "velumo/data/json/JSONObject.h"

namespace tarnwick {

namespace {
constexpr uint32_t oscillator_table_size = 1024;
// Shared by `load` and the tweak setters, so a file and an edit meet the same upper limit.
constexpr float    max_envelope_seconds  = 60.0f;
} // namespace

TarnwickGeneratorOscillator::TarnwickGeneratorOscillator(float rate)
    : TarnwickGenerator(rate), table(oscillator_table_size, sample_rate), envelope(sample_rate) {
    table.amplitude = 0.7f;
    table.set_frequency(110.0f);
    // Must match the initial value of `waveform`: the field and the table contents are separate,
    // and `render` does not refill the table. Later changes go through `set_waveform`, which
    // updates both.
    table.fill(WAVEFORM_SAWTOOTH_HARMONICS, 16.0f);
    // Lets `sample_now` read the field directly. This holds because `current_sample` is final here
    // and returns just `output`.
    sample_field_ = &output;
}

TarnwickGeneratorOscillator::~TarnwickGeneratorOscillator() = default;

void TarnwickGeneratorOscillator::set_waveform(int w) {
    if (w < 0 || w >= waveform_count) return;
    waveform = w;
    if (w == WAVEFORM_TRIANGLE_HARMONICS || w == WAVEFORM_SQUARE_HARMONICS || w == WAVEFORM_SAWTOOTH_HARMONICS) {
        table.fill(w, 16.0f);
    } else if (w == WAVEFORM_PULSE) {
        table.fill(w, 50.0f);
    } else {
        table.fill(w);
    }
}

// ---- audio thread -------------------------------------------------------------------------

void TarnwickGeneratorOscillator::render() {
    // Runs first because in TRIGGERED mode its bookkeeping may call `trigger` or `release`, and
    // the envelope step below should already see that change in the same sample.
    TarnwickGenerator::render();

    pitch_record.update_factor();
    // A negative pitch plays at its magnitude, so -440 sounds as 440. The negated test on the next
    // line also catches NaN, which becomes 0 instead of reaching the table. At rate 32000 the
    // upper limit is 16000, at 48000 it is 20000.
    float f = std::fabs(pitch_record.value());
    f       = !(f >= 0.0f) ? 0.0f : std::min(f, frequency_limit());
    table.set_frequency(f);

    // an idle or sustaining envelope's step only answers its level; skipping the call changes nothing
    const float level = envelope.state == velumo::ADSR::IDLE || envelope.state == velumo::ADSR::SUSTAIN
                            ? envelope.level
                            : envelope.process();
    if (playback == PLAYBACK_TRIGGERED) {
        if (gate > 0.0f) {
            // The floor of 5 ms keeps the division finite and the fade free of a jump when the
            // release time is 0. At 48000 a release of 0.1 s lowers the gate by 1/4800 per sample,
            // so a full gate takes about 4800 samples to close.
            const float seconds = std::max(0.005f, envelope.getRelease());
            gate                = std::max(0.0f, gate - 1.0f / (seconds * sample_rate));
        }
    } else {
        // an open gate stays exactly 1; the division is spent only while it opens
        if (gate != 1.0f) gate = std::min(1.0f, gate + 1.0f / (0.005f * sample_rate));
    }

    // Envelope and gate have already advanced above, so a note runs its course while muted. The
    // filter keeps its state and the peak is not raised, because `output_stage` is skipped.
    if (mute) {
        output = 0.0f;
        return;
    }
    // The larger of the two, not their sum: with the gate at 0.4 and the envelope at 0.7 the tone
    // plays at 0.7. A note started while the gate is still falling therefore adds no extra
    // loudness.
    const float x = std::max(level, gate) * table.read();
    output        = output_stage(x);
}

ModulationRecord* TarnwickGeneratorOscillator::modulation(int target) {
    if (target == MODULATION_PITCH) return &pitch_record;
    return TarnwickGenerator::modulation(target);
}

// The gate is left as it is, so a CONTINUOUS tone goes on without a new 5 ms rise. The envelope is
// reset only in TRIGGERED mode, where it shapes what is heard.
void TarnwickGeneratorOscillator::restart() {
    TarnwickGenerator::restart();
    if (playback == PLAYBACK_TRIGGERED) envelope.reset();
}

void TarnwickGeneratorOscillator::trigger() { envelope.start(); }
void TarnwickGeneratorOscillator::release() { envelope.stop(); }

// Reads `playback` as the mode being entered, so the field must be set before this call. Without
// `immediate` the gate stays where it is and `render` moves it: down over the release time in
// TRIGGERED mode, up over 5 ms in CONTINUOUS mode.
void TarnwickGeneratorOscillator::reset_playback(bool immediate) {
    if (playback == PLAYBACK_TRIGGERED) {
        if (immediate) gate = 0.0f;
    } else {
        // In CONTINUOUS mode the base `render` skips the trigger bookkeeping, so no release would
        // arrive from there for a held note. Without this stop the note could still be sounding
        // when the mode returns to TRIGGERED.
        envelope.stop();
        if (immediate) gate = 1.0f;
    }
}

// ---- drawing ------------------------------------------------------------------------------

void TarnwickGeneratorOscillator::draw(velumo::PGraphics& g) { draw_generator_body(g, foreground_color(1.0f)); }

// ---- JSON ---------------------------------------------------------------------------------

void TarnwickGeneratorOscillator::save(velumo::JSONObject& out) {
    TarnwickGenerator::save(out);
    // the pitch record's bounds go under "pitch_", its base under "frequency"
    out.setFloat("frequency", pitch_record.base);
    out.setFloat("pitch_min", pitch_record.min);
    out.setFloat("pitch_max", pitch_record.max);
    // `waveform` is a public field, so the index is clamped before it selects a name.
    out.setString("waveform", waveform_names()[static_cast<size_t>(std::clamp(waveform, 0, waveform_count - 1))]);
    out.setFloat("attack", envelope.getAttack());
    out.setFloat("decay", envelope.getDecay());
    out.setFloat("sustain", envelope.getSustain());
    out.setFloat("release", envelope.getRelease());
}

void TarnwickGeneratorOscillator::load(const velumo::JSONObject& in) {
    TarnwickGenerator::load(in);
    constexpr std::string_view where = "TarnwickGeneratorOscillator::load";

    // a negative frequency plays at its magnitude, so only the magnitude is limited
    const float limit = frequency_limit();
    if (const auto f = load_clamped_float(in, "frequency", -limit, limit, where)) pitch_record.base = *f;
    if (const auto v = load_finite_float(in, "pitch_min", where)) pitch_record.min = *v;
    if (const auto v = load_finite_float(in, "pitch_max", where)) pitch_record.max = *v;
    // Either bound may be set without the other, so their order is checked after both: a file with
    // pitch_min 8 and pitch_max 2 ends with 2 and 8.
    if (pitch_record.min > pitch_record.max) std::swap(pitch_record.min, pitch_record.max);

    // A missing or unknown waveform resets to this default, whereas a missing frequency or
    // envelope value leaves the current one in place.
    int wave = WAVEFORM_SAWTOOTH_HARMONICS;
    if (in.hasKey("waveform")) {
        const std::string text  = in.getString("waveform");
        const auto&       names = waveform_names();
        const auto        found = std::find(names.begin(), names.end(), text);
        if (found == names.end()) {
            velumo::warning("unknown waveform '", text, "'. using default.");
        } else {
            // The position in the name list is the waveform index, so the order of
            // `waveform_names()` must match the constants.
            wave = static_cast<int>(found - names.begin());
        }
    }
    set_waveform(wave);

    if (const auto v = load_clamped_float(in, "attack", 0.0f, max_envelope_seconds, where)) envelope.setAttack(*v);
    if (const auto v = load_clamped_float(in, "decay", 0.0f, max_envelope_seconds, where)) envelope.setDecay(*v);
    if (const auto v = load_clamped_float(in, "release", 0.0f, max_envelope_seconds, where)) envelope.setRelease(*v);
    if (const auto v = load_clamped_float(in, "sustain", 0.0f, 1.0f, where)) envelope.setSustain(*v);
}

// ---- parameters -----------------------------------------------------------------------------

std::vector<TweakParameter> TarnwickGeneratorOscillator::envelope_tweak_parameters() {
    using Getter = float (velumo::ADSR::*)() const;
    using Setter = void (velumo::ADSR::*)(float);
    // Builds one parameter for a time of the envelope. The closures capture `this` and read the
    // envelope at each call, so they follow later changes but must not outlive the generator.
    auto time_parameter = [this](std::string name, Getter getter, Setter setter) {
        TweakParameter p;
        p.name        = std::move(name);
        p.get         = [this, getter] { return (envelope.*getter)(); };
        p.set         = [this, setter](float v) {
            // std::min(NaN, 60) would return NaN, so the limit alone does not keep it out of the
            // envelope.
            if (!std::isnan(v)) (envelope.*setter)(std::min(v, max_envelope_seconds));
        };
        p.step        = 0.01f;
        p.coarse_step = 0.1f;
        p.min         = 0.0f;
        p.max         = max_envelope_seconds;
        p.format      = [this, getter] { return velumo::nf((envelope.*getter)(), 2) + "s"; };
        return p;
    };

    std::vector<TweakParameter> list;
    list.push_back(time_parameter("ATTACK", &velumo::ADSR::getAttack, &velumo::ADSR::setAttack));
    list.push_back(time_parameter("DECAY", &velumo::ADSR::getDecay, &velumo::ADSR::setDecay));

    TweakParameter sustain;
    sustain.name        = "SUSTAIN";
    sustain.get         = [this] { return envelope.getSustain(); };
    sustain.set         = [this](float v) {
        if (!std::isnan(v)) envelope.setSustain(v);
    };
    sustain.step        = 0.01f;
    sustain.coarse_step = 0.1f;
    sustain.min         = 0.0f;
    sustain.max         = 1.0f;
    sustain.format      = [this] { return velumo::nf(envelope.getSustain(), 2); };
    list.push_back(std::move(sustain));

    list.push_back(time_parameter("RELEASE", &velumo::ADSR::getRelease, &velumo::ADSR::setRelease));
    return list;
}

std::vector<TweakParameter> TarnwickGeneratorOscillator::get_tweak_parameters() {
    std::vector<TweakParameter> list;

    TweakParameter frequency;
    frequency.name        = "FREQUENCY";
    frequency.get         = [this] { return pitch_record.base; };
    frequency.set         = [this](float v) {
        // std::clamp passes NaN through, hence the test before it. The limit here does not depend
        // on the rate: at rate 32000 a base of 18000 is stored, and `render` plays it at 16000.
        if (!std::isnan(v)) pitch_record.base = std::clamp(v, 0.0f, max_oscillator_frequency);
    };
    frequency.step        = 1.0f;
    frequency.coarse_step = 10.0f;
    frequency.min         = 0.0f;
    frequency.max         = max_oscillator_frequency;
    frequency.coarse_stepper = [this](int n) { pitch_record.base = step_frequency_in_scale(n, pitch_record.base); };
    // The formatted texts are compared, not the numbers, so modulation too small to change the
    // shown digits gives no arrow.
    frequency.format      = [this] {
        return format_modulated(velumo::nf(pitch_record.base, 2), velumo::nf(pitch_record.value(), 2), "Hz");
    };
    list.push_back(std::move(frequency));

    list.push_back(TweakParameter::make_enum(
        "WAVEFORM", waveform_names(), [this] { return waveform; }, [this](int w) { set_waveform(w); }));
    list.push_back(playback_tweak_parameter());
    // The list depends on the mode at the time of the call, so a caller has to fetch it again
    // after PLAYBACK changes to see the envelope entries come or go.
    if (playback == PLAYBACK_TRIGGERED) {
        for (auto& p : envelope_tweak_parameters()) list.push_back(std::move(p));
    }
    for (auto& p : generator_tweak_parameters()) list.push_back(std::move(p));
    return list;
}

} // namespace tarnwick
