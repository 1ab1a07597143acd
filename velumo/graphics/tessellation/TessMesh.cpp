// Half-edge mesh operations; see TessMesh.h.
//
// Every operation takes the pool items it needs before it changes anything, so
// a failed allocation leaves the mesh as it was whenever possible.
#include "velumo/graphics/tessellation/TessMesh.h"

#include <algorithm>
#include <functional>
#include <new>

namespace velumo {

namespace {

// Keeps a bucket size usable whatever the caller left in it: 0 becomes 16 and 100000 becomes 4096.
int32_t clamp_bucket(int32_t value) { return std::clamp(value, 16, 4096); }

MeshVertex* new_vertex(TessMesh* mesh) {
    void* memory = pool_alloc(mesh->vertex_pool);
    return memory ? new (memory) MeshVertex{} : nullptr;
}

MeshFace* new_face(TessMesh* mesh) {
    void* memory = pool_alloc(mesh->face_pool);
    return memory ? new (memory) MeshFace{} : nullptr;
}

// Picks the half at the lower address, which is the start of the pair and so the address the pool
// knows. std::less gives a defined order even for pointers that do not share an array.
MeshHalfEdge* first_half(MeshHalfEdge* e) { return std::less<MeshHalfEdge*>()(e->sym, e) ? e->sym : e; }

// Exchanges a.onext and b.onext, joining or splitting both the vertex rings and
// the face loops of a and b.
void splice_rings(MeshHalfEdge* a, MeshHalfEdge* b) {
    // Both onext values are read before either is overwritten. The lnext updates keep the rule
    // e->onext->sym->lnext == e, which mesh_is_valid checks in another form. Repeating the same
    // call undoes it.
    MeshHalfEdge* a_onext = a->onext;
    MeshHalfEdge* b_onext = b->onext;
    a_onext->sym->lnext   = b;
    b_onext->sym->lnext   = a;
    a->onext              = b_onext;
    b->onext              = a_onext;
}

// A fresh edge pair inserted into the edge list just before `before`.
MeshHalfEdge* make_edge_pair(TessMesh* mesh, MeshHalfEdge* before) {
    void* memory = pool_alloc(mesh->edge_pool);
    if (memory == nullptr) {
        return nullptr;
    }
    auto*         pair = new (memory) MeshEdgePair{};
    MeshHalfEdge* e    = &pair->e;
    MeshHalfEdge* esym = &pair->esym;
    before             = first_half(before);

    // The list is doubly linked through the halves: next of a first half leads to the following
    // pair, and next of its sym leads to the sym of the preceding pair.
    MeshHalfEdge* previous = before->sym->next;
    esym->next             = previous;
    previous->sym->next    = e;
    e->next                = before;
    before->sym->next      = esym;

    // The new edge stands alone: each half is the only one at its origin, and the two form one
    // loop. The origins and faces are not set here; the caller must fill them in.
    e->sym      = esym;
    e->onext    = e;
    e->lnext    = esym;
    esym->sym   = e;
    esym->onext = esym;
    esym->lnext = e;
    return e;
}

// Walks the whole onext ring to set org, so the ring must already have its final shape: callers
// splice first and make the vertex afterwards.
void make_vertex(MeshVertex* v, MeshHalfEdge* e_orig, MeshVertex* before) {
    MeshVertex* previous = before->prev;
    v->prev              = previous;
    previous->next       = v;
    v->next              = before;
    before->prev         = v;
    v->an_edge           = e_orig;
    MeshHalfEdge* e      = e_orig;
    do {
        e->org = v;
        e      = e->onext;
    } while (e != e_orig);
}

void make_face(MeshFace* f, MeshHalfEdge* e_orig, MeshFace* before) {
    MeshFace* previous = before->prev;
    f->prev            = previous;
    previous->next     = f;
    f->next            = before;
    before->prev       = f;
    f->an_edge         = e_orig;
    f->n               = -1;
    // A face cut from another is made with the old face as `before`, so it inherits whether that
    // one is inside; one made at the list head gets the head's false.
    f->inside          = before->inside;
    MeshHalfEdge* e    = e_orig;
    do {
        e->lface = f;
        e        = e->lnext;
    } while (e != e_orig);
}

// The reverse of make_vertex: the walk follows v's present ring, so this has to run before a
// splice changes it. A null replacement is for an edge that is itself about to be removed.
void kill_vertex(TessMesh* mesh, MeshVertex* v, MeshVertex* replacement) {
    MeshHalfEdge* e_start = v->an_edge;
    MeshHalfEdge* e       = e_start;
    do {
        e->org = replacement;
        e      = e->onext;
    } while (e != e_start);
    v->prev->next = v->next;
    v->next->prev = v->prev;
    pool_free(mesh->vertex_pool, v);
}

// Needs the face's loop intact, just as kill_vertex needs the ring; mesh_zap_face therefore cannot
// use it and unlinks its face by hand.
void kill_face(TessMesh* mesh, MeshFace* f, MeshFace* replacement) {
    MeshHalfEdge* e_start = f->an_edge;
    MeshHalfEdge* e       = e_start;
    do {
        e->lface = replacement;
        e        = e->lnext;
    } while (e != e_start);
    f->prev->next = f->next;
    f->next->prev = f->prev;
    pool_free(mesh->face_pool, f);
}

// Only takes the pair out of the edge list and frees it. Both ends must already be detached from
// their vertex rings and face loops, or those would keep pointers into freed memory.
void kill_edge(TessMesh* mesh, MeshHalfEdge* e) {
    e                   = first_half(e);
    MeshHalfEdge* next  = e->next;
    MeshHalfEdge* prev  = e->sym->next;
    next->sym->next     = prev;
    prev->sym->next     = next;
    pool_free(mesh->edge_pool, e);
}

} // namespace

TessMesh* mesh_create(TessAllocator* allocator) {
    void* memory = allocator->alloc_fn(allocator->user_data, sizeof(TessMesh));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* mesh                    = new (memory) TessMesh{};
    // The clamped sizes are written back, so the caller's allocator changes too.
    allocator->edge_bucket_size   = clamp_bucket(allocator->edge_bucket_size);
    allocator->vertex_bucket_size = clamp_bucket(allocator->vertex_bucket_size);
    allocator->face_bucket_size   = clamp_bucket(allocator->face_bucket_size);
    mesh->edge_pool   = pool_create(allocator, "Mesh Edges", sizeof(MeshEdgePair), allocator->edge_bucket_size);
    mesh->vertex_pool = pool_create(allocator, "Mesh Vertices", sizeof(MeshVertex), allocator->vertex_bucket_size);
    mesh->face_pool   = pool_create(allocator, "Mesh Faces", sizeof(MeshFace), allocator->face_bucket_size);
    if (!mesh->edge_pool || !mesh->vertex_pool || !mesh->face_pool) {
        mesh_destroy(allocator, mesh);
        return nullptr;
    }
    // An empty list is a head linked to itself, which lets insertion and removal do without null
    // checks.
    mesh->v_head.next = mesh->v_head.prev = &mesh->v_head;
    mesh->f_head.next = mesh->f_head.prev = &mesh->f_head;
    mesh->f_head.inside                   = false;
    MeshHalfEdge* e                       = &mesh->e_head.e;
    MeshHalfEdge* esym                    = &mesh->e_head.esym;
    e->next                               = e;
    e->sym                                = esym;
    esym->next                            = esym;
    esym->sym                             = e;
    return mesh;
}

// Each vertex, face and edge handed out before this call becomes invalid. The mesh and its pools
// stay for reuse; the heads' sym links and the face head's flag keep their values from
// mesh_create.
void mesh_reset(TessMesh* mesh) {
    pool_reset(mesh->edge_pool);
    pool_reset(mesh->vertex_pool);
    pool_reset(mesh->face_pool);
    mesh->v_head.next = mesh->v_head.prev = &mesh->v_head;
    mesh->f_head.next = mesh->f_head.prev = &mesh->f_head;
    mesh->e_head.e.next                   = &mesh->e_head.e;
    mesh->e_head.esym.next                = &mesh->e_head.esym;
}

void mesh_destroy(const TessAllocator* allocator, TessMesh* mesh) {
    if (mesh == nullptr) {
        return;
    }
    // The pools go before the mesh, since their pointers are stored in it. The allocator has to
    // match the one given to mesh_create, because its free_fn releases the mesh block.
    pool_destroy(mesh->edge_pool);
    pool_destroy(mesh->vertex_pool);
    pool_destroy(mesh->face_pool);
    allocator->free_fn(allocator->user_data, mesh);
}

// Makes a lone edge with two vertices and a single face that borders both of its halves. A contour
// can be grown from it by splicing and splitting.
MeshHalfEdge* mesh_make_edge(TessMesh* mesh) {
    MeshVertex* v1 = new_vertex(mesh);
    MeshVertex* v2 = new_vertex(mesh);
    MeshFace*   f  = new_face(mesh);
    MeshHalfEdge* e = (v1 && v2 && f) ? make_edge_pair(mesh, &mesh->e_head.e) : nullptr;
    if (e == nullptr) {
        if (v1) pool_free(mesh->vertex_pool, v1);
        if (v2) pool_free(mesh->vertex_pool, v2);
        if (f) pool_free(mesh->face_pool, f);
        return nullptr;
    }
    make_vertex(v1, e, &mesh->v_head);
    make_vertex(v2, e->sym, &mesh->v_head);
    make_face(f, e, &mesh->f_head);
    return e;
}

// Different origins are merged into a's and a shared origin is split in two; the same goes,
// independently, for the left faces. In both cases a keeps its vertex and face, while b's are
// removed or b gets the new ones.
bool mesh_splice(TessMesh* mesh, MeshHalfEdge* a, MeshHalfEdge* b) {
    if (a == b) {
        return true;
    }
    const bool  joining_vertices = b->org != a->org;
    const bool  joining_loops    = b->lface != a->lface;
    // A split needs one new item and a merge needs none, so everything is allocated here, while
    // failure can still leave the mesh unchanged.
    MeshVertex* v                = joining_vertices ? nullptr : new_vertex(mesh);
    MeshFace*   f                = joining_loops ? nullptr : new_face(mesh);
    if ((!joining_vertices && v == nullptr) || (!joining_loops && f == nullptr)) {
        if (v) pool_free(mesh->vertex_pool, v);
        if (f) pool_free(mesh->face_pool, f);
        return false;
    }
    if (joining_vertices) {
        // The kills come before the splice because they walk b's old ring and loop.
        kill_vertex(mesh, b->org, a->org);
    }
    if (joining_loops) {
        kill_face(mesh, b->lface, a->lface);
    }
    splice_rings(b, a);
    if (!joining_vertices) {
        make_vertex(v, b, a->org);
        // The old an_edge may now lie in b's ring, so the vertex is pointed at an edge that surely
        // stayed with it; the face gets the same treatment below.
        a->org->an_edge = a;
    }
    if (!joining_loops) {
        make_face(f, b, a->lface);
        a->lface->an_edge = a;
    }
    return true;
}

// Between two different faces, removing the edge merges them into the right one. With the same
// face on both sides the loop may fall in two, and the second part needs a new face. Vertices left
// without an edge go as well.
bool mesh_delete_edge(TessMesh* mesh, MeshHalfEdge* e) {
    MeshHalfEdge* esym          = e->sym;
    const bool    joining_loops = e->lface != e->rface();
    MeshFace*     f             = nullptr;
    // If e is alone at its origin, removing it only shortens the loop, so no face is needed.
    if (!joining_loops && e->onext != e) {
        f = new_face(mesh);
        if (f == nullptr) {
            return false;
        }
    }
    if (joining_loops) {
        kill_face(mesh, e->lface, e->rface());
    }
    if (e->onext == e) {
        kill_vertex(mesh, e->org, nullptr);
    } else {
        // The face and the vertex may both refer to e through an_edge, so they are moved to
        // neighbours before e is cut out.
        e->rface()->an_edge = e->oprev();
        e->org->an_edge     = e->onext;
        splice_rings(e, e->oprev());
        if (!joining_loops) {
            make_face(f, e, e->lface);
        }
    }
    // The origin end of e is already free, so if this end has no other edge either, the remaining
    // loop is just this pair and its face goes too.
    if (esym->onext == esym) {
        kill_vertex(mesh, esym->org, nullptr);
        kill_face(mesh, esym->lface, nullptr);
    } else {
        e->lface->an_edge  = esym->oprev();
        esym->org->an_edge = esym->onext;
        splice_rings(esym, esym->oprev());
    }
    kill_edge(mesh, e);
    return true;
}

// Grows a dangling edge from the end of e to a new vertex. The new half becomes e->lnext, and both
// its sides lie in e's left face, so no face is made.
MeshHalfEdge* mesh_add_edge_vertex(TessMesh* mesh, MeshHalfEdge* e) {
    MeshVertex* v = new_vertex(mesh);
    if (v == nullptr) {
        return nullptr;
    }
    MeshHalfEdge* n = make_edge_pair(mesh, e);
    if (n == nullptr) {
        pool_free(mesh->vertex_pool, v);
        return nullptr;
    }
    splice_rings(n, e->lnext);
    n->org = e->dst();
    make_vertex(v, n->sym, n->org);
    n->lface = n->sym->lface = e->lface;
    return n;
}

// Afterwards e ends at the new vertex and the returned half, now e->lnext, runs from there to e's
// old end. The new vertex has no coordinates yet; the caller sets them.
MeshHalfEdge* mesh_split_edge(TessMesh* mesh, MeshHalfEdge* e) {
    MeshHalfEdge* temp = mesh_add_edge_vertex(mesh, e);
    if (temp == nullptr) {
        return nullptr;
    }
    MeshHalfEdge* n = temp->sym;
    // The first splice takes e off its old destination, and the second attaches it to the new
    // vertex.
    splice_rings(e->sym, e->sym->oprev());
    splice_rings(e->sym, n);
    e->sym->org           = n->org;
    // The old destination may have had e->sym as its an_edge, and that half now starts at the new
    // vertex.
    n->dst()->an_edge     = n->sym;
    n->sym->lface         = e->rface();
    // Both pieces must carry the same winding, or crossing one part of the old edge would count
    // differently from crossing the other.
    n->winding            = e->winding;
    n->sym->winding       = e->sym->winding;
    return n;
}

// The new edge runs from the end of a to the start of b. In the loop 0-1-2-3 with a = 0-1 and b =
// 3-0 it is 1-3: its left loop 1-3-0 gets the new face, and 1-2-3 keeps the old one. If a and b
// are on different loops, the loops merge and b's face is removed.
MeshHalfEdge* mesh_connect(TessMesh* mesh, MeshHalfEdge* a, MeshHalfEdge* b) {
    const bool joining_loops = b->lface != a->lface;
    MeshFace*  f             = nullptr;
    if (!joining_loops) {
        f = new_face(mesh);
        if (f == nullptr) {
            return nullptr;
        }
    }
    MeshHalfEdge* n = make_edge_pair(mesh, a);
    if (n == nullptr) {
        if (f) pool_free(mesh->face_pool, f);
        return nullptr;
    }
    MeshHalfEdge* nsym = n->sym;
    if (joining_loops) {
        kill_face(mesh, b->lface, a->lface);
    }
    splice_rings(n, a->lnext);
    splice_rings(nsym, b);
    n->org              = a->dst();
    nsym->org           = b->org;
    n->lface = nsym->lface = a->lface;
    // nsym stays on the old face's side whichever way the loop was cut, so it is a valid an_edge
    // even after make_face relabels the loop of n.
    a->lface->an_edge   = nsym;
    if (!joining_loops) {
        make_face(f, n, a->lface);
    }
    return n;
}

// Removes the face but keeps edges that still border another one, with a null lface on this side.
// An edge goes once both sides are null, along with any vertex it leaves bare. While such
// one-sided edges remain, mesh_is_valid returns false.
void mesh_zap_face(TessMesh* mesh, MeshFace* f) {
    MeshHalfEdge* e_start = f->an_edge;
    MeshHalfEdge* e_next  = e_start->lnext;
    MeshHalfEdge* e       = nullptr;
    do {
        e      = e_next;
        // Read ahead because e may be freed below. Starting after e_start makes e_start the last
        // edge handled, so the end test still works.
        e_next = e->lnext;
        e->lface = nullptr;
        if (e->rface() == nullptr) {
            if (e->onext == e) {
                kill_vertex(mesh, e->org, nullptr);
            } else {
                e->org->an_edge = e->onext;
                splice_rings(e, e->oprev());
            }
            MeshHalfEdge* esym = e->sym;
            if (esym->onext == esym) {
                kill_vertex(mesh, esym->org, nullptr);
            } else {
                esym->org->an_edge = esym->onext;
                splice_rings(esym, esym->oprev());
            }
            kill_edge(mesh, e);
        }
    } while (e != e_start);
    f->prev->next = f->next;
    f->next->prev = f->prev;
    pool_free(mesh->face_pool, f);
}

// Both faces must be triangles. The shared edge is turned to join the two opposite corners:
// triangles 0-1-2 and 1-0-3 sharing 0-1 become 3-2-0 and 2-3-1. Nothing is allocated, so it cannot
// fail.
void mesh_flip_edge(TessMesh*, MeshHalfEdge* edge) {
    MeshHalfEdge* a0 = edge;
    MeshHalfEdge* a1 = a0->lnext;
    MeshHalfEdge* a2 = a1->lnext;
    MeshHalfEdge* b0 = edge->sym;
    MeshHalfEdge* b1 = b0->lnext;
    MeshHalfEdge* b2 = b1->lnext;

    MeshVertex* a_org = a0->org;
    MeshVertex* a_opp = a2->org;
    MeshVertex* b_org = b0->org;
    MeshVertex* b_opp = b2->org;
    MeshFace*   fa    = a0->lface;
    MeshFace*   fb    = b0->lface;

    a0->org   = b_opp;
    a0->onext = b1->sym;
    b0->org   = a_opp;
    b0->onext = a1->sym;
    a2->onext = b0;
    b2->onext = a0;
    b1->onext = a2->sym;
    a1->onext = b2->sym;

    a0->lnext = a2;
    a2->lnext = b1;
    b1->lnext = a0;
    b0->lnext = b2;
    b2->lnext = a1;
    a1->lnext = b0;

    // One outer edge of each triangle changes sides; a2 and b2 keep their faces.
    a1->lface   = fb;
    b1->lface   = fa;
    fa->an_edge = a0;
    fb->an_edge = b0;
    // The edge no longer touches its old endpoints, so a vertex that used it as an_edge gets
    // another edge starting there.
    if (a_org->an_edge == a0) {
        a_org->an_edge = b1;
    }
    if (b_org->an_edge == b0) {
        b_org->an_edge = a1;
    }
}

// Checks the links in three passes, over faces, vertices and edges. Geometry is not looked at, and
// winding values are not compared.
bool mesh_is_valid(const TessMesh* mesh) {
    for (const MeshFace* f = mesh->f_head.next; f != &mesh->f_head; f = f->next) {
        if (f->next->prev != f || f->an_edge == nullptr) return false;
        const MeshHalfEdge* e = f->an_edge;
        do {
            if (e->sym == e || e->sym->sym != e || e->lnext->onext->sym != e || e->lface != f) return false;
            e = e->lnext;
        } while (e != f->an_edge);
    }
    for (const MeshVertex* v = mesh->v_head.next; v != &mesh->v_head; v = v->next) {
        if (v->next->prev != v || v->an_edge == nullptr) return false;
        const MeshHalfEdge* e = v->an_edge;
        do {
            if (e->sym == e || e->sym->sym != e || e->lnext->onext->sym != e || e->org != v) return false;
            e = e->onext;
        } while (e != v->an_edge);
    }
    const MeshHalfEdge* e_head = &mesh->e_head.e;
    for (const MeshHalfEdge* e = e_head->next; e != e_head; e = e->next) {
        // Going to the preceding pair and forward again must lead back to e, which tests both
        // directions of the edge list.
        if (e->sym->next->sym->next != e || e->org == nullptr || e->dst() == nullptr || e->lface == nullptr ||
            e->rface() == nullptr || e->lnext->onext->sym != e || e->sym->lnext->onext->sym != e->sym) {
            return false;
        }
    }
    return true;
}

} // namespace velumo
