// Failed runs: an allocator that runs dry at every possible point, a shared
// tessellator whose event queue cannot grow, and bad input. A failure must
// never crash, leak, or leave anything behind that spoils the next polygon.
#include "velumo/graphics/tessellation/SharedTessellator.h"
#include "velumo/graphics/tessellation/Tessellator.h"

#include "graphics/tessellation/support/Coverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

using namespace velumo;
using velumo_test::Point;

namespace {

// Counts live bytes and can refuse every request after a budget.
struct TrackingAllocator {
    // Number of requests still to be granted. A budget of 2 lets two calls through and counts down
    // to 0, and from then on each request is refused; -1 skips both the refusal and the countdown.
    int64_t                  budget     = -1; // -1: unlimited
    int64_t                  live_bytes = 0;
    // The free callback is given only a pointer, so the size of each block has to be remembered
    // here for live_bytes to go down by the right amount.
    std::map<void*, int64_t> sizes;

    static void* alloc(void* user, uint32_t size) {
        auto* self = static_cast<TrackingAllocator*>(user);
        if (self->budget == 0) return nullptr;
        if (self->budget > 0) --self->budget;
        // malloc(0) may return null, which the caller would take for a failed allocation, so one
        // byte is requested while the recorded size stays 0.
        void* p = std::malloc(size == 0 ? 1 : size);
        self->sizes[p] = size;
        self->live_bytes += size;
        return p;
    }
    static void* realloc(void* user, void* old, uint32_t size) {
        auto* self = static_cast<TrackingAllocator*>(user);
        if (self->budget == 0) return nullptr;
        if (self->budget > 0) --self->budget;
        void* p = std::realloc(old, size);
        // A refused or failed realloc leaves the old block allocated, so its entry and live_bytes
        // must stay untouched on both early returns.
        if (p == nullptr) return nullptr;
        // Only the difference is added: growing a 64-byte block to 160 adds 96. A null old pointer
        // has no entry, so the lookup yields 0 and the full size is counted.
        self->live_bytes += static_cast<int64_t>(size) - self->sizes[old];
        // The old key must go before the new one is stored. When the block grows in place both
        // addresses are equal, and erasing afterwards would drop the new entry.
        self->sizes.erase(old);
        self->sizes[p] = size;
        return p;
    }
    static void release(void* user, void* p) {
        auto* self = static_cast<TrackingAllocator*>(user);
        self->live_bytes -= self->sizes[p];
        self->sizes.erase(p);
        std::free(p);
    }
    // The record carries a pointer to this tracker, so the tracker must stay in place and outlive
    // the tessellator built from it. Without the realloc callback the event queue keeps its
    // starting size.
    TessAllocator record(bool with_realloc) {
        TessAllocator a;
        a.alloc_fn   = alloc;
        a.realloc_fn = with_realloc ? realloc : nullptr;
        a.free_fn    = release;
        a.user_data  = this;
        // Small blocks so that failures can hit the middle of the sweep.
        a.edge_bucket_size = a.vertex_bucket_size = a.face_bucket_size = a.dict_bucket_size = 16;
        a.region_bucket_size = 16;
        return a;
    }
};

// A star polygon {n/k}: every edge crosses many others.
std::vector<float> star(int n, int k, float radius = 100) {
    std::vector<float> xy;
    for (int i = 0; i < n; ++i) {
        // Step i lands on circle point (i * k) mod n, so star(5, 2) visits points 0, 2, 4, 1, 3. n
        // and k must share no factor, or the path would repeat points and miss others.
        const double angle = 2 * 3.14159265358979 * ((i * k) % n) / n;
        xy.push_back(static_cast<float>(radius * std::cos(angle)));
        xy.push_back(static_cast<float>(radius * std::sin(angle)));
    }
    return xy;
}

const std::vector<float> square = {0, 0, 2, 0, 2, 2, 0, 2};

void add(TESStesselator* tess, const std::vector<float>& xy) {
    // The stride is in bytes and the count is in points, so the eight floats of the square are
    // passed as 4 points.
    tessAddContour(tess, 2, xy.data(), 2 * sizeof(float), static_cast<int32_t>(xy.size() / 2));
}

// Valid only after a successful run with polygon size 3 and vertex size 2, since the indexing
// assumes both. The absolute value makes winding direction irrelevant, but overlapping triangles
// count twice. For (0,0), (2,0), (2,2) the term is 0.5 * |2*2 - 2*0| = 2, and two such halves give
// the square's 4.
double triangle_area(const TESStesselator* tess) {
    double         sum = 0;
    const float*   v   = tessGetVertices(tess);
    const int32_t* e   = tessGetElements(tess);
    for (int32_t i = 0; i < tessGetElementCount(tess); ++i) {
        const float *a = v + 2 * e[3 * i], *b = v + 2 * e[3 * i + 1], *c = v + 2 * e[3 * i + 2];
        sum += 0.5 * std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    }
    return sum;
}

} // namespace

TEST(TessellatorFailure, AllocationFailureAtEveryPointLeavesNothingBehind) {
    const std::vector<float> polygon = star(13, 5);
    // Each pass moves the refusal one allocation later, through contour input and then the run
    // itself, until nothing is refused any more. A fresh tracker and tessellator keep the passes
    // independent.
    for (int64_t budget = 0;; ++budget) {
        SCOPED_TRACE(budget);
        TrackingAllocator tracker;
        TessAllocator     record = tracker.record(false);
        record.extra_vertices    = 200;
        TESStesselator* tess     = tessNewTess(&record);
        if (tess == nullptr) continue;
        // Set only after creation, so the countdown begins with the contour and not with the
        // tessellator's own setup.
        tracker.budget = budget;
        add(tess, polygon);
        const int32_t first = tessTesselate(tess, WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr);
        // Lifting the limit means that a failure of the second run can only come from state left
        // by the first.
        tracker.budget      = -1;
        if (tessGetStatus(tess) == STATUS_OK) {
            // A run that failed in the sweep leaves the tessellator clean: the
            // next polygon comes out whole, with none of the failed one.
            add(tess, square);
            ASSERT_EQ(tessTesselate(tess, WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
            EXPECT_NEAR(triangle_area(tess), 4.0, 1e-6);
        } else {
            // A status other than OK is lasting: even a good square with unlimited memory must be
            // turned down afterwards.
            EXPECT_EQ(first, 0);
            add(tess, square);
            EXPECT_EQ(tessTesselate(tess, WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
        }
        tessDeleteTess(tess);
        EXPECT_EQ(tracker.live_bytes, 0);
        // Checked besides the byte count because a leaked block of size 0 would not show up there.
        EXPECT_TRUE(tracker.sizes.empty());
        // Leaving only here puts the first successful budget through the same leak checks as the
        // failed ones.
        if (first == 1) break; // the budget now covers a whole run
        ASSERT_LT(budget, 10000);
    }
}

TEST(TessellatorFailure, RepeatedFailedRunsDoNotGrowMemory) {
    // A fixed event queue too small for the star's crossings fails every run
    // in the sweep; live memory must return to the same level each time.
    TrackingAllocator tracker;
    TessAllocator     record = tracker.record(false);
    TESStesselator*   tess   = tessNewTess(&record);
    std::vector<int64_t> live;
    for (int run = 0; run < 5; ++run) {
        add(tess, star(101, 50));
        EXPECT_EQ(tessTesselate(tess, WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
        EXPECT_EQ(tessGetStatus(tess), STATUS_OK);
        live.push_back(tracker.live_bytes);
    }
    // The level after the first run is the reference, not the level before it, so storage that the
    // tessellator keeps between runs does not count as growth.
    for (int64_t bytes : live) EXPECT_EQ(bytes, live.front());
    // Contours after a sticky error are refused rather than piling up.
    const float nan_contour[] = {0, 0, std::numeric_limits<float>::quiet_NaN(), 0, 1, 1};
    tessAddContour(tess, 2, nan_contour, 8, 3);
    EXPECT_EQ(tessTesselate(tess, WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
    const int64_t after_error = tracker.live_bytes;
    // The error from the NaN contour is still set, so these five stars must be refused without
    // leaving a single extra byte allocated.
    for (int i = 0; i < 5; ++i) add(tess, star(101, 50));
    EXPECT_EQ(tracker.live_bytes, after_error);
    tessDeleteTess(tess);
    EXPECT_EQ(tracker.live_bytes, 0);
}

TEST(TessellatorFailure, GrowableQueueHandlesWhatAFixedOneCannot) {
    TrackingAllocator tracker;
    TessAllocator     record = tracker.record(true);
    TESStesselator*   tess   = tessNewTess(&record);
    add(tess, star(101, 50));
    ASSERT_EQ(tessTesselate(tess, WINDING_NONZERO, ELEMENTS_POLYGONS, 3, 2, nullptr), 1);
    // A simple polygon with 101 corners gives 99 triangles, so a count above 101 shows that
    // crossings were added as vertices.
    EXPECT_GT(tessGetElementCount(tess), 101);
    tessDeleteTess(tess);
}

namespace {

struct SharedResult {
    bool   ok   = false;
    double area = 0;
};

// The area is read inside the output callback. It stays 0 if that callback does not run, so
// callers check ok first.
SharedResult fill_with_shared(const std::vector<float>& xy) {
    SharedResult result;
    result.ok = tessellate_with_shared(
        [&](TESStesselator* tess) { add(tess, xy); }, WINDING_ODD,
        [&](const TESStesselator* tess) { result.area = triangle_area(tess); });
    return result;
}

} // namespace

TEST(SharedTessellator, CreatedOnceWithACountingAllocator) {
    SharedTessellatorHolder& holder = shared_tessellator();
    ASSERT_NE(holder.tessellator, nullptr);
    EXPECT_EQ(&shared_tessellator(), &holder);
    EXPECT_EQ(holder.owner.get(), holder.tessellator);
    // A rise across one fill shows that the shared tessellator's memory requests pass through the
    // counter.
    const uint32_t before = holder.byte_counter;
    ASSERT_TRUE(fill_with_shared(square).ok);
    EXPECT_GT(holder.byte_counter, before);
}

TEST(SharedTessellator, BadPolygonsDoNotStopLaterOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One NaN, one infinity and one finite value that is too large, so a check for non-finite
    // numbers alone would not be enough.
    const std::vector<std::vector<float>> bad = {
        {0, 0, nan, 0, 1, 1}, {0, 0, inf, 0, 1, 1}, {0, 0, 1e9f, 0, 1, 1}};
    for (const auto& polygon : bad) {
        EXPECT_FALSE(contour_coordinates_valid(polygon.data(), 8, static_cast<int32_t>(polygon.size() / 2)));
        EXPECT_FALSE(fill_with_shared(polygon).ok);
        // The square goes through the same shared tessellator straight after each bad polygon,
        // which would expose an error or contour left behind.
        const SharedResult next = fill_with_shared(square);
        ASSERT_TRUE(next.ok);
        EXPECT_NEAR(next.area, 4.0, 1e-6);
    }
    // Guards against a validity check that simply rejects everything.
    EXPECT_TRUE(contour_coordinates_valid(square.data(), 8, 4));
}

TEST(SharedTessellator, PolygonBeyondTheFixedQueueIsRetriedPrivately) {
    // {401/200} keeps more crossings pending at once than the shared queue's
    // (401 + 256) / 2 heap places.
    const std::vector<float> polygon = star(401, 200);
    TESStesselator*          fixed_queue;
    {
        TessAllocator a;
        a.alloc_fn       = [](void*, uint32_t size) { return std::malloc(size); };
        a.free_fn        = [](void*, void* p) { std::free(p); };
        // Taking the shared tessellator's own constant, and setting no realloc callback, gives
        // this queue the same limit.
        a.extra_vertices = SHARED_TESSELLATOR_EXTRA_VERTICES;
        fixed_queue      = tessNewTess(&a);
    }
    add(fixed_queue, polygon);
    // This is the control: it proves that the star overflows a fixed queue. Without it, a larger
    // constant could let the shared run succeed directly and the retry would go untested.
    EXPECT_EQ(tessTesselate(fixed_queue, WINDING_ODD, ELEMENTS_POLYGONS, 3, 2, nullptr), 0);
    tessDeleteTess(fixed_queue);

    const SharedResult star_result = fill_with_shared(polygon);
    ASSERT_TRUE(star_result.ok);
    velumo_test::Ring ring;
    for (size_t i = 0; i + 1 < polygon.size(); i += 2) ring.push_back({polygon[i], polygon[i + 1]});
    const double expected = velumo_test::measure_coverage({ring}, WINDING_ODD, {}).rule_area;
    // The expected area is measured separately from the tessellator, and the tolerance is
    // relative, 1% of that area.
    EXPECT_NEAR(star_result.area, expected, 1e-2 * expected);

    const SharedResult next = fill_with_shared(square);
    ASSERT_TRUE(next.ok);
    EXPECT_NEAR(next.area, 4.0, 1e-6);
}
