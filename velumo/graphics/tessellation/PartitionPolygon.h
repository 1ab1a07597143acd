#pragma once
// The polygon partitioner's records: a point, a polygon that owns its
// points, and the list every partition routine appends its results to.
//
// Orientation is mathematical (y grows upwards): outer polygons are expected
// counter-clockwise, holes clockwise. Nothing here checks or changes the
// orientation unless asked to (`set_orientation`, `invert`).
#include <cstdint>
#include <list>
#include <memory>

namespace velumo {

struct PartitionPoint {
    double  x  = 0;
    double  y  = 0;
    int32_t id = 0; // the caller's tag: copied with the point, never read by a routine
};

enum class PolygonOrientation : int32_t {
    CW   = -1, // negative signed area
    NONE = 0,  // zero signed area, or no points
    CCW  = 1,  // positive signed area
};

class PartitionPolygon {
public:
    PartitionPolygon() = default;
    PartitionPolygon(const PartitionPolygon& other);
    PartitionPolygon(PartitionPolygon&& other) noexcept;
    PartitionPolygon& operator=(const PartitionPolygon& other);
    PartitionPolygon& operator=(PartitionPolygon&& other) noexcept;
    ~PartitionPolygon() = default;

    // Releases the points; count 0, hole false.
    void clear();
    // Releases the points; hole false, count n and n fresh points (all zero).
    // A count below 0 is taken as 0.
    void init(int64_t n);
    // init(3) and copies of the three points in this order.
    void set_triangle(const PartitionPoint& p1, const PartitionPoint& p2, const PartitionPoint& p3);

    PolygonOrientation orientation() const;
    // Reverses the point order when the orientation is neither NONE nor o.
    void set_orientation(PolygonOrientation o);
    // Reverses the order of the points (ids travel with their points).
    void invert();

    int64_t count() const { return count_; }
    bool    is_hole() const { return hole_; }
    void    set_hole(bool hole) { hole_ = hole; }

    // Index in 0 .. count-1; not checked.
    PartitionPoint&       operator[](int64_t i) { return points_[static_cast<size_t>(i)]; }
    const PartitionPoint& operator[](int64_t i) const { return points_[static_cast<size_t>(i)]; }
    // The point at i taken cyclically (any i, count above 0).
    const PartitionPoint& at_cyclic(int64_t i) const;

    PartitionPoint*       points() { return points_.get(); }
    const PartitionPoint* points() const { return points_.get(); }

private:
    std::unique_ptr<PartitionPoint[]> points_; // null when there are none
    int64_t                           count_ = 0;
    bool                              hole_  = false;
};

// Doubly linked; every routine appends at the end and leaves what the list
// held before untouched.
using PartitionPolygonList = std::list<PartitionPolygon>;

} // namespace velumo
