/*
 * Gives each box of a run a layer number by looking up earlier boxes in a coarse grid. begin_run()
 * sizes the grid and makes old cells stale by raising the run number; place() reads the cells
 * under a box, takes one more than the highest layer found and has keep() record the box there.
 * Boxes too large or malformed go through place_everywhere(), which raises a floor under all later
 * items instead of touching cells. begin_run() must come before the first placement, because the
 * grid starts without cells.
 */
#include "velumo/graphics/opengl/OverlapLayers.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

constexpr int   MAX_CELLS_PER_SIDE = 64;
constexpr float SMALLEST_CELL      = 16.0f; // pixels

bool boxes_meet(const float a[4], const float b[4]) {
    // Inclusive comparisons: boxes that merely touch along an edge count as meeting.
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

// the box `outer` holds the box `inner`
bool holds(const float outer[4], const float inner[4]) {
    return outer[0] <= inner[0] && outer[1] <= inner[1] && inner[2] <= outer[2] && inner[3] <= outer[3];
}

int cells_along(float extent) {
    // Written as a negation so that NaN also ends in one cell. Otherwise 800 pixels give 800 / 16
    // = 50 cells, and 1920 give 120, clamped to 64.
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
        kept.assign(cells.size() * CELL_BOXES, KeptBox{});
        // Fresh cells carry run 0, so the increment below starts at 1 and they read as stale.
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
    // Negative coordinates and NaN land in the first column, and the test below sends those past
    // the right edge to the last, before any cast could overflow.
    if (!(cell > 0.0f)) return 0;
    return cell >= static_cast<float>(columns - 1) ? columns - 1 : static_cast<int>(cell);
}

int OverlapLayers::row_of(float y) const {
    const float cell = std::floor(y / cell_height);
    if (!(cell > 0.0f)) return 0;
    return cell >= static_cast<float>(rows - 1) ? rows - 1 : static_cast<int>(cell);
}

uint32_t OverlapLayers::place_everywhere() {
    // place() starts its search from floor, so every later item lies above this one without any
    // cell recording it.
    floor   = highest + 1;
    highest = floor;
    return floor;
}

uint32_t OverlapLayers::place(const float box[4]) {
    if (!(box[0] <= box[2] && box[1] <= box[3])) return place_everywhere(); // false for a reversed box or a NaN
    const int c0 = column_of(box[0]), c1 = column_of(box[2]), r0 = row_of(box[1]), r1 = row_of(box[3]);
    // On a 10 x 10 grid, 25 covered cells give 100 and are placed normally, while 26 give 104 and
    // take the whole canvas.
    if ((c1 - c0 + 1) * (r1 - r0 + 1) * 4 > columns * rows) return place_everywhere();
    uint32_t below = floor;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const size_t index = static_cast<size_t>(r * columns + c);
            const Cell&  cell  = cells[index];
            if (cell.run != run) continue;
            below                = std::max(below, cell.least);
            const KeptBox* boxes = kept.data() + index * CELL_BOXES;
            for (uint32_t k = 0; k < cell.count; ++k) {
                if (boxes_meet(boxes[k].box, box)) below = std::max(below, boxes[k].layer);
            }
        }
    }
    // The layer is known only after all covered cells are read, so recording needs a second pass.
    const uint32_t layer = below + 1;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const size_t index = static_cast<size_t>(r * columns + c);
            keep(cells[index], kept.data() + index * CELL_BOXES, box, layer);
        }
    }
    highest = std::max(highest, layer);
    return layer;
}

void OverlapLayers::keep(Cell& cell, KeptBox* boxes, const float box[4], uint32_t layer) {
    if (cell.run != run) cell = Cell{run, 0, 0};
    uint32_t count = 0;
    for (uint32_t k = 0; k < cell.count; ++k) {
        // Compacts in place: count never passes k, so no box is overwritten before it is read.
        if (!holds(box, boxes[k].box)) boxes[count++] = boxes[k];
    }
    if (count == static_cast<uint32_t>(CELL_BOXES)) {
        uint32_t lowest = 0;
        for (uint32_t k = 1; k < count; ++k) {
            if (boxes[k].layer < boxes[lowest].layer) lowest = k;
        }
        // The lowest layer is given up because it raises least, and so later items, by the
        // smallest amount.
        cell.least       = std::max(cell.least, boxes[lowest].layer);
        boxes[lowest]    = boxes[count - 1];
        count           -= 1;
    }
    KeptBox& added = boxes[count++];
    std::copy(box, box + 4, added.box);
    added.layer = layer;
    cell.count  = count;
}

} // namespace velumo
