// Bridging the holes to the outline (EarClipper, continued); see EarClipper.h.
//
// Two ways to one result. With few holes the reference algorithm's walks are
// followed literally. With many (an ordered merge) the walks are replaced by
// indexes under these invariants, which hold between any two steps:
// - every edge of the outline is filed in `edge_grid_` (until the grid's
//   budget runs out; bridges are then found by walking again);
// - walking the outline forward, the nodes' ring labels grow (modulo 2^64);
// - every degenerate node of the outline (a repeated point, or collinear with
//   its neighbours, and not steiner) is in `suspects_`, which may also hold
//   nodes that are healthy or gone.
// A filtering lap after a bridge then only has to visit the suspects, in
// the order the lap would meet them, and the nodes next to what it removes.
#include "velumo/graphics/tessellation/EarClipper.h"

#include "velumo/graphics/tessellation/EarGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velumo {

using namespace ear;

namespace {

// What `remove_degenerate_points` removes.
inline bool degenerate(const EarNode* p) {
    return !p->steiner && (equal(p, p->next) || signed_area(p->prev, p, p->next) == 0);
}

// An unlinked node is never linked again, so its old neighbour no longer
// points back at it.
inline bool linked(const EarNode* p) { return p->prev->next == p; }

// Slope of the edge leaving p; a repeated point counts as flat (never NaN,
// so that the hole order is a strict weak order).
inline double leaving_slope(const EarNode* p) {
    const double dx = p->next->x - p->x, dy = p->next->y - p->y;
    return dx == 0 && dy == 0 ? 0.0 : dy / dx;
}

// Whether (hx, hy) lies inside the horizontal edge p-n, off its ends: the
// crossing test below skips horizontal edges, so a hole touching one would
// otherwise get a bridge further left, across whatever lies beside it.
inline bool on_horizontal_edge(double hx, double hy, double px, double py, double nx, double ny) {
    return py == hy && ny == hy && std::min(px, nx) < hx && hx < std::max(px, nx);
}

inline bool at_end(double hx, double hy, double px, double py, double nx, double ny) {
    return (px == hx && py == hy) || (nx == hx && ny == hy);
}

EarNode* leftmost(EarNode* start) {
    EarNode* p    = start;
    EarNode* left = start;
    do {
        if (p->x < left->x || (p->x == left->x && p->y < left->y)) left = p;
        p = p->next;
    } while (p != start);
    return left;
}

} // namespace

EarNode* EarClipper::merge_holes(std::span<const EarRing> rings, EarNode* outer) {
    hole_queue_.clear();
    shared_points_.build(rings);
    for (size_t i = 1; i < rings.size(); ++i) {
        EarNode* list = build_ring(rings[i], false);
        if (non_finite_) return outer;
        if (list == nullptr) continue;
        if (list->next == list) list->steiner = true;
        hole_queue_.push_back(leftmost(list));
    }
    // Left to right. Holes whose leftmost points coincide go in the order of
    // the slope of the edge leaving that point, then in input order, so the
    // result does not depend on the sort's implementation.
    std::stable_sort(hole_queue_.begin(), hole_queue_.end(), [](const EarNode* a, const EarNode* b) {
        if (a->x != b->x) return a->x < b->x;
        if (a->y != b->y) return a->y < b->y;
        return leaving_slope(a) < leaving_slope(b);
    });

    if (hole_queue_.size() * vertex_count_ >= tuning.ordered_merge_min_steps) start_ordered_merge(rings, outer);
    for (EarNode* hole : hole_queue_) outer = bridge_hole(hole, outer);
    ordered_merge_ = false;
    edge_grid_.clear();
    suspects_.clear();
    shared_points_.clear();
    return outer;
}

void EarClipper::start_ordered_merge(std::span<const EarRing> rings, EarNode* outer) {
    ordered_merge_  = true;
    label_capacity_ = vertex_count_ + 2 * hole_queue_.size() + 1;
    label_ring(outer, label_capacity_);

    double min_x = outer->x, max_x = outer->x, min_y = outer->y, max_y = outer->y;
    double edge_widths = 0, edge_heights = 0;
    size_t edges = 0;
    for (const EarRing& ring : rings) {
        for (size_t i = 0, j = ring.empty() ? 0 : ring.size() - 1; i < ring.size(); j = i++) {
            min_x = std::min<double>(min_x, ring[i].x);
            max_x = std::max<double>(max_x, ring[i].x);
            min_y = std::min<double>(min_y, ring[i].y);
            max_y = std::max<double>(max_y, ring[i].y);
            edge_widths += std::fabs(static_cast<double>(ring[i].x) - ring[j].x);
            edge_heights += std::fabs(static_cast<double>(ring[i].y) - ring[j].y);
        }
        edges += ring.size();
    }
    const double scale = edges > 0 ? 1.0 / static_cast<double>(edges) : 0;
    edge_grid_.reset(min_x, min_y, max_x, max_y, vertex_count_, edge_widths * scale, edge_heights * scale,
                     tuning.edge_grid_budget, outer);
    suspects_.clear();
    EarNode* p = outer;
    do {
        ++work_;
        if (degenerate(p)) suspects_.push_back(p);
        if (!shared_points_.empty()) shared_points_.add_visit(p);
        p = p->next;
    } while (p != outer);
}

// The first point of the hole, from its leftmost one on, that lies on the
// ring and can be joined there; on the ring, the first such point in a walk
// from outer. Only points shared between rings are looked at, so most holes
// cost one lap of set lookups; while many holes are bridged, the ring's
// nodes on such a point are its listed visits that are still linked, and
// their ring labels give the walk's order.
bool EarClipper::find_touching_bridge(EarNode* hole, EarNode* outer, EarNode*& bridge, EarNode*& touching) {
    if (shared_points_.empty()) return false;
    // First where both edges leave strictly into a corner; then where an
    // edge may lie along the corner's edges.
    for (const bool along : {false, true}) {
        const auto fits = [along](const EarNode* p, const EarNode* v) {
            return along ? touching_bridge_along(p, v) : touching_bridge(p, v);
        };
        EarNode* v = hole;
        do {
            ++work_;
            if (shared_points_.contains(v->x, v->y)) {
                EarNode* found = nullptr;
                if (ordered_merge_) {
                    uint64_t place = 0;
                    shared_points_.for_each_visit(v->x, v->y, [&](EarNode* p) {
                        ++work_;
                        if (!linked(p) || !fits(p, v)) return;
                        const uint64_t p_place = walk_position(p, outer);
                        if (found == nullptr || p_place < place) {
                            found = p;
                            place = p_place;
                        }
                    });
                } else {
                    EarNode* p = outer;
                    do {
                        ++work_;
                        if (fits(p, v)) {
                            found = p;
                            break;
                        }
                        p = p->next;
                    } while (p != outer);
                }
                if (found != nullptr) {
                    bridge   = found;
                    touching = v;
                    return true;
                }
            }
            v = v->next;
        } while (v != hole);
    }
    return false;
}

EarNode* EarClipper::bridge_hole(EarNode* hole, EarNode* outer) {
    EarNode* bridge = nullptr;
    if (!find_touching_bridge(hole, outer, bridge, hole)) bridge = find_bridge(hole, outer);
    if (bridge == nullptr) return outer;
    EarNode* reverse = join_rings(bridge, hole);
    if (!ordered_merge_) {
        EarNode* filtered = remove_degenerate_points(reverse, reverse->next);
        // The reference algorithm filters from `bridge` next. When the first
        // filtering has removed it (see EarClipper.h), that filtering has
        // lapped the whole ring already: its result is the answer.
        if (!linked(bridge)) return filtered;
        return remove_degenerate_points(bridge, bridge->next);
    }

    // The ring now runs bridge, hole .. its last node, reverse, bridge's copy,
    // bridge's old next: label the new nodes, file the new edges, and suspect
    // every node whose neighbours are new.
    EarNode* bridge_copy = reverse->next;
    size_t   count       = 0;
    for (EarNode* p = bridge->next;; p = p->next) {
        ++count;
        if (p == bridge_copy) break;
    }
    label_inserted_run(bridge, count, label_capacity_);
    for (EarNode* p = bridge;; p = p->next) {
        ++work_;
        edge_grid_.file_edge(p);
        if (degenerate(p)) suspects_.push_back(p);
        if (p != bridge && !shared_points_.empty()) shared_points_.add_visit(p);
        if (p == bridge_copy) break;
    }
    if (degenerate(bridge_copy->next)) suspects_.push_back(bridge_copy->next);

    EarNode* filtered = filter_after_bridge(reverse);
    return linked(bridge) ? filter_after_bridge(bridge) : filtered;
}

// remove_degenerate_points(start, start.next) of the reference algorithm.
EarNode* EarClipper::filter_after_bridge(EarNode* start) {
    EarNode* end = start->next;
    if (!degenerate(start)) return end;
    unlink_while_merging(start);
    EarNode* p = start->prev;
    if (p == p->next) {
        suspects_.clear();
        return p;
    }
    return filter_lap(p);
}

// The rest of remove_degenerate_points once it has removed a point: a lap
// around the ring from `start` (just behind that point), stepping back after
// each removal and ending a full quiet lap after the last one. Healthy nodes
// that nothing touched are passed over as the lap would pass them; what it
// does happens at the suspects, met in the lap's order, and next to each
// removal, where this loop steps exactly as the lap does.
EarNode* EarClipper::filter_lap(EarNode* start) {
    std::sort(suspects_.begin(), suspects_.end(), [start](const EarNode* a, const EarNode* b) {
        return walk_position(a, start) < walk_position(b, start);
    });
    work_ += suspects_.size();
    EarNode* p             = start;
    EarNode* end           = start;
    bool     after_removal = true; // p's next is the removed node's next
    size_t   next_suspect  = 0;
    for (;;) {
        ++work_;
        if (degenerate(p)) {
            unlink_while_merging(p);
            p = end = p->prev;
            if (p == p->next) break;
            after_removal = true;
            continue;
        }
        if (after_removal) {
            after_removal = false;
            p             = p->next;
            if (p == end) break;
            continue;
        }
        EarNode* target = nullptr;
        while (next_suspect < suspects_.size() && target == nullptr) {
            EarNode* suspect = suspects_[next_suspect++];
            if (linked(suspect)) target = suspect;
        }
        if (target == nullptr) break; // the rest of the lap changes nothing
        p = target;
    }
    suspects_.clear(); // after a lap no node of the ring is degenerate
    return end;
}

void EarClipper::unlink_while_merging(EarNode* p) {
    unlink(p);
    edge_grid_.file_edge(p->prev);
}

EarNode* EarClipper::find_bridge(EarNode* hole, EarNode* outer) {
    if (ordered_merge_ && edge_grid_.usable()) return find_bridge_in_grid(hole, outer);

    const double hx = hole->x;
    const double hy = hole->y;
    double       qx = -std::numeric_limits<double>::infinity();
    EarNode*     m  = nullptr;

    // The outline edge nearest to the left of the hole's point on its
    // horizontal line (the first one in walk order on a tie), and that edge's
    // left end point. An edge the point lies on, off its ends, is taken at
    // once, a horizontal one too: the bridge then runs along the edge. An
    // edge that merely ends at the point comes last among those through it,
    // since its end node's corner may be another part of the polygon than
    // the one the hole lies in (touching_bridge found no corner for it).
    EarNode* p = outer;
    do {
        ++work_;
        const double px = p->x, py = p->y, nx = p->next->x, ny = p->next->y;
        const bool   along = on_horizontal_edge(hx, hy, px, py, nx, ny);
        if (along || (hy <= py && hy >= ny && ny != py)) {
            const double x = along ? hx : px + (hy - py) * (nx - px) / (ny - py);
            if (x <= hx) {
                EarNode* left = px < nx ? p : p->next;
                if (x == hx && !at_end(hx, hy, px, py, nx, ny)) return left; // the hole touches the edge
                if (x > qx) {
                    qx = x;
                    m  = left;
                }
            }
        }
        p = p->next;
    } while (p != outer);
    if (qx == hx) return m; // the hole touches an edge at its end
    if (m == nullptr) return nullptr;
    return nearest_visible_by_walk(hole, m, qx);
}

// Points inside the triangle (hole point, crossing, end point) could block the
// bridge to m: take the visible one of the smallest angle to the horizontal.
EarNode* EarClipper::nearest_visible_by_walk(EarNode* hole, EarNode* m, double qx) {
    const double   hx          = hole->x;
    const double   hy          = hole->y;
    const EarNode* stop        = m;
    const double   mx          = m->x;
    const double   my          = m->y;
    double         tangent_min = std::numeric_limits<double>::infinity();
    EarNode*       p           = m;
    do {
        ++work_;
        if (hx >= p->x && p->x >= mx && hx != p->x &&
            inside_triangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, p->x, p->y)) {
            const double tangent = std::fabs(hy - p->y) / (hx - p->x);
            if (locally_inside(p, hole) &&
                (tangent < tangent_min || (tangent == tangent_min && (p->x > m->x || sector_contains(m, p))))) {
                m           = p;
                tangent_min = tangent;
            }
        }
        p = p->next;
    } while (p != stop);
    return m;
}

// find_bridge without the walks: every edge that crosses the hole's
// horizontal line is filed in that line's row of cells, in the columns its
// box spans, or among the long edges; every point of the second step's
// triangle (through its current edge) in the cell of its own point or
// there. A walk's order only decides between candidates that tie, and the
// ring labels give that order.
EarNode* EarClipper::find_bridge_in_grid(EarNode* hole, EarNode* outer) {
    using Entry          = EdgeGrid::Entry;
    const double hx      = hole->x;
    const double hy      = hole->y;
    double       qx      = -std::numeric_limits<double>::infinity();
    EarNode*     first   = nullptr; // start of the edge the walk would keep
    uint64_t     place   = 0;       // its place in the walk from outer
    bool         through = false;   // the hole's point lies on that edge, off its ends
    const auto crossing  = [&](const Entry& e) {
        ++work_;
        const double px = e.x, py = e.y, nx = e.next_x, ny = e.next_y;
        const bool   along = on_horizontal_edge(hx, hy, px, py, nx, ny);
        if (along || (hy <= py && hy >= ny && ny != py)) {
            const double x = along ? hx : px + (hy - py) * (nx - px) / (ny - py);
            if (x <= hx && x >= qx && EdgeGrid::current(e)) {
                const bool     inside  = x == hx && !at_end(hx, hy, px, py, nx, ny);
                const uint64_t p_place = walk_position(e.node, outer);
                if (x > qx || inside > through || (inside == through && p_place < place)) {
                    qx      = x;
                    first   = e.node;
                    place   = p_place;
                    through = inside;
                }
            }
        }
    };
    // A crossing at x lies in the edge's x range, so the edge is filed in
    // x's column: once every column from the hole's to the best crossing's
    // has been read, no edge further left can be nearer or tie.
    edge_grid_.for_each_long(crossing);
    const size_t row = edge_grid_.row_of(hy);
    for (size_t column = edge_grid_.column_of(hx) + 1; column-- > 0;) {
        ++work_;
        edge_grid_.for_each_in_cell(column, row, crossing);
        if (first != nullptr && edge_grid_.column_of(qx) >= column) break;
    }
    if (first == nullptr) return nullptr;
    EarNode* m = first->x < first->next->x ? first : first->next;
    if (qx == hx) return m; // the hole touches the edge: take its left end

    const double mx          = m->x;
    const double my          = m->y;
    double       tangent_min = std::numeric_limits<double>::infinity();
    ties_.clear();
    // A node is met through its current edge: in the cell of its own point,
    // or among the long edges.
    const auto candidate = [&](const Entry& e, bool own_cell) {
        ++work_;
        const double px = e.x, py = e.y;
        if (hx >= px && px >= mx && hx != px &&
            inside_triangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, px, py) && own_cell &&
            EdgeGrid::current(e) && locally_inside(e.node, hole)) {
            const double tangent = std::fabs(hy - py) / (hx - px);
            if (tangent < tangent_min) {
                tangent_min = tangent;
                ties_.clear();
            }
            if (tangent == tangent_min) ties_.push_back(e.node);
        }
    };
    const size_t left = edge_grid_.column_of(mx), right = edge_grid_.column_of(hx);
    const size_t bottom = edge_grid_.row_of(std::min(hy, my)), top = edge_grid_.row_of(std::max(hy, my));
    for (size_t r = bottom; r <= top; ++r) {
        for (size_t c = left; c <= right; ++c) {
            ++work_;
            edge_grid_.for_each_in_cell(c, r, [&](const Entry& e) {
                candidate(e, edge_grid_.row_of(e.y) == r && edge_grid_.column_of(e.x) == c);
            });
        }
    }
    edge_grid_.for_each_long([&](const Entry& e) { candidate(e, true); });
    if (ties_.empty()) return m;
    if (ties_.size() == 1) return ties_[0];
    // The walk starts at m and keeps the first of the smallest angle unless a
    // later one lies further right or inside the kept one's sector.
    std::sort(ties_.begin(), ties_.end(),
              [m](const EarNode* a, const EarNode* b) { return walk_position(a, m) < walk_position(b, m); });
    EarNode* best    = m;
    double   tangent = std::numeric_limits<double>::infinity();
    for (EarNode* p : ties_) {
        if (tangent_min < tangent || p->x > best->x || sector_contains(best, p)) {
            best    = p;
            tangent = tangent_min;
        }
    }
    return best;
}

} // namespace velumo
