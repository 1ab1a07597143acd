/*
 * Builds a single-sample canvas and gives tests the means to check a drawing on it against
 * triangles rasterised on the CPU. The read-back and the triangle list both become masks of one
 * layout, one byte a pixel at y * width + x, so mismatches_off_edges can compare them index by
 * index. Both masks must be made with the same width and height.
 */
#include "RendererCanvas.h"

#include <glad/gl.h>

#include <array>
#include <cmath>

#include "velumo/runtime/Settings.h"

namespace velumo_test {

std::unique_ptr<RendererCanvas> make_renderer_canvas(int width, int height) {
    velumo::antialiasing.set(1);
    auto canvas = std::make_unique<RendererCanvas>(true);
    canvas->init(nullptr, width, height, false);
    velumo::antialiasing.reset();
    return canvas;
}

void begin_frame(RendererCanvas& canvas) {
    canvas.beginDraw();
    canvas.background_f(0.0f, 0.0f, 0.0f, 0.0f);
}

std::vector<uint8_t> coverage_of(const std::vector<uint8_t>& rgba, int width, int height) {
    std::vector<uint8_t> mask(static_cast<size_t>(width * height), 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The read-back starts at the bottom row: with height 4, y = 0 takes row 3.
            const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
            mask[static_cast<size_t>(y * width + x)] = (rgba[i] | rgba[i + 1] | rgba[i + 2] | rgba[i + 3]) != 0;
        }
    }
    return mask;
}

std::vector<uint8_t> rasterise(const std::vector<std::array<float, 2>>& p, int width, int height) {
    std::vector<uint8_t> mask(static_cast<size_t>(width * height), 0);
    auto edge = [](const std::array<float, 2>& a, const std::array<float, 2>& b, float x, float y) {
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
    };
    // Three points a triangle: 7 points give t = 0 and 3, and the seventh is left out.
    for (size_t t = 0; t + 2 < p.size(); t += 3) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float cx = x + 0.5f, cy = y + 0.5f;
                const float e0 = edge(p[t], p[t + 1], cx, cy), e1 = edge(p[t + 1], p[t + 2], cx, cy),
                            e2 = edge(p[t + 2], p[t], cx, cy);
                // Either winding counts, and a centre exactly on an edge is inside.
                if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) {
                    // The three values add up to twice the signed area, so in a flat triangle they
                    // share a sign only where all are zero, and those pixels stay unset.
                    if (std::fabs(e0) + std::fabs(e1) + std::fabs(e2) > 0.0f) mask[static_cast<size_t>(y * width + x)] = 1;
                }
            }
        }
    }
    return mask;
}

int mismatches_off_edges(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int width,
                         int height) {
    int bad = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t e = expected[static_cast<size_t>(y * width + x)];
            if (actual[static_cast<size_t>(y * width + x)] == e) continue;
            bool on_edge = false;
            for (int dy = -1; dy <= 1 && !on_edge; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
                    if (expected[static_cast<size_t>(ny * width + nx)] != e) {
                        on_edge = true;
                        break;
                    }
                }
            }
            // With expected set from x = 5 on, a difference at 4 or 5 is forgiven, one at 3 or 6
            // counts.
            if (!on_edge) ++bad;
        }
    }
    return bad;
}

int count_set(const std::vector<uint8_t>& mask) {
    int n = 0;
    for (uint8_t m : mask) n += m != 0;
    return n;
}

} // namespace velumo_test
