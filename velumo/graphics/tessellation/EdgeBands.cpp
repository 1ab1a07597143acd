// Outline edges by horizontal band; see EdgeBands.h.
#include "velumo/graphics/tessellation/EdgeBands.h"

#include <algorithm>

namespace velumo {

// Keeps the band index in two stages. A reset walks the outline twice, first counting entries per
// band and then placing them in one contiguous block; edges filed afterwards go to the front of
// linked lists, one per band. Both stages share the band arithmetic and the budget check, and
// going over budget empties the index and leaves it off until the next reset.
EdgeBands::Entry EdgeBands::entry_of(EarNode* p) {
    return {static_cast<float>(p->x), static_cast<float>(p->y), static_cast<float>(p->next->x),
            static_cast<float>(p->next->y), p, p->next};
}

bool EdgeBands::over_budget(size_t more_entries) const {
    return outline_entries_.size() + added_.size() + more_entries > budget_ || long_entries_.size() > long_budget_;
}

void EdgeBands::reset(double min_y, double max_y, size_t points, double edge_height, size_t budget,
                      EarNode* outline) {
    // About eight nodes per band when the points spread evenly over y, and
    // an average edge across two bands or so.
    const double height  = max_y - min_y;
    // With 800 points this gives 100 bands; a height of 100 and edges 10 tall cut that to 20
    // bands, each 5 tall.
    size_t       bands   = points / 8;
    if (edge_height > 0 && 2 * height / edge_height < static_cast<double>(bands)) {
        bands = static_cast<size_t>(2 * height / edge_height);
    }
    bands_               = std::clamp<size_t>(bands, 1, size_t{1} << 20);
    min_y_               = min_y;
    // A flat outline gets 0 here, which avoids dividing by zero and puts every edge in band 0.
    inverse_band_height_ = height > 0 ? static_cast<double>(bands_) / height : 0;
    budget_              = budget != 0 ? budget : 16 * points + 4096;
    // Every search reads the long edges: beyond this many, walking is as good.
    long_budget_         = points / 16 + 64;
    usable_              = true;
    heads_.assign(bands_, no_entry);
    added_.clear();
    long_entries_.clear();

    // Count the outline's entries per band, then place them.
    first_.assign(bands_ + 1, 0);
    size_t   total = 0;
    EarNode* p     = outline;
    do {
        const size_t low  = band_of(std::min(p->y, p->next->y));
        const size_t high = band_of(std::max(p->y, p->next->y));
        if (high - low >= long_span) {
            long_entries_.push_back(entry_of(p));
        } else {
            // Counted one slot up, so that the running sum below yields start positions: counts 2,
            // 0, 3 become 0, 2, 2, 5.
            for (size_t band = low; band <= high; ++band) ++first_[band + 1];
            total += high - low + 1;
        }
        p = p->next;
    } while (p != outline && total <= budget_);
    // Emptied before the check, which would otherwise add entries of an earlier outline to the
    // total.
    outline_entries_.clear();
    if (over_budget(total)) {
        clear();
        return;
    }
    for (size_t band = 0; band < bands_; ++band) first_[band + 1] += first_[band];
    outline_entries_.resize(total);
    std::vector<uint32_t>& fill = heads_; // borrowed as the fill positions
    std::copy(first_.begin(), first_.end() - 1, fill.begin());
    // The count stayed within budget, so its loop ended back at the outline's start and this one
    // covers the same edges.
    do {
        const size_t low  = band_of(std::min(p->y, p->next->y));
        const size_t high = band_of(std::max(p->y, p->next->y));
        if (high - low < long_span) {
            const Entry e = entry_of(p);
            for (size_t band = low; band <= high; ++band) outline_entries_[fill[band]++] = e;
        }
        p = p->next;
    } while (p != outline);
    // The fill positions must go, or they would be read as indices into the added entries.
    heads_.assign(bands_, no_entry);
}

void EdgeBands::clear() {
    usable_ = false;
    first_.clear();
    outline_entries_.clear();
    heads_.clear();
    added_.clear();
    long_entries_.clear();
}

void EdgeBands::file_edge(EarNode* p) {
    if (!usable_) return;
    const size_t low  = band_of(std::min(p->y, p->next->y));
    const size_t high = band_of(std::max(p->y, p->next->y));
    if (high - low >= long_span) {
        long_entries_.push_back(entry_of(p));
        if (over_budget(0)) clear();
        return;
    }
    // Checked before the first push, so an edge is never filed in only some of its bands.
    if (over_budget(high - low + 1)) {
        clear();
        return;
    }
    const Entry e = entry_of(p);
    for (size_t band = low; band <= high; ++band) {
        added_.push_back({e, heads_[band]});
        heads_[band] = static_cast<uint32_t>(added_.size() - 1);
    }
}

} // namespace velumo
