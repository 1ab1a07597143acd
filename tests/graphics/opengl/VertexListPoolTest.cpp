// The pool's promises: a list's room is its count rounded up by at most an
// eighth (a whole frame of records is held in these lists), a list given back
// is what the next take of that count gets, and settle keeps no more than the
// last frame took. What the pool keeps shows in what later takes allocate
// and in the bytes the process holds.
#include <gtest/gtest.h>

#include <vector>

#include "support/AllocationCounter.h"
#include "velumo/graphics/opengl/VertexListPool.h"

namespace velumo_test {
namespace {

using velumo::Vertex;
using velumo::VertexListPool;

TEST(VertexListPool, RoomIsTheCountRoundedUpByAtMostAnEighth) {
    for (size_t count : {size_t{1}, size_t{4}, size_t{16}, size_t{17}, size_t{36}, size_t{37}, size_t{63}, size_t{64},
                         size_t{65}, size_t{324}, size_t{1000}, size_t{123457}}) {
        VertexListPool            pool;
        const std::vector<Vertex> list = pool.take(count);
        EXPECT_GE(list.capacity(), count) << count;
        EXPECT_LE(list.capacity() * 8, count * 9) << count;
    }
    VertexListPool pool;
    EXPECT_EQ(pool.take(36).capacity(), 36u); // a 36-point circle's outline wastes nothing
}

TEST(VertexListPool, AFrameLikeTheLastReusesItsLists) {
    VertexListPool      pool;
    std::vector<Vertex> a = pool.take(36), b = pool.take(5000);
    const Vertex*       a_data = a.data();
    const Vertex*       b_data = b.data();
    pool.give_back(a);
    pool.give_back(b);
    pool.settle();
    CountingAllocations counting;
    std::vector<Vertex> again_b = pool.take(4990), again_a = pool.take(33);
    EXPECT_EQ(counting.count(), 0u);
    EXPECT_EQ(again_a.data(), a_data);
    EXPECT_EQ(again_b.data(), b_data);
}

// how many of `lists` takes of `count` vertices found a kept list; the lists go back
int takes_served_from_the_pool(VertexListPool& pool, size_t count, int lists) {
    std::vector<std::vector<Vertex>> taken(static_cast<size_t>(lists));
    CountingAllocations              counting;
    for (auto& list : taken) list = pool.take(count);
    const int allocated = static_cast<int>(counting.count());
    for (auto& list : taken) pool.give_back(list);
    return lists - allocated;
}

TEST(VertexListPool, SettleFreesWhatTheLastFrameDidNotTake) {
    VertexListPool pool;
    for (int i = 0; i < 3; ++i) {
        std::vector<Vertex> list = pool.take(100);
        pool.give_back(list);
    }
    pool.settle(); // three taken, one list kept
    EXPECT_EQ(takes_served_from_the_pool(pool, 100, 3), 1);
    pool.settle(); // three taken, three kept

    const int64_t held = held_allocation_bytes();
    pool.settle(); // none taken since: all three freed
    EXPECT_GE(held - held_allocation_bytes(), static_cast<int64_t>(3 * 100 * sizeof(Vertex)));
    EXPECT_EQ(takes_served_from_the_pool(pool, 100, 3), 0);
}

} // namespace
} // namespace velumo_test
