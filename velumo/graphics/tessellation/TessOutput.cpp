// Triangulation and output of the swept mesh; see TessOutput.h.
#include "velumo/graphics/tessellation/TessOutput.h"

#include "velumo/graphics/tessellation/TessGeometry.h"

#include <cstddef>
#include <cstdint>

namespace velumo {

namespace {

// Turns the inside faces that the sweep marked into triangles or boundary contours and copies them
// into the tesselator's output arrays. The mesh is the shared state: each step walks its face,
// edge or vertex list and changes it in place for the next. tessellate_interior has to come before
// refine_delaunay and output_polygons, which count on small faces, while set_winding_number can
// instead strip the mesh to its boundary for output_contours. The mesh steps report failure by
// returning false, the output functions by setting tess->status.
struct EdgeStackNode {
    MeshHalfEdge*  edge = nullptr;
    EdgeStackNode* next = nullptr;
};

// Looks at the right side only. Callers reach e from the ring of an inside face, so a true result
// means both sides are inside.
bool is_internal(const MeshHalfEdge* e) { return e->rface() != nullptr && e->rface()->inside; }

// Tests the far vertex of the right triangle against the circle through the left triangle's three
// corners. A result of exactly 0 does not pass, so such an edge is a candidate for flipping.
bool edge_is_locally_delaunay(const MeshHalfEdge* e) {
    return in_circle(e->sym->lnext->lnext->org, e->lnext->org, e->lnext->lnext->org, e->org) < 0;
}

// Rounding can make in_circle ask for a flip between two triangles that share
// their far vertex (parallel edges around a sliver); flipping there would make
// an edge from a vertex to itself and tear the mesh, so such edges stay.
bool flip_keeps_mesh_valid(const MeshHalfEdge* e) {
    const MeshHalfEdge* s = e->sym;
    return e->lface != s->lface && e->lnext->lnext->lnext == e && s->lnext->lnext->lnext == s &&
           e->lnext->lnext->org != s->lnext->lnext->org;
}

int32_t count_face_vertices(const MeshFace* f) {
    int32_t             n    = 0;
    const MeshHalfEdge* edge = f->an_edge;
    do {
        ++n;
        edge = edge->lnext;
    } while (edge != f->an_edge);
    return n;
}

// Output arrays are sized in 64 bits; a size that does not fit the
// allocator's 32-bit request is treated as an allocation failure instead of
// wrapping round to a short buffer.
template <typename T>
T* allocate_array(TESStesselator* tess, uint64_t count) {
    // The product is formed in 64 bits, so the check sees the real size: 2^30 floats make
    // 4294967296 bytes, one more than the limit, and give null.
    const uint64_t bytes = count * sizeof(T);
    if (bytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    return static_cast<T*>(tess->allocator.alloc_fn(tess->allocator.user_data, static_cast<uint32_t>(bytes)));
}

// The vertex arrays every output kind hands out: coordinates and the index of
// each output vertex's input vertex. False (status set) when memory ran out.
bool allocate_vertex_arrays(TESStesselator* tess, int32_t vertex_count, int32_t vertex_size) {
    tess->vertices = allocate_array<float>(tess, static_cast<uint64_t>(vertex_count) * vertex_size);
    if (tess->vertices == nullptr) {
        tess->status = STATUS_OUT_OF_MEMORY;
        return false;
    }
    tess->vertex_indices = allocate_array<int32_t>(tess, static_cast<uint64_t>(vertex_count));
    if (tess->vertex_indices == nullptr) {
        tess->status = STATUS_OUT_OF_MEMORY;
        return false;
    }
    return true;
}

// Copies the caller's original coordinates, not the s and t the sweep worked in. The third is
// written only when vertex_size leaves room for it.
void write_coords(float* out, const MeshVertex* v, int32_t vertex_size) {
    out[0] = v->coords[0];
    out[1] = v->coords[1];
    if (vertex_size > 2) {
        out[2] = v->coords[2];
    }
}

// Valid only after output_polygons has numbered the faces, since it reads the n of the face across
// the edge.
int32_t neighbour_face(const MeshHalfEdge* edge) {
    return is_internal(edge) ? edge->rface()->n : INDEX_NONE;
}

} // namespace

// The face must be monotone in vert_leq order and run counter-clockwise. Two edges walk from its
// rightmost vertex to the left, up along the upper chain and lo along the lower one, cutting off
// triangles behind them. A face of n vertices gains n - 3 edges: five vertices give two new edges
// and three triangles.
bool tessellate_mono_region(TessMesh* mesh, MeshFace* face) {
    MeshHalfEdge* up = face->an_edge;
    while (vert_leq(up->dst(), up->org)) up = up->lprev();
    while (vert_leq(up->org, up->dst())) up = up->lnext;
    // Here up starts at the rightmost vertex and lo ends there.
    MeshHalfEdge* lo = up->lprev();

    while (up->lnext != lo) {
        if (vert_leq(up->dst(), lo->org)) {
            // The upper chain's next vertex is further left: close triangles
            // along the lower chain while they are convex.
            while (lo->lnext != up &&
                   (edge_goes_left(lo->lnext) || edge_eval(lo->org, lo->dst(), lo->lnext->dst()) <= 0)) {
                MeshHalfEdge* temp = mesh_connect(mesh, lo->lnext, lo);
                if (temp == nullptr) return false;
                // temp closes the triangle just cut off; its twin borders what is left of the face
                // and takes the place of the two lower edges.
                lo = temp->sym;
            }
            lo = lo->lprev();
        } else {
            while (lo->lnext != up &&
                   (edge_goes_right(up->lprev()) || edge_eval(up->dst(), up->org, up->lprev()->org) >= 0)) {
                MeshHalfEdge* temp = mesh_connect(mesh, up, up->lprev());
                if (temp == nullptr) return false;
                // Mirror image of the lower chain: the twin now stands for the two upper edges
                // that went into the triangle.
                up = temp->sym;
            }
            up = up->lnext;
        }
    }
    // What is left is a fan around the leftmost vertex lo.org.
    while (lo->lnext->lnext != up) {
        MeshHalfEdge* temp = mesh_connect(mesh, lo->lnext, lo);
        if (temp == nullptr) return false;
        lo = temp->sym;
    }
    return true;
}

bool tessellate_interior(TessMesh* mesh) {
    MeshFace* f_next = nullptr;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f_next) {
        // Read before f is split, so faces linked in between f and its old successor are not
        // visited.
        f_next = f->next;
        if (f->inside && !tessellate_mono_region(mesh, f)) {
            return false;
        }
    }
    return true;
}

// Gives each edge between inside and outside a winding of value if inside lies on its left, -value
// if on its right. Only the listed half is written, not its twin. Both faces are dereferenced
// unchecked, so this must run while every edge still has them.
bool set_winding_number(TessMesh* mesh, int32_t value, bool keep_only_boundary) {
    MeshHalfEdge* e_head = &mesh->e_head.e;
    MeshHalfEdge* e_next = nullptr;
    for (MeshHalfEdge* e = e_head->next; e != e_head; e = e_next) {
        e_next = e->next;
        if (e->rface()->inside != e->lface->inside) {
            e->winding = e->lface->inside ? value : -value;
        } else if (!keep_only_boundary) {
            // Reached for edges with the same flag on both sides, whether both are inside or both
            // outside.
            e->winding = 0;
        } else if (!mesh_delete_edge(mesh, e)) {
            return false;
        }
    }
    return true;
}

void discard_exterior(TessMesh* mesh) {
    MeshFace* f_next = nullptr;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f_next) {
        // Taken first because f cannot be used to go on once it is zapped.
        f_next = f->next;
        if (!f->inside) {
            mesh_zap_face(mesh, f);
        }
    }
}

// Flips edges between inside triangles until none on the stack fails the circle test or the
// iteration limit is hit. Refinement is optional: without memory for the pool the function returns
// quietly and the triangulation stays as it was.
void refine_delaunay(TessMesh* mesh, const TessAllocator* allocator) {
    BucketPool* pool = pool_create(allocator, "CDT nodes", sizeof(EdgeStackNode), 512);
    if (pool == nullptr) {
        return;
    }
    EdgeStackNode* top  = nullptr;
    auto           push = [&](MeshHalfEdge* e) {
        void* memory = pool_alloc(pool);
        if (memory == nullptr) {
            // The edge is simply not examined; the triangles remain usable, only less refined.
            return;
        }
        auto* node = static_cast<EdgeStackNode*>(memory);
        node->edge = e;
        node->next = top;
        top        = node;
    };

    int64_t face_count = 0;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        if (!f->inside) continue;
        MeshHalfEdge* e = f->an_edge;
        do {
            e->mark = is_internal(e) ? 1 : 0;
            // An edge between two inside faces is met twice. On the first visit the twin is still
            // unmarked and the edge is pushed; on the second both halves are marked, so it is on
            // the stack once.
            if (e->mark && !e->sym->mark) {
                push(e);
            }
            e = e->lnext;
        } while (e != f->an_edge);
        ++face_count;
    }

    // Flips keep the number of faces, so the limit is fixed up front: 10 triangles allow 100 pops.
    // It guarantees an end even if rounding makes the circle test flip edges back and forth. The
    // 64-bit type keeps the square from overflowing.
    const int64_t max_iterations = face_count * face_count;
    for (int64_t iteration = 0; top != nullptr && iteration < max_iterations; ++iteration) {
        EdgeStackNode* node = top;
        top                 = node->next;
        MeshHalfEdge* e     = node->edge;
        // The node's edge and next were read above, because its memory may be reused by the very
        // next push.
        pool_free(pool, node);
        // Clearing both halves lets a later flip nearby put this edge back on the stack.
        e->mark = e->sym->mark = 0;
        if (edge_is_locally_delaunay(e) || !flip_keeps_mesh_valid(e)) {
            continue;
        }
        mesh_flip_edge(mesh, e);
        // After the flip these are the four sides of the quadrilateral around e. Their triangles
        // have changed, so an earlier verdict on them no longer holds. They must be read after the
        // flip, which rewires the rings.
        MeshHalfEdge* neighbours[4] = {e->lnext, e->lprev(), e->sym->lnext, e->sym->lprev()};
        for (MeshHalfEdge* n : neighbours) {
            if (!n->mark && is_internal(n)) {
                n->mark = n->sym->mark = 1;
                push(n);
            }
        }
    }
    // Also releases nodes left on the stack when the limit ended the loop.
    pool_destroy(pool);
}

// Greedy: takes edges in list order and removes one when the joined face stays convex and within
// max_vertices. Earlier merges count, since the faces are measured anew for each edge.
bool merge_convex_faces(TessMesh* mesh, int32_t max_vertices) {
    MeshHalfEdge* e_head = &mesh->e_head.e;
    MeshHalfEdge* e_next = nullptr;
    for (MeshHalfEdge* e = e_head->next; e != e_head; e = e_next) {
        e_next             = e->next;
        MeshHalfEdge* esym = e->sym;
        if (e->lface == nullptr || !e->lface->inside || esym->lface == nullptr || !esym->lface->inside) {
            continue;
        }
        const int32_t left_n  = count_face_vertices(e->lface);
        const int32_t right_n = count_face_vertices(esym->lface);
        // The shared edge's two end points are counted in both faces, so two triangles join to 3 +
        // 3 - 2 = 4 vertices.
        if (left_n + right_n - 2 > max_vertices) {
            continue;
        }
        // Removing e alters only the corners at its two ends. va, vb, vc run through the new
        // corner at e's origin and vd, ve, vf through the one at its destination; the other
        // corners keep their angle.
        const MeshVertex* va = e->lprev()->org;
        const MeshVertex* vb = e->org;
        const MeshVertex* vc = esym->lnext->dst();
        const MeshVertex* vd = esym->lprev()->org;
        const MeshVertex* ve = esym->org;
        const MeshVertex* vf = e->lnext->dst();
        if (vert_ccw(va, vb, vc) && vert_ccw(vd, ve, vf)) {
            // Deleting e removes both halves of the pair, so the loop must not continue from
            // either of them.
            if (e == e_next || e == e_next->sym) {
                e_next = e_next->next;
            }
            if (!mesh_delete_edge(mesh, e)) {
                return false;
            }
        }
    }
    return true;
}

void output_polygons(TESStesselator* tess, TessMesh* mesh, int32_t element_type, int32_t poly_size,
                     int32_t vertex_size) {
    if (poly_size > 3 && !merge_convex_faces(mesh, poly_size)) {
        tess->status = STATUS_OUT_OF_MEMORY;
        return;
    }
    // -1 marks a vertex as not yet numbered. Those touched by no inside face keep it and are left
    // out of the output.
    for (MeshVertex* v = mesh->v_head.next; v != &mesh->v_head; v = v->next) {
        v->n = -1;
    }
    int32_t vertex_count = 0;
    int32_t face_count   = 0;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        f->n = -1;
        if (!f->inside) continue;
        MeshHalfEdge* edge = f->an_edge;
        do {
            if (edge->org->n == -1) {
                // Numbers follow the first visit, and shared vertices get one only: two triangles
                // with a common edge yield 4 vertices, not 6.
                edge->org->n = vertex_count++;
            }
            edge = edge->lnext;
        } while (edge != f->an_edge);
        f->n = face_count++;
    }

    const bool     connected       = element_type == ELEMENTS_CONNECTED_POLYGONS;
    // Connected elements hold poly_size vertex indices followed by poly_size neighbours, so
    // triangles take 6 entries each.
    const uint64_t element_stride  = static_cast<uint64_t>(poly_size) * (connected ? 2 : 1);
    tess->element_count            = face_count;
    tess->elements = allocate_array<int32_t>(tess, static_cast<uint64_t>(face_count) * element_stride);
    if (tess->elements == nullptr) {
        tess->status = STATUS_OUT_OF_MEMORY;
        return;
    }
    tess->vertex_count = vertex_count;
    if (!allocate_vertex_arrays(tess, vertex_count, vertex_size)) return;

    for (MeshVertex* v = mesh->v_head.next; v != &mesh->v_head; v = v->next) {
        if (v->n != -1) {
            write_coords(tess->vertices + static_cast<size_t>(v->n) * vertex_size, v, vertex_size);
            // Vertices the sweep created at crossings have idx -1, as no input vertex corresponds
            // to them.
            tess->vertex_indices[v->n] = v->idx;
        }
    }

    int32_t* out = tess->elements;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        if (!f->inside) continue;
        // A face never has more vertices than poly_size after triangulation
        // and merging; the bound keeps a broken mesh from writing past the
        // element.
        MeshHalfEdge* edge    = f->an_edge;
        int32_t       written = 0;
        do {
            if (written < poly_size) {
                out[written++] = edge->org->n;
            }
            edge = edge->lnext;
        } while (edge != f->an_edge);
        // Fills unused slots so that elements keep a fixed stride: a triangle with poly_size 6
        // ends in three INDEX_NONE.
        for (; written < poly_size; ++written) out[written] = INDEX_NONE;
        out += poly_size;
        if (connected) {
            // Starting again from an_edge lines the two halves up: neighbour i lies across the
            // edge that leaves vertex i.
            edge    = f->an_edge;
            written = 0;
            do {
                if (written < poly_size) {
                    out[written++] = neighbour_face(edge);
                }
                edge = edge->lnext;
            } while (edge != f->an_edge);
            for (; written < poly_size; ++written) out[written] = INDEX_NONE;
            out += poly_size;
        }
    }
}

// Writes each inside face as one closed contour. Vertices are not shared here: one that lies on
// two faces is written twice.
void output_contours(TESStesselator* tess, TessMesh* mesh, int32_t vertex_size) {
    int32_t vertex_count  = 0;
    int32_t element_count = 0;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        if (!f->inside) continue;
        // Counts the same rings the second pass walks, so the arrays fit exactly what is written.
        vertex_count += count_face_vertices(f);
        ++element_count;
    }
    tess->vertex_count  = vertex_count;
    tess->element_count = element_count;
    tess->elements      = allocate_array<int32_t>(tess, static_cast<uint64_t>(element_count) * 2);
    if (tess->elements == nullptr) {
        tess->status = STATUS_OUT_OF_MEMORY;
        return;
    }
    if (!allocate_vertex_arrays(tess, vertex_count, vertex_size)) return;

    float*   verts    = tess->vertices;
    int32_t* indices  = tess->vertex_indices;
    int32_t* elements = tess->elements;
    int32_t  start    = 0;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        if (!f->inside) continue;
        int32_t       count = 0;
        MeshHalfEdge* edge  = f->an_edge;
        do {
            write_coords(verts, edge->org, vertex_size);
            verts += vertex_size;
            *indices++ = edge->org->idx;
            ++count;
            edge = edge->lnext;
        } while (edge != f->an_edge);
        *elements++ = start;
        *elements++ = count;
        // Elements are pairs of first vertex and count, so faces of 4 and 3 vertices give (0, 4)
        // and (4, 3).
        start += count;
    }
}

} // namespace velumo
