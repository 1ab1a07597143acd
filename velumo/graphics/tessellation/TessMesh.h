#pragma once
// Half-edge mesh of the sweep-line tessellator: a planar subdivision whose
// every edge is a pair of directed half-edges (an edge and its twin).
//
// Invariants every operation keeps: e.sym.sym == e and e.sym != e;
// e.lnext.onext == e.sym (the lnext ring of a face and the onext rings of its
// vertices describe the same edges); every half-edge of a vertex's onext ring
// has that vertex as origin, every half-edge of a face's lnext ring has that
// face on its left; an_edge of a vertex or face lies in its ring.
// The order of the vertex, face and edge lists is part of the result: it
// decides tie-breaks in the sweep and the order of the output, so operations
// insert new elements at exactly defined places.
#include "velumo/graphics/tessellation/BucketPool.h"

#include <cstdint>

namespace velumo {

struct MeshHalfEdge;
struct ActiveRegion;

struct MeshVertex {
    MeshVertex*   next    = nullptr;
    MeshVertex*   prev    = nullptr;
    MeshHalfEdge* an_edge = nullptr;
    float         coords[3]{};
    float         s = 0, t = 0;
    int32_t       pq_handle = 0;
    int32_t       n         = -1;
    int32_t       idx       = -1;
};

struct MeshFace {
    MeshFace*     next    = nullptr;
    MeshFace*     prev    = nullptr;
    MeshHalfEdge* an_edge = nullptr;
    int32_t       n       = -1;
    bool          inside  = false;
};

struct MeshHalfEdge {
    MeshHalfEdge* next          = nullptr;
    MeshHalfEdge* sym           = nullptr;
    MeshHalfEdge* onext         = nullptr;
    MeshHalfEdge* lnext         = nullptr;
    MeshVertex*   org           = nullptr;
    MeshFace*     lface         = nullptr;
    ActiveRegion* active_region = nullptr;
    int32_t       winding       = 0;
    int32_t       mark          = 0;

    MeshVertex*   dst() const { return sym->org; }
    MeshFace*     rface() const { return sym->lface; }
    MeshHalfEdge* oprev() const { return sym->lnext; }
    MeshHalfEdge* lprev() const { return onext->sym; }
    MeshHalfEdge* dprev() const { return lnext->sym; }
    MeshHalfEdge* rprev() const { return sym->onext; }
    MeshHalfEdge* dnext() const { return rprev()->sym; }
    MeshHalfEdge* rnext() const { return oprev()->sym; }
};

// An edge and its twin live side by side; the first half is the one the
// mesh's edge list goes through.
struct MeshEdgePair {
    MeshHalfEdge e;
    MeshHalfEdge esym;
};

struct TessMesh {
    MeshVertex   v_head;
    MeshFace     f_head;
    MeshEdgePair e_head;
    BucketPool*  edge_pool   = nullptr;
    BucketPool*  vertex_pool = nullptr;
    BucketPool*  face_pool   = nullptr;
};

// All of these return null/false when a pool cannot supply an item; the mesh
// may then be left part-way through the change and must be discarded.
TessMesh*     mesh_create(TessAllocator* allocator);
void          mesh_destroy(const TessAllocator* allocator, TessMesh* mesh);
// Empties the mesh for reuse, keeping one block per pool.
void          mesh_reset(TessMesh* mesh);
MeshHalfEdge* mesh_make_edge(TessMesh* mesh);
bool          mesh_splice(TessMesh* mesh, MeshHalfEdge* a, MeshHalfEdge* b);
bool          mesh_delete_edge(TessMesh* mesh, MeshHalfEdge* e);
MeshHalfEdge* mesh_add_edge_vertex(TessMesh* mesh, MeshHalfEdge* e);
MeshHalfEdge* mesh_split_edge(TessMesh* mesh, MeshHalfEdge* e);
MeshHalfEdge* mesh_connect(TessMesh* mesh, MeshHalfEdge* a, MeshHalfEdge* b);
void          mesh_zap_face(TessMesh* mesh, MeshFace* f);
void          mesh_flip_edge(TessMesh* mesh, MeshHalfEdge* e);

// Walks every list and ring and checks the invariants above; for tests and
// debugging, linear in the size of the mesh.
bool mesh_is_valid(const TessMesh* mesh);

} // namespace velumo
