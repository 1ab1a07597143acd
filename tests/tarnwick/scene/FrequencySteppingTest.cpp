// Scale degrees, note frequencies and stepping a frequency along the global scale.
#include <gtest/gtest.h>

#include <cmath>

#include "tarnwick/scene/FrequencyStepping.h"
#include "tarnwick/scene/GlobalSettings.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/TransportClock.h"

using namespace tarnwick;

namespace {

// Checks the conversions between scale degrees, notes and frequencies, then steps a frequency
// along the globally selected scale. The first test passes its scale and tuning in directly; the
// fixture tests go through the global settings, which SetUp saves and pins to 440 Hz and root 0
// and TearDown puts back. Each of them has to call use_scale before step_frequency_in_scale,
// because SetUp leaves the scale itself as it was.
class FrequencyStepping : public ::testing::Test {
protected:
    void SetUp() override {
        saved = global_settings();
        global_settings().tune = 440.0f;
        global_settings().root = 0;
    }
    void TearDown() override { global_settings() = saved; }
    // Returns void because ASSERT_GE needs it. An unknown name shows as a negative index and is
    // printed with the failure.
    void use_scale(const char* name) {
        global_settings().scale = find_scale_index(name);
        ASSERT_GE(global_settings().scale, 0) << name;
    }
    TarnwickGlobalSettings saved;
};

} // namespace

TEST(ScaleDegree, WrapsIntoOctavesBothWays) {
    const std::vector<uint8_t>& major = named_scales()[static_cast<size_t>(find_scale_index("MAJOR"))].semitones;
    struct Case {
        int64_t degree;
        double  note;
    };
    // Negative degrees need floor division: -8 in a seven-note scale is octave -2 plus degree 6,
    // so 60 - 24 + 11 = 47, and 15 is octave 2 plus degree 1, so 60 + 24 + 2 = 86.
    const Case cases[] = {{0, 60.0}, {1, 62.0}, {6, 71.0}, {7, 72.0}, {-1, 59.0}, {-7, 48.0}, {-8, 47.0}, {15, 86.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        EXPECT_EQ(scale_degree_to_note(major, c.degree, 60.0), c.note);
    }
    EXPECT_NEAR(note_to_frequency(69.0, 440.0), 440.0, 1e-9);
    EXPECT_NEAR(note_to_frequency(60.0, 440.0), 261.6256, 1e-4);
    EXPECT_NEAR(frequency_to_note(880.0, 440.0), 81.0, 1e-9);
}

TEST_F(FrequencyStepping, StepsOneScaleNoteEachWay) {
    struct Case {
        const char* scale;
        float       from;
        int         n;
        float       expected;
    };
    // Half a semitone above note 69, so in the chromatic scale one step up gives note 70 and one
    // step down gives 69.
    const float quarter_tone_above_a4 = 440.0f * std::exp2(0.5f / 12.0f);
    const Case  cases[] = {
        {"MAJOR", 440.0f, 1, 493.88f},
        {"MAJOR", 440.0f, -1, 392.00f},
        {"OCTAVE", 440.0f, 1, 523.25f},
        {"OCTAVE", 440.0f, -1, 261.63f},
        {"CHROMATIC", quarter_tone_above_a4, 1, 466.16f},
        {"CHROMATIC", quarter_tone_above_a4, -1, 440.0f},
        {"MAJOR", 440.0f, 5, 493.88f},    // any positive count moves one note
        {"MAJOR", 440.0f, -40, 392.00f},
        {"MAJOR", 440.0f, 0, 440.0f},
        {"CHROMATIC", 19950.0f, 1, 20000.0f}, // beyond the top: clamped
        {"MAJOR", 30000.0f, 0, 20000.0f},      // clamped even without a step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " " << c.from << " by " << c.n);
        use_scale(c.scale);
        EXPECT_NEAR(step_frequency_in_scale(c.n, c.from), c.expected, 0.01f);
    }
}

TEST_F(FrequencyStepping, ZeroStepsUpToAValueNearZeroAndNeverBelow) {
    use_scale("MAJOR");
    const float up = step_frequency_in_scale(1, 0.0f);
    EXPECT_GT(up, 0.0f);
    EXPECT_LT(up, 1e-20f);
    const float down = step_frequency_in_scale(-1, 0.0f);
    EXPECT_GE(down, 0.0f);
    EXPECT_LT(down, up);
    EXPECT_EQ(step_frequency_in_scale(1, NAN), 0.0f);
}

TEST_F(FrequencyStepping, UpThenDownEndsOnTheScale) {
    use_scale("MAJOR");
    const float off_scale = 450.0f;
    // 450 Hz lies between scale notes: up gives 493.88, and down from there gives 440, not the 450
    // it began with.
    const float back      = step_frequency_in_scale(-1, step_frequency_in_scale(1, off_scale));
    EXPECT_NEAR(back, 440.0f, 0.01f);
}
