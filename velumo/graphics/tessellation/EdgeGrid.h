#pragma once
// The edges of the outline while holes are bridged to it, filed in a grid of
// cells over the polygon's box, so that finding a hole's bridge looks at the
// edges and points near the hole instead of walking the whole outline once
// per hole.
//
// An edge is filed under its start node p (the edge p -> p.next) in every
// cell its box touches, together with the p.next it had when filed and both
// points (floats hold input points exactly), so that a search can test the
// geometry before it touches a node. The outline only grows by bridging and
// shrinks by unlinking, so an entry is current exactly when p is still
// linked (p.prev.next == p: an unlinked node is never linked again) and
// p.next is still the filed one; stale entries are skipped, never removed.
// Whoever changes the outline files the edges it creates.
//
// There are about a quarter as many cells as points, and a cell is at least
// half an average edge wide and tall: smaller cells would file most edges in
// many of them and buy nothing. So thin holes as tall as the polygon give
// tall, narrow cells, and a search still reads only the few edges beside
// the hole: a bridge search reads the cells from the hole leftwards until
// one holds the nearest crossing, and then the cells of the triangle it
// searches next. An edge whose box touches more cells than `long_cells` and
// than a row and a column hold together goes to one list of long edges
// instead, which every search reads whole (long diagonal sides of the
// outline, mostly); one along a row or a column is filed cell by cell, so
// that the chain of hole sides and bridges a row of holes merges into,
// filed again as it grows, costs entries and not long-edge reads. Beyond a budget of entries, or of long edges,
// filing is no longer worth it: `usable` then turns false and the caller
// walks the outline instead.
#include "velumo/graphics/tessellation/NodePool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo {

class EdgeGrid {
public:
    struct Entry {
        float    x, y;           // node's point
        float    next_x, next_y; // next's point
        EarNode* node;
        EarNode* next; // node->next when filed
    };

    // Cells over min_x .. max_x, min_y .. max_y for about `points` nodes
    // whose edges are `edge_width` wide and `edge_height` tall on average,
    // for at most `budget` entries (0: 16 per point and 4096 more); files
    // every edge of the ring of `outline`.
    void reset(double min_x, double min_y, double max_x, double max_y, size_t points, double edge_width,
               double edge_height, size_t budget, EarNode* outline);
    // Stops filing and drops every entry.
    void clear();

    bool usable() const { return usable_; }

    // Files the edge p -> p.next (nothing once the budget is spent).
    void file_edge(EarNode* p);

    size_t column_of(double x) const { return cell_of(x, min_x_, inverse_width_, columns_); }
    size_t row_of(double y) const { return cell_of(y, min_y_, inverse_height_, rows_); }

    // Calls visit(entry) for every entry of the cell, current or not; long
    // edges are not among them.
    template <typename Visit>
    void for_each_in_cell(size_t column, size_t row, Visit&& visit) const {
        for (uint32_t i = heads_[row * columns_ + column]; i != no_entry;) {
            const Filed& filed = filed_[i];
            visit(filed.entry);
            i = filed.link;
        }
    }
    // Calls visit(entry) for every long edge, current or not.
    template <typename Visit>
    void for_each_long(Visit&& visit) const {
        for (const Entry& e : long_entries_) visit(e);
    }

    static bool current(const Entry& e) { return e.node->prev->next == e.node && e.node->next == e.next; }

private:
    static constexpr uint32_t no_entry   = 0xFFFFFFFFu;
    static constexpr size_t   long_cells = 32;
    struct Filed {
        Entry    entry;
        uint32_t link; // the cell's older entry, or no_entry
    };
    static size_t cell_of(double v, double min, double inverse, size_t count) {
        const double t = (v - min) * inverse;
        if (!(t > 0)) return 0;
        if (t >= static_cast<double>(count - 1)) return count - 1;
        return static_cast<size_t>(t);
    }
    static Entry entry_of(EarNode* p);

    double                min_x_ = 0, min_y_ = 0;
    double                inverse_width_ = 0, inverse_height_ = 0;
    size_t                columns_ = 1, rows_ = 1;
    size_t                budget_      = 0;
    size_t                long_budget_ = 0;
    bool                  usable_      = false;
    std::vector<uint32_t> heads_; // per cell (row by row), its newest entry
    std::vector<Filed>    filed_;
    std::vector<Entry>    long_entries_;
};

} // namespace velumo
