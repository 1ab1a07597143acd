#pragma once
// After the sweep: triangulation of the monotone inside faces, the optional
// Delaunay refinement, reduction to the inside/outside boundary, merging into
// convex polygons, and the output arrays of the tessellator.
//
// Output order follows the mesh's face and vertex lists, which the sweep and
// triangulation fill at defined places; that is why the same input always
// yields the same numbering.
#include "velumo/graphics/tessellation/TesselatorState.h"

namespace velumo {

bool tessellate_mono_region(TessMesh* mesh, MeshFace* face);
bool tessellate_interior(TessMesh* mesh);
bool set_winding_number(TessMesh* mesh, int32_t value, bool keep_only_boundary);
void discard_exterior(TessMesh* mesh);
void refine_delaunay(TessMesh* mesh, const TessAllocator* allocator);
bool merge_convex_faces(TessMesh* mesh, int32_t max_vertices);

void output_polygons(TESStesselator* tess, TessMesh* mesh, int32_t element_type, int32_t poly_size,
                     int32_t vertex_size);
void output_contours(TESStesselator* tess, TessMesh* mesh, int32_t vertex_size);

} // namespace velumo
