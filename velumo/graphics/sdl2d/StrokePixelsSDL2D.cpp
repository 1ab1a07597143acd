// The pixels of a stroke on the SDL 2-D canvas; see StrokePixelsSDL2D.h.
#include "velumo/graphics/sdl2d/StrokePixelsSDL2D.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

// OpenGL puts a vertex on a grid of 1/256 of a pixel (Mesa's rasteriser), so an edge within half a step of a pixel
// centre lies on it there; the projection's own rounding stays within that on any canvas size
constexpr float TIE = 1.0f / 512.0f;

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

struct Point {
    double x, y;
};

Point on_grid(SDL_FPoint p) { return Point{on_grid(p.x), on_grid(p.y)}; }

// where `c` lies along the segment from `a` to `b`: 0 at `a`, 1 at `b`
double along(Point c, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((c.x - a.x) * dx + (c.y - a.y) * dy) / (dx * dx + dy * dy);
}

// whether `c` lies in OpenGL's band of half-width `half` along the segment from `a` to `b`, square at both ends
bool in_band(Point c, Point a, Point b, double half) {
    const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
    if (!(length > 0.0)) return false;
    const double t = along(c, a, b), off = ((c.y - a.y) * dx - (c.x - a.x) * dy) / length;
    return t >= -ALONG_TIE && t <= 1.0 + ALONG_TIE && std::fabs(off) <= half + ALONG_TIE;
}

// whether `c` lies in the triangle p, q, r (its edges in)
bool in_triangle(Point c, Point p, Point q, Point r) {
    const auto side = [](Point a, Point b, Point x) { return (b.x - a.x) * (x.y - a.y) - (b.y - a.y) * (x.x - a.x); };
    const double s1 = side(p, q, c), s2 = side(q, r, c), s3 = side(r, p, c);
    return (s1 >= 0.0 && s2 >= 0.0 && s3 >= 0.0) || (s1 <= 0.0 && s2 <= 0.0 && s3 <= 0.0);
}

// Whether OpenGL's stroke covers `c` at the corner `q` between the segments from `p` and to `r`: the band of either
// segment, or the bevel that fills the outer side of the turn between the ends of the two bands.
bool covered_at_corner(Point c, Point p, Point q, Point r, double half) {
    if (in_band(c, p, q, half) || in_band(c, q, r, half)) return true;
    const double before = std::hypot(q.x - p.x, q.y - p.y), after = std::hypot(r.x - q.x, r.y - q.y);
    if (!(before > 0.0) || !(after > 0.0)) return false;
    const double turn = (q.x - p.x) * (r.y - q.y) - (q.y - p.y) * (r.x - q.x);
    const double side = turn > 0.0 ? -half : half; // away from the turn
    const Point  end_of_before{q.x - (q.y - p.y) / before * side, q.y + (q.x - p.x) / before * side};
    const Point  start_of_after{q.x - (r.y - q.y) / after * side, q.y + (r.x - q.x) / after * side};
    return in_triangle(c, q, end_of_before, start_of_after);
}

// The pixels of the segment from `a` to `b` (see append_segment_pixels). A pixel of its end column (row) whose centre
// lies beyond an end is OpenGL's only at a corner, where the point before `a` or after `b` continues the stroke and
// the next segment or the bevel may cover it; at a free end it is not.
void segment_pixels(SDL_FPoint a_in, SDL_FPoint b_in, const SDL_FPoint* before, const SDL_FPoint* after,
                    const SDL_Rect& bounds, std::vector<SDL_FPoint>& pixels, float weight) {
    if (!finite(a_in) || !finite(b_in)) return;
    const Point  a = on_grid(a_in), b = on_grid(b_in);
    const double ax = a.x, ay = a.y, dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0.0 && dy == 0.0) return;
    // a stroke thinner than a pixel keeps only the centres its band covers; its half-width measured along a column
    // (a row for a steep one)
    const bool   thin = thin_stroke(weight);
    const double half = weight * 0.5;
    const bool   has_before = before != nullptr && finite(*before), has_after = after != nullptr && finite(*after);
    const Point  p = has_before ? on_grid(*before) : a, r = has_after ? on_grid(*after) : b;
    const auto   keep = [&](double column, double row) {
        const Point  centre{column + 0.5, row + 0.5};
        const double t = along(centre, a, b);
        if (t < -ALONG_TIE) return has_before && covered_at_corner(centre, p, a, b, half);
        if (t > 1.0 + ALONG_TIE) return has_after && covered_at_corner(centre, a, b, r, half);
        return true;
    };
    if (std::fabs(dx) >= std::fabs(dy)) {
        // the columns whose centres lie from the left end on, up to the right end
        const double left  = std::min(a.x, b.x);
        const double right = std::max(a.x, b.x);
        const double first = std::max(std::ceil(left - 0.5 - TIE), static_cast<double>(bounds.x) - 1.0);
        const double end   = std::min(std::ceil(right - 0.5 - TIE), static_cast<double>(bounds.x) + bounds.w + 1.0);
        const double slope = dy / dx;
        const double reach = half * std::sqrt(1.0 + slope * slope);
        for (double column = first; column < end; column += 1.0) {
            const double y   = ay + (column + 0.5 - ax) * slope;
            const double row = row_along(y);
            // the band's top edge out, its bottom edge in
            if (thin && !(row + 0.5 - y > -reach + ALONG_TIE && row + 0.5 - y <= reach + ALONG_TIE)) continue;
            if (!keep(column, row)) continue;
            pixels.push_back(SDL_FPoint{static_cast<float>(column), static_cast<float>(row)});
        }
        return;
    }
    // the rows whose centres lie below the top end, down to the bottom end
    const double top    = std::min(a.y, b.y);
    const double bottom = std::max(a.y, b.y);
    const double first  = std::max(std::floor(top - 0.5 + TIE) + 1.0, static_cast<double>(bounds.y) - 1.0);
    const double last   = std::min(std::floor(bottom - 0.5 + TIE), static_cast<double>(bounds.y) + bounds.h + 1.0);
    const double slope  = dx / dy;
    const double reach  = half * std::sqrt(1.0 + slope * slope);
    for (double row = first; row <= last; row += 1.0) {
        const double x      = ax + (row + 0.5 - ay) * slope;
        const double column = column_along(x);
        // the band's left edge in, its right edge out
        if (thin && !(column + 0.5 - x >= -reach - ALONG_TIE && column + 0.5 - x < reach - ALONG_TIE)) continue;
        if (!keep(column, row)) continue;
        pixels.push_back(SDL_FPoint{static_cast<float>(column), static_cast<float>(row)});
    }
}

bool same_point(const SDL_FPoint& p, const SDL_FPoint& q) { return p.x == q.x && p.y == q.y; }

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
    segment_pixels(a, b, nullptr, nullptr, bounds, pixels, weight);
}

void append_polyline_pixels(const SDL_FPoint* points, size_t count, bool closed, const SDL_Rect& bounds,
                            std::vector<SDL_FPoint>& pixels, float weight) {
    if (points == nullptr || count < 2) return;
    const size_t segments = closed ? count : count - 1;
    for (size_t i = 0; i < segments; ++i) {
        const SDL_FPoint* before = i > 0 ? &points[i - 1] : closed ? &points[count - 1] : nullptr;
        const SDL_FPoint* after  = i + 2 < count ? &points[i + 2] : closed ? &points[(i + 2) % count] : nullptr;
        segment_pixels(points[i], points[(i + 1) % count], before, after, bounds, pixels, weight);
    }
}

void append_edge_pixels(const SDL_FPoint* ends, size_t count, bool outlines, const SDL_Rect& bounds,
                        std::vector<SDL_FPoint>& pixels, float weight) {
    if (ends == nullptr) return;
    for (size_t first = 0; first + 1 < count;) {
        // the edges of one outline: each starts where the last ended, until one ends at the outline's start
        size_t last = first;
        while (outlines && last + 3 < count && same_point(ends[last + 1], ends[last + 2]) &&
               !same_point(ends[last + 1], ends[first])) {
            last += 2;
        }
        const bool closed = outlines && same_point(ends[last + 1], ends[first]);
        for (size_t i = first; i <= last; i += 2) {
            const SDL_FPoint* before = i > first ? &ends[i - 2] : closed ? &ends[last] : nullptr;
            const SDL_FPoint* after  = i < last ? &ends[i + 3] : closed ? &ends[first + 1] : nullptr;
            segment_pixels(ends[i], ends[i + 1], before, after, bounds, pixels, weight);
        }
        first = last + 2;
    }
}

void pixel_runs(std::vector<SDL_FPoint>& pixels, std::vector<SDL_FRect>& runs) {
    runs.clear();
    keep_each_pixel_once(pixels); // row by row, left to right
    size_t alone = 0;             // the pixels alone in their rows so far, kept at the front
    for (size_t i = 0; i < pixels.size();) {
        size_t end = i + 1;
        while (end < pixels.size() && pixels[end].y == pixels[i].y && pixels[end].x == pixels[end - 1].x + 1.0f) ++end;
        if (end - i > 1) {
            runs.push_back(SDL_FRect{pixels[i].x, pixels[i].y, static_cast<float>(end - i), 1.0f});
        } else {
            pixels[alone++] = pixels[i];
        }
        i = end;
    }
    pixels.resize(alone);
    std::sort(pixels.begin(), pixels.end(),
              [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
    for (size_t i = 0; i < pixels.size();) {
        size_t end = i + 1;
        while (end < pixels.size() && pixels[end].x == pixels[i].x && pixels[end].y == pixels[end - 1].y + 1.0f) ++end;
        runs.push_back(SDL_FRect{pixels[i].x, pixels[i].y, 1.0f, static_cast<float>(end - i)});
        i = end;
    }
}

void keep_each_pixel_once(std::vector<SDL_FPoint>& pixels) {
    const auto before = [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.y < q.y || (p.y == q.y && p.x < q.x); };
    const auto same   = [](const SDL_FPoint& p, const SDL_FPoint& q) { return p.x == q.x && p.y == q.y; };
    std::sort(pixels.begin(), pixels.end(), before);
    pixels.erase(std::unique(pixels.begin(), pixels.end(), same), pixels.end());
}

} // namespace velumo
