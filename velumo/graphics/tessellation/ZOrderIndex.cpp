// z-order index of the ring being clipped; see ZOrderIndex.h.
#include "velumo/graphics/tessellation/ZOrderIndex.h"

#include "velumo/graphics/tessellation/EarGeometry.h"

#include <algorithm>
#include <array>
#include <limits>

namespace velumo {

const float ZOrderIndex::blank_x = std::numeric_limits<float>::quiet_NaN();

namespace {

constexpr int      digit_bits = 10; // keys have 30 bits: three passes
constexpr uint32_t digit_mask = (1u << digit_bits) - 1;

constexpr uint32_t x_bits = 0x15555555u; // the even bits of a 30-bit key
constexpr uint32_t y_bits = 0x2AAAAAAAu; // the odd ones

// The box of keys from `low` to `high` (the keys of a box's corners): the
// keys whose x bits and y bits lie between those of its corners. A long thin
// box spans a long run of keys with few inside it; a scan that meets this
// many keys outside it in a row jumps to the next key inside instead.
struct KeyBox {
    uint32_t low, high;

    bool contains(uint32_t z) const {
        const uint32_t zx = z & x_bits, zy = z & y_bits;
        return zx >= (low & x_bits) && zx <= (high & x_bits) && zy >= (low & y_bits) && zy <= (high & y_bits);
    }

    // Of `bit`'s own coordinate, the bits below `bit`.
    static uint32_t below(int bit) { return ((bit & 1) != 0 ? y_bits : x_bits) & ((1u << bit) - 1); }
    // `value` with `bit` set and its coordinate's lower bits cleared, or the
    // other way round.
    static uint32_t one_then_zeros(uint32_t value, int bit) { return (value & ~below(bit)) | (1u << bit); }
    static uint32_t zero_then_ones(uint32_t value, int bit) { return (value & ~(1u << bit)) | below(bit); }

    // The smallest key inside the box above z, for z outside it and below
    // `high` (the classic BIGMIN search down the bits of the three keys).
    uint32_t next_inside(uint32_t z) const {
        uint32_t lo = low, hi = high, best = high;
        for (int bit = 29; bit >= 0; --bit) {
            const uint32_t mask = 1u << bit;
            switch (((z & mask) != 0 ? 4 : 0) | ((lo & mask) != 0 ? 2 : 0) | ((hi & mask) != 0 ? 1 : 0)) {
                case 1:
                    best = one_then_zeros(lo, bit);
                    hi   = zero_then_ones(hi, bit);
                    break;
                case 3: return lo;
                case 4: return best;
                case 5: lo = one_then_zeros(lo, bit); break;
                default: break; // 0 and 7 go on; 2 and 6 cannot be (lo <= hi)
            }
        }
        return best;
    }

    // The largest key inside the box below z, for z outside it and above
    // `low` (LITMAX, the mirror of the above).
    uint32_t previous_inside(uint32_t z) const {
        uint32_t lo = low, hi = high, best = low;
        for (int bit = 29; bit >= 0; --bit) {
            const uint32_t mask = 1u << bit;
            switch (((z & mask) != 0 ? 4 : 0) | ((lo & mask) != 0 ? 2 : 0) | ((hi & mask) != 0 ? 1 : 0)) {
                case 1: hi = zero_then_ones(hi, bit); break;
                case 3: return best;
                case 4: return hi;
                case 5:
                    best = zero_then_ones(hi, bit);
                    lo   = one_then_zeros(lo, bit);
                    break;
                default: break;
            }
        }
        return best;
    }
};

constexpr int misses_before_jump = 8;

} // namespace

size_t ZOrderIndex::build(EarNode* start, const ZKeyScale& scale) {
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
    return n;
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
    // A node inside the triangle lies in its box, so its key in the key box:
    // skipping keys outside that box skips no blocker and keeps the order in
    // which the others are met.
    const KeyBox box{static_cast<uint32_t>(min_z), static_cast<uint32_t>(max_z)};
    const auto   key_less = [](const Entry& entry, uint32_t z) { return static_cast<uint32_t>(entry.z) < z; };
    const auto   less_key = [](uint32_t z, const Entry& entry) { return z < static_cast<uint32_t>(entry.z); };
    int          misses   = 0;
    for (size_t i = static_cast<size_t>(slot_b) + 1; i < n && e[i].z <= max_z;) {
        const uint32_t z = static_cast<uint32_t>(e[i].z);
        if (box.contains(z)) {
            misses = 0;
            if (blocks(i)) return nodes_[i];
        } else if (++misses == misses_before_jump) {
            misses = 0;
            i      = static_cast<size_t>(std::lower_bound(e + i + 1, e + n, box.next_inside(z), key_less) - e);
            continue;
        }
        ++i;
    }
    misses = 0;
    for (size_t i = slot_b; i-- > 0 && e[i].z >= min_z;) {
        const uint32_t z = static_cast<uint32_t>(e[i].z);
        if (box.contains(z)) {
            misses = 0;
            if (blocks(i)) return nodes_[i];
        } else if (++misses == misses_before_jump) {
            misses = 0;
            // on to the last entry at or below the previous key inside
            i = static_cast<size_t>(std::upper_bound(e, e + i, box.previous_inside(z), less_key) - e);
        }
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
