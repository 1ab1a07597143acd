// Polygon repair and convex partition path; see PolygonRepair.h.
//
// Clipper 1 stands in for Clipper2's ClipperD. What Clipper2 does on its own
// is done here by hand: the scaling to 64-bit integers by 128 (2^7, the power
// of two above 10^2 for decimal precision 2) with rounding to the nearest
// integer, the range limit (|c| x 128 up to 2^61, inside Clipper 1's own
// limit of 2^62 - 1, so Clipper's range exception is never reached), and the
// scaling back by 1/128. Clipper 1 keeps collinear points only when asked,
// Clipper2 by default: it is asked. The result is read as a tree so that
// every outer polygon knows its holes.
#include "velumo/graphics/PolygonRepair.h"

#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstdio>
#include <exception>

namespace velumo {

namespace {

void report(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

constexpr const char* REPAIR_FAILED    = "Clipper2 failed to fix the polygon!";
constexpr const char* RANGE_FAILED     = "Values exceed permitted range";
constexpr const char* PARTITION_FAILED = "Convex partitioning failed!";
constexpr const char* PIECE_FAILED     = "Triangulation failed for a convex part!";

bool in_range(double c) { return std::fabs(c) <= REPAIR_COORD_LIMIT; } // false for NaN

// One repaired outer polygon and its holes, in the union's order.
struct RepairedShape {
    RepairPath  outer;
    RepairPaths holes;
};

RepairPath from_clipper(const ClipperLib::Path& path) {
    RepairPath out;
    out.reserve(path.size());
    for (const ClipperLib::IntPoint& p : path) {
        out.push_back({static_cast<double>(p.X) / REPAIR_SCALE, static_cast<double>(p.Y) / REPAIR_SCALE});
    }
    return out;
}

void collect_shapes(const ClipperLib::PolyNode& node, std::vector<RepairedShape>& shapes) {
    for (const ClipperLib::PolyNode* outer : node.Childs) {
        if (outer->IsOpen()) continue;
        RepairedShape shape;
        shape.outer = from_clipper(outer->Contour);
        for (const ClipperLib::PolyNode* hole : outer->Childs) {
            if (!hole->IsOpen()) shape.holes.push_back(from_clipper(hole->Contour));
        }
        shapes.push_back(std::move(shape));
        for (const ClipperLib::PolyNode* hole : outer->Childs) collect_shapes(*hole, shapes);
    }
}

enum class RepairOutcome { OK, EMPTY, OUT_OF_RANGE };

// The union of the one outline under the non-zero rule.
RepairOutcome repair(const RepairPath& path, std::vector<RepairedShape>& shapes) {
    ClipperLib::Path subject;
    subject.reserve(path.size());
    for (const RepairPoint& p : path) {
        if (!in_range(p.x) || !in_range(p.y)) return RepairOutcome::OUT_OF_RANGE;
        subject.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.x * REPAIR_SCALE)),
                             static_cast<ClipperLib::cInt>(std::llround(p.y * REPAIR_SCALE)));
    }
    try {
        ClipperLib::Clipper clipper;
        clipper.PreserveCollinear(true);
        clipper.StrictlySimple(true);
        clipper.AddPath(subject, ClipperLib::ptSubject, true); // false (nothing added) for a degenerate path
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero)) {
            return RepairOutcome::EMPTY;
        }
        collect_shapes(tree, shapes);
    } catch (const ClipperLib::clipperException&) {
        shapes.clear();
        return RepairOutcome::OUT_OF_RANGE;
    } catch (const std::exception&) {
        shapes.clear();
        return RepairOutcome::EMPTY;
    }
    return shapes.empty() ? RepairOutcome::EMPTY : RepairOutcome::OK;
}

void append_triangles(const PartitionPolygonList& triangles, const Vertex& model, std::vector<Vertex>& out) {
    for (const PartitionPolygon& triangle : triangles) {
        for (int64_t k = 0; k < triangle.count(); ++k) {
            Vertex v     = model;
            v.position[0] = static_cast<float>(triangle[k].x);
            v.position[1] = static_cast<float>(triangle[k].y);
            out.push_back(v);
        }
    }
}

} // namespace

RepairPath convert_vertices_to_path_d(const std::vector<Vertex>& vertices) {
    RepairPath path;
    path.reserve(vertices.size());
    for (const Vertex& v : vertices) path.push_back({static_cast<double>(v.position[0]), static_cast<double>(v.position[1])});
    return path;
}

std::vector<PartitionPolygon> paths_to_partition_polygons(const RepairPaths& paths) {
    std::vector<PartitionPolygon> polygons;
    polygons.reserve(paths.size());
    for (const RepairPath& path : paths) {
        PartitionPolygon polygon;
        polygon.init(static_cast<int64_t>(path.size()));
        for (size_t i = 0; i < path.size(); ++i) {
            polygon[static_cast<int64_t>(i)].x = path[i].x;
            polygon[static_cast<int64_t>(i)].y = path[i].y;
        }
        polygons.push_back(std::move(polygon));
    }
    return polygons;
}

std::vector<Vertex> triangulate_polygon_repaired(const std::vector<Vertex>& vertices) {
    std::vector<Vertex> out;
    // The template: the first vertex's normal and colour; everything else neutral.
    Vertex model;
    if (!vertices.empty()) {
        for (int k = 0; k < 4; ++k) {
            model.normal[k] = vertices.front().normal[k];
            model.color[k]  = vertices.front().color[k];
        }
    }

    std::vector<RepairedShape> shapes;
    switch (repair(convert_vertices_to_path_d(vertices), shapes)) {
    case RepairOutcome::OK: break;
    case RepairOutcome::OUT_OF_RANGE: report(RANGE_FAILED); [[fallthrough]];
    case RepairOutcome::EMPTY: report(REPAIR_FAILED); return out;
    }

    const PolygonPartitioner partitioner;
    PartitionPolygonList     pieces;
    for (const RepairedShape& shape : shapes) {
        RepairPaths paths{shape.outer};
        paths.insert(paths.end(), shape.holes.begin(), shape.holes.end());
        std::vector<PartitionPolygon> polygons = paths_to_partition_polygons(paths);

        PartitionPolygonList outer_pieces;
        const bool           outer_ok = partitioner.convex_partition_hm(polygons.front(), outer_pieces) == 1;
        if (!outer_ok) report(PARTITION_FAILED);
        // The holes go through the partition as the partition has them, and a
        // refused one is reported; their pieces are never used (a triangular
        // hole is not even refused: ear clipping copies any 3-point polygon).
        for (size_t h = 1; h < polygons.size(); ++h) {
            PartitionPolygonList hole_pieces;
            if (partitioner.convex_partition_hm(polygons[h], hole_pieces) == 0) report(PARTITION_FAILED);
        }

        if (polygons.size() > 1) {
            PartitionPolygonList with_holes;
            with_holes.push_back(polygons.front());
            for (size_t h = 1; h < polygons.size(); ++h) {
                polygons[h].set_hole(true);
                with_holes.push_back(polygons[h]);
            }
            // Triangles go on as pieces of their own: ear clipping copies a
            // 3-point piece whole, and the partition's order of output is kept.
            PartitionPolygonList triangles;
            if (partitioner.triangulate_ear_clipping(with_holes, triangles) == 1) {
                pieces.splice(pieces.end(), triangles);
                continue;
            }
            // A hole touching its outer polygon at a vertex (the union leaves
            // such a pinch) can leave ear clipping without an ear; the sweep
            // of the monotone triangulation takes the pinch as it comes.
            triangles.clear();
            if (partitioner.triangulate_monotone(with_holes, triangles) == 1) {
                pieces.splice(pieces.end(), triangles);
                continue;
            }
        }
        pieces.splice(pieces.end(), outer_pieces);
    }

    for (const PartitionPolygon& piece : pieces) {
        PartitionPolygonList triangles;
        if (partitioner.triangulate_ear_clipping(piece, triangles) == 1) {
            append_triangles(triangles, model, out);
        } else {
            report(PIECE_FAILED);
        }
    }
    return out;
}

} // namespace velumo
