// A composite glyph's loads, counted depth first with memoised components
// (see GlyphComponentTally.h).
#include "velumo/graphics/GlyphComponentTally.h"

#include <algorithm>

namespace velumo {

GlyphComponentTally::Count GlyphComponentTally::count(uint32_t glyph, uint32_t depth, const ComponentReader& read) {
    const Count over_count{COMPONENT_BUDGET + 1, max_depth_ + 1};
    if (const auto known = counts_.find(glyph); known != counts_.end()) return known->second;
    // Deeper than max_depth below the glyph first asked about, the path is
    // over whatever lies below; this glyph may not be, asked on its own.
    if (depth > max_depth_) return {COMPONENT_BUDGET + 1, max_depth_ + 1, true};
    // A glyph met again below itself is in a cycle, as is every glyph on
    // the path between, wherever it is met.
    if (open_.count(glyph) != 0) return over_count;
    std::vector<uint32_t> ids;
    if (!read(glyph, ids)) {
        counts_.emplace(glyph, over_count);
        return over_count;
    }

    Count total{1, 0};
    open_.insert(glyph);
    for (const uint32_t id : ids) {
        const Count part = count(id, depth + 1, read);
        total.loads += part.loads;
        total.height = std::max(total.height, part.height + 1);
        total.cut    = total.cut || part.cut;
        if (over(total)) break;
    }
    open_.erase(glyph);
    if (over(total)) total = {over_count.loads, over_count.height, total.cut};
    if (!total.cut) counts_.emplace(glyph, total);
    return total;
}

bool GlyphComponentTally::within_budget(uint32_t glyph, const ComponentReader& read) {
    Count found = count(glyph, 0, read);
    if (!over(found)) return true;
    // cut below the glyph itself: it nests too deep, wherever it is met
    found.cut = false;
    counts_.emplace(glyph, found); // asked again, it answers at once
    return false;
}

} // namespace velumo
