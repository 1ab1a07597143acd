#pragma once
// The edges of the outline while holes are bridged to it, filed by
// horizontal band, so that finding a hole's bridge looks at the edges and
// points near the hole instead of walking the whole outline once per hole.
//
// An edge is filed under its start node p (the edge p -> p.next) in every
// band its y range touches, together with the p.next it had when filed and
// both points (floats hold input points exactly), so that a search can test
// the geometry before it touches a node. The outline only grows by bridging
// and shrinks by unlinking, so an entry is current exactly when p is still
// linked (p.prev.next == p: an unlinked node is never linked again) and p.next
// is still the filed one; stale entries are skipped, never removed. Whoever
// changes the outline files the edges it creates.
// The first outline is filed band by band in one block, read in order; later
// edges go to a list per band. An edge spanning more than `long_span` bands
// goes to one list of long edges instead, which every search reads whole.
// A band is about eight nodes tall, but no less than half an average edge:
// thinner bands would file most edges in many of them, or as long edges,
// and buy nothing, since a search reads a band across the whole width.
// Beyond a budget of entries, or of long edges, filing is no longer worth it:
// `usable` then turns false and the caller walks the outline instead.
#include "velumo/graphics/tessellation/NodePool.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velumo {

class EdgeBands {
public:
    struct Entry {
        float    x, y;           // node's point
        float    next_x, next_y; // next's point
        EarNode* node;
        EarNode* next; // node->next when filed
    };

    // Bands over min_y .. max_y for about `points` nodes whose edges are
    // `edge_height` tall on average, for at most `budget` entries (0: 16 per
    // point and 4096 more); files every edge of the ring of `outline`.
    void reset(double min_y, double max_y, size_t points, double edge_height, size_t budget, EarNode* outline);
    // Stops filing and drops every entry.
    void clear();

    bool usable() const { return usable_; }

    // Files the edge p -> p.next (nothing once the budget is spent).
    void file_edge(EarNode* p);

    size_t band_of(double y) const {
        const double t = (y - min_y_) * inverse_band_height_;
        if (!(t > 0)) return 0;
        if (t >= static_cast<double>(bands_ - 1)) return bands_ - 1;
        return static_cast<size_t>(t);
    }

    // Calls visit(entry) for every entry of the band, current or not; long
    // edges are not among them.
    template <typename Visit>
    void for_each_in_band(size_t band, Visit&& visit) const {
        for (uint32_t i = first_[band]; i < first_[band + 1]; ++i) visit(outline_entries_[i]);
        for (uint32_t i = heads_[band]; i != no_entry;) {
            const Added& added = added_[i];
            visit(added.entry);
            i = added.link;
        }
    }
    // Calls visit(entry) for every long edge, current or not.
    template <typename Visit>
    void for_each_long(Visit&& visit) const {
        for (const Entry& e : long_entries_) visit(e);
    }

    static bool current(const Entry& e) { return e.node->prev->next == e.node && e.node->next == e.next; }

private:
    static constexpr uint32_t no_entry  = 0xFFFFFFFFu;
    static constexpr size_t   long_span = 32;
    struct Added {
        Entry    entry;
        uint32_t link; // next added entry of the band, or no_entry
    };
    static Entry entry_of(EarNode* p);
    bool         over_budget(size_t more_entries) const;

    double                min_y_               = 0;
    double                inverse_band_height_ = 0;
    size_t                bands_               = 1;
    size_t                budget_              = 0;
    bool                  usable_              = false;
    std::vector<uint32_t> first_;           // per band, its first outline entry (bands + 1 values)
    std::vector<Entry>    outline_entries_; // the first outline, band by band
    std::vector<uint32_t> heads_;           // per band, its latest added entry
    std::vector<Added>    added_;
    std::vector<Entry>    long_entries_;
    size_t                long_budget_ = 0;
};

} // namespace velumo
