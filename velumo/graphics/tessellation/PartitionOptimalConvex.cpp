// Fewest-pieces convex partition; see PartitionOptimalConvex.h.
#include "velumo/graphics/tessellation/PartitionOptimalConvex.h"

#include "velumo/graphics/tessellation/PartitionGeometry.h"

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace velumo::partition {

namespace {

// Splits a simple polygon of n points into the fewest convex pieces, using a table of index pairs
// (i, j) in which each cell stands for the sub-polygon i .. j. The solver first marks which chords
// are visible, then fills the cells from short to long, keeping the cheapest splits. It then walks
// down from the closing cell (0, n - 1), cutting sub-cells to the pairs their parents relied on,
// and finally reads the pieces off. The order is fixed, since each pass depends on the table the
// previous one left.
constexpr int64_t NO_WEIGHT = 2147483647;

class ConvexSolver {
public:
    explicit ConvexSolver(const PartitionPolygon& polygon)
        : p_(polygon), n_(polygon.count()), vertices_(static_cast<size_t>(n_)),
          cells_(static_cast<size_t>(n_ * (n_ - 1) / 2)) {}

    int32_t run(PartitionPolygonList& parts);

private:
    // Needs i < j. The cells of all smaller j come first, j * (j - 1) / 2 of them, so (1, 3) lands
    // at 3 + 1 = 4.
    ConvexCell& cell(int64_t i, int64_t j) { return cells_[static_cast<size_t>(j * (j - 1) / 2 + i)]; }
    const PartitionPoint& pt(int64_t i) const { return p_[i]; }
    bool reflex(int64_t i) const { return !vertices_[static_cast<size_t>(i)].convex; }

    void update_cell(int64_t a, int64_t b, int64_t w, int64_t i, int64_t j);
    void combine_left(int64_t i, int64_t j, int64_t k);
    void combine_right(int64_t i, int64_t j, int64_t k);
    bool narrow();
    bool collect(PartitionPolygonList& pieces);

    const PartitionPolygon& p_;
    const int64_t           n_;
    // The previous and next links point into this vector, so it must not be resized once run has
    // set them.
    std::vector<EarVertex>  vertices_;
    std::vector<ConvexCell> cells_;
};

// Keeps only splits of least weight. On a tie, a pair whose range encloses another is dropped, so
// both indices fall strictly from front to back. With (2, 3) stored, (1, 4) is refused, while (3,
// 4) goes in front. Checking from the front is enough because run offers the splits of a cell in
// rising j.
void ConvexSolver::update_cell(int64_t a, int64_t b, int64_t w, int64_t i, int64_t j) {
    ConvexCell& c = cell(a, b);
    // A visible cell that never received a pair still weighs NO_WEIGHT. Combining it adds at least
    // 1, and the 64-bit sum is then rejected here instead of wrapping.
    if (w > c.weight) return;
    if (w < c.weight) {
        c.pairs.clear();
        c.pairs.push_front({i, j});
        c.weight = w;
        return;
    }
    if (!c.pairs.empty() && i <= c.pairs.front().index1) return;
    while (!c.pairs.empty() && c.pairs.front().index2 >= j) c.pairs.pop_front();
    c.pairs.push_front({i, j});
}

// Splits (i, k) at j and tries to merge triangle i, j, k into the piece lying on (i, j). The pair
// stored is (top, j), where top is the vertex next to i in that piece; top == j means nothing was
// merged across i-j.
void ConvexSolver::combine_left(int64_t i, int64_t j, int64_t k) {
    ConvexCell& ij = cell(i, j);
    if (!ij.visible) return;
    int64_t w   = ij.weight;
    int64_t top = j;
    if (k - j > 1) {
        ConvexCell& jk = cell(j, k);
        if (!jk.visible) return;
        // The extra 1 pays for the diagonal j-k; a polygon edge costs nothing.
        w += jk.weight + 1;
    }
    if (j - i > 1) {
        const PartitionDiagonal* last = nullptr;
        // Going from back to front, index2 rises, so the neighbour of j moves closer to j until
        // the corner there turns reflex. The last pair accepted also has the largest index1 so
        // far, and only that one is tested at i.
        for (auto it = ij.pairs.rbegin(); it != ij.pairs.rend(); ++it) {
            if (is_reflex(pt(it->index2), pt(j), pt(k))) break;
            last = &*it;
        }
        if (last == nullptr) {
            // Without a merge i-j remains a diagonal and costs 1, whether the corner at j or the
            // one at i prevents it.
            ++w;
        } else if (is_reflex(pt(k), pt(i), pt(last->index1))) {
            ++w;
        } else {
            top = last->index1;
        }
    }
    update_cell(i, k, w, top, j);
}

// Mirror of combine_left: the triangle tries to join the piece on (j, k), and the pair is (j,
// top), with top the vertex next to k in that piece.
void ConvexSolver::combine_right(int64_t i, int64_t j, int64_t k) {
    ConvexCell& jk = cell(j, k);
    if (!jk.visible) return;
    int64_t w   = jk.weight;
    int64_t top = j;
    if (j - i > 1) {
        ConvexCell& ij = cell(i, j);
        if (!ij.visible) return;
        w += ij.weight + 1;
    }
    if (k - j > 1) {
        const PartitionDiagonal* last = nullptr;
        // From the front index1 falls towards j, so the scan stops at the first pair that makes
        // the corner at j reflex.
        for (const PartitionDiagonal& q : jk.pairs) {
            if (is_reflex(pt(i), pt(j), pt(q.index1))) break;
            last = &q;
        }
        if (last == nullptr) {
            ++w;
        } else if (is_reflex(pt(last->index2), pt(k), pt(i))) {
            ++w;
        } else {
            top = last->index2;
        }
    }
    update_cell(i, k, w, j, top);
}

// Deliberate departure from the textbook rule: the textbook rule narrows a sub-cell only from the end that
// the parent reads (the back for a reflex parent, the front for a convex
// one), but the sub-cell is later read from the end that its own first
// vertex chooses. When the two differ, the sub-cell's other end still holds a
// pair the parent never agreed to, and the piece that comes out keeps a
// reflex vertex (for example the 7-point polygon in
// PartitionOptimalMonotoneTest). The pair found is unique in its cell (index1
// falls and index2 rises from the front to the back), so the sub-cell is cut
// down to exactly that pair, and either end reads it.
void keep_only_back(ConvexCell& c) {
    while (c.pairs.size() > 1) c.pairs.pop_front();
}
void keep_only_front(ConvexCell& c) {
    while (c.pairs.size() > 1) c.pairs.pop_back();
}

// First pass: from the closing cell down, every cell on the way must offer a
// split, and the sub-cells are narrowed to the pair that agrees with it.
bool ConvexSolver::narrow() {
    // A parent is handled before its sub-cells, because it must narrow them before their own split
    // is read.
    std::vector<std::pair<int64_t, int64_t>> stack{{0, n_ - 1}};
    while (!stack.empty()) {
        const auto [a, b] = stack.back();
        stack.pop_back();
        if (b - a <= 1) continue;
        ConvexCell& c = cell(a, b);
        if (c.pairs.empty()) return false;
        if (reflex(a)) {
            // When a is reflex the pairs came from combine_left, so index2 is the split vertex;
            // when a is convex they came from combine_right and index1 is.
            const PartitionDiagonal q = c.pairs.back();
            const int64_t           j = q.index2;
            if (j <= a || j >= b) return false; // cannot happen; keeps the walk finite
            stack.emplace_back(j, b);
            if (j - a > 1) {
                // Different indices mean the triangle was merged across a-j, so the sub-cell must
                // use the pair with the same index1. With equal indices the sub-cell is a separate
                // piece and may choose freely.
                if (q.index1 != q.index2) {
                    ConvexCell& sub = cell(a, j);
                    while (!sub.pairs.empty() && sub.pairs.back().index1 != q.index1) sub.pairs.pop_back();
                    if (sub.pairs.empty()) return false;
                    keep_only_back(sub);
                }
                stack.emplace_back(a, j);
            }
        } else {
            const PartitionDiagonal q = c.pairs.front();
            const int64_t           j = q.index1;
            if (j <= a || j >= b) return false;
            stack.emplace_back(a, j);
            if (b - j > 1) {
                if (q.index1 != q.index2) {
                    ConvexCell& sub = cell(j, b);
                    while (!sub.pairs.empty() && sub.pairs.front().index2 != q.index2) sub.pairs.pop_front();
                    if (sub.pairs.empty()) return false;
                    keep_only_front(sub);
                }
                stack.emplace_back(j, b);
            }
        }
    }
    return true;
}

// Second pass: the pieces, breadth-first, each as its sorted index list.
bool ConvexSolver::collect(PartitionPolygonList& pieces) {
    // Intervals in inner extend the current piece, while those in queue start pieces of their own.
    // For a convex quadrilateral, (0, 3) holds (1, 2): vertex 2 is added and (0, 2) goes to inner,
    // which adds vertex 1, giving one piece 0, 1, 2, 3.
    std::deque<std::pair<int64_t, int64_t>> queue{{0, n_ - 1}};
    while (!queue.empty()) {
        const auto [a0, b0] = queue.front();
        queue.pop_front();
        if (b0 - a0 <= 1) continue;
        std::vector<int64_t>                    indices{a0, b0};
        std::deque<std::pair<int64_t, int64_t>> inner{{a0, b0}};
        while (!inner.empty()) {
            const auto [c, d] = inner.front();
            inner.pop_front();
            if (d - c <= 1) continue;
            ConvexCell& cc = cell(c, d);
            if (cc.pairs.empty()) return false;
            bool    left_separate = true, right_separate = true;
            int64_t j = 0;
            if (reflex(c)) {
                const PartitionDiagonal q = cc.pairs.back();
                j                         = q.index2;
                left_separate             = q.index1 == q.index2;
            } else {
                const PartitionDiagonal q = cc.pairs.front();
                j                         = q.index1;
                right_separate            = q.index1 == q.index2;
            }
            if (j <= c || j >= d) return false;
            (left_separate ? queue : inner).emplace_back(c, j);
            (right_separate ? queue : inner).emplace_back(j, d);
            indices.push_back(j);
        }
        std::sort(indices.begin(), indices.end());
        PartitionPolygon piece;
        piece.init(static_cast<int64_t>(indices.size()));
        for (size_t k = 0; k < indices.size(); ++k) piece[static_cast<int64_t>(k)] = pt(indices[k]);
        pieces.push_back(std::move(piece));
    }
    return true;
}

int32_t ConvexSolver::run(PartitionPolygonList& parts) {
    const int64_t n = n_;
    for (int64_t i = 0; i < n; ++i) {
        EarVertex& v = vertices_[static_cast<size_t>(i)];
        v.active     = true;
        v.point      = pt(i);
        v.previous   = &vertices_[static_cast<size_t>(i == 0 ? n - 1 : i - 1)];
        v.next       = &vertices_[static_cast<size_t>(i == n - 1 ? 0 : i + 1)];
    }
    // Vertex 0 is left out because its flag is set by hand further down.
    for (int64_t i = 1; i < n; ++i) update_vertex_reflexity(vertices_[static_cast<size_t>(i)]);

    for (int64_t j = 1; j < n; ++j) {
        for (int64_t i = 0; i < j; ++i) {
            ConvexCell& c = cell(i, j);
            c.visible     = true;
            if (j == i + 1) {
                c.weight = 0;
                continue;
            }
            c.weight = NO_WEIGHT;
            if (!in_cone(vertices_[static_cast<size_t>(i)], pt(j)) ||
                !in_cone(vertices_[static_cast<size_t>(j)], pt(i))) {
                c.visible = false;
                continue;
            }
            for (int64_t k = 0; k < n; ++k) {
                // Edges that touch i or j are tested too, so intersects has to give 0 for a shared
                // endpoint, or no diagonal would be visible.
                if (intersects(pt(i), pt(j), pt(k), p_.at_cyclic(k + 1)) != 0) {
                    c.visible = false;
                    break;
                }
            }
        }
    }
    // A visible ear is a single triangle with one possible split, so these cells need no combining
    // and start the table.
    for (int64_t i = 0; i + 2 < n; ++i) {
        ConvexCell& c = cell(i, i + 2);
        if (!c.visible) continue;
        c.weight = 0;
        c.pairs.assign(1, {i + 1, i + 1});
    }
    // The closing chord is a polygon edge, so the diagonal tests above do not apply to it.
    // Counting vertex 0 as reflex makes the first loop below fill its cell, which would get no
    // pairs if both ends were convex.
    cell(0, n - 1).visible = true;
    vertices_[0].convex    = false; // vertex 0 counts as reflex by convention

    // Each split reads only shorter intervals, which earlier gaps have finished.
    for (int64_t gap = 3; gap < n; ++gap) {
        for (int64_t i = 0; i < n - gap; ++i) {
            if (!reflex(i)) continue;
            const int64_t k = i + gap;
            if (!cell(i, k).visible) continue;
            if (reflex(k)) {
                for (int64_t j = i + 1; j < k; ++j) combine_left(i, j, k);
            } else {
                // With k convex, cell (j, k) is filled only when j is reflex, so other j are
                // skipped; j = k - 1 is allowed because j-k is then an edge.
                for (int64_t j = i + 1; j < k - 1; ++j) {
                    if (reflex(j)) combine_left(i, j, k);
                }
                combine_left(i, k - 1, k);
            }
        }
        for (int64_t k = gap; k < n; ++k) {
            if (!reflex(k)) continue;
            const int64_t i = k - gap;
            if (reflex(i) || !cell(i, k).visible) continue;
            combine_right(i, i + 1, k);
            for (int64_t j = i + 2; j < k; ++j) {
                if (reflex(j)) combine_right(i, j, k);
            }
        }
    }

    if (!narrow()) return 0;
    // Pieces gather in a local list, so a failure while reading them back leaves parts unchanged.
    PartitionPolygonList pieces;
    if (!collect(pieces)) return 0;
    parts.splice(parts.end(), pieces);
    return 1;
}

} // namespace

int32_t convex_partition_optimal(const PartitionPolygon& polygon, PartitionPolygonList& parts) {
    const int64_t n = polygon.count();
    if (n < 3) return 0;
    if (n == 3) {
        if (!is_convex(polygon[0], polygon[1], polygon[2])) return 0;
        PartitionPolygon piece = polygon;
        piece.set_hole(false);
        parts.push_back(std::move(piece));
        return 1;
    }
    // At least four points remain here, so the closing cell spans a gap of 3 or more and the main
    // loop reaches it.
    ConvexSolver solver(polygon);
    return solver.run(parts);
}

} // namespace velumo::partition
