// Our tessellator and GLU's behind one shape of result; see TessRunners.h.
#include "graphics/tessellation/support/TessRunners.h"

#include "velumo/graphics/tessellation/Tessellator.h"

#include <GL/glu.h>

#include <array>
#include <deque>

namespace velumo_test {

TessResult tessellate_ours(const Polygon& polygon, int32_t rule) {
    TessResult                     result;
    velumo::TESStesselator*        tess = velumo::tessNewTess(nullptr);
    for (const Ring& ring : polygon) {
        // Two floats per vertex, read straight from the ring's memory with `Point` as the stride,
        // so x and y must stay its first members in this order.
        velumo::tessAddContour(tess, 2, ring.data(), sizeof(Point), static_cast<int32_t>(ring.size()));
    }
    const float normal[3] = {0, 0, 1};
    result.ok = velumo::tessTesselate(tess, rule, velumo::ELEMENTS_POLYGONS, 3, 2, normal) == 1;
    if (result.ok) {
        result.vertex_count = velumo::tessGetVertexCount(tess);
        const float*   v = velumo::tessGetVertices(tess);
        const int32_t* e = velumo::tessGetElements(tess);
        for (int32_t i = 0; i < velumo::tessGetElementCount(tess); ++i) {
            Triangle t;
            // The element array holds three vertex indices per triangle, and each vertex is two
            // floats. Corner 1 of triangle 2 is e[7]; if that is 5, the point is v[10], v[11].
            for (int k = 0; k < 3; ++k) t[k] = {v[2 * e[3 * i + k]], v[2 * e[3 * i + k] + 1]};
            result.triangles.push_back(t);
        }
    }
    velumo::tessDeleteTess(tess);
    return result;
}

namespace {

// State of one GLU run, handed to the callbacks as their data pointer. GLU keeps vertex pointers
// until the polygon ends, and a deque does not move its elements when it grows at the end; a
// vector could leave those pointers dangling.
struct GluContext {
    std::deque<std::array<double, 3>> storage; // stable addresses for GLU
    std::vector<Point>                current;
    std::vector<Triangle>             triangles;
    bool                              failed = false;
};

void glu_begin(GLenum, void*) {}
void glu_edge_flag(GLboolean, void*) {} // its presence forces plain triangles
// With only independent triangles arriving, every third vertex completes one, and the primitive
// type given to `glu_begin` can be ignored.
void glu_vertex(void* vertex, void* data) {
    auto* ctx = static_cast<GluContext*>(data);
    auto* p   = static_cast<double*>(vertex);
    ctx->current.push_back({static_cast<float>(p[0]), static_cast<float>(p[1])});
    if (ctx->current.size() == 3) {
        ctx->triangles.push_back({ctx->current[0], ctx->current[1], ctx->current[2]});
        ctx->current.clear();
    }
}
void glu_end(void*) {}
// GLU calls this where edges cross or vertices merge and needs a vertex that outlives the call,
// hence the storage. The weights are unused because only positions matter.
void glu_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto* ctx = static_cast<GluContext*>(data);
    ctx->storage.push_back({coords[0], coords[1], coords[2]});
    *out = ctx->storage.back().data();
}
void glu_error(GLenum, void* data) { static_cast<GluContext*>(data)->failed = true; }

// Rule 0 and any value outside 1 to 4 mean odd.
GLenum glu_rule(int32_t rule) {
    switch (rule) {
    case 1: return GLU_TESS_WINDING_NONZERO;
    case 2: return GLU_TESS_WINDING_POSITIVE;
    case 3: return GLU_TESS_WINDING_NEGATIVE;
    case 4: return GLU_TESS_WINDING_ABS_GEQ_TWO;
    default: return GLU_TESS_WINDING_ODD;
    }
}

using GluCallback = _GLUfuncptr;

} // namespace

TessResult tessellate_glu(const Polygon& polygon, int32_t rule) {
    TessResult     result;
    GluContext     ctx;
    GLUtesselator* tess = gluNewTess();
    // The _DATA variants pass on the pointer given to `gluTessBeginPolygon`, which is how the
    // callbacks reach `ctx`.
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<GluCallback>(glu_begin));
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<GluCallback>(glu_edge_flag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<GluCallback>(glu_vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<GluCallback>(glu_end));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<GluCallback>(glu_combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<GluCallback>(glu_error));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, glu_rule(rule));
    gluTessNormal(tess, 0, 0, 1);
    gluTessBeginPolygon(tess, &ctx);
    for (const Ring& ring : polygon) {
        gluTessBeginContour(tess);
        for (Point p : ring) {
            ctx.storage.push_back({p.x, p.y, 0});
            // The same pointer serves as the coordinates and as the vertex data, so `glu_vertex`
            // gets the position back.
            gluTessVertex(tess, ctx.storage.back().data(), ctx.storage.back().data());
        }
        gluTessEndContour(tess);
    }
    // Input vertices may still be read during this call, so `ctx.storage` must stay intact until
    // it returns.
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    result.ok        = !ctx.failed;
    // Triangles collected before an error are returned as well, so check `ok` first;
    // `tessellate_ours` returns none on failure.
    result.triangles = std::move(ctx.triangles);
    return result;
}

} // namespace velumo_test
