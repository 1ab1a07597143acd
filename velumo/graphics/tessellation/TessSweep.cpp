// The sweep; see TessSweep.h for the invariants it keeps.
//
// The sweep line moves from small to large s. At each event the regions whose
// upper edge ends at the event are closed (their faces get their inside flag),
// the edges leaving the event to the right are inserted, and every region
// whose bounding edges changed is marked dirty and repaired from the bottom up
// (walk_dirty_regions): crossings are split at an intersection vertex that goes
// into the event queue, touching or overlapping edges are spliced together.
#include "velumo/graphics/tessellation/TessSweep.h"

#include "velumo/graphics/tessellation/TessGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>

namespace velumo {

namespace {

// ---- mesh operations that abandon the run on failure -----------------------

void splice(TESStesselator* tess, MeshHalfEdge* a, MeshHalfEdge* b) {
    if (!mesh_splice(tess->mesh, a, b)) throw TessAbort{};
}

MeshHalfEdge* split(TESStesselator* tess, MeshHalfEdge* e) {
    MeshHalfEdge* result = mesh_split_edge(tess->mesh, e);
    if (result == nullptr) throw TessAbort{};
    return result;
}

MeshHalfEdge* connect(TESStesselator* tess, MeshHalfEdge* a, MeshHalfEdge* b) {
    MeshHalfEdge* result = mesh_connect(tess->mesh, a, b);
    if (result == nullptr) throw TessAbort{};
    return result;
}

void delete_edge(TESStesselator* tess, MeshHalfEdge* e) {
    if (!mesh_delete_edge(tess->mesh, e)) throw TessAbort{};
}

// ---- regions ----------------------------------------------------------------

ActiveRegion* region_below(ActiveRegion* r) { return dict_key(dict_pred(r->node_up)); }
ActiveRegion* region_above(ActiveRegion* r) { return dict_key(dict_succ(r->node_up)); }

// The dictionary's sentinels make these neighbours exist; a missing one means
// the ordering broke down (non-finite arithmetic), and the run is abandoned.
ActiveRegion* region_below_checked(ActiveRegion* r) {
    ActiveRegion* below = region_below(r);
    if (below == nullptr) throw TessAbort{};
    return below;
}

ActiveRegion* region_above_checked(ActiveRegion* r) {
    ActiveRegion* above = region_above(r);
    if (above == nullptr) throw TessAbort{};
    return above;
}

void add_winding(MeshHalfEdge* dst, MeshHalfEdge* src) {
    dst->winding += src->winding;
    dst->sym->winding += src->sym->winding;
}

void delete_region(TESStesselator* tess, ActiveRegion* reg) {
    reg->e_up->active_region = nullptr;
    dict_delete(tess->dict, reg->node_up);
    pool_free(tess->region_pool, reg);
}

void fix_upper_edge(TESStesselator* tess, ActiveRegion* reg, MeshHalfEdge* new_edge) {
    delete_edge(tess, reg->e_up);
    reg->fix_upper_edge      = false;
    reg->e_up                = new_edge;
    new_edge->active_region  = reg;
}

ActiveRegion* top_left_region(TESStesselator* tess, ActiveRegion* reg) {
    MeshVertex* org = reg->e_up->org;
    do {
        reg = region_above_checked(reg);
    } while (reg->e_up->org == org);
    if (reg->fix_upper_edge) {
        MeshHalfEdge* e = connect(tess, region_below_checked(reg)->e_up->sym, reg->e_up->lnext);
        fix_upper_edge(tess, reg, e);
        reg = region_above_checked(reg);
    }
    return reg;
}

ActiveRegion* top_right_region(ActiveRegion* reg) {
    MeshVertex* dst = reg->e_up->dst();
    do {
        reg = region_above_checked(reg);
    } while (reg->e_up->dst() == dst);
    return reg;
}

ActiveRegion* add_region_below(TESStesselator* tess, ActiveRegion* above, MeshHalfEdge* e_new_up) {
    void* memory = pool_alloc(tess->region_pool);
    if (memory == nullptr) throw TessAbort{};
    auto* reg    = new (memory) ActiveRegion{};
    reg->e_up    = e_new_up;
    reg->node_up = dict_insert_before(tess->dict, above->node_up, reg);
    if (reg->node_up == nullptr) {
        pool_free(tess->region_pool, reg);
        throw TessAbort{};
    }
    e_new_up->active_region = reg;
    return reg;
}

void compute_winding(TESStesselator* tess, ActiveRegion* reg) {
    reg->winding_number = region_above_checked(reg)->winding_number + reg->e_up->winding;
    reg->inside         = is_winding_inside(tess->winding_rule, reg->winding_number);
}

void finish_region(TESStesselator* tess, ActiveRegion* reg) {
    MeshHalfEdge* e = reg->e_up;
    MeshFace*     f = e->lface;
    f->inside       = reg->inside;
    f->an_edge      = e;
    delete_region(tess, reg);
}

void sweep_event(TESStesselator* tess, MeshVertex* v);
void walk_dirty_regions(TESStesselator* tess, ActiveRegion* reg_up);

MeshHalfEdge* finish_left_regions(TESStesselator* tess, ActiveRegion* reg_first, ActiveRegion* reg_last) {
    ActiveRegion* reg_prev = reg_first;
    MeshHalfEdge* e_prev   = reg_first->e_up;
    while (reg_prev != reg_last) {
        reg_prev->fix_upper_edge = false;
        ActiveRegion* reg        = region_below_checked(reg_prev);
        MeshHalfEdge* e          = reg->e_up;
        if (e->org != e_prev->org) {
            if (!reg->fix_upper_edge) {
                finish_region(tess, reg_prev);
                break;
            }
            e = connect(tess, e_prev->lprev(), e->sym);
            fix_upper_edge(tess, reg, e);
        }
        if (e_prev->onext != e) {
            splice(tess, e->oprev(), e);
            splice(tess, e_prev, e);
        }
        finish_region(tess, reg_prev);
        e_prev   = reg->e_up;
        reg_prev = reg;
    }
    return e_prev;
}

bool check_for_right_splice(TESStesselator* tess, ActiveRegion* reg_up) {
    ActiveRegion* reg_lo = region_below_checked(reg_up);
    MeshHalfEdge* e_up   = reg_up->e_up;
    MeshHalfEdge* e_lo   = reg_lo->e_up;
    if (vert_leq(e_up->org, e_lo->org)) {
        if (edge_eval(e_lo->dst(), e_up->org, e_lo->org) > 0) return false;
        if (!vert_eq(e_up->org, e_lo->org)) {
            split(tess, e_lo->sym);
            splice(tess, e_up, e_lo->oprev());
            reg_up->dirty = reg_lo->dirty = true;
        } else if (e_up->org != e_lo->org) {
            queue_delete(tess->queue, e_up->org->pq_handle);
            splice(tess, e_lo->oprev(), e_up);
        }
    } else {
        if (edge_eval(e_up->dst(), e_lo->org, e_up->org) < 0) return false;
        region_above_checked(reg_up)->dirty = reg_up->dirty = true;
        split(tess, e_up->sym);
        splice(tess, e_lo->oprev(), e_up);
    }
    return true;
}

void splice_event_into_upper(TESStesselator* tess, ActiveRegion* reg_up, ActiveRegion* reg_lo);
void splice_event_into_lower(TESStesselator* tess, ActiveRegion* reg_up, ActiveRegion* reg_lo);

enum class LeftSplice { none, spliced, event_redone };

// A left end found on the other edge is joined to it. When that left end is
// the event itself, the edge it joins passes through the event and its right
// part must be sorted in among the event's right-going edges (only rounding
// can leave such an edge unsplit until now); the event is then processed again
// and the walk that called this is over. A temporary edge on either side
// keeps the plain splice: it must stay the only right-going edge of its vertex,
// and walk_dirty_regions drops it once the splice gives that vertex a real one.
LeftSplice check_for_left_splice(TESStesselator* tess, ActiveRegion* reg_up) {
    ActiveRegion* reg_lo  = region_below_checked(reg_up);
    MeshHalfEdge* e_up    = reg_up->e_up;
    MeshHalfEdge* e_lo    = reg_lo->e_up;
    const bool    fixable = reg_up->fix_upper_edge || reg_lo->fix_upper_edge;
    if (vert_leq(e_up->dst(), e_lo->dst())) {
        if (edge_eval(e_up->dst(), e_lo->dst(), e_up->org) < 0) return LeftSplice::none;
        if (e_lo->dst() == tess->event && !fixable) {
            splice_event_into_upper(tess, reg_up, reg_lo);
            return LeftSplice::event_redone;
        }
        region_above_checked(reg_up)->dirty = reg_up->dirty = true;
        MeshHalfEdge* e = split(tess, e_up);
        splice(tess, e_lo->sym, e);
        e->lface->inside = reg_up->inside;
    } else {
        if (edge_eval(e_lo->dst(), e_up->dst(), e_lo->org) > 0) return LeftSplice::none;
        if (e_up->dst() == tess->event && !fixable) {
            splice_event_into_lower(tess, reg_up, reg_lo);
            return LeftSplice::event_redone;
        }
        reg_up->dirty = reg_lo->dirty = true;
        MeshHalfEdge* e = split(tess, e_lo);
        splice(tess, e_up->lnext, e_lo->sym);
        e->rface()->inside = reg_up->inside;
    }
    return LeftSplice::spliced;
}

void add_right_edges(TESStesselator* tess, ActiveRegion* reg_up, MeshHalfEdge* e_first, MeshHalfEdge* e_last,
                     MeshHalfEdge* e_top_left, bool clean_up) {
    MeshHalfEdge* e = e_first;
    do {
        add_region_below(tess, reg_up, e->sym);
        e = e->onext;
    } while (e != e_last);

    if (e_top_left == nullptr) e_top_left = region_below_checked(reg_up)->e_up->rprev();
    ActiveRegion* reg_prev   = reg_up;
    MeshHalfEdge* e_prev     = e_top_left;
    bool          first_time = true;
    for (;;) {
        ActiveRegion* reg = region_below_checked(reg_prev);
        e                 = reg->e_up->sym;
        if (e->org != e_prev->org) break;
        if (e->onext != e_prev) {
            splice(tess, e->oprev(), e);
            splice(tess, e_prev->oprev(), e);
        }
        reg->winding_number = reg_prev->winding_number - e->winding;
        reg->inside         = is_winding_inside(tess->winding_rule, reg->winding_number);
        reg_prev->dirty     = true;
        if (!first_time && check_for_right_splice(tess, reg_prev)) {
            add_winding(e, e_prev);
            delete_region(tess, reg_prev);
            delete_edge(tess, e_prev);
        }
        first_time = false;
        reg_prev   = reg;
        e_prev     = e;
    }
    reg_prev->dirty = true;
    if (clean_up) walk_dirty_regions(tess, reg_prev);
}

// The event lies on (or, by rounding, just past) the upper edge, whose lower
// neighbour leaves the event: split the upper edge at the event, close the
// region it bounded on the left, and add its right part to the event's
// right-going edges, re-sorted with them.
void splice_event_into_upper(TESStesselator* tess, ActiveRegion* reg_up, ActiveRegion* reg_lo) {
    MeshHalfEdge* e_up = reg_up->e_up;
    MeshHalfEdge* e_lo = reg_lo->e_up;
    split(tess, e_up->sym);
    splice(tess, e_lo->sym, e_up);
    reg_up          = top_left_region(tess, reg_up);
    MeshHalfEdge* e = region_below_checked(reg_up)->e_up;
    finish_left_regions(tess, region_below_checked(reg_up), reg_lo);
    add_right_edges(tess, reg_up, e->oprev(), e, e, true);
}

// The same with the roles exchanged: the lower edge passes the event, whose
// right-going edges end at the upper one.
void splice_event_into_lower(TESStesselator* tess, ActiveRegion* reg_up, ActiveRegion* reg_lo) {
    MeshHalfEdge* e_up = reg_up->e_up;
    MeshHalfEdge* e_lo = reg_lo->e_up;
    split(tess, e_lo->sym);
    splice(tess, e_up->lnext, e_lo->oprev());
    reg_lo          = reg_up;
    reg_up          = top_right_region(reg_up);
    MeshHalfEdge* e = region_below_checked(reg_up)->e_up->rprev();
    reg_lo->e_up    = e_lo->oprev();
    e_lo            = finish_left_regions(tess, reg_lo, nullptr);
    add_right_edges(tess, reg_up, e_lo->onext, e_up->rprev(), e, true);
}

// An intersection vertex's coordinates: the crossing interpolated along each
// edge by its L1 distances in (s, t), the two edges weighted equally.
void add_vertex_weights(MeshVertex* isect, const MeshVertex* org, const MeshVertex* dst) {
    const float d_org = std::fabs(org->s - isect->s) + std::fabs(org->t - isect->t);
    const float d_dst = std::fabs(dst->s - isect->s) + std::fabs(dst->t - isect->t);
    const float sum   = d_org + d_dst;
    const float w_org = sum > 0 ? 0.5f * d_dst / sum : 0.25f;
    const float w_dst = sum > 0 ? 0.5f * d_org / sum : 0.25f;
    for (int i = 0; i < 3; ++i) isect->coords[i] += w_org * org->coords[i] + w_dst * dst->coords[i];
}

// About one unit in the last place of the largest coordinate of these points:
// how far float rounding alone can move a point off a line it lies on.
float rounding_scale(std::initializer_list<const MeshVertex*> points) {
    float largest = 0;
    for (const MeshVertex* p : points) largest = std::max({largest, std::fabs(p->s), std::fabs(p->t)});
    return largest * std::numeric_limits<float>::epsilon();
}

bool check_for_intersect(TESStesselator* tess, ActiveRegion* reg_up) {
    ActiveRegion* reg_lo  = region_below_checked(reg_up);
    MeshHalfEdge* e_up    = reg_up->e_up;
    MeshHalfEdge* e_lo    = reg_lo->e_up;
    MeshVertex*   org_up  = e_up->org;
    MeshVertex*   org_lo  = e_lo->org;
    MeshVertex*   dst_up  = e_up->dst();
    MeshVertex*   dst_lo  = e_lo->dst();
    MeshVertex*   event   = tess->event;

    if (org_up == org_lo) return false;
    if (std::min(org_up->t, dst_up->t) > std::max(org_lo->t, dst_lo->t)) return false;
    if (vert_leq(org_up, org_lo)) {
        if (edge_eval(dst_lo, org_up, org_lo) > 0) return false;
    } else {
        if (edge_eval(dst_up, org_lo, org_up) < 0) return false;
    }

    // Right ends on the same spot (from different contours, not merged until
    // that spot is the event) can only meet there. Nearly parallel edges left
    // to edge_intersect could come back with a point off both of them: its s
    // and t are interpolated with weights that are then mostly rounding noise.
    if (vert_eq(org_up, org_lo)) {
        check_for_right_splice(tess, reg_up);
        return false;
    }

    MeshVertex isect;
    edge_intersect(dst_up, org_up, dst_lo, org_lo, &isect);
    // The float crossing decides whether the edges meet at a vertex (on an
    // end point, or at or left of the event, where the steps below move it).
    // Where they do not, the crossing in double says where if the two differ
    // by more than a few units of rounding: the float one is then noise from
    // nearly parallel edges, often far off both. Where they agree, the float
    // one is as good and keeps the sweep's other float answers consistent
    // with it, as with the crossings it has always taken.
    MeshVertex* org_min = vert_leq(org_up, org_lo) ? org_up : org_lo;
    const bool  at_vertex = vert_eq(&isect, org_up) || vert_eq(&isect, org_lo) || vert_eq(&isect, dst_up) ||
                           vert_eq(&isect, dst_lo) || vert_leq(&isect, event) || vert_leq(org_min, &isect);
    const float rounding = rounding_scale({event, org_up, dst_up, org_lo, dst_lo});
    if (!at_vertex) {
        MeshVertex precise;
        edge_intersect_precise(dst_up, org_up, dst_lo, org_lo, &precise);
        if (std::fabs(precise.s - isect.s) > 4 * rounding || std::fabs(precise.t - isect.t) > 4 * rounding) {
            isect.s = precise.s;
            isect.t = precise.t;
        }
    }
    if (vert_leq(&isect, event)) {
        isect.s = event->s;
        isect.t = event->t;
    }
    if (vert_leq(org_min, &isect)) {
        isect.s = org_min->s;
        isect.t = org_min->t;
    }

    if (vert_eq(&isect, org_up) || vert_eq(&isect, org_lo)) {
        check_for_right_splice(tess, reg_up);
        return false;
    }

    // The event is itself a rounded point: an edge that passes it by less than
    // that rounding goes through it and is split there, rather than left
    // beside it with a sliver face a rounding error wide between them.
    const bool  up_through_event = !vert_eq(dst_up, event) && edge_eval(dst_up, event, &isect) >= -rounding;
    const bool  lo_through_event = !vert_eq(dst_lo, event) && edge_eval(dst_lo, event, &isect) <= rounding;
    if (up_through_event || lo_through_event) {
        // The crossing lies left of the event (rounding): split at the event.
        if (dst_lo == event) {
            splice_event_into_upper(tess, reg_up, reg_lo);
            return true;
        }
        if (dst_up == event) {
            splice_event_into_lower(tess, reg_up, reg_lo);
            return true;
        }
        if (up_through_event) {
            region_above_checked(reg_up)->dirty = reg_up->dirty = true;
            split(tess, e_up->sym);
            e_up->org->s = event->s;
            e_up->org->t = event->t;
        }
        if (lo_through_event) {
            reg_up->dirty = reg_lo->dirty = true;
            split(tess, e_lo->sym);
            e_lo->org->s = event->s;
            e_lo->org->t = event->t;
        }
        return false;
    }

    // General case: split both edges and join them at a new vertex, which the
    // queue hands out later.
    split(tess, e_up->sym);
    split(tess, e_lo->sym);
    splice(tess, e_lo->oprev(), e_up);
    MeshVertex* v = e_up->org;
    v->s          = isect.s;
    v->t          = isect.t;
    v->pq_handle  = queue_insert(&tess->allocator, tess->queue, v);
    if (v->pq_handle == HANDLE_INVALID) {
        queue_destroy(&tess->allocator, tess->queue);
        tess->queue = nullptr;
        throw TessAbort{};
    }
    v->coords[0] = v->coords[1] = v->coords[2] = 0;
    v->idx                                     = -1;
    add_vertex_weights(v, org_up, dst_up);
    add_vertex_weights(v, org_lo, dst_lo);
    region_above_checked(reg_up)->dirty = reg_up->dirty = reg_lo->dirty = true;
    return false;
}

void walk_dirty_regions(TESStesselator* tess, ActiveRegion* reg_up) {
    ActiveRegion* reg_lo = region_below_checked(reg_up);
    for (;;) {
        while (reg_lo->dirty) {
            reg_up = reg_lo;
            reg_lo = region_below_checked(reg_lo);
        }
        if (!reg_up->dirty) {
            reg_lo = reg_up;
            reg_up = region_above(reg_up);
            if (reg_up == nullptr || !reg_up->dirty) return;
        }
        reg_up->dirty       = false;
        MeshHalfEdge* e_up  = reg_up->e_up;
        MeshHalfEdge* e_lo  = reg_lo->e_up;

        const LeftSplice left =
            e_up->dst() != e_lo->dst() ? check_for_left_splice(tess, reg_up) : LeftSplice::none;
        if (left == LeftSplice::event_redone) return;
        if (left == LeftSplice::spliced) {
            if (reg_lo->fix_upper_edge) {
                delete_region(tess, reg_lo);
                delete_edge(tess, e_lo);
                reg_lo = region_below_checked(reg_up);
                e_lo   = reg_lo->e_up;
            } else if (reg_up->fix_upper_edge) {
                delete_region(tess, reg_up);
                delete_edge(tess, e_up);
                reg_up = region_above_checked(reg_lo);
                e_up   = reg_up->e_up;
            }
        }
        if (e_up->org != e_lo->org) {
            if (e_up->dst() != e_lo->dst() && !reg_up->fix_upper_edge && !reg_lo->fix_upper_edge &&
                (e_up->dst() == tess->event || e_lo->dst() == tess->event)) {
                if (check_for_intersect(tess, reg_up)) return;
            } else {
                check_for_right_splice(tess, reg_up);
            }
        }
        if (e_up->org == e_lo->org && e_up->dst() == e_lo->dst()) {
            add_winding(e_lo, e_up);
            delete_region(tess, reg_up);
            delete_edge(tess, e_up);
            reg_up = region_above_checked(reg_lo);
        }
    }
}

void connect_right_vertex(TESStesselator* tess, ActiveRegion* reg_up, MeshHalfEdge* e_bottom_left) {
    MeshHalfEdge* e_top_left = e_bottom_left->onext;
    ActiveRegion* reg_lo     = region_below_checked(reg_up);
    MeshHalfEdge* e_up       = reg_up->e_up;
    MeshHalfEdge* e_lo       = reg_lo->e_up;
    bool          degenerate = false;

    if (e_up->dst() != e_lo->dst()) check_for_intersect(tess, reg_up);
    if (vert_eq(e_up->org, tess->event)) {
        splice(tess, e_top_left->oprev(), e_up);
        reg_up     = top_left_region(tess, reg_up);
        e_top_left = region_below_checked(reg_up)->e_up;
        finish_left_regions(tess, region_below_checked(reg_up), reg_lo);
        degenerate = true;
    }
    if (vert_eq(e_lo->org, tess->event)) {
        splice(tess, e_bottom_left, e_lo->oprev());
        e_bottom_left = finish_left_regions(tess, reg_lo, nullptr);
        degenerate    = true;
    }
    if (degenerate) {
        add_right_edges(tess, reg_up, e_bottom_left->onext, e_top_left, e_top_left, true);
        return;
    }

    // Connect to the nearer right-hand origin with a temporary edge, replaced
    // once a real right-going edge shows up.
    MeshHalfEdge* target = vert_leq(e_lo->org, e_up->org) ? e_lo->oprev() : e_up;
    MeshHalfEdge* e_new  = connect(tess, e_bottom_left->lprev(), target);
    add_right_edges(tess, reg_up, e_new, e_new->onext, e_new->onext, false);
    e_new->sym->active_region->fix_upper_edge = true;
    walk_dirty_regions(tess, reg_up);
}

void connect_left_degenerate(TESStesselator* tess, ActiveRegion* reg_up, MeshVertex* v) {
    MeshHalfEdge* e = reg_up->e_up;
    if (vert_eq(e->org, v)) {
        // v merges into the unprocessed e.org, handled when that leaves the queue.
        splice(tess, e, v->an_edge);
        return;
    }
    if (!vert_eq(e->dst(), v)) {
        // v lies in the interior of e: split e and join v to the new vertex.
        split(tess, e->sym);
        if (reg_up->fix_upper_edge) {
            delete_edge(tess, e->onext);
            reg_up->fix_upper_edge = false;
        }
        splice(tess, v->an_edge, e);
        sweep_event(tess, v);
        return;
    }
    // v coincides with the already processed e.dst.
    reg_up                     = top_right_region(reg_up);
    ActiveRegion* reg          = region_below_checked(reg_up);
    MeshHalfEdge* e_top_right  = reg->e_up->sym;
    MeshHalfEdge* e_top_left   = e_top_right->onext;
    MeshHalfEdge* e_last       = e_top_left;
    if (reg->fix_upper_edge) {
        delete_region(tess, reg);
        delete_edge(tess, e_top_right);
        e_top_right = e_top_left->oprev();
    }
    splice(tess, v->an_edge, e_top_right);
    if (!edge_goes_left(e_top_left)) e_top_left = nullptr;
    add_right_edges(tess, reg_up, e_top_right->onext, e_last, e_top_left, true);
}

void connect_left_vertex(TESStesselator* tess, MeshVertex* v) {
    ActiveRegion probe;
    probe.e_up             = v->an_edge->sym;
    ActiveRegion* reg_up   = dict_key(dict_search(tess->dict, &probe));
    if (reg_up == nullptr) {
        throw TessAbort{};
    }
    ActiveRegion* reg_lo = region_below(reg_up);
    if (reg_lo == nullptr) return;
    MeshHalfEdge* e_up = reg_up->e_up;
    MeshHalfEdge* e_lo = reg_lo->e_up;

    if (edge_eval(e_up->dst(), v, e_up->org) == 0) {
        connect_left_degenerate(tess, reg_up, v);
        return;
    }

    ActiveRegion* reg = vert_leq(e_lo->dst(), e_up->dst()) ? reg_up : reg_lo;
    if (reg_up->inside || reg->fix_upper_edge) {
        MeshHalfEdge* e_new;
        if (reg == reg_up) {
            e_new = connect(tess, v->an_edge->sym, e_up->lnext);
        } else {
            e_new = connect(tess, e_lo->dnext(), v->an_edge)->sym;
        }
        if (reg->fix_upper_edge) {
            fix_upper_edge(tess, reg, e_new);
        } else {
            compute_winding(tess, add_region_below(tess, reg_up, e_new));
        }
        sweep_event(tess, v);
    } else {
        // v lies outside: its right-going edges bound no interior on their left.
        add_right_edges(tess, reg_up, v->an_edge, v->an_edge, nullptr, true);
    }
}

void sweep_event(TESStesselator* tess, MeshVertex* v) {
    tess->event     = v;
    MeshHalfEdge* e = v->an_edge;
    while (e->active_region == nullptr) {
        e = e->onext;
        if (e == v->an_edge) {
            connect_left_vertex(tess, v);
            return;
        }
    }
    ActiveRegion* reg_up        = top_left_region(tess, e->active_region);
    ActiveRegion* reg           = region_below_checked(reg_up);
    MeshHalfEdge* e_top_left    = reg->e_up;
    MeshHalfEdge* e_bottom_left = finish_left_regions(tess, reg, nullptr);
    if (e_bottom_left->onext == e_top_left) {
        connect_right_vertex(tess, reg_up, e_bottom_left);
    } else {
        add_right_edges(tess, reg_up, e_bottom_left->onext, e_top_left, e_top_left, true);
    }
}

void add_sentinel(TESStesselator* tess, float smin, float smax, float t) {
    void* memory = pool_alloc(tess->region_pool);
    if (memory == nullptr) throw TessAbort{};
    auto*         reg = new (memory) ActiveRegion{};
    MeshHalfEdge* e   = mesh_make_edge(tess->mesh);
    if (e == nullptr) {
        pool_free(tess->region_pool, reg);
        throw TessAbort{};
    }
    e->org->s         = smax;
    e->org->t         = t;
    e->dst()->s       = smin;
    e->dst()->t       = t;
    tess->event       = e->dst();
    reg->e_up         = e;
    reg->sentinel     = true;
    reg->node_up      = dict_insert(tess->dict, reg);
    if (reg->node_up == nullptr) {
        pool_free(tess->region_pool, reg);
        throw TessAbort{};
    }
}

void init_edge_dict(TESStesselator* tess) {
    if (tess->spare_dict != nullptr) {
        tess->dict       = tess->spare_dict;
        tess->spare_dict = nullptr;
    } else {
        tess->dict = dict_create(&tess->allocator, tess, &edge_leq);
    }
    if (tess->dict == nullptr) throw TessAbort{};
    const float w = (tess->bmax[0] - tess->bmin[0]) + 0.01f;
    const float h = (tess->bmax[1] - tess->bmin[1]) + 0.01f;
    add_sentinel(tess, tess->bmin[0] - w, tess->bmax[0] + w, tess->bmin[1] - h);
    add_sentinel(tess, tess->bmin[0] - w, tess->bmax[0] + w, tess->bmax[1] + h);
}

void done_edge_dict(TESStesselator* tess) {
    ActiveRegion* reg;
    while ((reg = dict_key(dict_min(tess->dict))) != nullptr) delete_region(tess, reg);
    dict_reset(tess->dict);
    tess->spare_dict = tess->dict;
    tess->dict       = nullptr;
}

void remove_degenerate_edges(TESStesselator* tess) {
    MeshHalfEdge* e_head = &tess->mesh->e_head.e;
    MeshHalfEdge* e_next = nullptr;
    for (MeshHalfEdge* e = e_head->next; e != e_head; e = e_next) {
        e_next               = e->next;
        MeshHalfEdge* e_lnext = e->lnext;
        if (vert_eq(e->org, e->dst()) && e->lnext->lnext != e) {
            // A zero-length edge: merge its endpoints and drop it.
            splice(tess, e_lnext, e);
            delete_edge(tess, e);
            e       = e_lnext;
            e_lnext = e->lnext;
        }
        if (e_lnext->lnext == e) {
            // A contour of one or two edges encloses nothing.
            if (e_lnext != e) {
                if (e_lnext == e_next || e_lnext == e_next->sym) e_next = e_next->next;
                delete_edge(tess, e_lnext);
            }
            if (e == e_next || e == e_next->sym) e_next = e_next->next;
            delete_edge(tess, e);
        }
    }
}

bool init_event_queue(TESStesselator* tess) {
    MeshVertex* v_head = &tess->mesh->v_head;
    int64_t     count  = 0;
    for (MeshVertex* v = v_head->next; v != v_head; v = v->next) ++count;
    const int64_t capacity = count + std::max<int64_t>(8, tess->allocator.extra_vertices);
    if (capacity > 0x7FFFFFFF) return false;
    tess->queue = queue_create(&tess->allocator, static_cast<int32_t>(capacity));
    if (tess->queue == nullptr) return false;
    MeshVertex* v = v_head->next;
    for (; v != v_head; v = v->next) {
        v->pq_handle = queue_insert(&tess->allocator, tess->queue, v);
        if (v->pq_handle == HANDLE_INVALID) break;
    }
    if (v != v_head || !queue_init(&tess->allocator, tess->queue)) {
        queue_destroy(&tess->allocator, tess->queue);
        tess->queue = nullptr;
        return false;
    }
    return true;
}

bool remove_degenerate_faces(TESStesselator* tess) {
    MeshFace* f_head = &tess->mesh->f_head;
    MeshFace* f_next = nullptr;
    for (MeshFace* f = f_head->next; f != f_head; f = f_next) {
        f_next          = f->next;
        MeshHalfEdge* e = f->an_edge;
        if (e->lnext->lnext == e) {
            add_winding(e->onext, e);
            if (!mesh_delete_edge(tess->mesh, e)) return false;
        }
    }
    return true;
}

} // namespace

bool is_winding_inside(int32_t winding_rule, int32_t n) {
    switch (winding_rule) {
    case WINDING_ODD: return (n & 1) != 0;
    case WINDING_NONZERO: return n != 0;
    case WINDING_POSITIVE: return n > 0;
    case WINDING_NEGATIVE: return n < 0;
    case WINDING_ABS_GEQ_TWO: return n >= 2 || n <= -2;
    default: return false;
    }
}

bool edge_leq(TESStesselator* tess, ActiveRegion* reg1, ActiveRegion* reg2) {
    MeshVertex*   event = tess->event;
    MeshHalfEdge* e1    = reg1->e_up;
    MeshHalfEdge* e2    = reg2->e_up;
    if (e1->dst() == event) {
        if (e2->dst() == event) {
            // Both edges end at the event: order them by slope.
            if (vert_leq(e1->org, e2->org)) return edge_eval(e2->dst(), e1->org, e2->org) <= 0;
            return edge_eval(e1->dst(), e2->org, e1->org) >= 0;
        }
        return edge_eval(e2->dst(), event, e2->org) <= 0;
    }
    if (e2->dst() == event) return edge_eval(e1->dst(), event, e1->org) >= 0;
    // General case: compare the t of both edges at the sweep line.
    return edge_eval(e1->dst(), event, e1->org) >= edge_eval(e2->dst(), event, e2->org);
}

bool compute_interior(TESStesselator* tess) {
    remove_degenerate_edges(tess);
    if (!init_event_queue(tess)) return false;
    init_edge_dict(tess);

    MeshVertex* v;
    while ((v = queue_extract_min(tess->queue)) != nullptr) {
        for (;;) {
            MeshVertex* next = queue_minimum(tess->queue);
            if (next == nullptr || !vert_eq(next, v)) break;
            // Coincident vertices become one event.
            next = queue_extract_min(tess->queue);
            splice(tess, v->an_edge, next->an_edge);
        }
        sweep_event(tess, v);
    }

    done_edge_dict(tess);
    queue_destroy(&tess->allocator, tess->queue);
    tess->queue = nullptr;
    return remove_degenerate_faces(tess);
}

} // namespace velumo
