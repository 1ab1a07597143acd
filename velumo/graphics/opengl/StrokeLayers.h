#pragma once
// StrokeLayers: sorts a run of strokes that must each cover a sample once
// into layers that the renderer can draw one draw call (and one stencil
// value) each. A stroke's layer is one above the highest layer of every
// earlier stroke of the run whose box it may meet, so
// - two strokes of one layer never meet: sharing a stencil value, neither
//   keeps the other out, and the order between them changes no pixel;
// - of two strokes that may meet, the earlier one has the lower layer, so
//   drawing the layers in turn keeps every overlap in submission order and
//   the later stroke still blends over the earlier one.
// "May meet" is judged on a grid of at most 64 x 64 cells over the canvas: two
// boxes that share a cell count as meeting, so the test errs only towards
// more layers. A box outside the canvas counts in the edge cells; a box that
// is not a box (not finite, reversed) in all of them. Placing a stroke costs
// the cells its box covers; a run costs nothing to start (cells of earlier
// runs are told apart by a run number). No GL calls.
#include <cstdint>
#include <vector>

namespace velumo {

class StrokeLayers {
public:
    // starts a run on a canvas of width x height pixels
    void begin_run(float width, float height);
    // the layer (1, 2, ...) of the next stroke of the run, whose box is (x0, y0, x1, y1) in canvas pixels
    uint32_t place(const float box[4]);
    // the highest layer given in this run (0 before the first stroke)
    uint32_t layers() const { return highest; }

private:
    struct Cell {
        uint32_t run   = 0;
        uint32_t layer = 0;
    };
    std::vector<Cell> cells;
    int               columns = 1, rows = 1;
    float             cell_width = 1.0f, cell_height = 1.0f;
    uint32_t          run     = 0;
    uint32_t          highest = 0;

    // the cell column or row of a coordinate, within the grid
    int column_of(float x) const;
    int row_of(float y) const;
};

} // namespace velumo
