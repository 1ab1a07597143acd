// The ear clipper's check of its own result; see EarClipper.h.
#include "velumo/graphics/tessellation/EarClipper.h"

#include "velumo/graphics/tessellation/Tessellator.h"

#include <cmath>
#include <new>
#include <utility>

namespace velumo {

namespace {

struct Corner {
    double x, y;
};

// The integrals of 1, x, y, x², xy and y² over a region, each up to a
// constant factor that both sides of the comparison share, from its boundary
// by Green's theorem; with the sum of the terms' sizes, which bounds their
// rounding. The area alone misses a loss and a double of equal size; the
// first and second moments also place them.
struct Moments {
    static constexpr int count = 6;
    double               value[count] = {};
    double               size[count]  = {};

    void add_edge(Corner a, Corner b) {
        const double c     = a.x * b.y - b.x * a.y;
        const double t[count] = {c,
                                 (a.x + b.x) * c,
                                 (a.y + b.y) * c,
                                 (a.x * a.x + a.x * b.x + b.x * b.x) * c,
                                 (a.x * b.y + 2 * a.x * a.y + 2 * b.x * b.y + b.x * a.y) * c,
                                 (a.y * a.y + a.y * b.y + b.y * b.y) * c};
        for (int k = 0; k < count; ++k) value[k] += t[k];
    }
    // Adds `part` counted `sign` times.
    void add(const Moments& part, double sign) {
        for (int k = 0; k < count; ++k) {
            value[k] += sign * part.value[k];
            size[k] += std::fabs(part.value[k]) + part.size[k];
        }
    }
};

// Frees the sweep's tessellator however the refill ends.
struct TessellatorOwner {
    TESStesselator* tess = tessNewTess(nullptr);
    ~TessellatorOwner() {
        if (tess != nullptr) tessDeleteTess(tess);
    }
};

} // namespace

bool EarClipper::covers_rings(std::span<const EarRing> rings, const std::vector<uint32_t>& triangles) {
    // Measured from the outline's first point, so that coordinates far from
    // zero keep their precision.
    const double ox = rings[0][0].x, oy = rings[0][0].y;
    points_.clear();
    Moments polygon;
    for (size_t r = 0; r < rings.size(); ++r) {
        const EarRing& ring = rings[r];
        Moments        own;
        for (size_t i = 0, j = ring.empty() ? 0 : ring.size() - 1; i < ring.size(); j = i++) {
            own.add_edge({ring[j].x - ox, ring[j].y - oy}, {ring[i].x - ox, ring[i].y - oy});
        }
        // The outline counts once inside, each hole once less, whichever
        // way they are wound.
        const double turn = own.value[0] >= 0 ? 1 : -1;
        polygon.add(own, r == 0 ? turn : -turn);
        for (const EarPoint p : ring) points_.push_back({p.x, p.y});
    }
    Moments covered;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        Corner corner[3];
        for (int k = 0; k < 3; ++k) {
            const EarPoint p = points_[triangles[t + static_cast<size_t>(k)]];
            corner[k]        = {p.x - ox, p.y - oy};
        }
        Moments own;
        for (int k = 0; k < 3; ++k) own.add_edge(corner[k], corner[(k + 1) % 3]);
        covered.add(own, own.value[0] >= 0 ? 1 : -1);
    }
    // Each term is rounded a few times and the sums add their rounding;
    // 1e-9 of the terms' sizes bounds that for polygons of up to millions of
    // points and lies far below any triangle missing or doubled that could
    // show.
    for (int k = 0; k < Moments::count; ++k) {
        if (!(std::fabs(covered.value[k] - polygon.value[k]) <= 1e-9 * (covered.size[k] + polygon.size[k]))) {
            return false;
        }
    }
    return true;
}

void EarClipper::check_coverage(std::span<const EarRing> rings) {
    if (rings.empty() || rings[0].empty()) return;
    try {
        if (!covers_rings(rings, indices) && !sweep_tried_ && sweep_rings(rings) && covers_rings(rings, swept_)) {
            indices.swap(swept_);
            stats_.swept = true;
        }
    } catch (const std::bad_alloc&) {
        // No memory for the check: the clipper's own triangles stay.
    }
}

bool EarClipper::sweep_rings(std::span<const EarRing> rings) {
    sweep_tried_ = true;
    points_.clear();
    for (const EarRing& ring : rings) points_.insert(points_.end(), ring.begin(), ring.end());
    TessellatorOwner owner;
    if (owner.tess == nullptr) return false;
    for (const EarRing& ring : rings) {
        if (!ring.empty()) {
            tessAddContour(owner.tess, 2, ring.data(), static_cast<int32_t>(sizeof(EarPoint)),
                           static_cast<int32_t>(ring.size()));
        }
    }
    if (tessTesselate(owner.tess, WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr) == 0) return false;
    const int32_t* elements = tessGetElements(owner.tess);
    const int32_t* original = tessGetVertexIndices(owner.tess);
    const int32_t  count    = tessGetElementCount(owner.tess);
    // No triangles at all is an answer too: holes that fill the outline.
    if (count > 0 && (elements == nullptr || original == nullptr)) return false;
    swept_.clear();
    for (int32_t e = 0; e < 3 * count; e += 3) {
        uint32_t corner[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = elements[e + k];
            // A point the sweep made (where edges cross) has no input
            // index: such a result cannot be handed back.
            if (v == INDEX_NONE || original[v] == INDEX_NONE) return false;
            corner[k] = static_cast<uint32_t>(original[v]);
        }
        const EarPoint a = points_[corner[0]], b = points_[corner[1]], c = points_[corner[2]];
        const double   twice = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                             (static_cast<double>(c.x) - a.x) * (static_cast<double>(b.y) - a.y);
        if (twice == 0) continue;
        // Counter-clockwise, as the clipper's own triangles.
        if (twice < 0) std::swap(corner[1], corner[2]);
        swept_.insert(swept_.end(), corner, corner + 3);
    }
    return true;
}

} // namespace velumo
