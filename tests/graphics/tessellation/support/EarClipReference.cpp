// The plain reference ear clipper; see EarClipReference.h.
#include "EarClipReference.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <set>

namespace velumo_test {

namespace {

// Triangulates an outline with holes by ear clipping over circular doubly linked lists of Node.
// triangulate builds the outline counter-clockwise and the holes clockwise, so the interior lies
// left of travel on each, then splices the holes into the outline through bridges to get one ring.
// clip_ears cuts corners off that ring and, when a whole lap finds none, moves on to cleaning,
// cutting local crossings and finally splitting the ring in two. Larger inputs also thread the
// nodes on a second list sorted by z-order key, which narrows the search for points inside an ear.
struct Node {
    uint32_t index = 0;
    double   x = 0, y = 0;
    Node*    prev = nullptr;
    Node*    next = nullptr;
    // 0 also means not computed yet; a node whose real key is 0 is just computed again.
    int32_t  z    = 0;
    Node*    prev_z = nullptr;
    Node*    next_z = nullptr;
    // Set for a hole that is a single point, which remove_degenerate_points would otherwise drop
    // as equal to its own neighbour.
    bool     steiner = false;
};

// Twice the area with the sign turned round: negative for a counter-clockwise turn. (0,0), (1,0),
// (0,1) gives -1, so a convex corner of the ring is below 0, a reflex one above 0 and a straight
// one exactly 0.
double signed_area(const Node* p, const Node* q, const Node* r) {
    return (q->y - p->y) * (r->x - q->x) - (q->x - p->x) * (r->y - q->y);
}
bool equal(const Node* a, const Node* b) { return a->x == b->x && a->y == b->y; }
// Expects a, b, c counter-clockwise. Points on the border count as inside.
bool inside_triangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
           (bx - px) * (cy - py) >= (cx - px) * (by - py);
}
bool inside_triangle(const Node* a, const Node* b, const Node* c, const Node* p) {
    return inside_triangle(a->x, a->y, b->x, b->y, c->x, c->y, p->x, p->y);
}
// Only a box test, so it is valid only once p, q and r are known to be collinear.
bool on_segment(const Node* p, const Node* q, const Node* r) {
    return q->x <= std::max(p->x, r->x) && q->x >= std::min(p->x, r->x) && q->y <= std::max(p->y, r->y) &&
           q->y >= std::min(p->y, r->y);
}
int sign(double v) { return (v > 0) - (v < 0); }
// Touching counts as crossing: the first test finds segments whose ends lie on different sides of
// each other, the other four an endpoint lying on the other segment.
bool segments_cross(const Node* p1, const Node* q1, const Node* p2, const Node* q2) {
    const int o1 = sign(signed_area(p1, q1, p2)), o2 = sign(signed_area(p1, q1, q2));
    const int o3 = sign(signed_area(p2, q2, p1)), o4 = sign(signed_area(p2, q2, q1));
    if (o1 != o2 && o3 != o4) return true;
    if (o1 == 0 && on_segment(p1, p2, q1)) return true;
    if (o2 == 0 && on_segment(p1, q2, q1)) return true;
    if (o3 == 0 && on_segment(p2, p1, q2)) return true;
    if (o4 == 0 && on_segment(p2, q1, q2)) return true;
    return false;
}
// Tells whether the direction from a to b starts inside the ring's angle at a. A convex corner
// needs b on the inner side of both edges, a reflex one on the inner side of either. At corner
// (0,0) with prev (0,1) and next (1,0), b = (1,1) passes and b = (-1,1) fails.
bool locally_inside(const Node* a, const Node* b) {
    return signed_area(a->prev, a, a->next) < 0 ? signed_area(a, b, a->next) >= 0 && signed_area(a, a->prev, b) >= 0
                                                : signed_area(a, b, a->prev) < 0 || signed_area(a, a->next, b) < 0;
}
// Even-odd test: each edge crossed to the right of the midpoint flips the result. Comparing with >
// on both ends counts a vertex at the midpoint's height once.
bool midpoint_inside(const Node* a, const Node* b) {
    const Node*  p      = a;
    bool         inside = false;
    const double px = (a->x + b->x) * 0.5, py = (a->y + b->y) * 0.5;
    do {
        if (((p->y > py) != (p->next->y > py)) && p->next->y != p->y &&
            (px < (py - p->y) * (p->next->x - p->x) / (p->next->y - p->y) + p->x))
            inside = !inside;
        p = p->next;
    } while (p != a);
    return inside;
}
// locally_inside counting the sector's edges as inside at a reflex corner too.
bool inside_closed_sector(const Node* a, const Node* b) {
    return signed_area(a->prev, a, a->next) < 0 ? locally_inside(a, b)
                                                : signed_area(a, b, a->prev) <= 0 || signed_area(a, a->next, b) <= 0;
}
bool sector_contains(const Node* m, const Node* p) {
    return signed_area(m->prev, m, p->prev) < 0 && signed_area(p->next, m, m->next) < 0;
}

class Reference {
public:
    std::vector<uint32_t> indices;

    void triangulate(const std::vector<std::vector<ReferencePoint>>& rings) {
        if (rings.empty()) return;
        int64_t threshold = 80;
        for (const auto& ring : rings) {
            // Exactly 80 points leave the threshold at 0 and use the plain ear test; 81 make it
            // negative and switch the z-order list on.
            if (threshold < 0) break;
            threshold -= static_cast<int64_t>(ring.size());
        }
        Node* outer = build_ring(rings[0], true);
        // One or two points enclose no area, and an empty outline drops its holes as well.
        if (outer == nullptr || outer->prev == outer->next) return;
        if (rings.size() > 1) outer = merge_holes(rings, outer);
        hashing = threshold < 0;
        if (hashing) {
            // Taken after the holes are merged, so the points of the whole ring lie in the box and
            // z_key gets no negative offsets.
            min_x = max_x = outer->x;
            min_y = max_y = outer->y;
            for (Node* p = outer->next; p != outer; p = p->next) {
                min_x = std::min(min_x, p->x);
                min_y = std::min(min_y, p->y);
                max_x = std::max(max_x, p->x);
                max_y = std::max(max_y, p->y);
            }
            const double size = std::max(max_x - min_x, max_y - min_y);
            // Scales the longer side to 32767, so each coordinate fits in 15 bits and an
            // interleaved key in 30.
            inverse_size      = size != 0 ? 32767.0 / size : 0;
        }
        clip_ears(outer, 0);
    }

private:
    Node* make(uint32_t index, double x, double y) {
        nodes.emplace_back();
        Node* n  = &nodes.back();
        n->index = index;
        n->x     = x;
        n->y     = y;
        return n;
    }
    // The node's own prev and next stay as they were. Callers rely on this to step on from a
    // removed node, and bridge_hole uses it to see whether a node is still in its ring.
    static void unlink(Node* p) {
        p->next->prev = p->prev;
        p->prev->next = p->next;
        if (p->prev_z) p->prev_z->next_z = p->next_z;
        if (p->next_z) p->next_z->prev_z = p->prev_z;
    }
    Node* build_ring(const std::vector<ReferencePoint>& points, bool outline) {
        const size_t n = points.size();
        if (n == 0) return nullptr;
        double sum = 0;
        // The sum is twice the signed area, positive for counter-clockwise points.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            sum += (static_cast<double>(points[j].x) - points[i].x) * (static_cast<double>(points[i].y) + points[j].y);
        Node* last = nullptr;
        auto  add  = [&](size_t i) {
            // The index is the point's place in the input across all rings, whichever way the ring
            // is walked.
            Node* node = make(static_cast<uint32_t>(vertex_count + i), points[i].x, points[i].y);
            if (!last) {
                node->prev = node->next = node;
            } else {
                node->next       = last->next;
                node->prev       = last;
                last->next->prev = node;
                last->next       = node;
            }
            last = node;
        };
        // A counter-clockwise outline and a clockwise hole keep their order; the opposite cases
        // are added backwards.
        if (outline == (sum > 0)) {
            for (size_t i = 0; i < n; ++i) add(i);
        } else {
            for (size_t i = n; i-- > 0;) add(i);
        }
        // Drops a closing point that repeats the first. The index count below still includes it,
        // so later rings keep their input numbering.
        if (equal(last, last->next)) {
            unlink(last);
            last = last->next;
        }
        vertex_count += n;
        return last;
    }
    Node* merge_holes(const std::vector<std::vector<ReferencePoint>>& rings, Node* outer) {
        // Points on more than one ring.
        std::map<std::pair<double, double>, size_t> first_ring;
        shared.clear();
        for (size_t r = 0; r < rings.size(); ++r) {
            for (const ReferencePoint& p : rings[r]) {
                const std::pair<double, double> key{p.x, p.y};
                const auto [it, inserted] = first_ring.try_emplace(key, r);
                // A point repeated within one ring, such as a closing point, is not shared.
                if (!inserted && it->second != r) shared.insert(key);
            }
        }
        std::vector<Node*> queue;
        for (size_t i = 1; i < rings.size(); ++i) {
            Node* list = build_ring(rings[i], false);
            if (!list) continue;
            if (list->next == list) list->steiner = true;
            Node* left = list;
            Node* p    = list;
            do {
                // The leftmost point, the lower one on a tie, is where find_bridge starts looking
                // to the left.
                if (p->x < left->x || (p->x == left->x && p->y < left->y)) left = p;
                p = p->next;
            } while (p != list);
            queue.push_back(left);
        }
        // Holes are merged from left to right, so when one looks left for a bridge, the holes
        // already joined are part of the ring it can reach.
        std::stable_sort(queue.begin(), queue.end(), [](const Node* a, const Node* b) {
            if (a->x != b->x) return a->x < b->x;
            if (a->y != b->y) return a->y < b->y;
            auto slope = [](const Node* p) {
                const double dx = p->next->x - p->x, dy = p->next->y - p->y;
                // Without this case a single-point hole would give 0 / 0, and a NaN would break
                // the ordering the sort needs.
                return dx == 0 && dy == 0 ? 0.0 : dy / dx;
            };
            return slope(a) < slope(b);
        });
        for (Node* h : queue) outer = bridge_hole(h, outer);
        return outer;
    }
    // A hole touching the ring at one of its points (from the leftmost on)
    // is joined there when its edges leave into the interior; the ring's
    // first such point in a walk from outer. Failing that, the same with
    // edges lying along the corner's edges counted as inside.
    Node* find_touching(Node*& h, Node* outer) {
        // The strict test runs over the whole hole before the looser one is tried, so a looser
        // match never wins over a strict one.
        for (const bool along : {false, true}) {
            Node* v = h;
            do {
                // Saves the walk round the ring for hole points that lie on no other ring.
                if (shared.count({v->x, v->y})) {
                    Node* p = outer;
                    do {
                        const bool fits = along ? inside_closed_sector(p, v->next) && inside_closed_sector(p, v->prev)
                                                : locally_inside(p, v->next) && locally_inside(p, v->prev);
                        if (equal(p, v) && fits) {
                            // Moves the caller's h too, so the join happens at the touching point
                            // and not at the leftmost one.
                            h = v;
                            return p;
                        }
                        p = p->next;
                    } while (p != outer);
                }
                v = v->next;
            } while (v != h);
        }
        return nullptr;
    }
    Node* bridge_hole(Node* h, Node* outer) {
        Node* bridge = find_touching(h, outer);
        if (!bridge) bridge = find_bridge(h, outer);
        // With no edge to the left, the hole is left out and the ring stays as it was.
        if (!bridge) return outer;
        // The merged ring runs from bridge into h, round the hole to h's copy, and back to the
        // copy of bridge. reverse is the copy of h.
        Node* reverse  = join_rings(bridge, h);
        Node* filtered = remove_degenerate_points(reverse, reverse->next);
        // The one departure from the letter (see EarClipper.h): when the first
        // filtering has removed the bridge node, its result is the answer.
        if (bridge->prev->next != bridge) return filtered;
        return remove_degenerate_points(bridge, bridge->next);
    }
    // Looks left from h for the nearest edge, then for the ring vertex that h can be joined to
    // without crossing anything nearer.
    Node* find_bridge(Node* h, Node* outer) {
        const double hx = h->x, hy = h->y;
        double       qx = -std::numeric_limits<double>::infinity();
        Node*        m  = nullptr;
        Node*        p  = outer;
        // An edge through the hole's point, off its ends (a horizontal one
        // too), is taken at once; one that ends there only if no edge nearer
        // or through the point follows.
        do {
            const bool horizontal_through = p->y == hy && p->next->y == hy && std::min(p->x, p->next->x) < hx &&
                                            hx < std::max(p->x, p->next->x);
            // Only downward edges count, since on a counter-clockwise ring these have the interior
            // to their right, where h lies. For h = (5,2) the edge (1,4) to (0,0) is hit at x =
            // 0.5, and its left end (0,0) becomes the candidate.
            if (horizontal_through || (hy <= p->y && hy >= p->next->y && p->next->y != p->y)) {
                const double x =
                    horizontal_through ? hx : p->x + (hy - p->y) * (p->next->x - p->x) / (p->next->y - p->y);
                const bool ends_at_hole = equal(p, h) || equal(p->next, h);
                if (x == hx && !ends_at_hole) return p->x < p->next->x ? p : p->next;
                if (x <= hx && x > qx) {
                    qx = x;
                    m  = p->x < p->next->x ? p : p->next;
                }
            }
            p = p->next;
        } while (p != outer);
        if (qx == hx) return m;
        if (!m) return nullptr;
        const Node*  stop = m;
        const double mx = m->x, my = m->y;
        double       tangent_min = std::numeric_limits<double>::infinity();
        p                        = m;
        do {
            // A vertex inside the triangle of h, the hit point and the candidate may block the
            // line to the candidate. The conditionals swap two corners to keep the triangle
            // counter-clockwise, and hx != p->x keeps the division below from dividing by zero.
            if (hx >= p->x && p->x >= mx && hx != p->x &&
                inside_triangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, p->x, p->y)) {
                // The blocking vertex closest in angle to the leftward ray wins: from h = (5,2),
                // vertex (3,1) gives 0.5. Ties go to the vertex further right, or to one whose
                // sector lies inside the current choice's.
                const double t = std::fabs(hy - p->y) / (hx - p->x);
                if (locally_inside(p, h) && (t < tangent_min || (t == tangent_min && (p->x > m->x || sector_contains(m, p))))) {
                    m           = p;
                    tangent_min = t;
                }
            }
            p = p->next;
        } while (p != stop);
        return m;
    }
    // Links a to b and their copies the other way. Nodes on two rings are merged into one; nodes
    // on the same ring split it. For ring 0, 1, 2, 3 with a = 0 and b = 2, one ring becomes 0, 2,
    // 3 and the other 0, 1, 2 through the copies. The copies keep the original indices, so a
    // vertex can occur several times in a ring.
    Node* join_rings(Node* a, Node* b) {
        Node* a2 = make(a->index, a->x, a->y);
        Node* b2 = make(b->index, b->x, b->y);
        Node* an = a->next;
        Node* bp = b->prev;
        a->next  = b;
        b->prev  = a;
        a2->next = an;
        an->prev = a2;
        b2->next = a2;
        a2->prev = b2;
        bp->next = b2;
        b2->prev = bp;
        return b2;
    }
    // Removes repeated points and corners without area. With end = start->next only start is
    // examined at first; without end the whole ring is. The returned node is still in the ring.
    Node* remove_degenerate_points(Node* start, Node* end = nullptr) {
        if (!end) end = start;
        Node* p = start;
        bool  again;
        do {
            again = false;
            if (!p->steiner && (equal(p, p->next) || signed_area(p->prev, p, p->next) == 0)) {
                unlink(p);
                // Steps back because the previous corner has a new neighbour and may now be
                // straight too. Moving end as well forces a full lap without removals before
                // stopping.
                p = end = p->prev;
                if (p == p->next) break;
                again = true;
            } else {
                p = p->next;
            }
        } while (again || p != end);
        return end;
    }
    void clip_ears(Node* ear, int pass) {
        if (!ear) return;
        // Built only on pass 0; later passes go on with the list, which unlink keeps up to date.
        if (pass == 0 && hashing) build_z_index(ear);
        Node* stop = ear;
        // Ends when two nodes are left.
        while (ear->prev != ear->next) {
            Node* prev = ear->prev;
            Node* next = ear->next;
            if (hashing ? ear_test_indexed(ear) : ear_test(ear)) {
                // An accepted ear turns counter-clockwise, so this order gives a counter-clockwise
                // triangle.
                indices.push_back(prev->index);
                indices.push_back(ear->index);
                indices.push_back(next->index);
                unlink(ear);
                // Skipping a corner after each cut avoids fanning long thin triangles out of one
                // vertex. Resetting stop allows another full lap, since the cut may have made new
                // ears.
                ear = stop = next->next;
                continue;
            }
            ear = next;
            // A full lap without an ear: each pass tries a stronger remedy on what remains of the
            // ring.
            if (ear == stop) {
                if (pass == 0) {
                    clip_ears(remove_degenerate_points(ear), 1);
                } else if (pass == 1) {
                    clip_ears(cut_local_crossings(remove_degenerate_points(ear)), 2);
                } else {
                    split_and_clip(ear);
                }
                return;
            }
        }
    }
    bool ear_test(const Node* ear) const {
        const Node *a = ear->prev, *b = ear, *c = ear->next;
        if (signed_area(a, b, c) >= 0) return false;
        // Only reflex or straight corners are tested, as a simple ring that reaches into the ear
        // has at least one of those there.
        for (const Node* p = c->next; p != a; p = p->next)
            if (inside_triangle(a, b, c, p) && signed_area(p->prev, p, p->next) >= 0) return false;
        return true;
    }
    bool ear_test_indexed(const Node* ear) const {
        const Node *a = ear->prev, *b = ear, *c = ear->next;
        if (signed_area(a, b, c) >= 0) return false;
        // Keys grow with both x and y, so any point in the ear's box has a key between those of
        // the box's two corners. Both walks start at the ear and can stop at the first key out of
        // range.
        const int32_t min_z = z_key(std::min({a->x, b->x, c->x}), std::min({a->y, b->y, c->y}));
        const int32_t max_z = z_key(std::max({a->x, b->x, c->x}), std::max({a->y, b->y, c->y}));
        for (const Node* p = ear->next_z; p && p->z <= max_z; p = p->next_z)
            if (p != ear->prev && p != ear->next && inside_triangle(a, b, c, p) && signed_area(p->prev, p, p->next) >= 0)
                return false;
        for (const Node* p = ear->prev_z; p && p->z >= min_z; p = p->prev_z)
            if (p != ear->prev && p != ear->next && inside_triangle(a, b, c, p) && signed_area(p->prev, p, p->next) >= 0)
                return false;
        return true;
    }
    // Spreads the bits of each coordinate apart and interleaves them, x in the even places and y
    // in the odd ones. For x = 3 and y = 1, xi becomes 5, yi becomes 1, and the key is 5 | 2 = 7.
    int32_t z_key(double x, double y) const {
        int32_t xi = static_cast<int32_t>((x - min_x) * inverse_size);
        int32_t yi = static_cast<int32_t>((y - min_y) * inverse_size);
        xi         = (xi | (xi << 8)) & 0x00FF00FF;
        xi         = (xi | (xi << 4)) & 0x0F0F0F0F;
        xi         = (xi | (xi << 2)) & 0x33333333;
        xi         = (xi | (xi << 1)) & 0x55555555;
        yi         = (yi | (yi << 8)) & 0x00FF00FF;
        yi         = (yi | (yi << 4)) & 0x0F0F0F0F;
        yi         = (yi | (yi << 2)) & 0x33333333;
        yi         = (yi | (yi << 1)) & 0x55555555;
        return xi | (yi << 1);
    }
    // Threads the ring onto the z list in ring order, cuts it open before start, then sorts it by
    // a bottom-up merge sort that needs no extra memory.
    void build_z_index(Node* start) {
        Node* p = start;
        do {
            if (p->z == 0) p->z = z_key(p->x, p->y);
            p->prev_z = p->prev;
            p->next_z = p->next;
            p         = p->next;
        } while (p != start);
        start->prev_z->next_z = nullptr;
        start->prev_z         = nullptr;
        Node*  list           = start;
        size_t run            = 1;
        for (;;) {
            p          = list;
            list       = nullptr;
            Node* tail = nullptr;
            int   merges = 0;
            while (p) {
                ++merges;
                Node*  q      = p;
                size_t p_size = 0;
                // Walks q past up to run nodes, leaving two neighbouring sorted runs at p and q to
                // be merged.
                for (size_t i = 0; i < run; ++i) {
                    ++p_size;
                    q = q->next_z;
                    if (!q) break;
                }
                size_t q_size = run;
                while (p_size > 0 || (q_size > 0 && q)) {
                    Node* e;
                    if (p_size == 0) {
                        e = q, q = q->next_z, --q_size;
                    } else if (q_size == 0 || !q) {
                        e = p, p = p->next_z, --p_size;
                    } else if (p->z <= q->z) {
                        e = p, p = p->next_z, --p_size;
                    } else {
                        e = q, q = q->next_z, --q_size;
                    }
                    if (tail) {
                        tail->next_z = e;
                    } else {
                        list = e;
                    }
                    e->prev_z = tail;
                    tail      = e;
                }
                p = q;
            }
            tail->next_z = nullptr;
            // A single merge took in the whole list, so it is sorted. Keys 5, 2, 9, 1 become 2, 5,
            // 1, 9 with two merges, then 1, 2, 5, 9 with one.
            if (merges <= 1) return;
            run *= 2;
        }
    }
    Node* cut_local_crossings(Node* start) {
        Node* p = start;
        do {
            Node* a = p->prev;
            Node* b = p->next->next;
            // When the edge into p crosses the edge out of p->next, the triangle a, p, b is
            // emitted and both middle nodes go, joining a directly to b.
            if (!equal(a, b) && segments_cross(a, p, p->next, b) && locally_inside(a, b) && locally_inside(b, a)) {
                indices.push_back(a->index);
                indices.push_back(p->index);
                indices.push_back(b->index);
                unlink(p);
                unlink(p->next);
                // Moves start to a node still in the ring, as the old one may just have been
                // removed, and begins a new lap.
                p = start = b;
            }
            p = p->next;
        } while (p != start);
        return remove_degenerate_points(p);
    }
    // Checks that a and b are not neighbours, that no edge crosses the cut, and that it runs
    // inside the ring. Indices are compared rather than nodes, so copies made by join_rings count
    // as the same vertex.
    bool valid_diagonal(const Node* a, const Node* b) const {
        if (a->next->index == b->index || a->prev->index == b->index) return false;
        if (equal(a, b)) {
            // A cut of length zero: both corners reflex, and no edge through
            // the point other than at its ends.
            if (signed_area(a->prev, a, a->next) <= 0 || signed_area(b->prev, b, b->next) <= 0) return false;
            const Node* p = a;
            do {
                if (!equal(p, a) && !equal(p->next, a) && segments_cross(p, p->next, a, a)) return false;
                p = p->next;
            } while (p != a);
            return true;
        }
        const Node* p = a;
        do {
            if (p->index != a->index && p->next->index != a->index && p->index != b->index &&
                p->next->index != b->index && segments_cross(p, p->next, a, b))
                return false;
            p = p->next;
        } while (p != a);
        return locally_inside(a, b) && locally_inside(b, a) && midpoint_inside(a, b) &&
               (signed_area(a->prev, a, b->prev) != 0 || signed_area(a, b->prev, b) != 0);
    }
    // Cuts the ring along the first valid diagonal found and clips both halves. If no pair
    // qualifies, nothing more is emitted for this ring.
    void split_and_clip(Node* start) {
        Node* a = start;
        do {
            for (Node* b = a->next->next; b != a->prev; b = b->next) {
                if (a->index != b->index && valid_diagonal(a, b)) {
                    Node* c = join_rings(a, b);
                    a       = remove_degenerate_points(a, a->next);
                    c       = remove_degenerate_points(c, c->next);
                    // Starting again at pass 0 rebuilds the z list for each half alone; the old
                    // list still mixes nodes of both.
                    clip_ears(a, 0);
                    clip_ears(c, 0);
                    return;
                }
            }
            a = a->next;
        } while (a != start);
    }

    // A deque keeps the address of each node when more are added, which the raw pointers between
    // nodes depend on.
    std::deque<Node> nodes;
    uint64_t         vertex_count = 0;
    bool             hashing      = false;
    std::set<std::pair<double, double>> shared; // points on more than one ring
    double           min_x = 0, max_x = 0, min_y = 0, max_y = 0, inverse_size = 0;
};

} // namespace

// Returns three indices per triangle, counting the input points through all rings in order.
std::vector<uint32_t> ear_clip_reference(const std::vector<std::vector<ReferencePoint>>& rings) {
    Reference reference;
    reference.triangulate(rings);
    return reference.indices;
}

} // namespace velumo_test
