// The pixels of a stroke on the SDL 2-D canvas; see StrokePixelsSDL2D.h.
#include "velumo/graphics/sdl2d/StrokePixelsSDL2D.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

constexpr float TIE = 1.0f / 128.0f; // beyond the projection's rounding on any canvas size

// the column of a centre within half a pixel of `x` (left edge in, right edge out), and the row of one within half a
// pixel of `y` (top edge out, bottom edge in)
float column_at(float x) { return std::ceil(x - TIE) - 1.0f; }
float row_at(float y) { return std::floor(y + TIE); }

bool finite(SDL_FPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// An end within the tie of a whole or half pixel is put on it: the projection's rounding. Along the segment the
// tie is an exact one: a nearly level line's height at a column centre may lie a few thousandths of a pixel from a
// row's edge (1/(2 * its run) for whole ends), nearer than the projection's tie, and OpenGL's band takes the row on
// the side it lies.
constexpr double ALONG_TIE = 1e-7;

double on_grid(float value) {
    const double grid = std::round(static_cast<double>(value) * 2.0) / 2.0;
    return std::fabs(grid - value) <= TIE ? grid : static_cast<double>(value);
}

double row_along(double y) { return std::floor(y + ALONG_TIE); }
double column_along(double x) { return std::ceil(x - ALONG_TIE) - 1.0; }

bool thin_stroke(float weight) { return weight > 0.0f && weight < 1.0f; }

} // namespace

SDL_FPoint stroke_pixel(SDL_FPoint p) { return SDL_FPoint{column_at(p.x), row_at(p.y)}; }

void append_point_pixel(SDL_FPoint p, float weight, std::vector<SDL_FPoint>& pixels) {
    if (!finite(p)) return;
    const SDL_FPoint pixel = stroke_pixel(p);
    if (thin_stroke(weight)) {
        // the centre inside the point's square: its left and bottom edges in, its right and top ones out
        const double half = weight * 0.5, across = pixel.x + 0.5 - on_grid(p.x), down = pixel.y + 0.5 - on_grid(p.y);
        if (!(across >= -half - ALONG_TIE && across < half - ALONG_TIE && down > -half + ALONG_TIE &&
              down <= half + ALONG_TIE)) {
            return;
        }
    }
    pixels.push_back(pixel);
}

void append_segment_pixels(SDL_FPoint a, SDL_FPoint b, const SDL_Rect& bounds, std::vector<SDL_FPoint>& pixels,
                           float weight) {
    if (!finite(a) || !finite(b)) return;
    const double ax = on_grid(a.x), ay = on_grid(a.y), bx = on_grid(b.x), by = on_grid(b.y);
    const double dx = bx - ax, dy = by - ay;
    if (dx == 0.0 && dy == 0.0) return;
    // a stroke thinner than a pixel keeps only the centres its band covers; its half-width measured along a column
    // (a row for a steep one)
    const bool   thin = thin_stroke(weight);
    const double half = weight * 0.5;
    if (std::fabs(dx) >= std::fabs(dy)) {
        // the columns whose centres lie from the left end on, up to the right end
        const double left  = std::min(ax, bx);
        const double right = std::max(ax, bx);
        const double first = std::max(std::ceil(left - 0.5 - TIE), static_cast<double>(bounds.x) - 1.0);
        const double end   = std::min(std::ceil(right - 0.5 - TIE), static_cast<double>(bounds.x) + bounds.w + 1.0);
        const double slope = dy / dx;
        const double reach = half * std::sqrt(1.0 + slope * slope);
        for (double column = first; column < end; column += 1.0) {
            const double y   = ay + (column + 0.5 - ax) * slope;
            const double row = row_along(y);
            // the band's top edge out, its bottom edge in
            if (thin && !(row + 0.5 - y > -reach + ALONG_TIE && row + 0.5 - y <= reach + ALONG_TIE)) continue;
            pixels.push_back(SDL_FPoint{static_cast<float>(column), static_cast<float>(row)});
        }
        return;
    }
    // the rows whose centres lie below the top end, down to the bottom end
    const double top    = std::min(ay, by);
    const double bottom = std::max(ay, by);
    const double first  = std::max(std::floor(top - 0.5 + TIE) + 1.0, static_cast<double>(bounds.y) - 1.0);
    const double last   = std::min(std::floor(bottom - 0.5 + TIE), static_cast<double>(bounds.y) + bounds.h + 1.0);
    const double slope  = dx / dy;
    const double reach  = half * std::sqrt(1.0 + slope * slope);
    for (double row = first; row <= last; row += 1.0) {
        const double x      = ax + (row + 0.5 - ay) * slope;
        const double column = column_along(x);
        // the band's left edge in, its right edge out
        if (thin && !(column + 0.5 - x >= -reach - ALONG_TIE && column + 0.5 - x < reach - ALONG_TIE)) continue;
        pixels.push_back(SDL_FPoint{static_cast<float>(column), static_cast<float>(row)});
    }
}

void append_polyline_pixels(const SDL_FPoint* points, size_t count, bool closed, const SDL_Rect& bounds,
                            std::vector<SDL_FPoint>& pixels, float weight) {
    if (points == nullptr || count < 2) return;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        append_segment_pixels(points[i], points[(i + 1) % count], bounds, pixels, weight);
    }
}

void keep_each_pixel_once(std::vector<SDL_FPoint>& pixels) {
    const auto before = [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.y < q.y || (p.y == q.y && p.x < q.x); };
    const auto same   = [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.x == q.x && p.y == q.y; };
    std::sort(pixels.begin(), pixels.end(), before);
    pixels.erase(std::unique(pixels.begin(), pixels.end(), same), pixels.end());
}

} // namespace velumo
