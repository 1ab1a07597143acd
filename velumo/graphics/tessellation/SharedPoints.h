#pragma once
// The points that two or more rings of a polygon have in common: where holes
// touch each other or the outline at a vertex. The ear clipper bridges such a
// hole through the common point; almost every polygon has none, and then the
// set stays empty and costs one pass over the points.
//
// Points compare as the clipper compares them, by exact float value (so -0
// and +0 are one point).
#include "velumo/graphics/tessellation/EarRing.h"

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
    bool contains(double x, double y) const;

private:
    static uint64_t key(float x, float y);

    std::unordered_map<uint64_t, uint32_t> first_ring_; // scratch: a point's first ring
    std::vector<uint64_t>                  shared_;     // sorted keys
};

} // namespace velumo
