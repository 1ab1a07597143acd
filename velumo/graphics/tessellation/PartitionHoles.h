#pragma once
// Joins holes to their outer polygons: each hole, taken from the one with the
// rightmost point, is bridged to the nearest visible outer vertex to its
// right, giving one polygon with two doubled points per hole.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <cstdint>

namespace velumo::partition {

// 1 on success (copies of every resulting polygon appended in order). A hole
// without a visible bridge point: 0 with nothing appended. Holes are expected
// clockwise inside counter-clockwise outer polygons; only hole edges are not
// tested for visibility.
int32_t remove_holes(const PartitionPolygonList& polygons, PartitionPolygonList& result);

} // namespace velumo::partition
