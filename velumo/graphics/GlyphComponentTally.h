#pragma once
// The count behind the composite glyph budgets (BitmapGlyphCost for
// embedded bitmaps, OutlineGlyphCost for TrueType outlines): FreeType loads
// a composite glyph by loading each use of each component anew, so a glyph
// of a few bytes that nests two uses of the next glyph 40 levels deep asks
// for 2^40 loads. The count is taken from the font's component records
// before FreeType is asked.
//
// The count is memoised per glyph, over or not: a component shared by many
// is read once and counted for each use, and counting stops once it passes
// COMPONENT_BUDGET, so taking it costs at most a few thousand steps
// whatever the font holds, and asking about every glyph of a font costs
// one reading of each. A glyph past the budget, in a cycle, nesting deeper
// than the tally's depth below it or with a malformed record is over.
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace velumo {

class GlyphComponentTally {
public:
    // glyph loads (the glyph's own and every use of a component) one glyph may cost
    static constexpr uint32_t COMPONENT_BUDGET = 4096;

    // Reads a glyph's component glyph ids into `ids` (none for a glyph of
    // its own pixels or points); the list may stop after COMPONENT_BUDGET + 1
    // ids, which is over already. False when the glyph's records are malformed.
    using ComponentReader = std::function<bool(uint32_t glyph, std::vector<uint32_t>& ids)>;

    // max_depth: the levels of components a glyph may nest
    explicit GlyphComponentTally(uint32_t max_depth) : max_depth_(max_depth) {}

    // false when the glyph is over (see above); asked again, it answers at once
    bool within_budget(uint32_t glyph, const ComponentReader& read);

    // the glyph's loads as counted by within_budget; past the budget, or not
    // yet counted, more than COMPONENT_BUDGET
    uint32_t loads(uint32_t glyph) const {
        const auto known = counts_.find(glyph);
        return known != counts_.end() ? known->second.loads : COMPONENT_BUDGET + 1;
    }

private:
    struct Count {
        uint32_t loads  = 0;     // saturates past COMPONENT_BUDGET
        uint32_t height = 0;     // levels of components below
        bool     cut    = false; // counting stopped at the depth reached on this path: not kept
    };

    bool  over(const Count& count) const { return count.loads > COMPONENT_BUDGET || count.height > max_depth_; }
    Count count(uint32_t glyph, uint32_t depth, const ComponentReader& read);

    uint32_t                            max_depth_;
    std::unordered_map<uint32_t, Count> counts_; // exact counts, and glyphs found over
    std::unordered_set<uint32_t>        open_;   // glyphs being counted, to see a cycle
};

} // namespace velumo
