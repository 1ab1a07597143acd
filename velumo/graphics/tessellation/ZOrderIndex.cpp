// z-order index of the ring being clipped; see ZOrderIndex.h.
#include "velumo/graphics/tessellation/ZOrderIndex.h"

#include "velumo/graphics/tessellation/EarGeometry.h"

#include <array>
#include <limits>

namespace velumo {

const float ZOrderIndex::blank_x = std::numeric_limits<float>::quiet_NaN();

namespace {

constexpr int      digit_bits = 10; // keys have 30 bits: three passes
constexpr uint32_t digit_mask = (1u << digit_bits) - 1;

} // namespace

void ZOrderIndex::build(EarNode* start, const ZKeyScale& scale) {
    pending_.clear();
    EarNode* p = start;
    do {
        if (p->z == 0) p->z = scale.key(p->x, p->y);
        pending_.push_back({p->z, static_cast<float>(p->x), static_cast<float>(p->y), p});
        p = p->next;
    } while (p != start);

    // Stable sort by key: insertion for short rings, else least significant
    // digit first radix passes (each stable).
    const size_t n = pending_.size();
    if (n < 64) {
        for (size_t i = 1; i < n; ++i) {
            const Pending item = pending_[i];
            size_t        j    = i;
            for (; j > 0 && pending_[j - 1].z > item.z; --j) pending_[j] = pending_[j - 1];
            pending_[j] = item;
        }
    } else {
        sorted_.resize(n);
        for (int shift = 0; shift < 30; shift += digit_bits) {
            std::array<uint32_t, digit_mask + 1> count{};
            for (const Pending& item : pending_) ++count[(static_cast<uint32_t>(item.z) >> shift) & digit_mask];
            if (count[(static_cast<uint32_t>(pending_[0].z) >> shift) & digit_mask] == n) continue; // one digit
            uint32_t sum = 0;
            for (uint32_t& c : count) {
                const uint32_t c0 = c;
                c                 = sum;
                sum += c0;
            }
            for (const Pending& item : pending_) sorted_[count[(static_cast<uint32_t>(item.z) >> shift) & digit_mask]++] = item;
            pending_.swap(sorted_);
        }
    }

    blank_ = 0;
    entries_.resize(n);
    nodes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Pending& item = pending_[i];
        entries_[i]         = {item.z, item.x, item.y};
        nodes_[i]           = item.node;
        item.node->z_slot   = static_cast<uint32_t>(i);
    }
}

EarNode* ZOrderIndex::find_blocker(const EarNode* a, const EarNode* b, const EarNode* c, int32_t min_z,
                                   int32_t max_z) const {
    const double   ax = a->x, ay = a->y, bx = b->x, by = b->y, cx = c->x, cy = c->y;
    const uint32_t slot_a = a->z_slot, slot_b = b->z_slot, slot_c = c->z_slot;
    const Entry*   e      = entries_.data();
    const size_t   n      = entries_.size();
    const auto     blocks = [&](size_t i) {
        if (!ear::inside_triangle(ax, ay, bx, by, cx, cy, e[i].x, e[i].y) || i == slot_a || i == slot_c) return false;
        const EarNode* p = nodes_[i];
        return ear::signed_area(p->prev, p, p->next) >= 0;
    };
    for (size_t i = static_cast<size_t>(slot_b) + 1; i < n && e[i].z <= max_z; ++i) {
        if (blocks(i)) return nodes_[i];
    }
    for (size_t i = slot_b; i-- > 0 && e[i].z >= min_z;) {
        if (blocks(i)) return nodes_[i];
    }
    return nullptr;
}

void ZOrderIndex::compact() {
    size_t kept = 0;
    for (size_t i = 0; i < nodes_.size(); ++i) {
        EarNode* node = nodes_[i];
        if (node == nullptr) continue;
        entries_[kept] = entries_[i];
        nodes_[kept]   = node;
        node->z_slot   = static_cast<uint32_t>(kept);
        ++kept;
    }
    entries_.resize(kept);
    nodes_.resize(kept);
    blank_ = 0;
}

void ZOrderIndex::clear() {
    blank_ = 0;
    entries_.clear();
    nodes_.clear();
}

} // namespace velumo
