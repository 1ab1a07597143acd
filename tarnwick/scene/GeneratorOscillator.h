#pragma once
// TarnwickGeneratorOscillator: a tone from a 1024-entry wavetable, shaped by
// an ADSR envelope in TRIGGERED mode or held by a 5 ms gate in CONTINUOUS
// mode, then through the generator's filter, gain and peak.
//
// The gate is a floor under the envelope: at 1 (CONTINUOUS) the tone sounds
// whatever the envelope does; in TRIGGERED mode it falls over the release
// time, so a tone that was sounding fades out instead of clicking, and from
// then on the envelope alone shapes the notes.
//
// The frequency used in `render` is clamped to 0 .. min(20,000 Hz, half the
// rate), so neither a file nor a pitch manipulator can push the table past
// what it can play.
#include <algorithm>
#include <string>
#include <vector>

#include "tarnwick/scene/Generator.h"
#include "tarnwick/scene/Wavetable.h"
#include "velumo/audio/ADSR.h"

namespace tarnwick {

constexpr float max_oscillator_frequency = 20000.0f;

class TarnwickGeneratorOscillator : public TarnwickGenerator {
public:
    Wavetable        table;
    int              waveform = WAVEFORM_SAWTOOTH_HARMONICS;
    ModulationRecord pitch_record{110.0f, 0.0f, 0.25f, 4.0f, 1.0f, false};
    float            output   = 0.0f; // the current sample
    velumo::ADSR     envelope;
    float            gate = 1.0f;

    explicit TarnwickGeneratorOscillator(float rate);
    ~TarnwickGeneratorOscillator() override;

    void        draw(velumo::PGraphics& g) override;
    std::string type_id() const override { return "generator_oscillator"; }
    std::string display_name() const override { return "Generator Oscillator"; }
    std::vector<TweakParameter> get_tweak_parameters() override;
    void        save(velumo::JSONObject& out) override;
    void        load(const velumo::JSONObject& in) override;

    float             current_sample() const final { return output; }
    void              render() override;
    ModulationRecord* modulation(int target) override;
    void              restart() override;
    void              trigger() override;
    void              release() override;
    void              reset_playback(bool immediate) override;

    // refills the table; an index outside 0..8 is ignored
    void set_waveform(int w);
    // the highest frequency the table plays at this rate
    float frequency_limit() const { return std::min(max_oscillator_frequency, 0.5f * sample_rate); }

    // ATTACK, DECAY, SUSTAIN, RELEASE
    std::vector<TweakParameter> envelope_tweak_parameters();
};

} // namespace tarnwick
