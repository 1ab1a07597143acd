// The oscillator and the generator base against an independent numpy model
// (generator_reference.py): 48,000 samples each of a 440 Hz sine through the
// default filter, a 1 kHz sine at a 1 kHz cutoff, the envelope of a triggered
// note, and the note-on/note-off calls of a trigger schedule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <sstream>

#include "support/TestPaths.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/TransportClock.h"
#include "tarnwick/support/PythonWithNumpy.h"
#include "tarnwick/support/TestGenerator.h"

using namespace tarnwick;
using tarnwick_test::TestGenerator;

namespace {

// Renders the real generators sample by sample and compares the results with files that a Python
// model writes. The suite looks for an interpreter once and makes one temporary folder for all
// tests; without an interpreter each test is skipped before it touches that folder. A test first
// calls run_model with its scenario, then reads the files that scenario left behind. Signals are
// compared by first_difference, trigger events by exact equality.
constexpr int   signal_length = 48000;
constexpr float tolerance     = 1e-5f;

// Reads exactly signal_length raw floats in the machine's own byte order. A missing or short file
// gives an empty vector, never a partly filled one, so the callers' size checks catch it; bytes
// past that length are ignored.
std::vector<float> read_floats(const std::filesystem::path& path) {
    std::ifstream      in(path, std::ios::binary);
    std::vector<float> values(signal_length);
    in.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(float)));
    if (!in) values.clear();
    return values;
}

// Reads pairs of a sample number and a letter until the end or the first malformed pair. A missing
// file gives an empty list, which the caller has to reject.
std::vector<TestGenerator::Call> read_events(const std::filesystem::path& path) {
    std::ifstream                    in(path);
    std::vector<TestGenerator::Call> calls;
    int64_t                          sample = 0;
    char                             kind   = 0;
    while (in >> sample >> kind) calls.push_back({sample, kind});
    return calls;
}

// index of the first sample that differs by more than the tolerance, or -1
int first_difference(const std::vector<float>& expected, const std::vector<float>& actual) {
    // The loop follows expected alone, so actual must be at least as long.
    for (size_t i = 0; i < expected.size(); ++i) {
        // Written as a negated "within tolerance" because every comparison with NaN is false: a
        // NaN on either side then counts as a difference.
        if (!(std::fabs(expected[i] - actual[i]) <= tolerance)) return static_cast<int>(i);
    }
    return -1;
}

// Correlates the signal with a sine and a cosine and joins both sums, so the phase, which the
// filter shifts, does not matter. The result is exact over whole periods: 1000 Hz at 48000 has 48
// samples a period, so the 24000 samples used below hold 500.
double amplitude_at(const std::vector<float>& signal, size_t from, double frequency) {
    double a = 0.0, b = 0.0;
    for (size_t i = from; i < signal.size(); ++i) {
        const double t = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / 48000.0;
        a += signal[i] * std::sin(t);
        b += signal[i] * std::cos(t);
    }
    const double n = static_cast<double>(signal.size() - from);
    return 2.0 * std::hypot(a, b) / n;
}

class GeneratorReference : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        python = tarnwick_test::python_with_numpy();
        if (!python.empty()) folder = std::make_unique<velumo_test::TempDir>();
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        // The skip returns from SetUp here, and gtest then leaves out the test body, so run_model
        // never sees the null folder.
        if (python.empty()) GTEST_SKIP() << "python3 with numpy is not installed";
        saved = global_settings();
    }
    void TearDown() override { global_settings() = saved; }

    // runs one scenario of the model (each test program run may hold a single test)
    static bool run_model(const std::string& scenario) {
        const auto        path    = velumo_test::source_dir() / "tests/tarnwick/scene/generator_reference.py";
        // The quotes keep a path with spaces together as one argument. The model gets the output
        // folder first, then the scenario.
        const std::string command = python + " '" + path.string() + "' '" + folder->path().string() + "' " + scenario;
        return std::system(command.c_str()) == 0;
    }

    static std::filesystem::path file(const std::string& name) { return folder->path() / name; }

    // One render call advances the oscillator by one sample, so the order matters: reading before
    // rendering would shift the whole signal by one.
    static std::vector<float> run(TarnwickGeneratorOscillator& osc) {
        std::vector<float> out(signal_length);
        for (float& v : out) {
            osc.render();
            v = osc.current_sample();
        }
        return out;
    }

    // Static, because SetUpTestSuite runs without a fixture object and each test gets a new one;
    // inline allows the definition inside the class.
    static inline std::string                           python;
    static inline std::unique_ptr<velumo_test::TempDir> folder;
    TarnwickGlobalSettings                              saved;
};

TEST_F(GeneratorReference, Sine440ThroughTheDefaultFilter) {
    ASSERT_TRUE(run_model("sine440")) << "the reference model failed its own checks";
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.set_waveform(WAVEFORM_SINE);
    osc.pitch_record.base = 440.0f;
    const std::vector<float> expected = read_floats(file("sine440.f32"));
    ASSERT_EQ(expected.size(), static_cast<size_t>(signal_length));
    // -1 means no sample differed; on a failure the printed value is the index of the first bad
    // sample.
    EXPECT_EQ(first_difference(expected, run(osc)), -1);
}

TEST_F(GeneratorReference, SineAtTheCutoffIsThreeDecibelsDown) {
    ASSERT_TRUE(run_model("sine1k")) << "the reference model failed its own checks";
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.set_waveform(WAVEFORM_SINE);
    osc.pitch_record.base  = 1000.0f;
    osc.cutoff_record.base = 1000.0f;
    const std::vector<float> actual   = run(osc);
    const std::vector<float> expected = read_floats(file("sine1k.f32"));
    ASSERT_EQ(expected.size(), static_cast<size_t>(signal_length));
    EXPECT_EQ(first_difference(expected, actual), -1);

    // against the unfiltered table reads, over the settled second half
    Wavetable bare(1024, 48000.0f);
    bare.fill(WAVEFORM_SINE);
    // Has to match the level the oscillator feeds into its filter, otherwise the ratio below would
    // include that difference as well as the filter's loss.
    bare.amplitude = 0.7f;
    bare.set_frequency(1000.0f);
    std::vector<float> raw(signal_length);
    for (float& v : raw) v = bare.read();
    // Starting at sample 24000 leaves the filter's start-up out of the measurement.
    const double db = 20.0 * std::log10(amplitude_at(actual, signal_length / 2, 1000.0) /
                                        amplitude_at(raw, signal_length / 2, 1000.0));
    // A gain of 1/sqrt(2) at the cutoff is 20 log10(0.7071) = -3.01 dB.
    EXPECT_NEAR(db, -3.01, 0.05);
}

TEST_F(GeneratorReference, EnvelopeOfATriggeredNote) {
    ASSERT_TRUE(run_model("envelope")) << "the reference model failed its own checks";
    TarnwickGeneratorOscillator osc(48000.0f);
    osc.set_waveform(WAVEFORM_SINE);
    osc.pitch_record.base = 440.0f;
    osc.set_playback(PLAYBACK_TRIGGERED, true);
    std::vector<float> levels(signal_length), outputs(signal_length);
    for (int i = 0; i < signal_length; ++i) {
        // The trigger is present on samples 100 to 19999, and the breakpoints checked at the end
        // are counted from these two edges.
        const bool held   = i >= 100 && i < 20000;
        osc.trigger_count = held ? 1 : 0;
        osc.trigger_mask  = held ? trigger_bit(7) : 0;
        osc.render();
        levels[static_cast<size_t>(i)]  = osc.envelope.level;
        outputs[static_cast<size_t>(i)] = osc.current_sample();
    }
    const std::vector<float> expected_levels  = read_floats(file("adsr_level.f32"));
    const std::vector<float> expected_outputs = read_floats(file("adsr_out.f32"));
    ASSERT_EQ(expected_levels.size(), static_cast<size_t>(signal_length));
    ASSERT_EQ(expected_outputs.size(), static_cast<size_t>(signal_length));
    EXPECT_EQ(first_difference(expected_levels, levels), -1);
    EXPECT_EQ(first_difference(expected_outputs, outputs), -1);
    // the breakpoints: peak 480 samples after the note on, sustain, note off 240 samples after the trigger left
    EXPECT_EQ(levels[99], 0.0f);
    EXPECT_EQ(levels[579], 1.0f);
    EXPECT_FLOAT_EQ(levels[19000], 0.6f);
    // Samples 20000 to 20238 are 239 without a trigger, one short of the release delay, so the
    // level still holds; sample 20239 is the 240th and the first to fall.
    EXPECT_FLOAT_EQ(levels[20238], 0.6f);
    EXPECT_LT(levels[20239], levels[20238]);
    // Half a second after the release the level must be exactly 0, not merely small.
    EXPECT_EQ(levels[20239 + 24000], 0.0f);
}

TEST_F(GeneratorReference, TriggerBookkeepingWithAndWithoutRetrigger) {
    ASSERT_TRUE(run_model("triggers")) << "the reference model failed its own checks";
    std::ifstream         schedule_file(file("trigger_schedule.txt"));
    std::vector<int32_t>  counts;
    std::vector<uint64_t> masks;
    int32_t               count = 0;
    uint64_t              mask  = 0;
    while (schedule_file >> count >> mask) {
        counts.push_back(count);
        masks.push_back(mask);
    }
    // The schedule holds one count and mask for each sample; a missing or cut-off file fails here.
    ASSERT_EQ(counts.size(), static_cast<size_t>(signal_length));

    for (const bool retrigger : {true, false}) {
        SCOPED_TRACE(retrigger ? "RETRIGGER on" : "RETRIGGER off");
        // Set before rendering starts, so the whole schedule runs under one setting. TearDown
        // restores the saved value.
        global_settings().retrigger = retrigger;
        TestGenerator generator;
        generator.set_playback(PLAYBACK_TRIGGERED, true);
        // Switching the playback logs a call of its own, which the model's event list does not
        // contain.
        generator.calls.clear();
        for (size_t i = 0; i < counts.size(); ++i) {
            generator.trigger_count = counts[i];
            generator.trigger_mask  = masks[i];
            generator.render();
        }
        const auto expected = read_events(file(retrigger ? "trigger_events_on.txt" : "trigger_events_off.txt"));
        // Without this check an empty event file would agree with a generator that logged nothing.
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(generator.calls, expected);
    }
}

} // namespace
