// The application's globals at start, their tie to the audio loop, entity labels,
// the collection of sampler generators and the value entry's filter.
#include <gtest/gtest.h>

#include <memory>

#include "tarnwick/app/ApplicationReset.h"
#include "tarnwick/editor/EditorState.h"
#include "tarnwick/editor/WindowSizes.h"
#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/AudioDeviceSettings.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/project/AppState.h"
#include "tarnwick/project/ProjectPath.h"
#include "tarnwick/scene/AppConstants.h"
#include "tarnwick/scene/EntityLabel.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/Listener.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/TestRoom.h"

using namespace tarnwick;

namespace {

// What a fresh process holds before `arguments`.
void expect_fresh_process_values() {
    EXPECT_TRUE(show_ops);
    EXPECT_TRUE(show_info);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(solo);
    EXPECT_EQ(audio_sample_rate, -1);
    EXPECT_EQ(audio_buffer_size, -1);
    EXPECT_EQ(window_width, 1920);
    EXPECT_EQ(window_height, 1080);
    // Half the first window's 1920 by 1080 in each direction.
    EXPECT_EQ(second_window_width, 960);
    EXPECT_EQ(second_window_height, 540);
    EXPECT_EQ(second_window_display, -1);
    EXPECT_EQ(second_window, nullptr);
    EXPECT_FALSE(fullscreen_request);
    EXPECT_EQ(saved_window_width, 0);
    EXPECT_EQ(current_scene, &root_scene);
    EXPECT_TRUE(room_stack.empty());
    EXPECT_TRUE(project_path.empty());
    EXPECT_EQ(root_scene.view.scale, 1.0f);
    EXPECT_TRUE(root_scene.view.play);

    EXPECT_EQ(current_entity, nullptr);
    EXPECT_EQ(parameter_target, nullptr);
    EXPECT_TRUE(selection.empty());
    EXPECT_EQ(held_operation_label, "-");
    EXPECT_FALSE(value_entry.editing);
    EXPECT_EQ(value_entry.cursor, 0u);
    EXPECT_TRUE(project_name_text.text.empty());
    EXPECT_EQ(grabbed_entity, nullptr);
    EXPECT_EQ(creating_path, nullptr);

    // A newly built AppState shows the type's own defaults, which no test can have altered. The
    // live app_state is checked for its host alone, the one field of it that the reset case below
    // changes.
    const AppState fresh;
    EXPECT_TRUE(fresh.snap);
    EXPECT_EQ(fresh.grid, 32.0f);
    EXPECT_FALSE(fresh.midi_clock_out);
    EXPECT_EQ(fresh.osc_port, 7000);
    EXPECT_EQ(fresh.osc_host, "127.0.0.1");
    EXPECT_EQ(app_state.osc_host, "127.0.0.1");
}

} // namespace

// Runs first in this program (declared first): the values before any test changed them.
TEST(AppGlobals, DefaultsBeforeMain) { expect_fresh_process_values(); }

// The test programs start every case from the reset: it must leave nothing a
// case changed behind, the editor's texts and modes included.
TEST(AppGlobals, TheApplicationResetBringsBackAFreshProcess) {
    // Each value set here differs from its default, so a reset that forgets one of them fails a
    // check below.
    show_ops = show_info = false;
    playing              = false;
    solo                 = true;
    project_path         = "/somewhere/else";
    keyboard_select      = true;
    hover_suspended      = true;
    global_parameter_mode = true;
    view_held            = true;
    held_operation_label = "DRAG";
    value_entry.text     = "12+3";
    value_entry.cursor   = 4;
    value_entry.editing  = true;
    value_entry_owner_global = true;
    project_name_text.text   = "named";
    project_name_text.cursor = 5;
    app_state.osc_host       = "10.0.0.1";

    reset_application_state();

    expect_fresh_process_values();
    // The shared check above does not cover these, so the case looks at them itself.
    EXPECT_FALSE(keyboard_select);
    EXPECT_FALSE(hover_suspended);
    EXPECT_FALSE(global_parameter_mode);
    EXPECT_FALSE(view_held);
    EXPECT_TRUE(value_entry.text.empty());
    EXPECT_FALSE(value_entry_owner_global);
    EXPECT_EQ(project_name_text.cursor, 0u);
}

// The editor's names and the audio loop's fields are one state.
TEST(AppGlobals, TransportFlagsAreTheAudioLoopsOwn) {
    // A reference to the loop's state, not a copy: the writes below go through one name and are
    // read through the other, solo and current_scene from the editor's side and playing from the
    // loop's.
    AudioLoopState& s = audio_loop_state();
    EXPECT_EQ(s.root_scene, &root_scene);
    solo = true;
    EXPECT_TRUE(s.solo);
    solo = false;
    TarnwickScene plane;
    current_scene = &plane;
    EXPECT_EQ(s.current_scene, &plane);
    // Put back before plane goes out of scope, or the global would point at a destroyed scene.
    current_scene = &root_scene;
    s.playing     = false;
    EXPECT_FALSE(playing);
    s.playing = true;
}

// Three digits are a minimum width: 7 is padded to 007, while 1234 is printed whole and not cut.
TEST(AppGlobals, EntityLabelPadsIdsToThreeDigits) {
    TarnwickListener l;
    l.id = 7;
    EXPECT_EQ(entity_label(l), "Listener[007]");
    l.id = 1234;
    EXPECT_EQ(entity_label(l), "Listener[1234]");
}

// Of the four generators put in the root, the oscillator and the speech are left out, and the room
// gives the sampler inside it. The result keeps the scene's order, so the root's sampler comes
// before the room's.
TEST(AppGlobals, CollectSamplerGeneratorsReachesRoomsAndSkipsSpeech) {
    auto  sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
    // Taken before the move, which leaves the unique_ptr empty; the scene owns the sampler from
    // then on.
    auto* s1      = sampler.get();
    root_scene.generators.push_back(std::move(sampler));
    root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
    root_scene.generators.push_back(std::make_unique<TarnwickGeneratorSpeech>(48000.0f));
    auto  room  = std::make_unique<tarnwick_test::TestRoom>();
    auto  inner = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
    auto* s2    = inner.get();
    room->inner.generators.push_back(std::move(inner));
    root_scene.generators.push_back(std::move(room));

    const auto found = collect_sampler_generators();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], s1);
    EXPECT_EQ(found[1], s2);
    // root_scene is global and owns what was pushed, so the checks on the found pointers come
    // before this.
    root_scene.clear();
}

TEST(AppGlobals, ValueEntryTakesOnlyExpressionCharacters) {
    TarnwickExpressionText entry;
    // The literal becomes a std::string because a loop over the bare array would also visit its
    // closing zero, which is tested apart below and must be refused.
    for (char c : std::string("0123456789 .+-*/")) EXPECT_TRUE(entry.accepts_char(c)) << c;
    for (char c : std::string("aZ(),e=%_")) EXPECT_FALSE(entry.accepts_char(c)) << c;
    EXPECT_FALSE(entry.accepts_char(0));
    EXPECT_FALSE(entry.accepts_char(0x2212)); // a Unicode minus
    EXPECT_EQ(room_highlight_color(), velumo::color_pack(1.0f, 0.25f, 0.25f, 1.0f));
}
