// Ear clipping of the polygon partitioner; see PartitionEarClipping.h.
#include "velumo/graphics/tessellation/PartitionEarClipping.h"

#include "velumo/graphics/tessellation/PartitionGeometry.h"

#include <vector>

namespace velumo::partition {

// Cuts triangles off an outline held as a ring of linked vertices. The input is copied into an
// array whose entries point at their neighbours, and update_vertex rates each one. A round then
// picks an ear, emits its triangle, unlinks it and rates its two neighbours again, since only
// their triangles changed. The three vertices left over form the last triangle.
int32_t triangulate_ear_clipping(const PartitionPolygon& polygon, PartitionPolygonList& triangles) {
    const int64_t n = polygon.count();
    if (n < 3) return 0;
    if (n == 3) {
        triangles.push_back(polygon);
        return 1;
    }

    std::vector<EarVertex> vertices(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        EarVertex& v = vertices[static_cast<size_t>(i)];
        v.active     = true;
        v.point      = polygon[i];
        v.previous   = &vertices[static_cast<size_t>(i == 0 ? n - 1 : i - 1)];
        v.next       = &vertices[static_cast<size_t>(i == n - 1 ? 0 : i + 1)];
    }
    // Rating reads the neighbours' points, so it waits until the whole ring is linked.
    for (EarVertex& v : vertices) update_vertex(v, vertices.data(), n);

    for (int64_t round = 0; round < n - 3; ++round) {
        EarVertex* ear = nullptr;
        for (EarVertex& v : vertices) {
            if (!v.active || !v.ear) continue;
            if (ear == nullptr || v.angle > ear->angle) ear = &v;
        }
        if (ear == nullptr) return 0;

        PartitionPolygon triangle;
        triangle.set_triangle(ear->previous->point, ear->point, ear->next->point);
        triangles.push_back(std::move(triangle));

        ear->active           = false;
        ear->previous->next   = ear->next;
        ear->next->previous   = ear->previous;
        // Three vertices remain, so no rating is needed. With n = 5 this is round 1, after two
        // ears, and the code below adds the third triangle.
        if (round == n - 4) break;
        update_vertex(*ear->previous, vertices.data(), n);
        update_vertex(*ear->next, vertices.data(), n);
    }

    for (EarVertex& v : vertices) {
        if (!v.active) continue;
        PartitionPolygon triangle;
        triangle.set_triangle(v.previous->point, v.point, v.next->point);
        triangles.push_back(std::move(triangle));
        break;
    }
    return 1;
}

} // namespace velumo::partition
