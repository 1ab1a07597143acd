// The record of the textures a waiting batch reads: a change of a texture
// flushes exactly the batches that read it, whatever names the driver gives
// out and however many textures a batch holds; a flushed batch reads nothing
// until it notes again; and a frame like the last allocates nothing. No GL:
// the textures are names only.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/AllocationCounter.h"
#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo_test {
namespace {

using velumo::OGL_texture_will_change;
using velumo::TextureReads;

struct Names {
    const char*           name;
    std::vector<uint32_t> noted;
    uint32_t              other; // a name not among them
};

std::vector<Names> name_sets() {
    std::vector<Names> sets;
    Names consecutive{"Consecutive", {}, 3001};
    for (uint32_t n = 1; n <= 3000; ++n) consecutive.noted.push_back(n);
    // far apart, many of them sharing their low bits
    Names spread{"Spread", {}, 5u * 65536u + 8u};
    for (uint32_t k = 0; k < 1000; ++k) spread.noted.push_back(k * 65536u + 7u);
    Names highest{"Highest", {}, 0xfffffc00u};
    for (uint32_t k = 0; k < 1000; ++k) highest.noted.push_back(0xffffffffu - k);
    sets.push_back(consecutive);
    sets.push_back(spread);
    sets.push_back(highest);
    sets.push_back({"One", {42}, 43});
    return sets;
}

TEST(TextureReads, AChangeFlushesExactlyTheBatchesThatReadTheTexture) {
    for (const Names& set : name_sets()) {
        SCOPED_TRACE(set.name);
        int          flushes = 0, other_flushes = 0;
        TextureReads batch([&flushes] { ++flushes; });
        TextureReads other([&other_flushes] { ++other_flushes; });
        // each shape's texture, and again as later shapes show them
        for (const uint32_t name : set.noted) batch.note(name);
        for (size_t i = 0; i < set.noted.size(); i += 3) batch.note(set.noted[i]);
        other.note(set.other);
        int unread = 0;
        for (const uint32_t name : set.noted) unread += batch.reads(name) ? 0 : 1;
        EXPECT_EQ(unread, 0) << "of " << set.noted.size();
        EXPECT_FALSE(batch.reads(set.other));
        EXPECT_FALSE(batch.reads(0));

        OGL_texture_will_change(set.noted[set.noted.size() / 2]);
        EXPECT_EQ(flushes, 1);
        EXPECT_EQ(other_flushes, 0);
        // drawn: nothing it read holds it back any more
        OGL_texture_will_change(set.noted.front());
        EXPECT_EQ(flushes, 1);
        OGL_texture_will_change(set.other);
        EXPECT_EQ(other_flushes, 1);
    }
}

TEST(TextureReads, AFlushedBatchReadsOnlyWhatItNotesAfterwards) {
    TextureReads batch([] {});
    for (uint32_t name = 1; name <= 100; ++name) batch.note(name);
    batch.forget();
    for (uint32_t name = 50; name <= 60; ++name) batch.note(name);
    // and more than the table held before, so that it grows among what the first batch left
    for (uint32_t name = 1000; name < 1200; ++name) batch.note(name);
    int wrong = 0;
    for (uint32_t name = 1; name < 1300; ++name) {
        const bool noted = (name >= 50 && name <= 60) || (name >= 1000 && name < 1200);
        wrong += batch.reads(name) == noted ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TextureReads, ABatchLikeTheLastAllocatesNothing) {
    TextureReads batch([] {});
    for (uint32_t name = 1; name <= 5000; ++name) batch.note(name);
    batch.forget();
    CountingAllocations counting;
    for (uint32_t name = 1; name <= 5000; ++name) batch.note(name);
    batch.forget();
    EXPECT_EQ(counting.count(), 0u);
}

} // namespace
} // namespace velumo_test
