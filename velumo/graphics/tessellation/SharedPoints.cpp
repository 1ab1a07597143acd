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
            if (!inserted && it->second != r) shared_.push_back(k);
        }
    }
    std::sort(shared_.begin(), shared_.end());
    shared_.erase(std::unique(shared_.begin(), shared_.end()), shared_.end());
    first_ring_.clear();
}

bool SharedPoints::contains(double x, double y) const {
    if (shared_.empty()) return false;
    // Node coordinates are the input floats widened, so narrowing is exact.
    return std::binary_search(shared_.begin(), shared_.end(), key(static_cast<float>(x), static_cast<float>(y)));
}

} // namespace velumo
