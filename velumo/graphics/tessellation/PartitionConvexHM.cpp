// Hertel-Mehlhorn convex partition; see PartitionConvexHM.h.
#include "velumo/graphics/tessellation/PartitionConvexHM.h"

#include "velumo/graphics/tessellation/PartitionEarClipping.h"
#include "velumo/graphics/tessellation/PartitionGeometry.h"

#include <iterator>

namespace velumo::partition {

namespace {

// The first later polygon B and index j with B[j] == d2 and B[j+1] == d1.
bool find_shared_edge(PartitionPolygonList& list, PartitionPolygonList::iterator a, const PartitionPoint& d1,
                      const PartitionPoint& d2, PartitionPolygonList::iterator& b_out, int64_t& j_out) {
    // Only pieces after a are searched, since an edge shared with an earlier piece was already
    // tried when that piece was a. The match runs backwards because two counter-clockwise
    // neighbours traverse their common diagonal in opposite directions.
    for (auto b = std::next(a); b != list.end(); ++b) {
        const int64_t count = b->count();
        for (int64_t j = 0; j < count; ++j) {
            if (!same_point((*b)[j], d2)) continue;
            if (!same_point(b->at_cyclic(j + 1), d1)) continue;
            b_out = b;
            j_out = j;
            return true;
        }
    }
    return false;
}

} // namespace

int32_t convex_partition_hm(const PartitionPolygon& polygon, PartitionPolygonList& parts) {
    const int64_t n = polygon.count();
    if (n < 3) return 0;

    bool any_reflex = false;
    for (int64_t i = 0; i < n && !any_reflex; ++i) {
        any_reflex = is_reflex(polygon.at_cyclic(i - 1), polygon[i], polygon.at_cyclic(i + 1));
    }
    if (!any_reflex) {
        parts.push_back(polygon);
        return 1;
    }

    // Triangles go into a local list, so those left behind by a failed clipping never reach parts.
    PartitionPolygonList work;
    if (triangulate_ear_clipping(polygon, work) == 0) return 0;

    for (auto a = work.begin(); a != work.end(); ++a) {
        // The bound is read again on each pass because a grows as it absorbs neighbours. Each
        // merge removes one piece from work, so the restarts come to an end.
        for (int64_t i = 0; i < a->count(); ++i) {
            const int64_t         count_a = a->count();
            const PartitionPoint  d1      = (*a)[i];
            const PartitionPoint  d2      = a->at_cyclic(i + 1);
            PartitionPolygonList::iterator b;
            int64_t                        j = 0;
            if (!find_shared_edge(work, a, d1, d2, b, j)) continue;
            const int64_t count_b = b->count();

            // Once merged, d1 sits between a's point before it and b's point after it; the next
            // test does the same for d2.
            if (!is_convex(a->at_cyclic(i - 1), d1, b->at_cyclic(j + 2))) continue;
            if (!is_convex(b->at_cyclic(j - 1), d2, a->at_cyclic(i + 2))) continue;

            PartitionPolygon merged;
            // Each piece gives all its points but one: a starts at d2 and leaves out d1, b starts
            // at d1 and leaves out d2. Two triangles give 3 + 3 - 2 = 4 points.
            merged.init(count_a + count_b - 2);
            int64_t k = 0;
            for (int64_t m = 1; m < count_a; ++m) merged[k++] = a->at_cyclic(i + m);
            for (int64_t m = 1; m < count_b; ++m) merged[k++] = b->at_cyclic(j + m);
            work.erase(b);
            *a = std::move(merged);
            i = -1; // the scan of the merged piece restarts at 0
        }
    }

    for (const PartitionPolygon& piece : work) parts.push_back(piece);
    return 1;
}

} // namespace velumo::partition
