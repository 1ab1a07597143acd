// libFuzzer target: outlines with holes through EarClipper. Two kinds of
// input, chosen by the first byte:
// - arbitrary rings: small grid coordinates full of repeats, collinear edges
//   and touching rings, scaled small or huge, or raw floats including NaN,
//   infinities and denormals; sometimes with the indexed hole bridging forced
//   on (and its edge budget tiny) so that small inputs reach it, and
//   sometimes with a tiny clipping budget, so that the sweep's triangles are
//   offered early;
// - x-monotone outlines on an integer grid, which are simple, so their
//   triangles must cover exactly their area.
// Checks: no crash; three indices per triangle, each naming an input point;
// no more triangles than the linked points allow (points + 2 per hole - 2),
// or, where the sweep's triangles were taken, than a plane graph on the
// distinct points has faces (2 per point - 5: the sweep joins coincident
// points into one and splits an edge at every point on it, so a point lying
// on another ring's edge is a corner of triangles on both sides of it, and
// a ring can give more triangles than its points allow a clipping);
// an empty result whenever a coordinate is not finite; for finite input
// and a clipper without a budget, exactly the indices of the plain
// reference version (tests/graphics/tessellation/support/EarClipReference.cpp),
// unless the clipper's check of its own result replaced them: the reference
// has no such check, so where its triangles miss the area of the outline
// less the holes (a hole of one point outside the outline, bridged to,
// covers area outside it), the clipper's may differ but must then cover that
// area; with the budget (the default, or a tiny one), those same indices
// unless the sweep's triangles were taken when it ran out, which must then
// cover that area too; the same result again from the same clipper.
#include "velumo/graphics/tessellation/EarClipper.h"

#include "graphics/tessellation/support/EarClipReference.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "FuzzReader.h"

using velumo::EarClipper;
using velumo::EarPoint;
using velumo::EarRing;

namespace {

using velumo_fuzz::Reader;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::vector<EarRing> arbitrary_rings(Reader& in, uint8_t flags) {
    static constexpr float scales[] = {1.0f, 1.0f / 64, 1.0e6f, 3.0e37f};
    const float            scale    = scales[(flags >> 4) & 3];
    std::vector<EarRing>   rings(1 + in.byte() % 8);
    for (EarRing& ring : rings) {
        const uint8_t header = in.byte();
        size_t        count  = header % 32;
        if (header & 0x20) count += 4 * static_cast<size_t>(in.byte()); // long rings: z-order hashing
        for (size_t i = 0; i < count && !in.empty(); ++i) {
            if (header & 0x80) {
                const float x = in.raw_float();
                ring.push_back({x, in.raw_float()});
            } else if ((header & 0x40) && !ring.empty() && in.byte() < 48) {
                ring.push_back(ring[in.byte() % ring.size()]); // a repeated point
            } else {
                const float x = static_cast<float>(static_cast<int8_t>(in.byte()) % 24) * scale;
                ring.push_back({x, static_cast<float>(static_cast<int8_t>(in.byte()) % 24) * scale});
            }
        }
    }
    return rings;
}

// Lower chain left to right, upper chain right to left, over increasing x.
std::vector<EarRing> monotone_outline(Reader& in) {
    const size_t columns = 2 + in.byte() % 120;
    EarRing      lower, upper;
    int          x = -128;
    for (size_t i = 0; i < columns && !in.empty(); ++i) {
        x += 1 + in.byte() % 4;
        const int low  = static_cast<int8_t>(in.byte()) / 2;
        const int high = low + 1 + in.byte() % 64;
        lower.push_back({static_cast<float>(x), static_cast<float>(low)});
        upper.push_back({static_cast<float>(x), static_cast<float>(high)});
    }
    EarRing outline = lower;
    outline.insert(outline.end(), upper.rbegin(), upper.rend());
    return {outline};
}

double twice_area(const EarRing& ring) {
    double sum = 0;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        sum += static_cast<double>(ring[j].x) * ring[i].y - static_cast<double>(ring[i].x) * ring[j].y;
    }
    return sum;
}

// The integrals of 1, x, y, x², xy and y² (up to shared factors) from a
// boundary by Green's theorem, with the sum of the terms' sizes that bounds
// their rounding: the measure by which the clipper judges its own triangles,
// taken the same way, term for term in the same order (from the outline's
// first point; a ring's edges from its last point on, a triangle's from its
// first corner), so that both round alike.
struct Moments {
    double value[6] = {}, size[6] = {};

    static void add_edge(double own[6], EarPoint a, EarPoint b, double ox, double oy) {
        const double ax = a.x - ox, ay = a.y - oy, bx = b.x - ox, by = b.y - oy;
        const double c    = ax * by - bx * ay;
        const double t[6] = {c,
                             (ax + bx) * c,
                             (ay + by) * c,
                             (ax * ax + ax * bx + bx * bx) * c,
                             (ax * by + 2 * ax * ay + 2 * bx * by + bx * ay) * c,
                             (ay * ay + ay * by + by * by) * c};
        for (int k = 0; k < 6; ++k) own[k] += t[k];
    }
    // Counted once inside (a hole once less), whichever way it is wound.
    void add(const double own[6], bool hole) {
        const double turn = own[0] >= 0 ? 1 : -1;
        const double sign = hole ? -turn : turn;
        for (int k = 0; k < 6; ++k) {
            value[k] += sign * own[k];
            size[k] += std::fabs(own[k]);
        }
    }
};

// Whether the triangles cover the outline less the holes, by the moments.
bool covers(const std::vector<EarRing>& rings, const std::vector<uint32_t>& indices) {
    const double          ox = rings[0][0].x, oy = rings[0][0].y;
    Moments               polygon, covered;
    std::vector<EarPoint> flat;
    for (size_t r = 0; r < rings.size(); ++r) {
        const EarRing& ring   = rings[r];
        double         own[6] = {};
        for (size_t i = 0, j = ring.empty() ? 0 : ring.size() - 1; i < ring.size(); j = i++) {
            Moments::add_edge(own, ring[j], ring[i], ox, oy);
        }
        polygon.add(own, r > 0);
        flat.insert(flat.end(), ring.begin(), ring.end());
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const EarPoint corner[3] = {flat[indices[i]], flat[indices[i + 1]], flat[indices[i + 2]]};
        double         own[6]    = {};
        for (int k = 0; k < 3; ++k) Moments::add_edge(own, corner[k], corner[(k + 1) % 3], ox, oy);
        covered.add(own, false);
    }
    for (int k = 0; k < 6; ++k) {
        if (!(std::fabs(covered.value[k] - polygon.value[k]) <= 1e-9 * (covered.size[k] + polygon.size[k]))) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader        in{data, size};
    const uint8_t flags    = in.byte();
    const bool    monotone = (flags & 3) == 3;
    const std::vector<EarRing> rings = monotone ? monotone_outline(in) : arbitrary_rings(in, flags);

    EarClipper clipper;
    if (flags & 4) clipper.tuning.ordered_merge_min_steps = 0;
    if (flags & 8) clipper.tuning.edge_grid_budget = 1 + in.byte() % 64;
    if (flags & 64) clipper.tuning.clip_work_budget = 1 + in.byte() % 256;
    clipper.triangulate(rings);
    const std::vector<uint32_t> indices = clipper.indices;
    const bool                  swept   = clipper.stats().swept;
    EarClipper unbounded;
    unbounded.tuning                  = clipper.tuning;
    unbounded.tuning.clip_work_budget = UINT64_MAX;
    unbounded.triangulate(rings);
    const std::vector<uint32_t> clipped = unbounded.indices;

    size_t points = 0;
    bool   finite = true;
    std::set<std::pair<float, float>> distinct; // -0 and +0 are one point
    for (const EarRing& ring : rings) {
        points += ring.size();
        for (const EarPoint& p : ring) finite = finite && std::isfinite(p.x) && std::isfinite(p.y);
        for (const EarPoint& p : ring) distinct.insert({p.x + 0.0f, p.y + 0.0f});
    }
    for (const auto& [result, by_sweep] : {std::pair{&indices, swept}, std::pair{&clipped, unbounded.stats().swept}}) {
        check(result->size() % 3 == 0);
        for (uint32_t index : *result) check(index < points);
        if (by_sweep) {
            check(result->size() / 3 + 5 <= 2 * distinct.size() || result->empty());
        } else {
            check(result->size() / 3 + 2 <= points + 2 * (rings.size() - 1) || result->empty());
        }
    }
    if (!finite) {
        check(indices.empty() && clipped.empty());
        return 0;
    }

    std::vector<std::vector<velumo_test::ReferencePoint>> reference_rings;
    for (const EarRing& ring : rings) {
        reference_rings.emplace_back();
        for (const EarPoint& p : ring) reference_rings.back().push_back({p.x, p.y});
    }
    const std::vector<uint32_t> reference = velumo_test::ear_clip_reference(reference_rings);
    if (clipped != reference) {
        check(!rings[0].empty() && !covers(rings, reference)); // only a result that fails the check is replaced
        check(covers(rings, clipped));
    }
    if (indices != clipped) check(covers(rings, indices)); // the sweep's, taken on the budget

    clipper.triangulate(rings);
    check(clipper.indices == indices);

    if (monotone) {
        // Small integers: every area below is exact.
        std::vector<EarPoint> flat;
        for (const EarRing& ring : rings) flat.insert(flat.end(), ring.begin(), ring.end());
        double covered = 0;
        for (size_t i = 0; i < indices.size(); i += 3) {
            covered += std::fabs(twice_area({flat[indices[i]], flat[indices[i + 1]], flat[indices[i + 2]]}));
        }
        check(covered == std::fabs(twice_area(rings[0])));
    }
    return 0;
}
