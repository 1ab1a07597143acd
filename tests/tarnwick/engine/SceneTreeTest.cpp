// The editor's names for the audio loop's fields, and the walk over the
// scene tree for the sampler generators.
#include <gtest/gtest.h>

#include <memory>

#include "tarnwick/engine/AudioBlock.h"
#include "tarnwick/engine/SceneTree.h"
#include "tarnwick/scene/GeneratorOscillator.h"
#include "tarnwick/scene/GeneratorSampler.h"
#include "tarnwick/scene/GeneratorSpeech.h"
#include "tarnwick/scene/Scene.h"
#include "tarnwick/support/TestRoom.h"

using namespace tarnwick;

// The editor's names and the audio loop's fields are one state.
TEST(SceneTree, TransportFlagsAreTheAudioLoopsOwn) {
    AudioLoopState& s = audio_loop_state();
    EXPECT_EQ(s.root_scene, &root_scene);
    // Written through the editor's name and read through the field; playing below is checked the
    // other way round.
    solo = true;
    EXPECT_TRUE(s.solo);
    solo = false;
    TarnwickScene plane;
    current_scene = &plane;
    EXPECT_EQ(s.current_scene, &plane);
    // plane is local to this test, so the shared pointer has to leave it before it is destroyed.
    current_scene = &root_scene;
    s.playing     = false;
    EXPECT_FALSE(playing);
    s.playing = true;
}

TEST(SceneTree, CollectSamplerGeneratorsReachesRoomsAndSkipsSpeech) {
    auto  sampler = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
    // Taken before the move empties the unique_ptr; the object itself stays where it is, so the
    // address can be compared later.
    auto* s1      = sampler.get();
    root_scene.generators.push_back(std::move(sampler));
    root_scene.generators.push_back(std::make_unique<TarnwickGeneratorOscillator>(48000.0f));
    root_scene.generators.push_back(std::make_unique<TarnwickGeneratorSpeech>(48000.0f));
    auto  room  = std::make_unique<tarnwick_test::TestRoom>();
    auto  inner = std::make_unique<TarnwickGeneratorSampler>(48000.0f);
    auto* s2    = inner.get();
    // This sampler sits one level down, in the room's own scene, so a walk over the root's list
    // alone would miss it.
    room->inner.generators.push_back(std::move(inner));
    root_scene.generators.push_back(std::move(room));

    const auto found = collect_sampler_generators();
    // Fatal, since the indexing below needs two entries. The root's sampler comes first because it
    // was added before the room.
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], s1);
    EXPECT_EQ(found[1], s2);
    // root_scene is shared between tests; clearing it destroys these generators, and s1 and s2
    // dangle from here on.
    root_scene.clear();
}
