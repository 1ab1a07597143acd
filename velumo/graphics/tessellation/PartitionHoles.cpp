// Hole joining of the polygon partitioner; see PartitionHoles.h.
#include "velumo/graphics/tessellation/PartitionHoles.h"

#include "velumo/graphics/tessellation/PartitionGeometry.h"

namespace velumo::partition {

namespace {

// Turns polygons with holes into polygons without them by splicing each hole into an outer outline
// along a bridge walked in both directions. Every round takes the hole point furthest right, looks
// for an outer vertex to connect it to, and replaces the two polygons in a working list by their
// joined outline. Joined outlines take part in later rounds, so a hole can also be bridged to
// points that came from an earlier one. The visibility test here rejects bridges that meet a
// non-hole edge.
bool visible_from(const PartitionPolygonList& polygons, const PartitionPoint& from, const PartitionPoint& to) {
    for (const PartitionPolygon& q : polygons) {
        if (q.is_hole()) continue;
        const int64_t count = q.count();
        for (int64_t m = 0; m < count; ++m) {
            if (intersects(from, to, q[m], q.at_cyclic(m + 1)) != 0) return false;
        }
    }
    return true;
}

} // namespace

int32_t remove_holes(const PartitionPolygonList& polygons, PartitionPolygonList& result) {
    bool has_holes = false;
    for (const PartitionPolygon& p : polygons) has_holes = has_holes || p.is_hole();
    if (!has_holes) {
        for (const PartitionPolygon& p : polygons) result.push_back(p);
        return 1;
    }

    // Joining happens on a copy, so a failure in a later round leaves result untouched.
    PartitionPolygonList work = polygons;
    for (;;) {
        // The hole point: the greatest x over every hole's points. A hole
        // without points offers none and simply stays in the list.
        PartitionPolygonList::iterator hole = work.end();
        int64_t                        hole_index = 0;
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (!it->is_hole()) continue;
            for (int64_t i = 0; i < it->count(); ++i) {
                // The strict comparison keeps the first point found when several share the
                // greatest x.
                if (hole == work.end() || (*it)[i].x > (*hole)[hole_index].x) {
                    hole       = it;
                    hole_index = i;
                }
            }
        }
        if (hole == work.end()) break;
        const PartitionPoint hole_point = (*hole)[hole_index];

        PartitionPolygonList::iterator outer = work.end();
        int64_t                        bridge_index = 0;
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (it->is_hole()) continue;
            const int64_t count = it->count();
            for (int64_t k = 0; k < count; ++k) {
                const PartitionPoint& candidate = (*it)[k];
                if (!(candidate.x > hole_point.x)) continue;
                // The bridge has to leave the candidate towards the polygon's interior, which the
                // cone between its two edges decides.
                if (!in_cone(it->at_cyclic(k - 1), candidate, it->at_cyclic(k + 1), hole_point)) continue;
                // Distance is checked before the costlier visibility scan. Only a strictly farther
                // candidate is dropped, so a visible one at equal distance replaces the earlier
                // choice.
                if (outer != work.end() &&
                    distance((*outer)[bridge_index], hole_point) < distance(candidate, hole_point)) {
                    continue;
                }
                if (!visible_from(work, hole_point, candidate)) continue;
                outer        = it;
                bridge_index = k;
            }
        }
        if (outer == work.end()) return 0;

        const int64_t    count_p = outer->count(), count_h = hole->count();
        PartitionPolygon joined;
        // Both bridge ends occur twice. An outer polygon of 4 points bridged at index 1 and a hole
        // of 3 give 2 + 4 + 3 = 9 points.
        joined.init(count_p + count_h + 2);
        int64_t k = 0;
        for (int64_t i = 0; i <= bridge_index; ++i) joined[k++] = (*outer)[i];
        // The inclusive bound walks once around the hole and repeats its starting point, from
        // which the bridge returns to the outer vertex.
        for (int64_t i = 0; i <= count_h; ++i) joined[k++] = hole->at_cyclic(hole_index + i);
        for (int64_t i = bridge_index; i < count_p; ++i) joined[k++] = (*outer)[i];

        work.erase(hole);
        work.erase(outer);
        work.push_back(std::move(joined));
    }

    for (const PartitionPolygon& p : work) result.push_back(p);
    return 1;
}

} // namespace velumo::partition
