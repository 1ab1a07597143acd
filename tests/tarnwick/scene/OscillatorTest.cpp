// The oscillator: waveforms and the shared noise, frequency and phase
// safety, pitch modulation, mute, gate and envelope, JSON and parameters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/LogCapture.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "velumo/data/json/JSONLoad.h"

using namespace tarnwick;

namespace {

// Callers dereference the result at once, as in osc.load(*json(...)), so the text must parse to an
// object. The temporary lives until the end of that full expression, which is long enough for load
// to read it.
std::unique_ptr<velumo::JSONObject> json(const char* text) { return velumo::parse_json_object(text, "test"); }

// Starts from 0, so an empty table gives 0; negative samples count by their size.
float largest_magnitude(const std::vector<float>& data) {
    float m = 0.0f;
    for (float v : data) m = std::max(m, std::fabs(v));
    return m;
}

// Keeps the list's order, so comparing the result checks the position of each entry as well as its
// presence. Other tests address parameters by index and depend on that order.
std::vector<std::string> names_of(const std::vector<TweakParameter>& list) {
    std::vector<std::string> names;
    for (const auto& p : list) names.push_back(p.name);
    return names;
}

} // namespace

// ---- tables -----------------------------------------------------------------------------------

TEST(Wavetable, PlainWaveforms) {
    Wavetable t(1024, 48000.0f);
    t.fill(WAVEFORM_SQUARE);
    // The step lies exactly at half the table: entries 0 to 511 are high, and 512 is the first low
    // one.
    EXPECT_EQ(t.data[511], 1.0f);
    EXPECT_EQ(t.data[512], -1.0f);
    t.fill(WAVEFORM_SAWTOOTH);
    // The ramp reaches both ends exactly, -1 in the first entry and +1 in the last.
    EXPECT_EQ(t.data[0], -1.0f);
    EXPECT_EQ(t.data[1023], 1.0f);
    t.fill(WAVEFORM_TRIANGLE);
    // The triangle starts at 0 and rises for a quarter of the table: entry 128 is halfway at 0.5,
    // 256 is the top, and 768, three quarters through, is the bottom.
    EXPECT_FLOAT_EQ(t.data[256], 1.0f);
    EXPECT_FLOAT_EQ(t.data[768], -1.0f);
    EXPECT_FLOAT_EQ(t.data[128], 0.5f);
    t.fill(WAVEFORM_SINE);
    EXPECT_NEAR(t.data[256], 1.0f, 1e-6f);
    EXPECT_NEAR(t.data[0], 0.0f, 1e-6f);
    // For the pulse the second argument is the high part in percent: 50 % of 1024 gives 512 high
    // entries, then 512 low ones.
    t.fill(WAVEFORM_PULSE, 50.0f);
    EXPECT_EQ(std::count(t.data.begin(), t.data.begin() + 512, 1.0f), 512);
    EXPECT_EQ(std::count(t.data.begin() + 512, t.data.end(), -1.0f), 512);
    t.fill(WAVEFORM_PULSE, 250.0f); // duty beyond 100 % is all high
    EXPECT_EQ(std::count(t.data.begin(), t.data.end(), 1.0f), 1024);
}

TEST(Wavetable, HarmonicTablesPeakAtOneWithTheirHarmonics) {
    struct Case {
        int                    wave;
        // Harmonic numbers that must be found in the table. Square and triangle hold odd ones, so
        // under a limit of 16 their highest is 15, while the sawtooth reaches 16 itself.
        std::vector<int>       present;
        // Harmonic numbers that must not be there: the even ones for square and triangle, and for
        // each waveform those above the limit of 16.
        std::vector<int>       absent;
    };
    const Case cases[] = {
        {WAVEFORM_SQUARE_HARMONICS, {1, 3, 15}, {2, 4, 16, 17}},
        {WAVEFORM_TRIANGLE_HARMONICS, {1, 3, 15}, {2, 16, 17}},
        {WAVEFORM_SAWTOOTH_HARMONICS, {1, 2, 16}, {17, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(waveform_names()[static_cast<size_t>(c.wave)]);
        Wavetable t(1024, 48000.0f);
        // For the harmonic waveforms the second argument is the highest harmonic to add up, not a
        // duty cycle.
        t.fill(c.wave, 16.0f);
        EXPECT_EQ(t.waveform, c.wave);
        EXPECT_FLOAT_EQ(largest_magnitude(t.data), 1.0f);
        // Correlates one period with a sine and a cosine of harmonic h. The hypotenuse makes the
        // result independent of phase, and since sin² sums to 512 over 1024 entries, dividing by
        // 512 gives the amplitude: a pure unit sine at h returns 1.
        auto strength = [&t](int h) {
            double a = 0.0, b = 0.0;
            for (size_t i = 0; i < 1024; ++i) {
                const double x = 2.0 * M_PI * h * static_cast<double>(i) / 1024.0;
                a += t.data[i] * std::sin(x);
                b += t.data[i] * std::cos(x);
            }
            return std::hypot(a, b) / 512.0;
        };
        // The weakest expected harmonic is the triangle's 15th, which falls off as 1/n² to about
        // 1/225 = 0.0044 of the first. That is still above 1e-3, while the limit for absent ones
        // is ten times lower.
        for (int h : c.present) EXPECT_GT(strength(h), 1e-3) << h;
        for (int h : c.absent) EXPECT_LT(strength(h), 1e-4) << h;
    }
}

TEST(Wavetable, SharedNoiseIsTheXorshiftFrom23) {
    // The noise state outlives a single test, so it has to be put back to its start before the
    // sequence can be compared.
    reset_shared_noise();
    // Traced for the first step: 23 becomes 188439, then 188438, then 6218454, and scaling by
    // 2/2^32 and subtracting 1 gives about -0.9971.
    uint32_t s = 23;
    for (int i = 0; i < 3; ++i) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        EXPECT_FLOAT_EQ(shared_noise_value(), static_cast<float>(s * (1.0 / 4294967296.0) * 2.0 - 1.0));
    }
    Wavetable a(1024, 48000.0f), b(1024, 48000.0f);
    a.fill(WAVEFORM_NOISE);
    b.fill(WAVEFORM_NOISE); // the state is shared, so the second table differs
    EXPECT_NE(a.data, b.data);
    for (float v : a.data) {
        EXPECT_GE(v, -1.0f);
        EXPECT_LT(v, 1.0f);
    }
}

TEST(Wavetable, PhaseStaysInsideTheTable) {
    Wavetable t(1024, 48000.0f);
    t.fill(WAVEFORM_SINE);
    // A plain f * 1024 / 48000 in float would overflow at 3.0e38. 23999 Hz lies just under half
    // the rate and moves about 512 entries per read; 0 is the standing case.
    for (const float f : {3.0e38f, 1.0e30f, 23999.0f, 0.0f}) {
        SCOPED_TRACE(f);
        t.set_frequency(f);
        for (int i = 0; i < 1000; ++i) {
            EXPECT_TRUE(std::isfinite(t.read()));
            // Both comparisons are false for NaN, so this catches a NaN phase too. ASSERT leaves
            // the test at the first bad phase instead of reporting thousands.
            ASSERT_TRUE(t.phase >= 0.0f && t.phase < 1024.0f) << t.phase;
        }
    }
    t.phase = std::numeric_limits<float>::infinity() - std::numeric_limits<float>::infinity(); // NaN
    t.set_frequency(440.0f);
    // Lies past the 1024 entries, as after a jump from outside; one read has to bring it back
    // below the table size.
    t.phase = 1500.0f;
    t.read();
    EXPECT_LT(t.phase, 1024.0f);
    // Floats just below 1024 are about 6.1e-5 apart, so 1024 - 1e-9 rounds to 1024.0, one past the
    // last entry.
    t.increment = -1.0e-9f; // a tiny negative step wraps to the size itself without the guard
    t.phase     = 0.0f;
    t.read();
    EXPECT_LT(t.phase, 1024.0f);
    t.set_frequency(-440.0f); // the magnitude of the current frequency: no change
    EXPECT_EQ(t.frequency, 440.0f);
}

// ---- the oscillator -----------------------------------------------------------------------------

TEST(Oscillator, FreshOscillatorSoundsTheSawtoothHarmonicsAt110Hz) {
    TarnwickGeneratorOscillator osc(48000.0f);
    EXPECT_EQ(osc.waveform, WAVEFORM_SAWTOOTH_HARMONICS);
    EXPECT_EQ(osc.table.waveform, WAVEFORM_SAWTOOTH_HARMONICS);
    EXPECT_FLOAT_EQ(osc.table.amplitude, 0.7f);
    EXPECT_EQ(osc.gate, 1.0f);
    EXPECT_EQ(osc.playback, PLAYBACK_CONTINUOUS);
    float peak = 0.0f;
    // 4800 samples are 0.1 s, or 11 whole periods at 110 Hz, so the peak has seen the complete
    // waveform.
    for (int i = 0; i < 4800; ++i) {
        osc.render();
        peak = std::max(peak, std::fabs(osc.current_sample()));
    }
    EXPECT_FLOAT_EQ(osc.table.frequency, 110.0f);
    EXPECT_GT(peak, 0.6f);
    EXPECT_EQ(osc.type_id(), "generator_oscillator");
    EXPECT_EQ(osc.display_name(), "Generator Oscillator");
    EXPECT_EQ(osc.kind(), KIND_GENERATOR);
}

TEST(Oscillator, PitchOffsetScalesTheFrequencyWithinItsBounds) {
    struct Case {
        // The expected factor is 1 + offset: 1 gives 2, and -0.75 gives 0.25. An offset of -5
        // would give -4 and is held at 0.25.
        float offset, factor;
    };
    for (const Case c : {Case{1.0f, 2.0f}, Case{3.0f, 4.0f}, Case{-0.75f, 0.25f}, Case{-5.0f, 0.25f}}) {
        SCOPED_TRACE(c.offset);
        TarnwickGeneratorOscillator osc(48000.0f);
        ASSERT_EQ(osc.modulation(MODULATION_PITCH), &osc.pitch_record);
        // 30000 samples are 0.625 s, which gives the factor time to settle to within the 0.1 %
        // allowed below. The offset is written before each render, as a manipulator does.
        for (int i = 0; i < 30000; ++i) {
            osc.pitch_record.offset = c.offset;
            osc.render();
        }
        EXPECT_NEAR(osc.table.frequency, 110.0f * c.factor, 110.0f * c.factor * 1e-3f);
    }
    TarnwickGeneratorOscillator osc(48000.0f);
    EXPECT_EQ(osc.modulation(MODULATION_RADIUS), &osc.radius_record);
    EXPECT_EQ(osc.modulation(MODULATION_Q), &osc.q_record);
    // Target numbers outside the known ones give null, so code that loops over targets has to test
    // the pointer before writing an offset.
    EXPECT_EQ(osc.modulation(5), nullptr);
    EXPECT_EQ(osc.modulation(-1), nullptr);
}

TEST(Oscillator, FrequencyIsClampedInRenderAndLoad) {
    velumo_test::LogCapture log;
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.load(*json(R"({"frequency": 1e30})"));
    EXPECT_FLOAT_EQ(osc.pitch_record.base, 20000.0f);
    osc.pitch_record.base   = 1.0e30f; // as a parameter or a manipulator could leave it
    osc.pitch_record.offset = 3.0f;
    for (int i = 0; i < 100; ++i) osc.render();
    EXPECT_FLOAT_EQ(osc.table.frequency, 20000.0f);
    osc.pitch_record.base = -300.0f; // plays at its magnitude
    osc.pitch_record.offset = 0.0f;
    // Set by hand, so that one render is enough to hear the base alone; otherwise the factor left
    // from the offset of 3 would still colour the result.
    osc.pitch_record.factor = 1.0f;
    osc.render();
    EXPECT_FLOAT_EQ(osc.table.frequency, 300.0f);

    TarnwickGeneratorOscillator slow(16000.0f); // half the rate lies below 20 kHz
    // Below 20 kHz but above half of 16000, so the lower of the two limits decides: 8000 Hz.
    slow.pitch_record.base = 15000.0f;
    slow.render();
    EXPECT_FLOAT_EQ(slow.table.frequency, 8000.0f);
}

// A file's negative frequency keeps its sign (it is saved back as it came)
// and plays at its magnitude; only the magnitude is limited.
TEST(Oscillator, ANegativeFrequencyFromAFilePlaysAtItsMagnitude) {
    struct Case {
        const char* text;
        // base is what load stores and save writes, sign included; heard is the table's frequency
        // after rendering.
        float       base, heard;
        // A warning is due when the magnitude was cut to 20 kHz; a negative sign alone is accepted
        // silently.
        bool        warned;
    };
    for (const Case& c : {Case{R"({"frequency": -440})", -440.0f, 440.0f, false},
                          Case{R"({"frequency": -1e30})", -20000.0f, 20000.0f, true},
                          Case{R"({"frequency": 1e30})", 20000.0f, 20000.0f, true}}) {
        velumo_test::LogCapture     log;
        TarnwickGeneratorOscillator osc(48000.0f);
        osc.load(*json(c.text));
        EXPECT_FLOAT_EQ(osc.pitch_record.base, c.base) << c.text;
        float peak = 0.0f;
        for (int i = 0; i < 4800; ++i) {
            osc.render();
            peak = std::max(peak, std::fabs(osc.current_sample()));
        }
        EXPECT_FLOAT_EQ(osc.table.frequency, c.heard) << c.text;
        // At 20 kHz a period is just 2.4 samples long, so the limit sits far below the amplitude
        // of 0.7; the point is that a negative frequency is not silent.
        EXPECT_GT(peak, 0.1f) << c.text << " is heard";
        EXPECT_EQ(log.warnings().size(), c.warned ? 1u : 0u) << c.text;
        velumo::JSONObject out;
        osc.save(out);
        EXPECT_FLOAT_EQ(out.getFloat("frequency"), c.base) << c.text;
    }
}

TEST(Oscillator, MutedOutputsZeroAndKeepsItsPhase) {
    TarnwickGeneratorOscillator osc(48000.0f);
    for (int i = 0; i < 100; ++i) osc.render();
    // Cleared first, so that the check after the muted renders shows they left the peak alone.
    osc.peak.store(0.0f);
    // Phase and filter state are compared exactly: mute freezes the oscillator instead of running
    // it silently, so it goes on from the same point when unmuted.
    const float phase = osc.table.phase;
    const float ic2   = osc.filter.ic2;
    osc.mute          = true;
    for (int i = 0; i < 100; ++i) {
        osc.render();
        EXPECT_EQ(osc.current_sample(), 0.0f);
    }
    EXPECT_EQ(osc.table.phase, phase);
    EXPECT_EQ(osc.filter.ic2, ic2);
    EXPECT_EQ(osc.peak.load(), 0.0f);
    osc.mute = false;
    osc.render();
    EXPECT_NE(osc.table.phase, phase);
}

TEST(Oscillator, SwitchingToTriggeredFadesOverTheReleaseTime) {
    TarnwickGeneratorOscillator osc(48000.0f);
    auto list = osc.get_tweak_parameters();
    list[2].set(1.0f); // PLAYBACK TRIGGERED, from the parameter: the gate falls
    EXPECT_EQ(osc.playback, PLAYBACK_TRIGGERED);
    osc.render();
    // The gate falls in a straight line by 1/24000 per sample, which is 0.5 s at 48 kHz.
    EXPECT_NEAR(osc.gate, 1.0f - 1.0f / 24000.0f, 1e-6f);
    // After 23901 samples in total about 99/24000 = 0.004 is left, so the gate must still be open.
    for (int i = 0; i < 23900; ++i) osc.render();
    EXPECT_GT(osc.gate, 0.0f);
    for (int i = 0; i < 200; ++i) osc.render(); // float steps leave a little over 0.5 s
    EXPECT_EQ(osc.gate, 0.0f);
    // back to CONTINUOUS: the gate rises within 5 ms
    osc.get_tweak_parameters()[2].set(0.0f);
    // 5 ms are 240 samples; one more absorbs the rounding of the float steps, and the gate must
    // then be exactly 1.
    for (int i = 0; i < 241; ++i) osc.render();
    EXPECT_EQ(osc.gate, 1.0f);
    // from a file, at once
    osc.load(*json(R"({"playback": "TRIGGERED"})"));
    // No render lies between load and this check: a loaded mode takes effect without the fade that
    // the parameter causes.
    EXPECT_EQ(osc.gate, 0.0f);
}

TEST(Oscillator, NoteOnDuringReleaseRestartsFromThePresentLevel) {
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.set_playback(PLAYBACK_TRIGGERED, true);
    osc.trigger();
    for (int i = 0; i < 2000; ++i) osc.render();
    osc.release();
    for (int i = 0; i < 1000; ++i) osc.render();
    const float before = osc.envelope.level;
    ASSERT_GT(before, 0.0f);
    osc.trigger();
    osc.render();
    // Together with the next check this rules out both jumps: a restart from zero would fall below
    // the earlier level, and a leap to full level would rise by more than 0.01.
    EXPECT_GT(osc.envelope.level, before);
    EXPECT_LT(osc.envelope.level - before, 0.01f);

    osc.restart(); // TRIGGERED: the envelope stops at once
    EXPECT_EQ(osc.envelope.level, 0.0f);
    EXPECT_EQ(osc.envelope.state, velumo::ADSR::IDLE);
}

TEST(Oscillator, WaveformParameterAndEnvelopeParametersInTriggeredModeOnly) {
    TarnwickGeneratorOscillator osc(48000.0f);
    EXPECT_EQ(names_of(osc.get_tweak_parameters()),
              (std::vector<std::string>{"FREQUENCY", "WAVEFORM", "PLAYBACK", "VOLUME", "CUTOFF", "Q", "RADIUS",
                                        "CURVE", "MUTE"}));
    osc.set_playback(PLAYBACK_TRIGGERED, false);
    // Fetched again because the mode changes the list: the four envelope entries go in after
    // PLAYBACK, so index 3 is now ATTACK and no longer VOLUME.
    auto list = osc.get_tweak_parameters();
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"FREQUENCY", "WAVEFORM", "PLAYBACK", "ATTACK", "DECAY",
                                                        "SUSTAIN", "RELEASE", "VOLUME", "CUTOFF", "Q", "RADIUS",
                                                        "CURVE", "MUTE"}));
    list[1].set(9.0f); // outside 0..8: ignored
    EXPECT_EQ(osc.waveform, WAVEFORM_SAWTOOTH_HARMONICS);
    list[1].set(-1.0f);
    EXPECT_EQ(osc.waveform, WAVEFORM_SAWTOOTH_HARMONICS);
    // 8 is the highest waveform number. Setting it refills the table too, which is why the table's
    // own waveform is checked.
    list[1].set(8.0f);
    EXPECT_EQ(osc.table.waveform, WAVEFORM_PULSE);
    EXPECT_EQ(list[1].shown_text(), "PULSE");
    // Envelope values out of range are moved to the nearest limit, here 0, unlike a waveform
    // number out of range, which changes nothing.
    list[3].set(-2.0f);
    EXPECT_EQ(osc.envelope.getAttack(), 0.0f);
    list[3].set(0.25f);
    EXPECT_EQ(list[3].shown_text(), "0.25s");
    list[5].set(3.0f);
    EXPECT_EQ(osc.envelope.getSustain(), 1.0f);
    osc.pitch_record.factor = 2.0f;
    // The list was made before the factor changed and still shows it: entries read the oscillator
    // when asked, so it must outlive them. Base 110 times 2 gives 220.
    EXPECT_EQ(list[0].shown_text(), "110.00->220.00Hz");
}

TEST(Oscillator, FrequencyCoarseStepsFollowTheScale) {
    // The settings are shared by the whole program; the copy is put back at the end so that other
    // tests do not run with this scale.
    const TarnwickGlobalSettings saved = global_settings();
    global_settings().scale            = 3; // MAJOR
    global_settings().root             = 0;
    global_settings().tune             = 440.0f;
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.pitch_record.base = 440.0f;
    auto frequency        = osc.get_tweak_parameters()[0];
    // A coarse step goes to the next note of the scale, here two semitones up: 440 * 2^(2/12) =
    // 493.88 Hz. The fine step after it adds 1 Hz, whatever the scale.
    frequency.step_by(1, true);
    EXPECT_NEAR(osc.pitch_record.base, 493.88f, 0.01f);
    frequency.step_by(1, false);
    EXPECT_NEAR(osc.pitch_record.base, 494.88f, 0.01f);
    global_settings() = saved;
}

TEST(Oscillator, JsonRoundTripAndBadValues) {
    velumo_test::LogCapture log;
    TarnwickGeneratorOscillator osc(48000.0f);
    // pitch_min and pitch_max come in the wrong order and are swapped. Attack is cut to 60, decay
    // raised to 0 and sustain cut to 1; the release is in range and stays.
    osc.load(*json(R"({"frequency": 330, "pitch_min": 3, "pitch_max": 0.5, "waveform": "SQUARE",
                       "attack": 100, "decay": -1, "sustain": 2, "release": 0.25})"));
    EXPECT_FLOAT_EQ(osc.pitch_record.base, 330.0f);
    EXPECT_FLOAT_EQ(osc.pitch_record.min, 0.5f);
    EXPECT_FLOAT_EQ(osc.pitch_record.max, 3.0f);
    EXPECT_EQ(osc.waveform, WAVEFORM_SQUARE);
    EXPECT_EQ(osc.table.waveform, WAVEFORM_SQUARE);
    EXPECT_FLOAT_EQ(osc.envelope.getAttack(), 60.0f);
    EXPECT_FLOAT_EQ(osc.envelope.getDecay(), 0.0f);
    EXPECT_FLOAT_EQ(osc.envelope.getSustain(), 1.0f);
    EXPECT_FLOAT_EQ(osc.envelope.getRelease(), 0.25f);

    velumo::JSONObject out;
    osc.save(out);
    EXPECT_FLOAT_EQ(out.getFloat("frequency"), 330.0f);
    EXPECT_FLOAT_EQ(out.getFloat("pitch_min"), 0.5f);
    EXPECT_FLOAT_EQ(out.getFloat("pitch_max"), 3.0f);
    EXPECT_FALSE(out.hasKey("frequency_min"));
    EXPECT_EQ(out.getString("waveform"), "SQUARE");
    EXPECT_EQ(out.getString("type"), "generator_oscillator");
    TarnwickGeneratorOscillator copy(48000.0f);
    copy.load(out);
    EXPECT_EQ(copy.waveform, WAVEFORM_SQUARE);
    EXPECT_FLOAT_EQ(copy.envelope.getRelease(), 0.25f);

    log.clear();
    // Names are matched with their case, so "sine" is unknown. The oscillator then takes the
    // default rather than keeping the SQUARE it had.
    osc.load(*json(R"({"waveform": "sine"})"));
    EXPECT_EQ(osc.waveform, WAVEFORM_SAWTOOTH_HARMONICS);
    EXPECT_TRUE(log.contains("unknown waveform 'sine'. using default."));
    // Moves away from the default first; otherwise the empty object below could not be told from
    // one that changes nothing.
    osc.load(*json(R"({"waveform": "PULSE"})"));
    osc.load(*json("{}")); // absent: the default again
    EXPECT_EQ(osc.waveform, WAVEFORM_SAWTOOTH_HARMONICS);
}

TEST(Oscillator, NonPositiveRateWarnsOnce) {
    // Has to exist before the oscillator, since the warning comes from its constructor.
    velumo_test::LogCapture     log;
    TarnwickGeneratorOscillator osc(0.0f);
    EXPECT_EQ(log.warnings().size(), 1u);
    // Table and envelope must both get the replacement rate: a step computed by dividing by 0
    // would turn into infinity or NaN and reach the output.
    EXPECT_EQ(osc.table.sample_rate, 48000.0f);
    EXPECT_EQ(osc.envelope.sample_rate, 48000.0f);
    osc.set_playback(PLAYBACK_TRIGGERED, false);
    for (int i = 0; i < 1000; ++i) osc.render();
    EXPECT_TRUE(std::isfinite(osc.current_sample()));
}
