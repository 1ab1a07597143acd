#pragma once
// The tessellator object itself, shared by the public entry, the sweep and the
// output stage (callers only see the opaque TESStesselator of Tessellator.h).
//
// Error recovery: the sweep and triangulation report a failed allocation by
// throwing TessAbort, which tessTesselate catches before returning 0. Nothing
// deep in the sweep has to unwind by hand, and since every record of a run sits
// in a pool or an allocator-owned array, dropping the run's mesh, dictionary,
// queue and region pool releases all of it.
#include "velumo/graphics/tessellation/BucketPool.h"
#include "velumo/graphics/tessellation/EdgeDict.h"
#include "velumo/graphics/tessellation/EventQueue.h"
#include "velumo/graphics/tessellation/TessMesh.h"
#include "velumo/graphics/tessellation/Tessellator.h"

namespace velumo {

// Thrown inside a run only; never leaves tessTesselate.
struct TessAbort {};

struct TESStesselator {
    TessMesh*   mesh   = nullptr;
    // The emptied mesh of the last successful run, reused by the next batch
    // so that a tessellator drawing polygon after polygon does not allocate
    // its pools' first blocks every time.
    TessMesh*   spare_mesh = nullptr;
    EdgeDict*   spare_dict = nullptr; // likewise for the edge dictionary
    int32_t     status = STATUS_OK;
    float       normal[3]{};
    float       s_unit[3]{};
    float       t_unit[3]{};
    float       bmin[2]{};
    float       bmax[2]{};
    int32_t     delaunay         = 0;
    int32_t     reverse_contours = 0;
    int32_t     winding_rule     = WINDING_ODD;
    EdgeDict*   dict             = nullptr;
    EventQueue* queue            = nullptr;
    MeshVertex* event            = nullptr;
    BucketPool* region_pool      = nullptr;
    int32_t     vertex_index_counter = 0;
    float*      vertices       = nullptr;
    int32_t*    vertex_indices = nullptr;
    int32_t     vertex_count   = 0;
    int32_t*    elements       = nullptr;
    int32_t     element_count  = 0;
    TessAllocator allocator;
};

} // namespace velumo
