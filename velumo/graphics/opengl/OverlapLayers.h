#pragma once
// OverlapLayers: sorts a run of draw items by their boxes on the canvas into
// layers that the renderer can draw one after the other, each with as few
// draw calls as the kinds in it allow. An item's layer is one above the
// highest layer of every earlier item of the run whose box it may meet, so
// - two items of one layer never meet: the order between them changes no
//   pixel, and strokes drawn once per sample share one stencil value;
// - of two items that may meet, the earlier one has the lower layer, so
//   drawing the layers in turn keeps every overlap in submission order.
// "May meet" is judged by the boxes themselves (two boxes meet when they
// share a point), found through a grid of at most 64 x 64 cells over the
// canvas: each cell keeps the boxes of the last CELL_BOXES items placed in it
// (a box that holds an earlier one takes its place: whatever meets the
// earlier box meets it, and it lies higher), and one that drops out of a full
// cell leaves its layer as the cell's least, which any later item there lies
// above, so the test errs only towards more layers. A box outside the canvas
// counts in the edge cells; a box that is not a box (not finite, reversed) or
// that spans more than a quarter of the cells covers the whole canvas: it
// lies above everything before it and below everything after it, at no cost
// per cell. Placing any other item costs the boxes kept in the cells its box
// covers; a run costs nothing to start (cells of earlier runs are told apart
// by a run number). No GL calls.
#include <cstdint>
#include <vector>

namespace velumo {

class OverlapLayers {
public:
    static constexpr int CELL_BOXES = 16;

    // starts a run on a canvas of width x height pixels
    void begin_run(float width, float height);
    // the layer (1, 2, ...) of the next item of the run, whose box is (x0, y0, x1, y1) in canvas pixels
    uint32_t place(const float box[4]);
    // the layer of the next item of the run, which may cover the whole canvas
    uint32_t place_everywhere();
    // the highest layer given in this run (0 before the first item)
    uint32_t layers() const { return highest; }

private:
    struct Cell {
        uint32_t run   = 0;
        uint32_t least = 0; // the highest layer of the boxes that dropped out
        uint32_t count = 0; // boxes kept
    };
    struct KeptBox {
        float    box[4];
        uint32_t layer;
    };
    std::vector<Cell>    cells;
    std::vector<KeptBox> kept; // CELL_BOXES a cell

    int               columns = 1, rows = 1;
    float             cell_width = 1.0f, cell_height = 1.0f;
    uint32_t          run     = 0;
    uint32_t          highest = 0;
    uint32_t          floor   = 0; // the layer of the last item that covered the whole canvas

    // the cell column or row of a coordinate, within the grid
    int column_of(float x) const;
    int row_of(float y) const;
    // the box into a cell of this run, in place of the boxes it holds or else of the lowest one when full
    void keep(Cell& cell, KeptBox* boxes, const float box[4], uint32_t layer);
};

} // namespace velumo
