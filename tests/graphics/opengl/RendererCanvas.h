#pragma once
// The canvas the shape-renderer tests draw on: an initialised offscreen
// PGraphicsOpenGL_3 without multisampling (so edges are exact), and
// coverage helpers that compare a read-back with triangles rasterised on the
// CPU.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "velumo/graphics/Vertex.h"
#include "velumo/graphics/opengl/PGraphicsOpenGL_3.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace velumo_test {

using RendererCanvas = velumo::PGraphicsOpenGL_3;

// a single-sample canvas of the size, its context current
std::unique_ptr<RendererCanvas> make_renderer_canvas(int width, int height);

// beginDraw, then a clear to transparent black
void begin_frame(RendererCanvas& canvas);

// A coverage mask (row 0 at the top, as sketch coordinates run) of the pixels
// whose alpha or colour is not zero.
std::vector<uint8_t> coverage_of(const std::vector<uint8_t>& rgba_bottom_up, int width, int height);

// The pixels whose centres lie inside any of the triangles (sketch pixel
// coordinates, x right, y down), row 0 at the top.
std::vector<uint8_t> rasterise(const std::vector<std::array<float, 2>>& triangle_points, int width, int height);

// Pixels where the masks differ and that are not on an edge of the expected
// mask (every 3 x 3 neighbour of the pixel agrees with it in `expected`).
int mismatches_off_edges(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int width,
                         int height);

int count_set(const std::vector<uint8_t>& mask);

} // namespace velumo_test
