// Minimum-weight triangulation; see PartitionOptimalTriangulation.h.
#include "velumo/graphics/tessellation/PartitionOptimalTriangulation.h"

#include "velumo/graphics/tessellation/PartitionGeometry.h"

#include <deque>
#include <utility>
#include <vector>

namespace velumo::partition {

namespace {

// Row j holds the j cells (0, j) .. (j-1, j).
class CellTable {
public:
    explicit CellTable(int64_t n) : cells_(static_cast<size_t>(n * (n - 1) / 2)) {}
    // Requires 0 <= i < j. Row j starts after the j * (j - 1) / 2 cells of the earlier rows, so
    // (0, 3) is cell 3.
    TriangulationCell& at(int64_t i, int64_t j) { return cells_[static_cast<size_t>(j * (j - 1) / 2 + i)]; }

private:
    std::vector<TriangulationCell> cells_;
};

// The chord must leave both ends into the polygon's interior angle and cross no edge. The two cone
// tests come first because they spare many chords the walk over all n edges.
bool diagonal_visible(const PartitionPolygon& p, int64_t i, int64_t j) {
    const int64_t n = p.count();
    if (!in_cone(p.at_cyclic(i - 1), p[i], p.at_cyclic(i + 1), p[j])) return false;
    if (!in_cone(p.at_cyclic(j - 1), p[j], p.at_cyclic(j + 1), p[i])) return false;
    for (int64_t k = 0; k < n; ++k) {
        if (intersects(p[i], p[j], p[k], p.at_cyclic(k + 1)) != 0) return false;
    }
    return true;
}

} // namespace

int32_t triangulate_optimal(const PartitionPolygon& polygon, PartitionPolygonList& triangles) {
    const int64_t n = polygon.count();
    if (n < 3) return 0;
    const PartitionPolygon& p = polygon;

    CellTable table(n);
    for (int64_t j = 1; j < n; ++j) {
        for (int64_t i = 0; i < j; ++i) {
            TriangulationCell& cell = table.at(i, j);
            cell                    = TriangulationCell{};
            if (j > i + 1) cell.visible = diagonal_visible(p, i, j);
        }
    }
    // The closing chord is an edge of the polygon, so the verdict of the diagonal test is replaced
    // by a visible cell.
    table.at(0, n - 1) = TriangulationCell{};

    for (int64_t gap = 2; gap < n; ++gap) {
        for (int64_t i = 0; i < n - gap; ++i) {
            const int64_t      j    = i + gap;
            TriangulationCell& cell = table.at(i, j);
            if (!cell.visible) continue;
            int64_t best        = -1;
            double  best_weight = 0;
            for (int64_t k = i + 1; k < j; ++k) {
                const TriangulationCell& left  = table.at(i, k);
                const TriangulationCell& right = table.at(k, j);
                if (!left.visible || !right.visible) continue;
                // Only real diagonals cost their length; polygon edges add 0. The chord i-j is not
                // counted here but by the larger interval that uses it.
                const double d1     = k == i + 1 ? 0.0 : distance(p[i], p[k]);
                const double d2     = j == k + 1 ? 0.0 : distance(p[k], p[j]);
                const double weight = left.weight + right.weight + d1 + d2;
                // The strict comparison lets the smallest k win a tie. In a unit square both
                // diagonals weigh the same, so (0, 3) takes k = 1, giving triangles 0, 1, 3 and 1,
                // 2, 3.
                if (best == -1 || weight < best_weight) {
                    best        = k;
                    best_weight = weight;
                }
            }
            // This happens before the first append, so the caller's list is still untouched.
            if (best == -1) return 0;
            cell.best_vertex = best;
            cell.weight      = best_weight;
        }
    }

    std::deque<std::pair<int64_t, int64_t>> queue{{0, n - 1}};
    while (!queue.empty()) {
        const auto [a, b] = queue.front();
        queue.pop_front();
        const int64_t best = table.at(a, b).best_vertex;
        if (best == -1) return 0;
        PartitionPolygon triangle;
        // Since a < best < b, this order keeps the input's orientation.
        triangle.set_triangle(p[a], p[best], p[b]);
        triangles.push_back(std::move(triangle));
        // A side between neighbouring indices is a polygon edge with nothing left to split.
        if (best > a + 1) queue.emplace_back(a, best);
        if (b > best + 1) queue.emplace_back(best, b);
    }
    return 1;
}

} // namespace velumo::partition
