#include "velumo/graphics/opengl/OverlapLayers.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

constexpr int   MAX_CELLS_PER_SIDE = 64;
constexpr float SMALLEST_CELL      = 16.0f; // pixels

int cells_along(float extent) {
    if (!(extent > 0.0f) || !std::isfinite(extent)) return 1;
    return std::clamp(static_cast<int>(std::ceil(extent / SMALLEST_CELL)), 1, MAX_CELLS_PER_SIDE);
}

} // namespace

void OverlapLayers::begin_run(float width, float height) {
    const int new_columns = cells_along(width), new_rows = cells_along(height);
    if (new_columns != columns || new_rows != rows || cells.empty()) {
        columns = new_columns;
        rows    = new_rows;
        cells.assign(static_cast<size_t>(columns * rows), Cell{});
        run = 0;
    }
    cell_width  = columns > 1 ? width / static_cast<float>(columns) : std::max(width, 1.0f);
    cell_height = rows > 1 ? height / static_cast<float>(rows) : std::max(height, 1.0f);
    if (!std::isfinite(cell_width) || !(cell_width > 0.0f)) cell_width = 1.0f;
    if (!std::isfinite(cell_height) || !(cell_height > 0.0f)) cell_height = 1.0f;
    if (++run == 0) { // the run number wrapped: no cell may look current
        std::fill(cells.begin(), cells.end(), Cell{});
        run = 1;
    }
    highest = 0;
    floor   = 0;
}

int OverlapLayers::column_of(float x) const {
    const float cell = std::floor(x / cell_width);
    if (!(cell > 0.0f)) return 0;
    return cell >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int>(cell);
}

int OverlapLayers::row_of(float y) const {
    const float cell = std::floor(y / cell_height);
    if (!(cell > 0.0f)) return 0;
    return cell >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int>(cell);
}

uint32_t OverlapLayers::place_everywhere() {
    floor   = highest + 1;
    highest = floor;
    return floor;
}

uint32_t OverlapLayers::place(const float box[4]) {
    if (!(box[0] <= box[2] && box[1] <= box[3])) return place_everywhere(); // false for a reversed box or a NaN
    const int c0 = column_of(box[0]), c1 = column_of(box[2]), r0 = row_of(box[1]), r1 = row_of(box[3]);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) * 4 > columns * rows) return place_everywhere();
    uint32_t below = floor;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const Cell& cell = cells[static_cast<size_t>(r * columns + c)];
            if (cell.run == run) below = std::max(below, cell.layer);
        }
    }
    const uint32_t layer = below + 1;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) cells[static_cast<size_t>(r * columns + c)] = Cell{run, layer};
    }
    highest = std::max(highest, layer);
    return layer;
}

} // namespace velumo
