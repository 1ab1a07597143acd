/*
 * Finds the coordinates that occur in more than one ring and chains the nodes registered at each;
 * build must come before add_visit, because a slot is an index into its sorted keys.
 */
#include "velumo/graphics/tessellation/SharedPoints.h"

#include <algorithm>
#include <bit>

namespace velumo {

uint64_t SharedPoints::key(float x, float y) {
    // Adding zero turns -0 into +0, so equal values give equal bits.
    return (static_cast<uint64_t>(std::bit_cast<uint32_t>(x + 0.0f)) << 32) | std::bit_cast<uint32_t>(y + 0.0f);
}

void SharedPoints::clear() {
    first_ring_.clear();
    shared_.clear();
    first_visit_.clear();
    visits_.clear();
}

void SharedPoints::build(std::span<const EarRing> rings) {
    clear();
    size_t total = 0;
    for (const EarRing& ring : rings) total += ring.size();
    first_ring_.reserve(total);
    for (size_t r = 0; r < rings.size(); ++r) {
        for (const EarPoint& p : rings[r]) {
            const uint64_t k                = key(p.x, p.y);
            const auto [it, inserted]       = first_ring_.try_emplace(k, static_cast<uint32_t>(r));
            // Repeats within the first ring do not count; a point met in rings 0, 2 and 2 is
            // pushed twice.
            if (!inserted && it->second != r) shared_.push_back(k);
        }
    }
    // Sorted order lets unique drop the repeats and slot search by halving.
    std::sort(shared_.begin(), shared_.end());
    shared_.erase(std::unique(shared_.begin(), shared_.end()), shared_.end());
    first_ring_.clear();
}

uint32_t SharedPoints::slot(double x, double y) const {
    if (shared_.empty()) return no_slot;
    // Node coordinates are the input floats widened, so narrowing is exact.
    const uint64_t k  = key(static_cast<float>(x), static_cast<float>(y));
    const auto     it = std::lower_bound(shared_.begin(), shared_.end(), k);
    return it != shared_.end() && *it == k ? static_cast<uint32_t>(it - shared_.begin()) : no_slot;
}

void SharedPoints::add_visit(EarNode* p) {
    const uint32_t s = slot(p->x, p->y);
    if (s == no_slot) return;
    // Allocated on the first hit; no_slot marks an empty chain.
    if (first_visit_.empty()) first_visit_.assign(shared_.size(), no_slot);
    // The new visit links to the former head: after visits 0 and 3 at one slot, the head is 3,
    // which leads to 0.
    visits_.push_back({p, first_visit_[s]});
    first_visit_[s] = static_cast<uint32_t>(visits_.size() - 1);
}

} // namespace velumo
