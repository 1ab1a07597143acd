#pragma once
// The least canvas a shape-renderer test needs: TestCanvas (its own
// framebuffer with depth) that owns a UShapeRendererOpenGL_3 with the
// built-in programs, and coverage helpers that compare a read-back with
// triangles rasterised on the CPU.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "TestCanvas.h"
#include "velumo/graphics/Vertex.h"
#include "velumo/graphics/opengl/UShapeRendererOpenGL_3.h"

namespace velumo_test {

class RendererCanvas : public TestCanvas {
public:
    std::unique_ptr<velumo::UShapeRendererOpenGL_3> renderer;

    RendererCanvas(int width, int height);
    ~RendererCanvas() override;

    // beginDraw, then a clear to transparent black
    void begin_frame();
};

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
