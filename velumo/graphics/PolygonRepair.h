#pragma once
// The polygon triangulation of POLYGON_TRIANGULATION_BETTER (114): the
// outline is repaired by a union under the non-zero fill rule (self-crossings,
// repeated and collinear points resolved, coordinates snapped to a grid of
// 1/128), every repaired outer polygon is cut into convex pieces by the
// Hertel-Mehlhorn partition and every piece into triangles by ear clipping.
//
// The clipping library stays behind PolygonRepair.cpp: this header names only
// its own double-precision path type, so the library can be swapped there
// alone. The repair was designed around Clipper2's double-precision clipper;
// this build uses Clipper 1 (polyclipping), fed with the same scaling (x 128,
// nearest 64-bit integer), and keeps Clipper2's message text.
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
// Deliberate choice for outlines that enclose holes: the plain path lets the
// outer polygon's convex pieces cover its holes (and would even emit a
// triangular hole, which the partition does not refuse, as a triangle of its
// own). Here every path still goes through the partition and every refused
// one is reported with "Convex partitioning failed!", but the pieces of a
// hole are never used: an outer polygon with holes is triangulated by the
// partitioner's own ear clipping with its holes joined in (list form), so
// the holes stay empty. When that ear clipping finds no ear (a hole pinched
// against its outer polygon at a vertex), the partitioner's monotone
// triangulation with holes is tried, and only when that fails too do the
// outer polygon's convex pieces (covering the holes, as the plain path does) stand
// in for it.
//
// Clipper 1 is asked for strictly simple output (no touching vertices within
// a path), which its union does not give by default: without it, outlines
// touching themselves come back as one path through the touching point, which
// ear clipping cannot finish.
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
