#pragma once
// The z-order index of the ring being clipped: its nodes sorted by z key
// (x bits in the even positions, y bits in the odd ones, each scaled to
// 0 .. 32767 over the outline's bounding box) in one array.
//
// This is the z-ordered node list of the ear clipping held as an array: an
// ear test only asks whether some node whose key lies between the keys of
// the ear's bounding-box corners blocks the ear, so it scans the array
// outwards from the ear's slot, reading keys and coordinates from one
// compact block instead of chasing node pointers. A long thin ear (as
// between rows of holes) spans a long run of keys with few inside its box:
// after eight keys in a row outside the box a scan jumps, by a binary search,
// to the next key inside it (the BIGMIN search of the z-order curve, and its
// mirror downwards). A removed node leaves its
// slot behind with a NaN x, which no triangle test accepts; once blank slots
// outnumber half the live ones the array is compacted (keeping its order), so
// a scan never reads much more than the live nodes in its key range.
// The sort is stable: nodes of equal key keep their ring order from the start
// node, as a stable list sort would leave them.
#include "velumo/graphics/tessellation/NodePool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo {

// Maps coordinates of the outline's bounding box to z keys.
struct ZKeyScale {
    double min_x   = 0;
    double min_y   = 0;
    double inverse = 0; // 32767 / the box's larger side, or 0

    // Every coordinate passed lies in the box, so both scaled values lie in
    // 0 .. 32767 and the key in 0 .. 2^30 - 1.
    int32_t key(double x, double y) const {
        int32_t xi = static_cast<int32_t>((x - min_x) * inverse);
        int32_t yi = static_cast<int32_t>((y - min_y) * inverse);
        xi         = (xi | (xi << 8)) & 0x00FF00FF;
        xi         = (xi | (xi << 4)) & 0x0F0F0F0F;
        xi         = (xi | (xi << 2)) & 0x33333333;
        xi         = (xi | (xi << 1)) & 0x55555555;
        yi         = (yi | (yi << 8)) & 0x00FF00FF;
        yi         = (yi | (yi << 4)) & 0x0F0F0F0F;
        yi         = (yi | (yi << 2)) & 0x33333333;
        yi         = (yi | (yi << 1)) & 0x55555555;
        return xi | (yi << 1);
    }
};

class ZOrderIndex {
public:
    // Indexes every node of the ring of `start`, computing the key of each
    // node whose key is still 0, and gives each node its slot. Returns the
    // number of nodes.
    size_t build(EarNode* start, const ZKeyScale& scale);

    // Takes a node out (a no-op for a node not in this index).
    void remove(EarNode* p) {
        const uint32_t slot = p->z_slot;
        p->z_slot           = no_z_slot;
        if (slot < nodes_.size() && nodes_[slot] == p) {
            entries_[slot].x = blank_x;
            nodes_[slot]     = nullptr;
            ++blank_;
            if (blank_ * 2 > nodes_.size() - blank_) compact();
        }
    }

    // A node other than a, b and c, with a key in min_z .. max_z, that lies
    // in the triangle a, b, c (boundary included) and is a reflex or flat
    // corner; null when there is none. b must be in the index.
    EarNode* find_blocker(const EarNode* a, const EarNode* b, const EarNode* c, int32_t min_z, int32_t max_z) const;

    bool contains(const EarNode* p) const { return p->z_slot < nodes_.size() && nodes_[p->z_slot] == p; }

    // Forgets every node without touching it (the nodes may be gone); a stale
    // slot left in a node is recognised by `remove` and ignored.
    void clear();

private:
    // Input coordinates are floats, so floats hold every node's point exactly.
    struct Entry {
        int32_t z;
        float   x;
        float   y;
    };
    struct Pending {
        int32_t  z;
        float    x, y;
        EarNode* node;
    };
    static const float blank_x;

    void compact();

    std::vector<Entry>    entries_;
    std::vector<EarNode*> nodes_; // null in a blank slot
    size_t                blank_ = 0;
    std::vector<Pending>  pending_, sorted_; // sorting buffers
};

} // namespace velumo
