// The area of a union of rectangles inside one: see CoveredArea.h.
#include "velumo/platform/CoveredArea.h"

#include <algorithm>

namespace velumo::platform {

namespace {

// A cover's edge along the sweep: the rows from its top (+1) or from below
// its bottom (-1) on cover the columns [left, right).
struct Edge {
    int y, left, right, change;
};

// The columns between the sorted distinct x's, and for each node how many
// covers span it whole and how much of its width is covered.
class CoveredColumns {
public:
    explicit CoveredColumns(std::vector<int> xs) : xs_(std::move(xs)), count_(4 * xs_.size()), length_(4 * xs_.size()) {}

    void change(int left, int right, int by) { change(1, 0, static_cast<int>(xs_.size()) - 1, left, right, by); }
    int64_t covered() const { return length_.empty() ? 0 : length_[1]; }

private:
    std::vector<int>     xs_;
    std::vector<int>     count_;
    std::vector<int64_t> length_;

    // the node spans columns [xs_[from], xs_[to])
    void change(size_t node, int from, int to, int left, int right, int by) {
        if (right <= xs_[from] || xs_[to] <= left) return;
        if (left <= xs_[from] && xs_[to] <= right) {
            count_[node] += by;
        } else {
            const int middle = (from + to) / 2;
            change(2 * node, from, middle, left, right, by);
            change(2 * node + 1, middle, to, left, right, by);
        }
        if (count_[node] > 0) {
            length_[node] = static_cast<int64_t>(xs_[to]) - xs_[from];
        } else if (to - from == 1) {
            length_[node] = 0;
        } else {
            length_[node] = length_[2 * node] + length_[2 * node + 1];
        }
    }
};

} // namespace

DisplayRect overlap_of(const DisplayRect& r, const DisplayRect& clip) {
    const int64_t left   = std::max<int64_t>(r.x, clip.x);
    const int64_t top    = std::max<int64_t>(r.y, clip.y);
    const int64_t right  = std::min<int64_t>(int64_t{r.x} + r.w, int64_t{clip.x} + clip.w);
    const int64_t bottom = std::min<int64_t>(int64_t{r.y} + r.h, int64_t{clip.y} + clip.h);
    if (right <= left || bottom <= top) return DisplayRect{static_cast<int>(left), static_cast<int>(top), 0, 0};
    return DisplayRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                       static_cast<int>(bottom - top)};
}

int64_t area_of(const DisplayRect& r) { return r.w <= 0 || r.h <= 0 ? 0 : int64_t{r.w} * r.h; }

int64_t covered_area(const DisplayRect& part, const std::vector<DisplayRect>& covers) {
    std::vector<Edge> edges;
    std::vector<int>  xs;
    for (const DisplayRect& cover : covers) {
        const DisplayRect in = overlap_of(cover, part);
        if (area_of(in) == 0) continue;
        edges.push_back({in.y, in.x, in.x + in.w, +1});
        edges.push_back({in.y + in.h, in.x, in.x + in.w, -1});
        xs.push_back(in.x);
        xs.push_back(in.x + in.w);
    }
    if (edges.empty()) return 0;
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y < b.y; });
    CoveredColumns columns(std::move(xs));
    int64_t        area = 0;
    int            row  = edges.front().y;
    for (const Edge& edge : edges) {
        area += columns.covered() * (edge.y - row);
        row = edge.y;
        columns.change(edge.left, edge.right, edge.change);
    }
    return area;
}

} // namespace velumo::platform
