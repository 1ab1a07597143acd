// Ear-clipping triangulator; see EarClipper.h.
#include "velumo/graphics/tessellation/EarClipper.h"

#include "velumo/graphics/tessellation/EarGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace velumo {

using namespace ear;

namespace {

// Whether some edge of the ring, other than those at a or b, crosses a-b.
// Adds the edges looked at to `steps`.
bool crosses_ring(const EarNode* a, const EarNode* b, uint64_t& steps) {
    const EarNode* p = a;
    do {
        ++steps;
        if (p->index != a->index && p->next->index != a->index && p->index != b->index &&
            p->next->index != b->index && segments_cross(p, p->next, a, b)) {
            return true;
        }
        p = p->next;
    } while (p != a);
    return false;
}

// Whether some edge of the ring passes through a's point other than at its
// ends: at a point where the ring touches itself, each visit's edges end
// there, and only an edge through it would meet a cut of length zero.
bool passes_through(const EarNode* a, uint64_t& steps) {
    const EarNode* p = a;
    do {
        ++steps;
        if (!equal(p, a) && !equal(p->next, a) && segments_cross(p, p->next, a, a)) return true;
        p = p->next;
    } while (p != a);
    return false;
}

// The conditions are the reference algorithm's; the cheap local ones are
// evaluated before the two walks over the ring, which gives the same answer.
// Two nodes on one point are cut apart only where the ring touches itself:
// both corners reflex, as at a point two visits pass through from one part
// of the polygon to another.
// Adds the nodes the walks look at to `steps`.
bool valid_diagonal(const EarNode* a, const EarNode* b, uint64_t& steps) {
    if (a->next->index == b->index || a->prev->index == b->index) return false;
    if (equal(a, b)) {
        return signed_area(a->prev, a, a->next) > 0 && signed_area(b->prev, b, b->next) > 0 &&
               !passes_through(a, steps);
    }
    const bool opens_inside = locally_inside(a, b) && locally_inside(b, a) &&
                              (signed_area(a->prev, a, b->prev) != 0 || signed_area(a, b->prev, b) != 0);
    if (!opens_inside) return false;
    const uint64_t before = steps;
    if (crosses_ring(a, b, steps)) return false;
    steps += steps - before; // the midpoint's lap is as long
    return midpoint_inside(a, b);
}

// Links a new node right after `last` (or as a ring of one).
inline void insert_after(EarNode* node, EarNode* last) {
    if (last == nullptr) {
        node->prev = node;
        node->next = node;
    } else {
        node->next       = last->next;
        node->prev       = last;
        last->next->prev = node;
        last->next       = node;
    }
}

} // namespace

void EarClipper::triangulate(std::span<const EarRing> rings) {
    indices.clear();
    vertex_count_  = 0;
    non_finite_    = false;
    sweep_tried_   = false;
    swept_instead_ = false;
    work_          = 0;
    stats_         = {};
    rings_         = rings;
    if (rings.empty()) return;

    int64_t threshold = 80;
    size_t  len       = 0;
    size_t  total     = 0;
    for (const EarRing& ring : rings) {
        if (threshold >= 0) {
            threshold -= static_cast<int64_t>(ring.size());
            len += ring.size();
        }
        total += ring.size();
    }
    // Indices are 32-bit: a polygon with more points cannot be numbered.
    if (total > std::numeric_limits<uint32_t>::max()) return;
    work_budget_ = tuning.clip_work_budget != 0 ? tuning.clip_work_budget
                                                : clip_work_per_point * total + clip_work_base;

    try {
        pool_.reset(len * 3 / 2);
        indices.reserve(len + rings[0].size());

        EarNode* outer = build_ring(rings[0], true);
        if (outer != nullptr && outer->prev != outer->next && !non_finite_) {
            if (rings.size() > 1) outer = merge_holes(rings, outer);
            if (!non_finite_) {
                hashing_ = threshold < 0;
                if (hashing_) {
                    double min_x = outer->x, min_y = outer->y;
                    max_x_ = outer->x;
                    max_y_ = outer->y;
                    for (const EarNode* p = outer->next; p != outer; p = p->next) {
                        min_x  = std::min(min_x, p->x);
                        min_y  = std::min(min_y, p->y);
                        max_x_ = std::max(max_x_, p->x);
                        max_y_ = std::max(max_y_, p->y);
                    }
                    const double size = std::max(max_x_ - min_x, max_y_ - min_y);
                    scale_            = {min_x, min_y, size != 0 ? 32767.0 / size : 0};
                }
                stats_.bridge_steps = work_;
                work_               = 0; // the budget is the clipping's: not the bridges' filtering
                clip_ears(outer, 0);
            }
        }
        stats_.clip_steps = work_;
        if (non_finite_) {
            indices.clear();
        } else if (!swept_instead_) {
            check_coverage(rings);
        }
    } catch (const std::bad_alloc&) {
        indices.clear();
        indices.shrink_to_fit();
    }
    pending_.clear();
    rings_         = {};
    ordered_merge_ = false;
    edge_grid_.clear();
    suspects_.clear();
    z_index_.clear();
    pool_.clear();
}

EarNode* EarClipper::build_ring(const EarRing& points, bool outline) {
    const size_t n = points.size();
    if (n == 0) return nullptr;

    // Shoelace sum in the ring's own direction. With float input it is finite
    // exactly when every coordinate is.
    double sum = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = points[i].x, yi = points[i].y;
        const double xj = points[j].x, yj = points[j].y;
        sum += (xj - xi) * (yi + yj);
    }
    if (!std::isfinite(sum)) {
        non_finite_ = true;
        return nullptr;
    }

    EarNode* last = nullptr;
    if (outline == (sum > 0)) {
        for (size_t i = 0; i < n; ++i) {
            EarNode* node = pool_.allocate(static_cast<uint32_t>(vertex_count_ + i), points[i].x, points[i].y);
            insert_after(node, last);
            last = node;
        }
    } else {
        for (size_t i = n; i-- > 0;) {
            EarNode* node = pool_.allocate(static_cast<uint32_t>(vertex_count_ + i), points[i].x, points[i].y);
            insert_after(node, last);
            last = node;
        }
    }
    if (equal(last, last->next)) {
        unlink(last);
        last = last->next;
    }
    vertex_count_ += n;
    return last;
}

EarNode* EarClipper::join_rings(EarNode* a, EarNode* b) {
    EarNode* a2 = pool_.allocate(a->index, a->x, a->y);
    EarNode* b2 = pool_.allocate(b->index, b->x, b->y);
    EarNode* an = a->next;
    EarNode* bp = b->prev;
    a->next     = b;
    b->prev     = a;
    a2->next    = an;
    an->prev    = a2;
    b2->next    = a2;
    a2->prev    = b2;
    bp->next    = b2;
    b2->prev    = bp;
    return b2;
}

void EarClipper::unlink(EarNode* p) {
    p->next->prev = p->prev;
    p->prev->next = p->next;
    if (p->z_slot != no_z_slot) z_index_.remove(p);
}

EarNode* EarClipper::remove_degenerate_points(EarNode* start, EarNode* end) {
    if (end == nullptr) end = start;
    EarNode* p = start;
    bool     again;
    do {
        ++work_;
        again = false;
        if (!p->steiner && (equal(p, p->next) || signed_area(p->prev, p, p->next) == 0)) {
            unlink(p);
            p = end = p->prev;
            if (p == p->next) break;
            again = true;
        } else {
            p = p->next;
        }
    } while (again || p != end);
    return end;
}

void EarClipper::clip_ears(EarNode* ear, int pass) {
    pending_.clear();
    pending_.push_back({ear, pass});
    while (!pending_.empty()) {
        const PendingClip next = pending_.back();
        pending_.pop_back();
        clip_ring(next.ear, next.pass);
    }
}

// One pass over one ring. When it runs a full turn without an ear, the ring
// goes on to the next pass, pushed on `pending_` where the recursive
// formulation would call it.
void EarClipper::clip_ring(EarNode* ear, int pass) {
    if (ear == nullptr || swept_instead_) return;
    if (pass == 0 && hashing_) work_ += z_index_.build(ear, scale_);

    EarNode* stop = ear;
    while (ear->prev != ear->next) {
        if (++work_ > work_budget_ && sweep_instead()) return;
        EarNode* prev = ear->prev;
        EarNode* next = ear->next;
        if (hashing_ ? ear_test_indexed(ear) : ear_test(ear)) {
            indices.push_back(prev->index);
            indices.push_back(ear->index);
            indices.push_back(next->index);
            unlink(ear);
            // Skipping the next node gives fewer sliver triangles.
            ear  = next->next;
            stop = next->next;
            continue;
        }
        ear = next;
        if (ear == stop) {
            if (pass == 0) {
                pending_.push_back({remove_degenerate_points(ear), 1});
            } else if (pass == 1) {
                pending_.push_back({cut_local_crossings(remove_degenerate_points(ear)), 2});
            } else {
                split_and_clip(ear);
            }
            return;
        }
    }
}

bool EarClipper::ear_test(const EarNode* ear) const {
    const EarNode* a = ear->prev;
    const EarNode* b = ear;
    const EarNode* c = ear->next;
    if (signed_area(a, b, c) >= 0) return false; // reflex or flat

    for (const EarNode* p = c->next; p != a; p = p->next) {
        if (inside_triangle(a, b, c, p) && signed_area(p->prev, p, p->next) >= 0) return false;
    }
    return true;
}

bool EarClipper::ear_test_indexed(EarNode* ear) {
    const EarNode* a = ear->prev;
    const EarNode* b = ear;
    const EarNode* c = ear->next;
    if (signed_area(a, b, c) >= 0) return false; // reflex or flat

    const double min_tx = std::min(a->x, std::min(b->x, c->x));
    const double min_ty = std::min(a->y, std::min(b->y, c->y));
    const double max_tx = std::max(a->x, std::max(b->x, c->x));
    const double max_ty = std::max(a->y, std::max(b->y, c->y));

    // The node that blocked this ear last time usually still does. If it is
    // in the index, in the triangle's box (so its key lies between the box
    // corners' keys: keys grow with x and with y), inside the triangle and
    // reflex or flat, the scan would answer "blocked" too.
    const EarNode* last = ear->blocker;
    if (last != nullptr && last != a && last != c && last->x >= min_tx && last->x <= max_tx &&
        last->y >= min_ty && last->y <= max_ty && z_index_.contains(last) && inside_triangle(a, b, c, last) &&
        signed_area(last->prev, last, last->next) >= 0) {
        return false;
    }
    ear->blocker = z_index_.find_blocker(a, b, c, scale_.key(min_tx, min_ty), scale_.key(max_tx, max_ty));
    return ear->blocker == nullptr;
}

EarNode* EarClipper::cut_local_crossings(EarNode* start) {
    EarNode* p = start;
    do {
        ++work_;
        EarNode* a = p->prev;
        EarNode* b = p->next->next;
        if (!equal(a, b) && segments_cross(a, p, p->next, b) && locally_inside(a, b) && locally_inside(b, a)) {
            indices.push_back(a->index);
            indices.push_back(p->index);
            indices.push_back(b->index);
            EarNode* old_next = p->next;
            unlink(p);
            unlink(old_next);
            p = start = b;
        }
        p = p->next;
    } while (p != start);
    return remove_degenerate_points(p);
}

void EarClipper::split_and_clip(EarNode* start) {
    EarNode* a = start;
    do {
        for (EarNode* b = a->next->next; b != a->prev; b = b->next) {
            if (++work_ > work_budget_ && sweep_instead()) return;
            if (a->index != b->index && valid_diagonal(a, b, work_)) {
                EarNode* c = join_rings(a, b);
                a          = remove_degenerate_points(a, a->next);
                c          = remove_degenerate_points(c, c->next);
                // The first half is clipped first: it goes on top.
                pending_.push_back({c, 0});
                pending_.push_back({a, 0});
                return;
            }
        }
        a = a->next;
    } while (a != start);
}

bool EarClipper::sweep_instead() {
    // Tried once: if the sweep's triangles cannot be taken, the clipping goes
    // on to the end as if it had no budget.
    work_budget_ = std::numeric_limits<uint64_t>::max();
    try {
        if (!sweep_rings(rings_) || !covers_rings(rings_, swept_)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    indices.swap(swept_);
    swept_instead_ = true;
    stats_.swept   = true;
    pending_.clear();
    return true;
}

} // namespace velumo
