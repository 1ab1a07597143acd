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

} // namespace

SDL_FPoint stroke_pixel(SDL_FPoint p) { return SDL_FPoint{column_at(p.x), row_at(p.y)}; }

void append_segment_pixels(SDL_FPoint a, SDL_FPoint b, const SDL_Rect& bounds, std::vector<SDL_FPoint>& pixels) {
    if (!finite(a) || !finite(b)) return;
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    if (dx == 0.0 && dy == 0.0) return;
    if (std::fabs(dx) >= std::fabs(dy)) {
        // the columns whose centres lie from the left end on, up to the right end
        const double left  = std::min(a.x, b.x);
        const double right = std::max(a.x, b.x);
        const double first = std::max(std::ceil(left - 0.5 - TIE), static_cast<double>(bounds.x) - 1.0);
        const double end   = std::min(std::ceil(right - 0.5 - TIE), static_cast<double>(bounds.x) + bounds.w + 1.0);
        const double slope = dy / dx;
        for (double column = first; column < end; column += 1.0) {
            const double y = a.y + (column + 0.5 - a.x) * slope;
            pixels.push_back(SDL_FPoint{static_cast<float>(column), row_at(static_cast<float>(y))});
        }
        return;
    }
    // the rows whose centres lie below the top end, down to the bottom end
    const double top    = std::min(a.y, b.y);
    const double bottom = std::max(a.y, b.y);
    const double first  = std::max(std::floor(top - 0.5 + TIE) + 1.0, static_cast<double>(bounds.y) - 1.0);
    const double last   = std::min(std::floor(bottom - 0.5 + TIE), static_cast<double>(bounds.y) + bounds.h + 1.0);
    const double slope  = dx / dy;
    for (double row = first; row <= last; row += 1.0) {
        const double x = a.x + (row + 0.5 - a.y) * slope;
        pixels.push_back(SDL_FPoint{column_at(static_cast<float>(x)), static_cast<float>(row)});
    }
}

void append_polyline_pixels(const SDL_FPoint* points, size_t count, bool closed, const SDL_Rect& bounds,
                            std::vector<SDL_FPoint>& pixels) {
    if (points == nullptr || count < 2) return;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) append_segment_pixels(points[i], points[(i + 1) % count], bounds, pixels);
}

void keep_each_pixel_once(std::vector<SDL_FPoint>& pixels) {
    const auto before = [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.y < q.y || (p.y == q.y && p.x < q.x); };
    const auto same   = [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.x == q.x && p.y == q.y; };
    std::sort(pixels.begin(), pixels.end(), before);
    pixels.erase(std::unique(pixels.begin(), pixels.end(), same), pixels.end());
}

} // namespace velumo
