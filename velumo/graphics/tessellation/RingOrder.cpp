// Cyclic order labels of the outline; see RingOrder.h.
#include "velumo/graphics/tessellation/RingOrder.h"

#include <algorithm>
#include <limits>

namespace velumo {

void label_ring(EarNode* start, size_t capacity) {
    size_t n = 0;
    EarNode* p = start;
    do {
        ++n;
        p = p->next;
    } while (p != start);
    const uint64_t step  = std::numeric_limits<uint64_t>::max() / (std::max(n, capacity) + 1);
    uint64_t       label = 0;
    p                    = start;
    do {
        p->ring_label = label;
        label += step;
        p = p->next;
    } while (p != start);
}

void label_inserted_run(EarNode* a, size_t count, size_t capacity) {
    EarNode* after = a;
    for (size_t i = 0; i <= count; ++i) after = after->next;
    // The gap to the node after the run; the whole range when the run closes
    // the ring on a (a ring of a alone before).
    const uint64_t gap  = after == a ? std::numeric_limits<uint64_t>::max() : after->ring_label - a->ring_label;
    const uint64_t step = gap / (count + 1);
    if (step == 0) {
        label_ring(a, capacity);
        return;
    }
    uint64_t label = a->ring_label;
    EarNode* p     = a->next;
    for (size_t i = 0; i < count; ++i, p = p->next) {
        label += step;
        p->ring_label = label;
    }
}

} // namespace velumo
