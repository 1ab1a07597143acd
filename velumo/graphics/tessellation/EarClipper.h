#pragma once
// Ear-clipping triangulator: rings of 2D points (the first ring the outline,
// any further rings holes) become triangles whose corners are indices into
// the input points, numbered through all rings in order. No point is ever
// invented, so a caller keeps every attribute of its vertices.
//
// Holes are joined to the outline by bridges, each a pair of copied nodes
// that keep the index of the point they copy. Bad input is met by a fixed
// cascade of passes on whatever ring is left: plain ear clipping, again after
// removing repeated and collinear points, again after cutting small local
// self-crossings, and finally splitting the ring along a valid diagonal and
// starting over on both halves. When the counted rings hold more than 80
// points a z-order index over the nodes limits each ear test to nodes near
// the ear.
//
// Invariants: the outline is linked so that its shoelace sum S is positive
// and every hole so that it is not (the opposite turn), so a convex corner has
// a negative `signed_area` and every emitted triangle follows the linked
// direction. Every node in the ring being clipped lies inside the bounding
// box the z keys are scaled to.
//
// Decisions the reader would not guess:
// - A coordinate that is not finite (NaN or an infinity) in any ring makes
//   the whole result empty, the neutral result: no geometry with such a
//   point could be drawn sensibly, and its z key would be undefined. Running
//   out of memory also gives an empty result.
// - The reference algorithm's walks over the whole outline while holes are bridged
//   (one to find each bridge, and after any point removed at a bridge a full
//   lap of filtering) make many holes quadratic. With many holes the same
//   answers come from indexes instead (EarClipperHoles.cpp): the outline's
//   edges filed in a grid of cells (EdgeGrid.h), its nodes labelled in ring
//   order (RingOrder.h) so that ties are decided in the order a walk would
//   meet them, the outline's nodes on each point shared between rings
//   (SharedPoints.h) for holes that touch it, and a list of the nodes that
//   may be degenerate, which is all a filtering lap can change. The z-order
//   list of the clipping is an array (ZOrderIndex.h), whose scans jump over
//   the keys outside an ear's box. None of this changes a single emitted
//   index; the tests compare every result with a plain reference version
//   (tests/graphics/tessellation/support/EarClipReference) where the budget
//   below has not run out.
//   What many holes cost: see the budget below.
// - The clipping has a budget: 64 steps per input point plus 65,536
//   (Tuning::clip_work_budget), a step being a node looked at by a lap of
//   ear tests, a filtering, the cut of local crossings, the build of a
//   z-order index or the walks of the diagonal search. Some rings stall at
//   many places: random small triangle holes, whose bridges often fan out
//   from one far vertex so that the ear test counts a reflex copy of an
//   ear's own corner (another visit of a bridged point) as blocking, and
//   holes that cut the polygon into parts meeting at points only (squares
//   on the dark cells of a chessboard). split_and_clip cuts such a ring
//   apart one stall at a time, its diagonal search walks the ring for
//   every candidate, and after each cut the rest of the ring gets a new
//   z-order index and goes through every pass again: n^2 to n^3 (5,000
//   triangle holes took over half a minute). Once the budget runs out, the
//   sweep-line tessellator fills the rings under the even-odd rule, in
//   O(n log n), and its triangles replace the clipper's whole result when
//   they name input points only and pass the self-check below; where they
//   do not (rings that cross, or coordinates beyond the sweep's range of
//   2^23), the clipping goes on to its end unbounded.
//   Such polygons get thinner triangles than ear clipping's, covering the
//   same area exactly. The budget lies far above what the fixtures need
//   (5 to 62 steps per point), save two turned water fixtures (158 and 316
//   per point) whose sweep is not taken, and above the hole grids below.
//   What many holes cost (bench_earclip, millions of instructions in
//   triangulate at 500, 5,000 and 10,000 holes): square holes in a grid
//   (earclip_holes) 13, 175 and 357; pairs of squares touching at a corner
//   (earclip_holes_corners) 9, 131 and 313; thin holes as tall as the
//   polygon side by side (earclip_holes_slits) 18, 204 and 446; square
//   holes in a round outline of 4n points (earclip_holes_outline) 17, 198
//   and 418; and, through the sweep, random small triangles
//   (earclip_holes_triangles) 27, 249 and 528 and the chessboard
//   (earclip_holes_chessboard) 23, 221 and 455. Every kind grows 9 to 14
//   times from 500 to 5,000 holes. Of the triangles' 249 million at 5,000,
//   the clipping up to the budget takes 107, the sweep 78 and the bridging
//   64; before the budget the chessboard took 1,737 million there and the
//   triangles over half a minute. In time the growth is steeper than in
//   instructions: 14 to 28 times from 500 to 5,000 holes, every kind under
//   0.1 s at 5,000 (bench/tessellation/README.md has the figures).
//   Where the grid gives up (more than 16 entries per point, or more long
//   edges than one per 16 points), bridges are found by the walks again,
//   which no budget bounds: quadratic. Layouts beyond the six above, each
//   a bench case, areas exact (CPU seconds at 500, 5,000 and 10,000 holes
//   on a loaded machine; steps per point from `stats` at 500 and 5,000):
//   - slits like spokes at random angles (earclip_holes_slits_angled):
//     0.05, 3.9 and 41 s. Their long edges crowd the cells every bridge
//     search reads and at last run the grid out of entries: 964 and
//     10,099 bridging steps per point. The clipping then runs out of its budget
//     and the sweep finishes (below).
//   - tall slits with level ends, a grille or a barcode
//     (earclip_holes_slits_level): 0.013, 2.5 and 11 s. The grid runs out
//     of entries and the bridges are walked: 270 and 4,764 steps per
//     point; the clipping runs out of its budget, the sweep finishes.
//   - slits at 45 degrees (earclip_holes_slits_diagonal): 0.012, 0.66 and
//     1.2 s, 16 times in instructions from 500 to 5,000 holes; bridging
//     393 and 694 steps per point, and the ear tests' scans of the z-order
//     index over the long thin ears' boxes.
//   - a hole in each tooth of a comb (earclip_holes_comb): 0.03, 14 and 92
//     s. Bridging is cheap (4.5 steps per point), but the clipping runs
//     out of its budget and nine tenths of the time is the sweep's: its
//     mesh operations give each edge of a split face the new face, one
//     edge at a time, and the face along the comb's spine is as long as
//     the outline.
//   - decagons in a saw-toothed outline (earclip_holes_decagons) stay
//     within the grid: 2.2, 30 and 112 ms, 10 times in instructions from
//     500 to 5,000 holes, 2.8 and 2.9 bridging steps per point.
// - After bridging a hole the reference algorithm filters degenerate points twice,
//   from the bridge's copy and then from the bridge itself. When the first
//   filtering removes the bridge node (a hole of repeated points lying on the
//   outline can make that happen), the second would start from a node no
//   longer in the ring, corrupt it and loop for ever. The first filtering has
//   then lapped the whole ring already, so its result is taken instead.
// - A hole that touches the outline or a hole bridged before at a vertex is
//   bridged through that common point, with a bridge of length zero, when
//   its edges there leave into the ring's interior (failing that, when they
//   leave into it or along its edges: holes sharing an edge). The reference
//   algorithm's search from the leftmost point would pick a bridge that
//   crosses the touching neighbour and lose or double part of the area.
// - The search from the leftmost point treats a horizontal edge through
//   that point like any other edge through it (the bridge runs along it),
//   and prefers an edge through the point to one that only ends there: the
//   end node's corner can belong to another part of the polygon.
// - A split along a diagonal of length zero (two nodes on one point) is
//   made only where both corners are reflex and no edge passes through the
//   point. The reference algorithm also let two convex nodes on one point
//   pass its ordinary diagonal test, which cut a hole that touches the
//   outline at several vertices back out as a ring of its own, covering it.
//   Nothing else departs from the reference algorithm, save the budget's
//   sweep above and the self-check's below.
// - The pass cascade runs on an explicit stack instead of recursing, in the
//   same order, so a hostile polygon split many times cannot exhaust the
//   C++ stack.
// - Holes that touch the outline and each other can still be bridged so that
//   part of the area is lost or covered twice. Every run therefore checks
//   itself in linear time (EarClipperSelfCheck.cpp): the triangles' area and
//   their first and second moments (the integrals of x, y, x², xy, y²) must
//   equal the outline's less the holes', within a tolerance scaled to the
//   polygon. Where they do not, the sweep-line tessellator fills the rings
//   under the even-odd rule, and its triangles replace the clipper's when
//   they pass the same check and name input points only (no crossing was
//   split). Rings that cross themselves or each other have no such region
//   to match and keep the clipper's triangles. A loss and a double that
//   agree in area and in all five moments would still pass.
#include "velumo/graphics/tessellation/EarRing.h"
#include "velumo/graphics/tessellation/EdgeGrid.h"
#include "velumo/graphics/tessellation/NodePool.h"
#include "velumo/graphics/tessellation/RingOrder.h"
#include "velumo/graphics/tessellation/SharedPoints.h"
#include "velumo/graphics/tessellation/ZOrderIndex.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velumo {

class EarClipper {
public:
    // The result of the last run: three indices per triangle.
    std::vector<uint32_t> indices;

    // Limits that choose between equivalent ways to the same result (see
    // above); tests lower them to take the indexed ways on small polygons.
    struct Tuning {
        size_t ordered_merge_min_steps = 16384; // holes x points from which holes are bridged through indexes
        size_t edge_grid_budget        = 0;     // entries the edge grid may hold; 0: 16 per point + 4096
        // Steps of clipping after which the sweep's triangles are taken
        // instead, where they pass the self-check (see above); 0: the
        // default per point and base below. Unlike the limits above, it
        // changes the result: UINT64_MAX keeps the clipper's always.
        uint64_t clip_work_budget = 0;
    };
    static constexpr uint64_t clip_work_per_point = 64;
    static constexpr uint64_t clip_work_base      = 65536;
    Tuning tuning;

    // What the last run did. The steps are the work the indexes above exist
    // to save, counted as the run goes, so that a test can bound them where a
    // time would say nothing.
    struct Stats {
        uint64_t bridge_steps = 0;     // nodes, filed edges, grid cells and listed visits read while bridging
        uint64_t clip_steps   = 0;     // steps of clipping, as the budget counts them
        bool     swept        = false; // the sweep's triangles were taken (on the budget or by the self-check)
    };

    // Replaces `indices` with the triangulation of `rings`. Never fails: an
    // empty result means nothing could be triangulated.
    void triangulate(std::span<const EarRing> rings);
    const Stats& stats() const { return stats_; }

private:
    struct PendingClip {
        EarNode* ear;
        int      pass;
    };

    // EarClipper.cpp: the run, rings and the clipping passes.
    EarNode* build_ring(const EarRing& points, bool outline);
    EarNode* join_rings(EarNode* a, EarNode* b);
    void     unlink(EarNode* p);
    EarNode* remove_degenerate_points(EarNode* start, EarNode* end = nullptr);
    void     clip_ears(EarNode* ear, int pass);
    void     clip_ring(EarNode* ear, int pass);
    bool     ear_test(const EarNode* ear) const;
    bool     ear_test_indexed(EarNode* ear);
    EarNode* cut_local_crossings(EarNode* start);
    void     split_and_clip(EarNode* start);
    bool     sweep_instead();

    // EarClipperSelfCheck.cpp: the coverage check and the sweep's refill.
    void check_coverage(std::span<const EarRing> rings);
    bool covers_rings(std::span<const EarRing> rings, const std::vector<uint32_t>& triangles);
    bool sweep_rings(std::span<const EarRing> rings);

    // EarClipperHoles.cpp: bridging the holes to the outline.
    EarNode* merge_holes(std::span<const EarRing> rings, EarNode* outer);
    void     start_ordered_merge(std::span<const EarRing> rings, EarNode* outer);
    EarNode* bridge_hole(EarNode* hole, EarNode* outer);
    bool     find_touching_bridge(EarNode* hole, EarNode* outer, EarNode*& bridge, EarNode*& touching);
    EarNode* find_bridge(EarNode* hole, EarNode* outer);
    EarNode* find_bridge_in_grid(EarNode* hole, EarNode* outer);
    EarNode* nearest_visible_by_walk(EarNode* hole, EarNode* m, double qx);
    EarNode* filter_after_bridge(EarNode* start);
    EarNode* filter_lap(EarNode* start);
    void     unlink_while_merging(EarNode* p);

    uint64_t    vertex_count_ = 0;
    bool        hashing_      = false;
    bool        non_finite_   = false; // a ring held NaN or an infinity
    std::span<const EarRing> rings_;   // the run's input, for the sweep
    uint64_t    work_          = 0;    // steps of bridging, then of clipping, so far
    Stats       stats_;
    uint64_t    work_budget_   = 0;
    bool        sweep_tried_   = false;
    bool        swept_instead_ = false; // the sweep's triangles were taken on the budget
    double      max_x_ = 0, max_y_ = 0;
    ZKeyScale   scale_; // min x, min y and inverse size
    NodePool    pool_;
    ZOrderIndex z_index_;

    // While many holes are bridged: the outline's edges by grid cell, its
    // nodes labelled in ring order, and the nodes that may be degenerate.
    bool                  ordered_merge_  = false;
    size_t                label_capacity_ = 0;
    EdgeGrid              edge_grid_;
    std::vector<EarNode*> suspects_;

    // Points on more than one ring, where a hole is bridged at once.
    SharedPoints shared_points_;

    // Scratch kept across runs of one clipper.
    std::vector<EarNode*>    hole_queue_;
    std::vector<EarNode*>    ties_;
    std::vector<PendingClip> pending_;
    std::vector<EarPoint>    points_; // every ring's points in index order
    std::vector<uint32_t>    swept_;  // the sweep's triangles as indices
};

} // namespace velumo
