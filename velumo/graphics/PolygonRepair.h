#pragma once
// The polygon triangulation of POLYGON_TRIANGULATION_BETTER (114): the
// outline is repaired by a union under the non-zero fill rule (self-crossings,
// repeated and collinear points resolved, coordinates snapped to a grid of
// 1/128), every repaired outer polygon is cut into convex pieces by the
// Hertel-Mehlhorn partition and every piece into triangles by ear clipping.
//
// The clipping library stays behind PolygonRepair.cpp: this header names only
// its own double-precision path type, so the library can be swapped there
// alone. The text describes Clipper2's ClipperD; this build uses Clipper 1
// (polyclipping), fed with the same scaling (x 128, nearest 64-bit integer).
//
// Failures are written to standard error as plain lines (flushed, without
// the framework's log prefix), and the polygon then yields fewer triangles or
// none; nothing is thrown:
//   "Clipper2 failed to fix the polygon!"       the union gave nothing (fewer
//                                               than 3 points, all collinear,
//                                               zero area), or was refused
//   "Values exceed permitted range"             a coordinate is NaN, infinite
//                                               or beyond 2^54 in magnitude
//                                               (2^61 once scaled): written
//                                               before the line above
//   "Convex partitioning failed!"               a repaired path the partition
//                                               refuses (a hole, clockwise)
//   "Triangulation failed for a convex part!"   a piece ear clipping refuses
//
// Decision over the text for outlines that enclose holes: the text lets the
// outer polygon's convex pieces cover its holes. Here every path the
// partition refuses is still reported with "Convex partitioning failed!",
// and an outer polygon with holes is then triangulated by the partitioner's
// own ear clipping with its holes joined in (list form), so the holes stay
// empty. Only when that ear clipping fails too do the outer polygon's convex
// pieces (covering the holes, as in the text) stand in for it.
#include "velumo/graphics/Vertex.h"

#include <vector>

namespace velumo {

struct RepairPoint {
    double x = 0;
    double y = 0;
};
using RepairPath  = std::vector<RepairPoint>;
using RepairPaths = std::vector<RepairPath>;

class PartitionPolygon;

// A triangle list, three vertices per triangle; possibly empty. Position
// (x, y, 0, 1); normal and colour of the first input vertex; texture
// coordinate 0, transform id 0, user data 0.
std::vector<Vertex> triangulate_polygon_repaired(const std::vector<Vertex>& vertices);

// (x, y) of every vertex in order, widened to 64-bit floats.
RepairPath convert_vertices_to_path_d(const std::vector<Vertex>& vertices);

// One PartitionPolygon per path, in order (hole false, ids unset).
std::vector<PartitionPolygon> paths_to_partition_polygons(const RepairPaths& paths);

// Magnitude of the largest coordinate the repair accepts: 2^61 / 128.
inline constexpr double REPAIR_COORD_LIMIT = 18014398509481984.0; // 2^54
// The repair's grid: coordinates are scaled by this and rounded.
inline constexpr double REPAIR_SCALE = 128.0;

} // namespace velumo
