// The values the creation commands give new entities: the AB transporter's
// ids and handle offset, the oscillator's note, no sampler without samples
// and the sample a sampler takes, and a path's ids as it is finished or
// aborted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "KeyCommandsFixture.h"
#include "tarnwick/editor/EntityCreation.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/MusicalScales.h"
#include "tarnwick/scene/TransporterAB.h"
#include "tarnwick/scene/TransporterPath.h"
#include "tarnwick/view/OnScreenDisplay.h"
#include "velumo/core/Random.h"

using namespace tarnwick;
using tarnwick_test::KeyCommandsTest;
using tarnwick_test::keys;

// ---- creation values ------------------------------------------------------------------

TEST_F(KeyCommandsTest, ABTransporterIdsAndHandleOffset) {
    // The expected offset is 200 units, rounded to whole grid cells while snap is on. For grid 32,
    // 200 / 32 = 6.25 gives 6 cells, so 192; for grid 400, exactly half a cell rounds up to one,
    // which keeps the two handles apart. With snap off the 200 stays as it is.
    struct Case {
        bool  snap;
        float grid;
        float offset;
    } cases[] = {{true, 32.0f, 192.0f}, {true, 256.0f, 256.0f}, {false, 32.0f, 200.0f}, {true, 400.0f, 400.0f},
                 {true, 80.0f, 240.0f}}; // 2.5 cells round away from zero
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grid);
        root_scene.clear();
        global_settings().snap = c.snap;
        global_settings().grid = c.grid;
        // The z of 5 shows that both handles are put on the z = 0 plane, whatever depth the mouse
        // point holds.
        mouse_scene_snapped    = Vec3{64.0f, 96.0f, 5.0f};
        // Ids are checked relative to this value, whatever earlier cases used up: the transporter
        // takes the first, then handle A, then handle B, and no fourth is consumed.
        const int32_t first    = next_entity_id;
        create_ab_transporter();
        ASSERT_EQ(root_scene.transporters.size(), 1u);
        auto* ab = dynamic_cast<TarnwickTransporterAB*>(root_scene.transporters[0].get());
        ASSERT_NE(ab, nullptr);
        EXPECT_EQ(ab->id, first);
        EXPECT_EQ(ab->handle_a.id, first + 1);
        EXPECT_EQ(ab->handle_b.id, first + 2);
        EXPECT_EQ(next_entity_id, first + 3);
        const Vec3 a = *ab->handle_a.position(), b = *ab->handle_b.position();
        EXPECT_EQ(a.x, 64.0f);
        EXPECT_EQ(b.x - a.x, c.offset);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, 0.0f);
        EXPECT_EQ(b.z, 0.0f);
    }
}

TEST_F(KeyCommandsTest, OscillatorNoteSkipsTheRootOfTheLowestOctave) {
    const int dim = find_scale_index("DIMINISHED"); // 0 3 6 9
    ASSERT_GE(dim, 0);
    // Semitones above the lowest root for degrees 1 to 9. With root 2 that root is 2 + 24 = 26, so
    // k = 1 gives 29, and k = 4 wraps into the next octave at 26 + 12 = 38.
    const int expected[] = {3, 6, 9, 12, 15, 18, 21, 24, 27};
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(oscillator_note(k, dim, 2), 2 + 24 + expected[k - 1]) << k;
    const int chromatic = find_scale_index("CHROMATIC");
    // Each semitone is a degree here, so the notes run from 25 to 33 without a gap.
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(oscillator_note(k, chromatic, 0), 24 + k);

    // seeded draws land on allowed degrees only, and spread over them
    global_settings().scale = dim;
    global_settings().root  = 2;
    global_settings().tune  = 440.0f;
    std::vector<int> seen;
    for (int seed = 0; seed < 40; ++seed) {
        // A fixed seed per round repeats the same draws in every run, so the spread count below
        // cannot vary by chance.
        velumo::randomSeed(seed);
        create_oscillator_generator();
        auto* osc = dynamic_cast<TarnwickGeneratorOscillator*>(root_scene.generators.back().get());
        ASSERT_NE(osc, nullptr);
        // The oscillator holds a frequency, so the note is worked back from it: 440 is note 69 and
        // each doubling is 12 semitones. A base of 220 would give 57.
        const float note = 69.0f + 12.0f * std::log2(osc->pitch_record.base / 440.0f);
        const int   n    = static_cast<int>(std::lround(note));
        // The pitch must sit on a whole semitone; otherwise the rounding would hide a detuned
        // note.
        EXPECT_NEAR(note, static_cast<float>(n), 1e-3f);
        EXPECT_TRUE(std::find(std::begin(expected), std::end(expected), n - 26) != std::end(expected)) << n;
        if (std::find(seen.begin(), seen.end(), n) == seen.end()) seen.push_back(n);
    }
    // Nine notes are possible, so five different ones rule out a draw stuck on a few degrees.
    EXPECT_GE(seen.size(), 5u);
}

namespace {

// Its address is handed over as the names source; the fixture's restore() sets the source back to
// nullptr.
std::vector<std::string> no_samples() { return {}; }

} // namespace

TEST_F(KeyCommandsTest, NoSamplerWithoutSamples) {
    set_sample_names_source(&no_samples);
    // A refused creation must not use up an id, so the counter is kept for comparison.
    const int32_t ids = next_entity_id;
    osd_lines.clear();
    keys("g2");
    EXPECT_TRUE(root_scene.generators.empty());
    EXPECT_EQ(next_entity_id, ids);
    EXPECT_FALSE(undo_available);
    EXPECT_TRUE(logged("no sample loaded: cannot create a sampler generator"));
    // the screen says why nothing appeared, and what to do about it
    ASSERT_FALSE(osd_lines.empty());
    EXPECT_EQ(osd_lines.back(), "NO SAMPLE LOADED: ADD WAV OR MP3 FILES TO THE SAMPLES FOLDER, THEN CTRL+r");
    // The refusal still ends the pending create, so a following digit is not taken as another
    // variant.
    EXPECT_EQ(pending_create, nullptr);
}

TEST_F(KeyCommandsTest, SamplerTakesTheChosenOrElseTheFirstSample) {
    auto entry = [](const char* name) {
        // Nothing is deleted here: the entries go into sample_list, which TearDown hands to
        // free_samples.
        auto* p = new velumo::SamplerT<float>(new float[4]{0.1f, 0.2f, 0.3f, 0.4f}, 4, 48000.0f, true);
        p->name = name;
        return p;
    };
    sample_list = {entry("kick"), entry("snare")};
    // The snare is second in the list, so only a match by name can find it; a setting that matches
    // no entry falls back to entry 0, the kick.
    struct Case {
        const char* setting;
        const char* used;
    } cases[] = {{"snare", "snare"}, {"", "kick"}, {"missing", "kick"}};
    for (const auto& c : cases) {
        root_scene.clear();
        global_settings().sample = c.setting;
        create_sampler_generator();
        ASSERT_EQ(root_scene.generators.size(), 1u);
        auto* s = dynamic_cast<TarnwickGeneratorSampler*>(root_scene.generators[0].get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->sample_name, c.used);
        ASSERT_TRUE(s->player);
        EXPECT_FLOAT_EQ(s->player->amplitude, 0.7f);
    }
}

TEST_F(KeyCommandsTest, PathIdsFinishAndAbort) {
    mouse_scene_snapped = Vec3{10.0f, 20.0f, 0.0f};
    // The first click uses two ids, one for the path and one for its first handle; the second
    // click uses one more.
    const int32_t first = next_entity_id;
    add_path_point();
    ASSERT_NE(creating_path, nullptr);
    // The undo step is pending from the first click on, and ending the path settles it: the abort
    // below must leave none.
    EXPECT_EQ(pending_undo, pending_undo_always);
    EXPECT_EQ(pending_snapshot.label, "CREATE " + entity_label(*creating_path));
    mouse_scene_snapped = Vec3{50.0f, 20.0f, 0.0f};
    add_path_point();
    TarnwickTransporterPath* path = creating_path;
    EXPECT_EQ(path->id, first);
    ASSERT_EQ(path->handles.size(), 2u);
    EXPECT_EQ(path->handles[0]->id, first + 1);
    EXPECT_EQ(path->handles[1]->id, first + 2);
    EXPECT_TRUE(path->closed);
    EXPECT_TRUE(logged("added point 2 to path"));
    end_pending_operations();
    EXPECT_TRUE(logged("CREATE PATH finished with 2 points"));
    EXPECT_EQ(creating_path, nullptr);
    EXPECT_EQ(root_scene.transporters.size(), 1u);

    // one click: the path goes again and no step is left open
    reset_editor_state();
    add_path_point();
    end_pending_operations();
    EXPECT_TRUE(logged("CREATE PATH aborted: a path needs at least 2 points"));
    // The one left is the two-point path from above; the single-point path was taken out of the
    // scene.
    EXPECT_EQ(root_scene.transporters.size(), 1u);
    EXPECT_EQ(pending_undo, pending_undo_none);
}
