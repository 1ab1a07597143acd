#pragma once
// The linked point of the ear-clipping triangulator (`EarNode`) and the pool
// that owns every node of one run (`NodePool`).
//
// Nodes are never freed one by one: a run takes nodes from blocks sized from
// its point count and gives them all back at once with `reset` or `clear`, so
// a triangulation makes a handful of allocations however many nodes the hole
// bridges and diagonal splits add. A removed node keeps its links, which the
// triangulator relies on: it may still step from a removed node to its old
// neighbours.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo {

// One linked point, one cache line. All arithmetic on nodes is in 64-bit
// floats (the coordinates are input floats widened). The z-order neighbours
// live in the triangulator's z-order index (ZOrderIndex.h), which the node
// finds through its slot there; while holes are bridged, `ring_label` orders
// the outline's nodes (RingOrder.h).
struct alignas(64) EarNode {
    double   x;
    double   y;
    EarNode* prev;       // neighbours in the circular ring
    EarNode* next;
    uint64_t ring_label; // position on the outline while holes are bridged
    EarNode* blocker;    // the node that last kept this one from being an ear
    uint32_t index;      // the input number of the point (copies keep it)
    int32_t  z;          // z-order key, 0 while not computed
    uint32_t z_slot;     // position in the current z-order index, or no_z_slot
    bool     steiner;    // a hole of a single point: never filtered away
};

inline constexpr uint32_t no_z_slot = 0xFFFFFFFFu;

class NodePool {
public:
    NodePool() = default;
    ~NodePool();
    NodePool(const NodePool&)            = delete;
    NodePool& operator=(const NodePool&) = delete;

    // A fresh node: the given point, z 0, null links, in no z-order index,
    // not steiner.
    EarNode* allocate(uint32_t index, double x, double y) {
        if (index_in_block_ >= block_size_) open_block();
        EarNode* node = &current_block_[index_in_block_++];
        node->x       = x;
        node->y       = y;
        node->prev    = nullptr;
        node->next    = nullptr;
        node->index   = index;
        node->z       = 0;
        node->z_slot  = no_z_slot;
        node->ring_label = 0;
        node->blocker    = nullptr;
        node->steiner = false;
        return node;
    }

    // Frees every block; the next allocation opens a block of max(1, n) nodes.
    void reset(size_t n);
    // A reset to the current block size.
    void clear() { reset(block_size_); }

    size_t block_size() const { return block_size_; }
    size_t block_count() const { return blocks_.size(); }

private:
    void open_block();

    EarNode*              current_block_  = nullptr;
    uint64_t              index_in_block_ = 1;
    uint64_t              block_size_     = 1;
    std::vector<EarNode*> blocks_;
};

} // namespace velumo
