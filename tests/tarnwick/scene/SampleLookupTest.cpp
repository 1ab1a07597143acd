// The sample list: lookup by name over shared data, freeing, and the names
// the SAMPLE parameters list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tarnwick/scene/SampleLookup.h"
#include "tarnwick/scene/SampleNames.h"

using namespace tarnwick;
using Player = velumo::SamplerT<float>;

namespace {

// a library entry that owns its data, as a loaded sample does
Player* entry(const std::string& name, int frames, float rate, float value) {
    // The true flag hands the array to the player, which frees it. The player itself is a raw
    // pointer that free_samples() releases with the list.
    auto* data = new float[static_cast<size_t>(frames)];
    for (int i = 0; i < frames; ++i) data[i] = value;
    auto* p = new Player(data, frames, rate, true);
    p->name = name;
    return p;
}

} // namespace

TEST(SampleLookup, FirstMatchSharesTheDataWithAFreshPlayback) {
    // The empty slot in front shows that the search steps over null, and the second "kick", with
    // 20 frames, that the earliest match wins.
    SampleList list{nullptr, entry("kick", 10, 44100.0f, 1.0f), entry("snare", 5, 48000.0f, 2.0f),
                    entry("kick", 20, 22050.0f, 3.0f)};
    list[1]->position      = 7.0;   // the entry's own state is not copied
    list[1]->section_start = 3;
    list[1]->amplitude     = 0.2f;

    const std::unique_ptr<Player> p = find_sample_in(list, "kick");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->data, list[1]->data);
    EXPECT_FALSE(p->owns_data);
    EXPECT_EQ(p->frame_count, 10);
    EXPECT_EQ(p->sample_rate, 44100.0f);
    EXPECT_EQ(p->name, "kick");
    EXPECT_EQ(p->position, 0.0);
    EXPECT_EQ(p->section_start, 0);
    // The section end is inclusive: 10 frames end at frame 9.
    EXPECT_EQ(p->section_end, 9);
    EXPECT_EQ(p->loop_start, -1);
    EXPECT_EQ(p->amplitude, 1.0f);
    EXPECT_EQ(p->speed, 1.0f);
    EXPECT_FALSE(p->playing);
    EXPECT_TRUE(p->listeners.empty());

    EXPECT_FALSE(find_sample_in(list, "Kick")); // exact, case-sensitive
    EXPECT_FALSE(find_sample_in(list, ""));
    // The found player is still alive here, but it only borrows the data, so its later destruction
    // does not free it a second time.
    free_samples(list);
}

TEST(SampleLookup, FreeSamplesSkipsEmptySlotsAndEmptiesTheList) {
    SampleList list{entry("a", 4, 48000.0f, 0.0f), nullptr, entry("b", 4, 48000.0f, 0.0f), nullptr};
    free_samples(list); // the leak checker holds it to freeing both entries and their data
    EXPECT_TRUE(list.empty());
    // The list is emptied but keeps its storage. The second call then shows that freeing an empty
    // list does nothing.
    EXPECT_GE(list.capacity(), 4u);
    free_samples(list);
}

TEST(SampleLookup, GlobalListFeedsFindSampleAndTheNames) {
    // The source and the list are global, so the test first clears any source set earlier and
    // empties the list before it ends.
    set_sample_names_source(nullptr);
    sample_list = {entry("one", 3, 48000.0f, 0.5f), nullptr, entry("two", 3, 48000.0f, 0.5f)};
    // Names leave out empty slots, so a name's index can differ from its list index: "two" is name
    // 1 but slot 2.
    EXPECT_EQ(sample_names(), (std::vector<std::string>{"one", "two"}));
    const std::unique_ptr<Player> p = find_sample("two");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->data, sample_list[2]->data);
    free_samples(sample_list);
    EXPECT_TRUE(sample_names().empty());
    EXPECT_FALSE(find_sample("two"));
}

TEST(SampleLookup, EntryWithoutDataGivesAnEmptyPlayer) {
    // The entry claims 100 frames over null data; the player found from it must report 0, so that
    // playing it reads nothing.
    SampleList list{new Player(nullptr, 100, 48000.0f, false)};
    list[0]->name = "hollow";
    const std::unique_ptr<Player> p = find_sample_in(list, "hollow");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->frame_count, 0);
    p->play();
    EXPECT_EQ(p->process(), 0.0f);
    free_samples(list);
}
