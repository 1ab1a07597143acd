// Public entry of the sweep-line tessellator: creation, contour input with
// validation, projection onto the sweep plane, the tessellation pipeline and
// its error recovery.
//
// Recovery: the sweep and triangulation throw TessAbort on a failed
// allocation. tessTesselate catches it (and anything else) and discards the
// whole run, mesh, dictionary, queue and active regions, so that a failure
// never leaks into the next batch of contours and memory does not build up.
#include "velumo/graphics/tessellation/Tessellator.h"

#include "velumo/graphics/tessellation/TessOutput.h"
#include "velumo/graphics/tessellation/TessSweep.h"
#include "velumo/graphics/tessellation/TesselatorState.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace velumo {

namespace {

// Turns polygon contours into triangles, polygons or boundary contours through a C-style interface
// around one long-lived tessellator object. Contours accumulate in the object's mesh, one vertex
// at a time, until a run projects them to the s, t plane, sweeps them, and hands the result to the
// output stage. The run uses up the mesh: success empties it and keeps it for the next batch,
// while an aborted run destroys it. The status field links the two halves, since an error recorded
// while adding contours makes later runs return 0. Memory goes through the allocator record stored
// in the object.
void* default_alloc(void*, uint32_t size) { return std::malloc(size); }
void* default_realloc(void*, void* pointer, uint32_t size) { return std::realloc(pointer, size); }
void  default_free(void*, void* pointer) { std::free(pointer); }

TessAllocator default_allocator() {
    TessAllocator allocator;
    allocator.alloc_fn   = default_alloc;
    allocator.realloc_fn = default_realloc;
    allocator.free_fn    = default_free;
    return allocator;
}

// The null check keeps a caller-supplied free_fn from being handed a null pointer, which it may
// not accept.
void release(TESStesselator* tess, void* pointer) {
    if (pointer != nullptr) {
        tess->allocator.free_fn(tess->allocator.user_data, pointer);
    }
}

// Each pointer is cleared after its release, so calling this again before new output exists does
// nothing.
void free_output(TESStesselator* tess) {
    release(tess, tess->vertices);
    tess->vertices = nullptr;
    release(tess, tess->elements);
    tess->elements = nullptr;
    release(tess, tess->vertex_indices);
    tess->vertex_indices = nullptr;
}

// Drops everything an abandoned run left behind. Every live active region sits
// in the dictionary, so handing the dictionary's keys back to the region pool
// before destroying it keeps that pool from growing run after run.
void discard_run(TESStesselator* tess) {
    if (tess->dict != nullptr) {
        // The node list is circular and head is its end marker, so the walk stops on returning to
        // it.
        for (DictNode* node = tess->dict->head.next; node != &tess->dict->head; node = node->next) {
            if (node->key != nullptr) {
                pool_free(tess->region_pool, node->key);
            }
        }
        dict_destroy(&tess->allocator, tess->dict);
        tess->dict = nullptr;
    }
    queue_destroy(&tess->allocator, tess->queue);
    tess->queue = nullptr;
    mesh_destroy(&tess->allocator, tess->mesh);
    tess->mesh  = nullptr;
    // The event is a vertex of the mesh just destroyed, so the pointer must go with it.
    tess->event = nullptr;
}

// Both comparisons are false for NaN, so it is rejected too. Rewriting this as a negated
// out-of-range test would let NaN through.
bool coordinate_valid(float c) { return c >= -TESS_COORD_LIMIT && c <= TESS_COORD_LIMIT; }

// Index of the component with the largest magnitude, the lower index winning a tie: (1, -5, 2)
// gives 1 and (3, 3, 0) gives 0.
int long_axis(const float v[3]) {
    int i = 0;
    if (std::fabs(v[1]) > std::fabs(v[0])) i = 1;
    if (std::fabs(v[2]) > std::fabs(v[i])) i = 2;
    return i;
}

int short_axis(const float v[3]) {
    int i = 0;
    if (std::fabs(v[1]) < std::fabs(v[0])) i = 1;
    if (std::fabs(v[2]) < std::fabs(v[i])) i = 2;
    return i;
}

// Estimates a normal from the points alone: it finds the extreme vertices on each axis, takes the
// widest axis, and crosses that extent with the offset to each vertex. The result is not unit
// length, and its sign is arbitrary until check_orientation settles it. Empty input and coinciding
// points fall back to the z axis.
void compute_normal(TESStesselator* tess, float norm[3]) {
    MeshVertex* v_head = &tess->mesh->v_head;
    MeshVertex* first  = v_head->next;
    if (first == v_head) {
        norm[0] = 0;
        norm[1] = 0;
        norm[2] = 1;
        return;
    }
    float       min_val[3], max_val[3];
    MeshVertex* min_vert[3];
    MeshVertex* max_vert[3];
    for (int i = 0; i < 3; ++i) {
        min_val[i] = max_val[i] = first->coords[i];
        min_vert[i] = max_vert[i] = first;
    }
    for (MeshVertex* v = first->next; v != v_head; v = v->next) {
        for (int i = 0; i < 3; ++i) {
            const float c = v->coords[i];
            if (c < min_val[i]) {
                min_val[i]  = c;
                min_vert[i] = v;
            }
            if (c > max_val[i]) {
                max_val[i]  = c;
                max_vert[i] = v;
            }
        }
    }
    int i = 0;
    if (max_val[1] - min_val[1] > max_val[0] - min_val[0]) i = 1;
    if (max_val[2] - min_val[2] > max_val[i] - min_val[i]) i = 2;
    // The widest axis has no extent, so all vertices coincide and no direction can be derived.
    if (min_val[i] >= max_val[i]) {
        norm[0] = 0;
        norm[1] = 0;
        norm[2] = 1;
        return;
    }

    // The normal of the largest triangle formed by the extreme pair on the
    // widest axis and any third vertex.
    const MeshVertex* v1 = min_vert[i];
    const MeshVertex* v2 = max_vert[i];
    float             d1[3];
    for (int k = 0; k < 3; ++k) d1[k] = v1->coords[k] - v2->coords[k];
    float max_len2 = 0;
    for (MeshVertex* v = first; v != v_head; v = v->next) {
        float d2[3];
        for (int k = 0; k < 3; ++k) d2[k] = v->coords[k] - v2->coords[k];
        const float n[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2],
                            d1[0] * d2[1] - d1[1] * d2[0]};
        const float len2 = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // Starting from 0 with a strict comparison means norm is written only for a triangle of
        // non-zero area, so max_len2 still being 0 afterwards identifies the collinear case.
        if (len2 > max_len2) {
            max_len2 = len2;
            norm[0]  = n[0];
            norm[1]  = n[1];
            norm[2]  = n[2];
        }
    }
    if (max_len2 <= 0) {
        // All points on a line: any normal perpendicular to it will do.
        norm[0] = norm[1] = norm[2] = 0;
        // The unit vector of the axis along which the line extends least. For points along x, d1
        // is like (-5, 0, 0), short_axis returns 1 and the normal becomes (0, 1, 0).
        norm[short_axis(d1)]        = 1;
    }
}

// Makes the total signed area of the positively wound contours non-negative,
// so a computed normal never turns the caller's orientation inside out.
void check_orientation(TESStesselator* tess) {
    TessMesh* mesh = tess->mesh;
    float     area = 0;
    for (MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        MeshHalfEdge* e = f->an_edge;
        // A contour's twin edges carry opposite windings, so its loop is seen from both sides.
        // Counting only the positive side stops the two from cancelling out.
        if (e->winding <= 0) continue;
        do {
            // Sums to twice the signed area, positive for counterclockwise loops. The unit square
            // (0,0), (1,0), (1,1), (0,1) gives 0 + 0 + 2 + 0 = 2.
            area += (e->org->s - e->dst()->s) * (e->org->t + e->dst()->t);
            e = e->lnext;
        } while (e != f->an_edge);
    }
    if (area < 0) {
        for (MeshVertex* v = mesh->v_head.next; v != &mesh->v_head; v = v->next) {
            v->t = -v->t;
        }
        // The axis is flipped together with the vertices so that t_unit still describes how t was
        // obtained from the coordinates.
        for (float& c : tess->t_unit) c = -c;
    }
}

// Projects by dropping the axis where the normal is longest and using the other two as s and t, so
// no rotation or normalisation is needed. Fills s and t of every vertex, which the sweep requires,
// and then the bounds.
void project_polygon(TESStesselator* tess) {
    float      norm[3]  = {tess->normal[0], tess->normal[1], tess->normal[2]};
    // An all-zero normal is the request to derive one from the contours.
    const bool computed = norm[0] == 0 && norm[1] == 0 && norm[2] == 0;
    if (computed) {
        compute_normal(tess, norm);
    }
    const int i = long_axis(norm);
    for (int k = 0; k < 3; ++k) {
        tess->s_unit[k] = 0;
        tess->t_unit[k] = 0;
    }
    tess->s_unit[(i + 1) % 3] = 1;
    // The sign follows the normal so that orientation is kept. Normal (0, 0, 1) gives s = x, t =
    // y, while (0, 0, -1) gives s = x, t = -y.
    tess->t_unit[(i + 2) % 3] = norm[i] > 0 ? 1.0f : -1.0f;
    tess->t_unit[(i + 1) % 3] = norm[i] > 0 ? -0.0f : 0.0f;

    TessMesh* mesh = tess->mesh;
    for (MeshVertex* v = mesh->v_head.next; v != &mesh->v_head; v = v->next) {
        v->s = v->coords[0] * tess->s_unit[0] + v->coords[1] * tess->s_unit[1] + v->coords[2] * tess->s_unit[2];
        v->t = v->coords[0] * tess->t_unit[0] + v->coords[1] * tess->t_unit[1] + v->coords[2] * tess->t_unit[2];
    }
    // Only a computed normal has an arbitrary sign; one given by the caller already fixes the
    // orientation. This must precede the bounds below, because it may negate every t.
    if (computed) {
        check_orientation(tess);
    }

    bool first = true;
    for (MeshVertex* v = mesh->v_head.next; v != &mesh->v_head; v = v->next) {
        if (first) {
            tess->bmin[0] = tess->bmax[0] = v->s;
            tess->bmin[1] = tess->bmax[1] = v->t;
            first         = false;
            continue;
        }
        if (v->s < tess->bmin[0]) tess->bmin[0] = v->s;
        if (v->s > tess->bmax[0]) tess->bmax[0] = v->s;
        if (v->t < tess->bmin[1]) tess->bmin[1] = v->t;
        if (v->t > tess->bmax[1]) tess->bmax[1] = v->t;
    }
}

// Steps 5 to 8 of a run; throws TessAbort when the run must be abandoned.
void run_pipeline(TESStesselator* tess, int32_t element_type, int32_t poly_size, int32_t vertex_size) {
    project_polygon(tess);
    if (!compute_interior(tess)) {
        throw TessAbort{};
    }
    TessMesh* mesh = tess->mesh;
    // Contour output needs only the inside and outside marks from the sweep, so it skips
    // triangulation, and the Delaunay option has no effect on it.
    if (element_type == ELEMENTS_BOUNDARY_CONTOURS) {
        if (!set_winding_number(mesh, 1, true)) throw TessAbort{};
        output_contours(tess, mesh, vertex_size);
    } else {
        if (!tessellate_interior(mesh)) throw TessAbort{};
        if (tess->delaunay) {
            refine_delaunay(mesh, &tess->allocator);
        }
        output_polygons(tess, mesh, element_type, poly_size, vertex_size);
    }
}

} // namespace

// Returns null when the allocator lacks alloc_fn or free_fn, or when an allocation fails. A
// caller's record is copied, so it need not outlive the call.
TESStesselator* tessNewTess(const TessAllocator* allocator) {
    TessAllocator record = allocator != nullptr ? *allocator : default_allocator();
    if (record.alloc_fn == nullptr || record.free_fn == nullptr) {
        return nullptr;
    }
    void* memory = record.alloc_fn(record.user_data, sizeof(TESStesselator));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* tess = new (memory) TESStesselator{};
    if (record.edge_bucket_size == 0) record.edge_bucket_size = 512;
    if (record.vertex_bucket_size == 0) record.vertex_bucket_size = 512;
    if (record.face_bucket_size == 0) record.face_bucket_size = 256;
    if (record.dict_bucket_size == 0) record.dict_bucket_size = 512;
    // Zero selects the default, and other region bucket sizes are clamped to 16 to 4096: 5 becomes
    // 16 and 10000 becomes 4096.
    if (record.region_bucket_size == 0) {
        record.region_bucket_size = 256;
    } else if (record.region_bucket_size < 16) {
        record.region_bucket_size = 16;
    } else if (record.region_bucket_size > 4096) {
        record.region_bucket_size = 4096;
    }
    // Stored before the pool is created, because the pool is given the address of this member
    // rather than of the local record.
    tess->allocator    = record;
    tess->winding_rule = WINDING_ODD;
    tess->region_pool  = pool_create(&tess->allocator, "Regions", sizeof(ActiveRegion),
                                     static_cast<uint32_t>(tess->allocator.region_bucket_size));
    if (tess->region_pool == nullptr) {
        record.free_fn(record.user_data, tess);
        return nullptr;
    }
    return tess;
}

void tessDeleteTess(TESStesselator* tess) {
    if (tess == nullptr) {
        return;
    }
    // Has to come before the region pool is destroyed, since it hands the live regions back to
    // that pool.
    discard_run(tess);
    mesh_destroy(&tess->allocator, tess->spare_mesh);
    dict_destroy(&tess->allocator, tess->spare_dict);
    pool_destroy(tess->region_pool);
    free_output(tess);
    // Copied out because the record lives inside the very memory that is about to be freed.
    const TessAllocator allocator = tess->allocator;
    tess->~TESStesselator();
    allocator.free_fn(allocator.user_data, tess);
}

// The Delaunay option is read during a run, but contour reversal is read as vertices are added, so
// it affects only contours added afterwards. Unknown options are ignored.
void tessSetOption(TESStesselator* tess, int32_t option, int32_t value) {
    if (tess == nullptr) {
        return;
    }
    if (option == OPTION_CONSTRAINED_DELAUNAY) {
        tess->delaunay = value > 0 ? 1 : 0;
    } else if (option == OPTION_REVERSE_CONTOURS) {
        tess->reverse_contours = value > 0 ? 1 : 0;
    }
}

void tessAddContour(TESStesselator* tess, int32_t size, const void* pointer, int32_t stride, int32_t count) {
    if (tess == nullptr) {
        return;
    }
    // Once the status is set no run can succeed again; refusing further
    // contours keeps a long-lived tessellator's mesh from growing.
    if (tess->status != STATUS_OK) {
        return;
    }
    // A null mesh marks the start of a batch. The spare is moved, not shared, so mesh and
    // spare_mesh are never both set.
    if (tess->mesh == nullptr && tess->spare_mesh != nullptr) {
        tess->mesh       = tess->spare_mesh;
        tess->spare_mesh = nullptr;
    }
    if (tess->mesh == nullptr) {
        tess->mesh = mesh_create(&tess->allocator);
        if (tess->mesh == nullptr) {
            tess->status = STATUS_OUT_OF_MEMORY;
            return;
        }
    }
    if (count > 0 && pointer == nullptr) {
        tess->status = STATUS_INVALID_INPUT;
        return;
    }
    // With two components per vertex, the third coordinate keeps its initial 0.
    const int   dimensions = size > 2 ? 3 : 2;
    const auto* bytes      = static_cast<const unsigned char*>(pointer);
    MeshHalfEdge* e        = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        float coords[3] = {0, 0, 0};
        // The stride is in bytes. Widening to 64 bits first keeps the offset from overflowing:
        // vertex 200000000 at stride 16 lies at 3200000000, beyond int32_t. Copying bytes also
        // puts no alignment demand on the caller's data.
        std::memcpy(coords, bytes + static_cast<int64_t>(i) * stride, sizeof(float) * dimensions);
        for (int k = 0; k < dimensions; ++k) {
            if (!coordinate_valid(coords[k])) {
                // Vertices already added from this contour stay in the mesh, but the status set
                // here keeps a run from ever using them.
                tess->status = STATUS_INVALID_INPUT;
                return;
            }
        }
        if (e == nullptr) {
            // The first vertex: an edge spliced to its own twin, a loop of one vertex.
            e = mesh_make_edge(tess->mesh);
            if (e == nullptr || !mesh_splice(tess->mesh, e, e->sym)) {
                tess->status = STATUS_OUT_OF_MEMORY;
                return;
            }
        } else {
            if (mesh_split_edge(tess->mesh, e) == nullptr) {
                tess->status = STATUS_OUT_OF_MEMORY;
                return;
            }
            // The split puts the new vertex at the origin of the following edge, so stepping there
            // makes e->org the vertex to fill in.
            e = e->lnext;
        }
        e->org->coords[0] = coords[0];
        e->org->coords[1] = coords[1];
        e->org->coords[2] = coords[2];
        e->org->idx       = tess->vertex_index_counter++;
        // Crossing the edge changes the winding number by one, and the twin holds the opposite
        // value so that crossing back undoes it. Reversal swaps the two signs.
        e->winding        = tess->reverse_contours ? -1 : 1;
        e->sym->winding   = tess->reverse_contours ? 1 : -1;
    }
}

// Runs one batch and returns 1 on success, 0 otherwise. Output of the previous run is released
// first, even if this run then fails, so pointers obtained earlier become invalid on every call
// with a tessellator.
int32_t tessTesselate(TESStesselator* tess, int32_t winding_rule, int32_t element_type, int32_t poly_size,
                      int32_t vertex_size, const float* normal) {
    if (tess == nullptr) {
        return 0;
    }
    free_output(tess);
    // The vertices in the mesh already hold their indices, so this only restarts numbering at 0
    // for the next batch.
    tess->vertex_index_counter = 0;
    // With a null argument, the normal stored by an earlier call stays in effect.
    if (normal != nullptr) {
        tess->normal[0] = normal[0];
        tess->normal[1] = normal[1];
        tess->normal[2] = normal[2];
    }
    tess->winding_rule = winding_rule;
    vertex_size        = vertex_size < 2 ? 2 : (vertex_size > 3 ? 3 : vertex_size);
    // Fewer than three places per polygon cannot hold a triangle.
    poly_size = poly_size < 3 ? 3 : poly_size;

    if (tess->status != STATUS_OK || tess->mesh == nullptr) {
        return 0;
    }
    try {
        run_pipeline(tess, element_type, poly_size, vertex_size);
    } catch (...) {
        discard_run(tess);
        return 0;
    }
    mesh_reset(tess->mesh);
    tess->spare_mesh = tess->mesh;
    tess->mesh       = nullptr;
    // The status was STATUS_OK on entry, so any other value here was set during the run itself.
    return tess->status == STATUS_OK ? 1 : 0;
}

int32_t        tessGetVertexCount(const TESStesselator* tess) { return tess ? tess->vertex_count : 0; }
// The returned array belongs to the tessellator and lasts until the next tessTesselate or
// tessDeleteTess.
const float*   tessGetVertices(const TESStesselator* tess) { return tess ? tess->vertices : nullptr; }
const int32_t* tessGetVertexIndices(const TESStesselator* tess) { return tess ? tess->vertex_indices : nullptr; }
int32_t        tessGetElementCount(const TESStesselator* tess) { return tess ? tess->element_count : 0; }
const int32_t* tessGetElements(const TESStesselator* tess) { return tess ? tess->elements : nullptr; }
int32_t        tessGetStatus(const TESStesselator* tess) { return tess ? tess->status : 0; }

} // namespace velumo
