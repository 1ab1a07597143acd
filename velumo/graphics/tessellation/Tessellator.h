#pragma once
// Public interface of the sweep-line tessellator: closed contours in, triangles
// (or convex polygons, or the boundary of the filled area) out, under a winding
// rule.
//
// The one thing a caller would not guess: a run never throws and never jumps.
// Every failure deep in the sweep is turned into a result of 0 inside
// `tessTesselate`, and the half-built mesh, edge dictionary and event queue of
// that run are thrown away, so the next batch of contours starts clean.
// Errors recorded in the status (out of memory while adding or building output,
// invalid coordinates) are sticky for the life of the tessellator.
#include <cstdint>

namespace velumo {

enum TessWindingRule : int32_t {
    WINDING_ODD         = 0,
    WINDING_NONZERO     = 1,
    WINDING_POSITIVE    = 2,
    WINDING_NEGATIVE    = 3,
    WINDING_ABS_GEQ_TWO = 4,
};

enum TessElementType : int32_t {
    ELEMENTS_POLYGONS           = 0,
    ELEMENTS_CONNECTED_POLYGONS = 1,
    ELEMENTS_BOUNDARY_CONTOURS  = 2,
};

enum TessStatus : int32_t {
    STATUS_OK            = 0,
    STATUS_OUT_OF_MEMORY = 1,
    STATUS_INVALID_INPUT = 2,
};

enum TessOption : int32_t {
    OPTION_CONSTRAINED_DELAUNAY = 0,
    OPTION_REVERSE_CONTOURS     = 1,
};

inline constexpr int32_t INDEX_NONE = -1;

// Largest magnitude a contour coordinate may have (2^23).
inline constexpr float TESS_COORD_LIMIT = 8388608.0f;

struct TessAllocator {
    void* (*alloc_fn)(void* user_data, uint32_t size)                 = nullptr;
    void* (*realloc_fn)(void* user_data, void* ptr, uint32_t size)    = nullptr;
    void (*free_fn)(void* user_data, void* ptr)                       = nullptr;
    void*   user_data          = nullptr;
    int32_t edge_bucket_size   = 0;
    int32_t vertex_bucket_size = 0;
    int32_t face_bucket_size   = 0;
    int32_t dict_bucket_size   = 0;
    int32_t region_bucket_size = 0;
    int32_t extra_vertices     = 0;
};

struct TESStesselator;

TESStesselator* tessNewTess(const TessAllocator* allocator);
void            tessDeleteTess(TESStesselator* tess);
void            tessAddContour(TESStesselator* tess, int32_t size, const void* pointer, int32_t stride, int32_t count);
void            tessSetOption(TESStesselator* tess, int32_t option, int32_t value);
int32_t         tessTesselate(TESStesselator* tess, int32_t winding_rule, int32_t element_type, int32_t poly_size,
                              int32_t vertex_size, const float* normal);

int32_t        tessGetVertexCount(const TESStesselator* tess);
const float*   tessGetVertices(const TESStesselator* tess);
const int32_t* tessGetVertexIndices(const TESStesselator* tess);
int32_t        tessGetElementCount(const TESStesselator* tess);
const int32_t* tessGetElements(const TESStesselator* tess);
int32_t        tessGetStatus(const TESStesselator* tess);

} // namespace velumo
