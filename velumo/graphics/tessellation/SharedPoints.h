#pragma once
// The points that two or more rings of a polygon have in common: where holes
// touch each other or the outline at a vertex. The ear clipper bridges such a
// hole through the common point; almost every polygon has none, and then the
// set stays empty and costs one pass over the points.
//
// Points compare as the clipper compares them, by exact float value (so -0
// and +0 are one point).
//
// While many holes are bridged the set also lists, for each shared point,
// the outline's nodes on it (its visits), so that a hole touching the
// outline finds the nodes it may be joined to without walking the outline.
#include "velumo/graphics/tessellation/EarRing.h"
#include "velumo/graphics/tessellation/NodePool.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace velumo {

class SharedPoints {
public:
    // Finds the points of `rings` that lie on more than one ring.
    void build(std::span<const EarRing> rings);
    void clear();

    bool empty() const { return shared_.empty(); }
    bool contains(double x, double y) const { return slot(x, y) != no_slot; }

    // Lists p among the visits of its point, if that point is shared.
    void add_visit(EarNode* p);
    // Calls visit(node) for every node listed on the point (x, y), newest
    // first; nodes listed stay listed after they leave the ring.
    template <typename Visit>
    void for_each_visit(double x, double y, Visit&& visit) const {
        const uint32_t s = slot(x, y);
        if (s == no_slot || s >= first_visit_.size()) return;
        for (uint32_t i = first_visit_[s]; i != no_slot; i = visits_[i].next) visit(visits_[i].node);
    }

private:
    static constexpr uint32_t no_slot = 0xFFFFFFFFu;
    struct Visit {
        EarNode* node;
        uint32_t next; // the point's older visit, or no_slot
    };
    static uint64_t key(float x, float y);
    uint32_t        slot(double x, double y) const;

    std::unordered_map<uint64_t, uint32_t> first_ring_;  // scratch: a point's first ring
    std::vector<uint64_t>                  shared_;      // sorted keys
    std::vector<uint32_t>                  first_visit_; // per shared point, its newest visit
    std::vector<Visit>                     visits_;
};

} // namespace velumo
