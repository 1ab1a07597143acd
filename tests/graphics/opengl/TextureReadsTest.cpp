// The record of the textures a waiting batch reads, shared by the renderers:
// a change of a texture flushes exactly the batches of its registry that
// read it, whatever keys the renderer uses (names as the driver gives them
// out, addresses) and however many textures a batch holds; a flushed batch
// reads nothing until it notes again; a frame like the last allocates
// nothing; and the GL door reaches the GL batches only. No GL: the textures
// are keys only.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/AllocationCounter.h"
#include "velumo/graphics/TextureReadSet.h"
#include "velumo/graphics/opengl/TextureReads.h"

namespace velumo_test {
namespace {

using velumo::OGL_texture_will_change;
using velumo::TextureReads;
using velumo::TextureReadSet;

struct Keys {
    const char*            name;
    std::vector<uintptr_t> noted;
    uintptr_t              other; // a key not among them
};

// a texture record as an allocator places them, side by side and aligned, as SDL's textures are keyed
struct alignas(16) Record {
    char bytes[80];
};

std::vector<Keys> key_sets() {
    std::vector<Keys> sets;
    Keys consecutive{"Consecutive", {}, 3001};
    for (uintptr_t n = 1; n <= 3000; ++n) consecutive.noted.push_back(n);
    // far apart, many of them sharing their low bits
    Keys spread{"Spread", {}, 5u * 65536u + 8u};
    for (uintptr_t k = 0; k < 1000; ++k) spread.noted.push_back(k * 65536u + 7u);
    Keys highest{"Highest", {}, 0xfffffc00u};
    for (uintptr_t k = 0; k < 1000; ++k) highest.noted.push_back(0xffffffffu - k);
    // addresses, whose low bits alignment leaves zero
    static const std::vector<Record> records(2001);
    Keys addresses{"Addresses", {}, reinterpret_cast<uintptr_t>(&records.back())};
    for (size_t i = 0; i + 1 < records.size(); ++i) addresses.noted.push_back(reinterpret_cast<uintptr_t>(&records[i]));
    sets.push_back(consecutive);
    sets.push_back(spread);
    sets.push_back(highest);
    sets.push_back(addresses);
    sets.push_back({"One", {42}, 43});
    return sets;
}

TEST(TextureReads, AChangeFlushesExactlyTheBatchesThatReadTheTexture) {
    for (const Keys& set : key_sets()) {
        SCOPED_TRACE(set.name);
        TextureReadSet::Registry registry;
        int                      flushes = 0, other_flushes = 0;
        TextureReadSet           batch(registry, [&flushes] { ++flushes; });
        TextureReadSet           other(registry, [&other_flushes] { ++other_flushes; });
        // each shape's texture, and again as later shapes show them
        for (const uintptr_t key : set.noted) batch.note(key);
        for (size_t i = 0; i < set.noted.size(); i += 3) batch.note(set.noted[i]);
        other.note(set.other);
        int unread = 0;
        for (const uintptr_t key : set.noted) unread += batch.reads(key) ? 0 : 1;
        EXPECT_EQ(unread, 0) << "of " << set.noted.size();
        EXPECT_FALSE(batch.reads(set.other));
        EXPECT_FALSE(batch.reads(0));

        registry.will_change(set.noted[set.noted.size() / 2]);
        EXPECT_EQ(flushes, 1);
        EXPECT_EQ(other_flushes, 0);
        // drawn: nothing it read holds it back any more
        registry.will_change(set.noted.front());
        EXPECT_EQ(flushes, 1);
        registry.will_change(set.other);
        EXPECT_EQ(other_flushes, 1);
    }
}

TEST(TextureReads, AFlushedBatchReadsOnlyWhatItNotesAfterwards) {
    TextureReadSet::Registry registry;
    TextureReadSet           batch(registry, [] {});
    for (uintptr_t key = 1; key <= 100; ++key) batch.note(key);
    batch.forget();
    for (uintptr_t key = 50; key <= 60; ++key) batch.note(key);
    // and more than the table held before, so that it grows among what the first batch left
    for (uintptr_t key = 1000; key < 1200; ++key) batch.note(key);
    int wrong = 0;
    for (uintptr_t key = 1; key < 1300; ++key) {
        const bool noted = (key >= 50 && key <= 60) || (key >= 1000 && key < 1200);
        wrong += batch.reads(key) == noted ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TextureReads, ABatchLikeTheLastAllocatesNothing) {
    TextureReadSet::Registry registry;
    TextureReadSet           batch(registry, [] {});
    for (uintptr_t key = 1; key <= 5000; ++key) batch.note(key);
    batch.forget();
    CountingAllocations counting;
    for (uintptr_t key = 1; key <= 5000; ++key) batch.note(key);
    batch.forget();
    EXPECT_EQ(counting.count(), 0u);
}

TEST(TextureReads, TheGLDoorFlushesOnlyTheGLBatches) {
    // a batch of another renderer kind, reading a key equal to a GL name
    TextureReadSet::Registry elsewhere;
    int                      gl_flushes = 0, elsewhere_flushes = 0;
    TextureReads             gl_batch([&gl_flushes] { ++gl_flushes; });
    TextureReadSet           elsewhere_batch(elsewhere, [&elsewhere_flushes] { ++elsewhere_flushes; });
    gl_batch.note(7);
    elsewhere_batch.note(7);
    OGL_texture_will_change(7);
    EXPECT_EQ(gl_flushes, 1);
    EXPECT_EQ(elsewhere_flushes, 0);
    elsewhere.will_change(7);
    EXPECT_EQ(elsewhere_flushes, 1);
}

} // namespace
} // namespace velumo_test
