// libFuzzer target: arbitrary outlines with holes (small grid coordinates
// full of coincidences, collinear edges and touching rings, or raw doubles
// including NaN, infinities and huge values) through every method of the
// polygon partitioner, and arbitrary outlines (raw floats too) through the
// repair path of polygon mode 114. Checks that nothing crashes, hangs or
// throws, that a routine appends nothing when it says it must not, and that
// every output polygon of a triangulation has three points.
#include "velumo/graphics/PolygonRepair.h"
#include "velumo/graphics/tessellation/PolygonPartitioner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "FuzzReader.h"

using namespace velumo;

namespace {

using velumo_fuzz::Reader;

double coordinate(Reader& in, uint8_t mode) {
    switch (mode) {
    case 0: return static_cast<double>(static_cast<int8_t>(in.byte()) % 8); // tiny grid: coincidences everywhere
    case 1: return static_cast<double>(static_cast<int8_t>(in.byte()));
    case 2: return static_cast<double>(in.raw<int16_t>()) / 16.0;
    default: return in.raw<double>(); // NaN, infinities, huge, denormal
    }
}

void expect_triangles(const PartitionPolygonList& list) {
    for (const PartitionPolygon& p : list) {
        if (p.count() != 3) __builtin_trap();
    }
}

void expect_unchanged(const PartitionPolygonList& list, size_t before) {
    if (list.size() != before) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader        in{data, size};
    const uint8_t flags = in.byte();
    const uint8_t mode  = flags & 3;

    // Rings: the first is the outer polygon, the rest holes.
    PartitionPolygonList polygons;
    const int            rings = 1 + in.byte() % 4;
    size_t               total = 0;
    for (int r = 0; r < rings && !in.empty(); ++r) {
        const int        count = in.byte() % 48;
        PartitionPolygon polygon;
        polygon.init(count);
        for (int i = 0; i < count; ++i) {
            polygon[i].x  = coordinate(in, mode);
            polygon[i].y  = coordinate(in, mode);
            polygon[i].id = i;
        }
        if (flags & 4) polygon.set_orientation(r == 0 ? PolygonOrientation::CCW : PolygonOrientation::CW);
        polygon.set_hole(r > 0 && !(flags & 8));
        total += static_cast<size_t>(count);
        polygons.push_back(std::move(polygon));
    }
    if (polygons.empty()) return 0;

    const PolygonPartitioner partitioner;
    const PartitionPolygon&  outer = polygons.front();
    PartitionPolygonList     out;
    out.push_back(PartitionPolygon{}); // routines append after what the list holds
    size_t before = out.size();

    if (partitioner.convex_partition_hm(outer, out) == 0) expect_unchanged(out, before);
    before = out.size();
    partitioner.triangulate_ear_clipping(outer, out);
    before = out.size();

    PartitionPolygonList triangles;
    partitioner.triangulate_ear_clipping(polygons, triangles);
    expect_triangles(triangles);
    triangles.clear();
    partitioner.convex_partition_hm(polygons, out);
    PartitionPolygonList joined;
    if (partitioner.remove_holes(polygons, joined) == 0 && !joined.empty()) __builtin_trap();

    // The optimal routines are cubic: small polygons only.
    if (outer.count() <= 40) {
        if (partitioner.triangulate_optimal(outer, triangles) == 1) expect_triangles(triangles);
        triangles.clear();
        before = out.size();
        if (partitioner.convex_partition_optimal(outer, out) == 0) expect_unchanged(out, before);
    }
    if (total <= 200) {
        PartitionPolygonList pieces;
        if (partitioner.monotone_partition(polygons, pieces) == 0 && !pieces.empty()) __builtin_trap();
        for (const PartitionPolygon& piece : pieces) {
            PartitionPolygonList piece_triangles;
            if (partitioner.triangulate_monotone_piece(piece, piece_triangles) == 0 && !piece_triangles.empty())
                __builtin_trap();
            expect_triangles(piece_triangles);
        }
        partitioner.triangulate_monotone(polygons, triangles);
        expect_triangles(triangles);
        triangles.clear();
        partitioner.triangulate_monotone(outer, triangles);
        expect_triangles(triangles);
    }

    // The repair path: the rest of the input as one outline of floats. At
    // most 96 points: a self-crossing outline of n points can come back from
    // the union with on the order of n^2 holes, and joining h holes costs
    // h times the square of the point count (no spatial index, as the text
    // has it), so longer outlines only slow the run down.
    if (flags & 16) {
        std::vector<Vertex> vertices;
        while (!in.empty() && vertices.size() < 96) {
            Vertex v;
            if (flags & 32) {
                v.position[0] = in.raw<float>();
                v.position[1] = in.raw<float>();
            } else {
                v.position[0] = static_cast<float>(static_cast<int8_t>(in.byte())) / ((flags & 64) ? 3.0f : 1.0f);
                v.position[1] = static_cast<float>(static_cast<int8_t>(in.byte())) / ((flags & 64) ? 3.0f : 1.0f);
            }
            vertices.push_back(v);
        }
        const std::vector<Vertex> result = triangulate_polygon_repaired(vertices);
        if (result.size() % 3 != 0) __builtin_trap();
    }
    return 0;
}
