// The pool's promises: a list's room is its count rounded up by at most an
// eighth (a whole frame of records is held in these lists), a list given back
// is what the next take of that count gets, and settle keeps no more than the
// last frame took.
#include <gtest/gtest.h>

#include <vector>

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
    EXPECT_EQ(pool.spare_lists(), 2u);
    std::vector<Vertex> again_b = pool.take(4990), again_a = pool.take(33);
    EXPECT_EQ(again_a.data(), a_data);
    EXPECT_EQ(again_b.data(), b_data);
}

TEST(VertexListPool, SettleFreesWhatTheLastFrameDidNotTake) {
    VertexListPool pool;
    for (int i = 0; i < 3; ++i) {
        std::vector<Vertex> list = pool.take(100);
        pool.give_back(list);
    }
    pool.settle(); // three taken, one list kept
    EXPECT_EQ(pool.spare_lists(), 1u);
    pool.settle(); // none taken since
    EXPECT_EQ(pool.spare_lists(), 0u);
    EXPECT_EQ(pool.spare_bytes(), 0u);
}

} // namespace
} // namespace velumo_test
