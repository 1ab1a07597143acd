// Monotone partition by a sweep line; see PartitionMonotone.h.
//
// Where the input is not what the sweep expects (crossing or overlapping
// outlines, holes outside their polygon), the classic algorithm would erase
// an edge twice or follow a broken cycle forever. Two guards keep such input
// to a result of 0 or to odd pieces, never to a crash or a hang: every edge
// position goes through a slot that dies with its edge (a dead slot counts
// as "no edge"), and the output walk of a cycle stops at the first vertex
// already used. On simple input neither guard changes anything.
//
// Deliberate departure from the textbook rule: at a REGULAR vertex whose interior lies to the
// right, the textbook rule makes v the helper of the new edge of u. When a diagonal to
// a merge helper was just added there, v has moved onto the piece above that
// diagonal and only its copy u still borders the region below, so a later
// diagonal to that helper would join the wrong cycle and give a piece that is
// not monotone (or not even simple). The helper is therefore u, as the MERGE
// case of the textbook rule already does; with no diagonal added, u is v and nothing
// changes.
#include "velumo/graphics/tessellation/PartitionMonotone.h"

#include "velumo/graphics/tessellation/PartitionGeometry.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace velumo::partition {

bool edge_less(const SweepEdge& a, const SweepEdge& b) {
    if (b.p1.y == b.p2.y) {
        if (a.p1.y == a.p2.y) return a.p1.y < b.p1.y;
        return is_convex(a.p1, a.p2, b.p1);
    }
    if (a.p1.y == a.p2.y || a.p1.y < b.p1.y) return !is_convex(b.p1, b.p2, a.p1);
    return is_convex(a.p1, a.p2, b.p1);
}

bool sweep_order(const PartitionPoint& a, const PartitionPoint& b) {
    if (a.y > b.y) return true;
    return a.y == b.y && a.x > b.x;
}

namespace {

struct EdgeLess {
    bool operator()(const SweepEdge& a, const SweepEdge& b) const { return edge_less(a, b); }
};
using EdgeSet = std::set<SweepEdge, EdgeLess>;

constexpr int64_t NONE = -1;

class Sweep {
public:
    explicit Sweep(int64_t m) {
        const size_t room = static_cast<size_t>(3 * m);
        vertices_.reserve(room);
        types_.reserve(room);
        positions_.reserve(room);
        helpers_.reserve(room);
    }

    int64_t add_vertex(const PartitionPoint& point, int64_t previous, int64_t next) {
        vertices_.push_back({point, previous, next});
        types_.push_back(SweepVertexType::REGULAR);
        positions_.push_back(NONE);
        helpers_.push_back(NONE);
        return static_cast<int64_t>(vertices_.size()) - 1;
    }

    bool run(int64_t input_count);
    void output(PartitionPolygonList& pieces) const;

    std::vector<SweepVertex>     vertices_;
    std::vector<SweepVertexType> types_;

private:
    SweepVertex& v(int64_t i) { return vertices_[static_cast<size_t>(i)]; }
    int64_t&     position(int64_t i) { return positions_[static_cast<size_t>(i)]; }
    int64_t&     helper(int64_t i) { return helpers_[static_cast<size_t>(i)]; }
    bool         is_merge(int64_t i) const { return i != NONE && types_[static_cast<size_t>(i)] == SweepVertexType::MERGE; }
    bool         alive(int64_t slot) const { return slot != NONE && slot_alive_[static_cast<size_t>(slot)]; }

    void    insert_edge(int64_t u);
    void    erase_edge(int64_t slot);
    // The edge just left of vertex u's point, or end() when there is none.
    EdgeSet::iterator edge_left_of(int64_t u);
    int64_t add_diagonal(int64_t a, int64_t b);

    EdgeSet                        edges_;
    std::vector<int64_t>           positions_; // slot of the vertex's edge in the set, or NONE
    std::vector<int64_t>           helpers_;
    std::vector<EdgeSet::iterator> slots_;
    std::vector<char>              slot_alive_;
    // the input vertices in sweep order; a member, not a local of run(): GCC 12
    // warns (-Wfree-nonheap-object, a false alarm) on freeing the local there
    std::vector<int64_t>           order_;
};

void Sweep::insert_edge(int64_t u) {
    SweepEdge edge;
    edge.index                  = u;
    edge.p1                     = v(u).point;
    edge.p2                     = v(v(u).next).point;
    const auto [it, inserted]   = edges_.insert(edge);
    if (inserted) {
        it->handle = static_cast<int64_t>(slots_.size());
        slots_.push_back(it);
        slot_alive_.push_back(1);
    }
    position(u) = it->handle;
}

void Sweep::erase_edge(int64_t slot) {
    edges_.erase(slots_[static_cast<size_t>(slot)]);
    slot_alive_[static_cast<size_t>(slot)] = 0;
}

EdgeSet::iterator Sweep::edge_left_of(int64_t u) {
    SweepEdge probe;
    probe.p1 = v(u).point;
    probe.p2 = v(u).point;
    auto it  = edges_.lower_bound(probe);
    if (it == edges_.begin()) return edges_.end();
    return std::prev(it);
}

int64_t Sweep::add_diagonal(int64_t a, int64_t b) {
    const int64_t a2 = add_vertex(v(a).point, NONE, NONE);
    const int64_t b2 = add_vertex(v(b).point, NONE, NONE);
    v(a2).next = v(a).next;
    v(b2).next = v(b).next;
    v(v(b).next).previous = b2;
    v(v(a).next).previous = a2;
    v(a).next      = b2;
    v(b2).previous = a;
    v(b).next      = a2;
    v(a2).previous = b;

    for (const auto& [copy, original] : {std::pair{a2, a}, std::pair{b2, b}}) {
        types_[static_cast<size_t>(copy)] = types_[static_cast<size_t>(original)];
        position(copy)                    = position(original);
        helper(copy)                      = helper(original);
        if (alive(position(copy))) slots_[static_cast<size_t>(position(copy))]->index = copy;
    }
    return a2;
}

bool Sweep::run(int64_t m) {
    order_.resize(static_cast<size_t>(m));
    for (int64_t i = 0; i < m; ++i) order_[static_cast<size_t>(i)] = i;
    std::stable_sort(order_.begin(), order_.end(),
                     [this](int64_t a, int64_t b) { return sweep_order(v(a).point, v(b).point); });

    for (int64_t i = 0; i < m; ++i) {
        const SweepVertex&    self = v(i);
        const PartitionPoint& prev = v(self.previous).point;
        const PartitionPoint& next = v(self.next).point;
        SweepVertexType       type = SweepVertexType::REGULAR;
        if (below(prev, self.point) && below(next, self.point)) {
            type = is_convex(next, prev, self.point) ? SweepVertexType::START : SweepVertexType::SPLIT;
        } else if (below(self.point, prev) && below(self.point, next)) {
            type = is_convex(next, prev, self.point) ? SweepVertexType::END : SweepVertexType::MERGE;
        }
        types_[static_cast<size_t>(i)] = type;
    }

    for (const int64_t vi : order_) {
        int64_t       u      = vi;
        const int64_t p      = v(vi).previous;
        const int64_t e_prev = position(p);
        switch (types_[static_cast<size_t>(vi)]) {
        case SweepVertexType::START:
            insert_edge(vi);
            helper(vi) = vi;
            break;
        case SweepVertexType::END:
            if (!alive(e_prev)) return false;
            if (is_merge(helper(p))) add_diagonal(vi, helper(p));
            erase_edge(e_prev);
            break;
        case SweepVertexType::SPLIT: {
            const auto e = edge_left_of(vi);
            if (e == edges_.end()) return false;
            const int64_t owner = e->index;
            if (helper(owner) == NONE) return false;
            u = add_diagonal(vi, helper(owner));
            helper(e->index)    = vi;
            insert_edge(u);
            helper(u) = u;
            break;
        }
        case SweepVertexType::MERGE: {
            if (!alive(e_prev)) return false;
            if (is_merge(helper(p))) u = add_diagonal(vi, helper(p));
            erase_edge(e_prev);
            const auto e = edge_left_of(vi);
            if (e == edges_.end()) return false;
            if (is_merge(helper(e->index))) add_diagonal(u, helper(e->index));
            helper(e->index) = u;
            break;
        }
        case SweepVertexType::REGULAR:
            if (below(v(vi).point, v(p).point)) {
                if (!alive(e_prev)) return false;
                if (is_merge(helper(p))) u = add_diagonal(vi, helper(p));
                erase_edge(e_prev);
                insert_edge(u);
                helper(u) = u; // departure from the textbook rule (helper(u) = v); see the file's head
            } else {
                const auto e = edge_left_of(vi);
                if (e == edges_.end()) return false;
                if (is_merge(helper(e->index))) add_diagonal(vi, helper(e->index));
                helper(e->index) = vi;
            }
            break;
        }
    }
    return true;
}

void Sweep::output(PartitionPolygonList& pieces) const {
    const size_t      total = vertices_.size();
    std::vector<char> used(total, 0);
    for (size_t i = 0; i < total; ++i) {
        if (used[i]) continue;
        std::vector<PartitionPoint> cycle;
        for (size_t k = i; !used[k]; k = static_cast<size_t>(vertices_[k].next)) {
            used[k] = 1;
            cycle.push_back(vertices_[k].point);
        }
        PartitionPolygon piece;
        piece.init(static_cast<int64_t>(cycle.size()));
        for (size_t k = 0; k < cycle.size(); ++k) piece[static_cast<int64_t>(k)] = cycle[k];
        pieces.push_back(std::move(piece));
    }
}

} // namespace

int32_t monotone_partition(const PartitionPolygonList& polygons, PartitionPolygonList& pieces) {
    int64_t m = 0;
    for (const PartitionPolygon& polygon : polygons) {
        if (polygon.count() < 3) return 0;
        for (int64_t i = 0; i < polygon.count(); ++i) {
            if (std::isnan(polygon[i].x) || std::isnan(polygon[i].y)) return 0;
        }
        m += polygon.count();
    }

    Sweep   sweep(m);
    int64_t start = 0;
    for (const PartitionPolygon& polygon : polygons) {
        const int64_t count = polygon.count();
        for (int64_t i = 0; i < count; ++i) {
            sweep.add_vertex(polygon[i], start + (i == 0 ? count - 1 : i - 1), start + (i == count - 1 ? 0 : i + 1));
        }
        start += count;
    }
    if (!sweep.run(m)) return 0;
    sweep.output(pieces);
    return 1;
}

} // namespace velumo::partition
