#pragma once
// Ear clipping of one simple counter-clockwise polygon into n - 2 triangles:
// each round clips the sharpest ear (greatest cosine; ties keep the lowest
// index). Quadratic: every ear test visits every vertex.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

// 1 on success. Fewer than 3 points: 0, nothing appended. Exactly 3: a copy
// (hole flag included). A round without an ear (clockwise, degenerate or
// self-overlapping outline): 0, the triangles of earlier rounds stay.
int32_t triangulate_ear_clipping(const PartitionPolygon& polygon, PartitionPolygonList& triangles);

} // namespace velumo::partition
