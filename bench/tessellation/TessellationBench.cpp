// Tessellates every polygon fixture with this project's tessellator and with
// GLU's, side by side: "ours/<fixture>" and "glu/<fixture>". Both reuse one
// tessellator across iterations (as the fill path reuses the shared one),
// use the odd winding rule and copy the triangles out into a vector.
#include "velumo/graphics/tessellation/Tessellator.h"

#include "graphics/tessellation/support/PolygonFixtures.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <deque>
#include <vector>

using velumo_test::Point;
using velumo_test::Polygon;

namespace {

// Contours are added again in each iteration, so the timing covers input, tessellation and copying
// out; only creating and deleting the tessellator stay outside the loop.
void run_ours(benchmark::State& state, const Polygon& polygon) {
    velumo::TESStesselator* tess = velumo::tessNewTess(nullptr);
    std::vector<float>      triangles;
    for (auto _ : state) {
        for (const auto& ring : polygon) {
            // The stride is the size of a whole Point, so the ring's own array goes in without
            // being repacked as bare coordinate pairs.
            velumo::tessAddContour(tess, 2, ring.data(), sizeof(Point), static_cast<int32_t>(ring.size()));
        }
        triangles.clear();
        // With any result but 1 the vector stays empty, since it was cleared just before.
        if (velumo::tessTesselate(tess, velumo::WINDING_ODD, velumo::ELEMENTS_POLYGONS, 3, 2, nullptr) == 1) {
            const float*   v = velumo::tessGetVertices(tess);
            const int32_t* e = velumo::tessGetElements(tess);
            // Three indices make a triangle and each vertex has two floats: index 5 reads v[10]
            // and v[11], and 2 triangles give 6 indices and 12 floats.
            for (int32_t i = 0; i < 3 * velumo::tessGetElementCount(tess); ++i) {
                triangles.push_back(v[2 * e[i]]);
                triangles.push_back(v[2 * e[i] + 1]);
            }
        }
        benchmark::DoNotOptimize(triangles.data());
    }
    velumo::tessDeleteTess(tess);
}

// GLU keeps the vertex pointers it is given until the polygon ends. A deque's push_back leaves
// earlier elements where they are; a vector could move them and leave those pointers dangling.
struct GluSink {
    std::deque<std::array<double, 3>> storage;
    std::vector<float>                triangles;
};

void glu_vertex(void* vertex, void* data) {
    auto* p = static_cast<double*>(vertex);
    static_cast<GluSink*>(data)->triangles.push_back(static_cast<float>(p[0]));
    static_cast<GluSink*>(data)->triangles.push_back(static_cast<float>(p[1]));
}
void glu_begin(GLenum, void*) {}
void glu_end(void*) {}
// Registering an edge flag callback, even an empty one, makes GLU emit separate triangles instead
// of fans and strips, so glu_begin can ignore the primitive type and vertices arrive in threes.
void glu_edge_flag(GLboolean, void*) {}
// GLU calls this where edges cross or vertices merge. The new point must outlive the call, so it
// joins the input points in storage.
void glu_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* sink = static_cast<GluSink*>(data);
    sink->storage.push_back({coords[0], coords[1], coords[2]});
    *out = sink->storage.back().data();
}

void run_glu(benchmark::State& state, const Polygon& polygon) {
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(glu_begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(glu_vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(glu_end));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(glu_edge_flag));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(glu_combine));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    GluSink sink;
    for (auto _ : state) {
        // Clearing is possible here because the previous gluTessEndPolygon is done with the
        // pointers.
        sink.storage.clear();
        sink.triangles.clear();
        gluTessBeginPolygon(tess, &sink);
        for (const auto& ring : polygon) {
            gluTessBeginContour(tess);
            for (Point p : ring) {
                sink.storage.push_back({p.x, p.y, 0});
                // The first pointer gives the position, the second is what glu_vertex later
                // receives.
                gluTessVertex(tess, sink.storage.back().data(), sink.storage.back().data());
            }
            gluTessEndContour(tess);
        }
        // The triangles are produced in this call, through the callbacks.
        gluTessEndPolygon(tess);
        benchmark::DoNotOptimize(sink.triangles.data());
    }
    gluDeleteTess(tess);
}

// Fixtures beyond the tessellator's coordinate range (2^23) are refused by
// it; both sides get a copy scaled by 1/8 instead, named "<fixture>-scaled".
std::vector<velumo_test::PolygonFixture> benchmark_fixtures() {
    std::vector<velumo_test::PolygonFixture> fixtures = velumo_test::load_polygon_fixtures();
    for (auto& f : fixtures) {
        // One point beyond the limit on either axis scales the whole fixture, keeping its
        // proportions: 40,000,000 becomes 5,000,000, below 2^23 (8,388,608).
        bool in_range = true;
        for (const auto& ring : f.rings)
            for (Point p : ring) in_range = in_range && std::fabs(p.x) <= velumo::TESS_COORD_LIMIT &&
                                            std::fabs(p.y) <= velumo::TESS_COORD_LIMIT;
        if (in_range) continue;
        for (auto& ring : f.rings)
            for (Point& p : ring) p = {p.x / 8, p.y / 8};
        f.name += "-scaled";
    }
    return fixtures;
}

} // namespace

int main(int argc, char** argv) {
    // The registered lambdas hold references to these elements, so the vector must stay unchanged
    // until the benchmarks have run.
    static const std::vector<velumo_test::PolygonFixture> fixtures = benchmark_fixtures();
    for (const auto& f : fixtures) {
        benchmark::RegisterBenchmark(("ours/" + f.name).c_str(),
                                     [&f](benchmark::State& s) { run_ours(s, f.rings); });
        benchmark::RegisterBenchmark(("glu/" + f.name).c_str(),
                                     [&f](benchmark::State& s) { run_glu(s, f.rings); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
