// The ear clipper's parts on their own: the node pool's blocks and the ring
// labels that order the nodes of a ring through crowded insertions.
#include "velumo/graphics/tessellation/NodePool.h"
#include "velumo/graphics/tessellation/RingOrder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

TEST(EarClipperParts, NodePoolAllocatesInBlocksOfTheResetSize) {
    velumo::NodePool pool;
    EXPECT_EQ(pool.block_size(), 1u);
    pool.reset(0);
    EXPECT_EQ(pool.block_size(), 1u);
    pool.reset(4);
    EXPECT_EQ(pool.block_count(), 0u);
    velumo::EarNode* first = pool.allocate(7, 1.5, -2);
    EXPECT_EQ(pool.block_count(), 1u);
    EXPECT_EQ(first->index, 7u);
    EXPECT_EQ(first->x, 1.5);
    EXPECT_EQ(first->y, -2);
    EXPECT_EQ(first->z, 0);
    EXPECT_EQ(first->prev, nullptr);
    EXPECT_EQ(first->next, nullptr);
    EXPECT_FALSE(first->steiner);
    for (int i = 0; i < 3; ++i) pool.allocate(0, 0, 0);
    EXPECT_EQ(pool.block_count(), 1u);
    pool.allocate(0, 0, 0);
    EXPECT_EQ(pool.block_count(), 2u);
    pool.clear();
    EXPECT_EQ(pool.block_count(), 0u);
    EXPECT_EQ(pool.block_size(), 4u);
}

TEST(EarClipperParts, RingLabelsFollowTheRingThroughCrowdedInsertions) {
    // A ring of three, then runs inserted again and again behind one node
    // until the gap is exhausted and the ring is relabelled.
    std::vector<velumo::EarNode> nodes(3 + 70 * 5);
    for (size_t i = 0; i < 3; ++i) {
        nodes[i].next              = &nodes[(i + 1) % 3];
        nodes[(i + 1) % 3].prev    = &nodes[i];
    }
    velumo::label_ring(&nodes[0], 8);
    size_t used = 3;
    for (int round = 0; round < 70; ++round) {
        velumo::EarNode* a = &nodes[1];
        for (int k = 0; k < 5; ++k) { // link five new nodes after a
            velumo::EarNode* n = &nodes[used++];
            n->next            = a->next;
            n->prev            = a;
            a->next->prev      = n;
            a->next            = n;
            a                  = n;
        }
        velumo::label_inserted_run(&nodes[1], 5, nodes.size());
        const velumo::EarNode* p    = &nodes[0];
        uint64_t               last = 0;
        for (size_t step = 1; step < used; ++step) {
            p                    = p->next;
            const uint64_t place = velumo::walk_position(p, &nodes[0]);
            ASSERT_GT(place, last) << "round " << round;
            last = place;
        }
        ASSERT_EQ(p->next, &nodes[0]);
    }
}
