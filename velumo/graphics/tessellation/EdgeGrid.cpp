// Outline edges by grid cell; see EdgeGrid.h.
#include "velumo/graphics/tessellation/EdgeGrid.h"

#include <algorithm>
#include <cmath>

namespace velumo {

EdgeGrid::Entry EdgeGrid::entry_of(EarNode* p) {
    return {static_cast<float>(p->x), static_cast<float>(p->y), static_cast<float>(p->next->x),
            static_cast<float>(p->next->y), p, p->next};
}

void EdgeGrid::reset(double min_x, double min_y, double max_x, double max_y, size_t points, double edge_width,
                     double edge_height, size_t budget, EarNode* outline) {
    const double width  = max_x - min_x;
    const double height = max_y - min_y;
    const double cells  = static_cast<double>(std::max<size_t>(points / 4, 1));
    // Square cells of the area per cell, made at least half an average edge
    // tall, then as wide as keeps their number, and at least half an average
    // edge wide.
    double cell_height = std::sqrt(width * height / cells);
    cell_height        = std::max(cell_height, edge_height / 2);
    double cell_width  = cell_height > 0 ? width * height / (cells * cell_height) : 0;
    cell_width         = std::max(cell_width, edge_width / 2);
    // A box of no width or height: cells along the other side only.
    if (!(cell_width > 0)) cell_width = width > 0 ? width / cells : 1;
    if (!(cell_height > 0)) cell_height = height > 0 ? height / cells : 1;
    const double limit = static_cast<double>(size_t{1} << 16);
    columns_           = static_cast<size_t>(std::clamp(std::ceil(width / cell_width), 1.0, limit));
    rows_              = static_cast<size_t>(std::clamp(std::ceil(height / cell_height), 1.0, limit));
    while (columns_ * rows_ > 4 * points + 16) {
        columns_ = (columns_ + 1) / 2;
        rows_    = (rows_ + 1) / 2;
    }
    min_x_          = min_x;
    min_y_          = min_y;
    inverse_width_  = width > 0 ? static_cast<double>(columns_) / width : 0;
    inverse_height_ = height > 0 ? static_cast<double>(rows_) / height : 0;
    budget_         = budget != 0 ? budget : 16 * points + 4096;
    // Every search reads the long edges: beyond this many, walking is as good.
    long_budget_ = points / 16 + 64;
    usable_      = true;
    heads_.assign(columns_ * rows_, no_entry);
    filed_.clear();
    long_entries_.clear();
    EarNode* p = outline;
    do {
        file_edge(p);
        p = p->next;
    } while (p != outline && usable_);
}

void EdgeGrid::clear() {
    usable_ = false;
    heads_.clear();
    filed_.clear();
    long_entries_.clear();
}

void EdgeGrid::file_edge(EarNode* p) {
    if (!usable_) return;
    const size_t left   = column_of(std::min(p->x, p->next->x));
    const size_t right  = column_of(std::max(p->x, p->next->x));
    const size_t bottom = row_of(std::min(p->y, p->next->y));
    const size_t top    = row_of(std::max(p->y, p->next->y));
    const size_t count  = (right - left + 1) * (top - bottom + 1);
    // An edge along a row or a column (the chain of bridges and hole sides
    // a row of holes merges into) is filed cell by cell; one whose box
    // covers more cells than a row and a column hold together is long.
    if (count > std::max(long_cells, columns_ + rows_)) {
        long_entries_.push_back(entry_of(p));
        if (long_entries_.size() > long_budget_) clear();
        return;
    }
    if (filed_.size() + count > budget_) {
        clear();
        return;
    }
    const Entry e = entry_of(p);
    for (size_t row = bottom; row <= top; ++row) {
        for (size_t column = left; column <= right; ++column) {
            uint32_t& head = heads_[row * columns_ + column];
            filed_.push_back({e, head});
            head = static_cast<uint32_t>(filed_.size() - 1);
        }
    }
}

} // namespace velumo
