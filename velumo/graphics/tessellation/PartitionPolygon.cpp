// The partitioner's polygon record; see PartitionPolygon.h.
#include "velumo/graphics/tessellation/PartitionPolygon.h"

#include <algorithm>
#include <utility>

namespace velumo {

// Owns a polygon's points as one heap array, with a count and a hole flag beside it. Copies
// duplicate the array, while moves hand it over and reset the source, so that an empty polygon has
// count 0 and a null pointer. Filling goes through init, which drops the old content first, and
// orientation is computed from the points on each call.
PartitionPolygon::PartitionPolygon(const PartitionPolygon& other) : count_(other.count_), hole_(other.hole_) {
    if (count_ > 0) {
        points_ = std::make_unique<PartitionPoint[]>(static_cast<size_t>(count_));
        std::copy(other.points_.get(), other.points_.get() + count_, points_.get());
    }
}

PartitionPolygon::PartitionPolygon(PartitionPolygon&& other) noexcept
    : points_(std::move(other.points_)), count_(other.count_), hole_(other.hole_) {
    other.count_ = 0;
    other.hole_  = false;
}

PartitionPolygon& PartitionPolygon::operator=(const PartitionPolygon& other) {
    if (this == &other) return *this;
    // The copy is built first, so a failed allocation leaves this polygon as it was.
    PartitionPolygon copy(other);
    *this = std::move(copy);
    return *this;
}

PartitionPolygon& PartitionPolygon::operator=(PartitionPolygon&& other) noexcept {
    if (this == &other) return *this;
    points_      = std::move(other.points_);
    count_       = other.count_;
    hole_        = other.hole_;
    other.count_ = 0;
    other.hole_  = false;
    return *this;
}

void PartitionPolygon::clear() {
    points_.reset();
    count_ = 0;
    hole_  = false;
}

void PartitionPolygon::init(int64_t n) {
    clear();
    if (n <= 0) return;
    count_  = n;
    points_ = std::make_unique<PartitionPoint[]>(static_cast<size_t>(n));
}

// The arguments must not refer to this polygon's own points, since init frees those before they
// are read.
void PartitionPolygon::set_triangle(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3) {
    init(3);
    points_[0] = p1;
    points_[1] = p2;
    points_[2] = p3;
}

const PartitionPoint& PartitionPolygon::at_cyclic(int64_t i) const {
    int64_t k = i % count_;
    // The remainder keeps the sign of i: with 5 points, -1 gives -1 and becomes 4.
    if (k < 0) k += count_;
    return points_[static_cast<size_t>(k)];
}

// Sums twice the signed area; (0, 0), (1, 0), (0, 1) gives 1, hence CCW.
PolygonOrientation PartitionPolygon::orientation() const {
    if (count_ <= 0) return PolygonOrientation::NONE;
    double area = 0;
    for (int64_t i = 0; i + 1 < count_; ++i) {
        area += points_[i].x * points_[i + 1].y - points_[i].y * points_[i + 1].x;
    }
    area += points_[count_ - 1].x * points_[0].y - points_[count_ - 1].y * points_[0].x;
    if (area > 0) return PolygonOrientation::CCW;
    if (area < 0) return PolygonOrientation::CW;
    return PolygonOrientation::NONE;
}

void PartitionPolygon::set_orientation(PolygonOrientation o) {
    const PolygonOrientation current = orientation();
    if (current != PolygonOrientation::NONE && current != o) invert();
}

void PartitionPolygon::invert() {
    if (count_ > 0) std::reverse(points_.get(), points_.get() + count_);
}

} // namespace velumo
