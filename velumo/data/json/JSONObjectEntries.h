#pragma once
// The entries of a JSON object and a read-only view of them in key order.
//
// An object keeps its entries in one vector, in key order, until a key lands
// in the middle of a large object: from then on the vector keeps the order
// the entries came in and a list of their positions gives the key order, so
// an insertion shifts 4-byte positions rather than whole entries. The view
// hides which of the two is in use.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "JSONValue.h"

namespace velumo {

// Keys compare as std::string compares them: as memcmp does, unsigned bytes, a
// prefix first. Within one object keys are unique.
using JSONObjectEntry   = std::pair<std::string, JSONValue>;
using JSONObjectEntries = std::vector<JSONObjectEntry>;

class JSONObjectEntriesView {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type        = JSONObjectEntry;
        using difference_type   = std::ptrdiff_t;
        using pointer           = const JSONObjectEntry*;
        using reference         = const JSONObjectEntry&;

        Iterator() = default;
        Iterator(const JSONObjectEntry* entries, const uint32_t* order, size_t rank)
            : entries_(entries), order_(order), rank_(rank) {}

        reference operator*() const { return entries_[order_ == nullptr ? rank_ : order_[rank_]]; }
        pointer   operator->() const { return &**this; }
        Iterator& operator++() {
            ++rank_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++rank_;
            return was;
        }
        bool operator==(const Iterator& other) const { return rank_ == other.rank_; }

    private:
        const JSONObjectEntry* entries_ = nullptr;
        const uint32_t*        order_   = nullptr; // null: the entries are in key order themselves
        size_t                 rank_    = 0;
    };

    // `order` empty: `entries` is in key order; else it lists positions in `entries` by key order.
    JSONObjectEntriesView(const JSONObjectEntries& entries, const std::vector<uint32_t>& order)
        : entries_(entries.data()), order_(order.empty() ? nullptr : order.data()), size_(entries.size()) {}

    Iterator begin() const { return Iterator(entries_, order_, 0); }
    Iterator end() const { return Iterator(entries_, order_, size_); }
    size_t   size() const { return size_; }
    bool     empty() const { return size_ == 0; }

private:
    const JSONObjectEntry* entries_;
    const uint32_t*        order_;
    size_t                 size_;
};

} // namespace velumo
