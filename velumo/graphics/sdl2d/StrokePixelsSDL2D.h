#pragma once
// The pixels of a stroke on the SDL 2-D canvas: those whose centres the
// OpenGL canvas's 1-px stroke along the same line covers, one a column along
// a line nearer level, one a row along a steeper one.
//
// SDL picks a line's pixels by its own rounding, each renderer its way (its
// OpenGL renderers through the centres half a pixel on, its software one
// from coordinates cut to whole pixels), so a line on whole coordinates,
// whose 1-px stroke OpenGL draws in the column left of it, landed a column
// right on every renderer. Here the pixels are picked as OpenGL covers them
// and handed to SDL as points on whole coordinates, which every renderer
// draws on that very pixel. A pixel centre on a stroke's edge goes as on a
// triangle's: a left edge keeps that column, a top edge leaves that row (an
// edge within 1/512 of a pixel of a centre counts as on it, as OpenGL's
// grid of 1/256 puts it there). A segment ends square across its line, as
// OpenGL's butt-capped band does, so the pixel of a slanted segment's end
// column that lies beyond its end is left out. SDL draws every
// stroke 1 px wide: a wider one lands on its middle pixel (odd weights) or
// on one of its two (even). A stroke thinner than a pixel keeps only the
// pixels whose centres its own band covers, as OpenGL's thinner band does
// (none along a line on whole coordinates).
#include <SDL2/SDL_rect.h>

#include <cstddef>
#include <vector>

namespace velumo {

// the pixel (its top-left corner) a 1-px point at `p`, in window units, covers
SDL_FPoint stroke_pixel(SDL_FPoint p);

// Appends the pixel of a point at `p` of the stroke weight (a thin point's only when its square holds that centre).
void append_point_pixel(SDL_FPoint p, float weight, std::vector<SDL_FPoint>& pixels);

// Appends the pixels of the segment from `a` to `b`: along its longer axis, those whose centres lie from its start
// up to its end (a left end keeps a centre on it, a top end leaves it) and between its square ends, as OpenGL's band
// of a butt-capped stroke, taking only those within `bounds` (a segment across the plane costs no more than the
// canvas holds).
void append_segment_pixels(SDL_FPoint a, SDL_FPoint b, const SDL_Rect& bounds, std::vector<SDL_FPoint>& pixels,
                           float weight = 1.0f);

// Appends the pixels of the polyline through `count` points, back to the first when `closed`: its segments' pixels,
// square at the polyline's free ends; at a corner, a pixel beyond one segment's end is kept where OpenGL's stroke
// covers it there (the next segment's band or the bevel of the join). A rectangle's outline leaves out the pixel
// beyond its lower left corner, as OpenGL's does.
void append_polyline_pixels(const SDL_FPoint* points, size_t count, bool closed, const SDL_Rect& bounds,
                            std::vector<SDL_FPoint>& pixels, float weight = 1.0f);

// Appends the pixels of the count / 2 segments given by their two ends each: separate segments, or, when `outlines`,
// the outlines of triangles and quads, each a run of edges where one starts at the last one's end, closed when it
// comes back to its start, joined as append_polyline_pixels joins.
void append_edge_pixels(const SDL_FPoint* ends, size_t count, bool outlines, const SDL_Rect& bounds,
                        std::vector<SDL_FPoint>& pixels, float weight = 1.0f);

// Leaves each pixel once, so that a translucent stroke lays one layer of its colour.
void keep_each_pixel_once(std::vector<SDL_FPoint>& pixels);

// The pixels (each once) as rectangles on whole pixels, each a run along a row or, of what is left alone in its row,
// along a column: SDL fills such a rectangle on exactly its pixels on every renderer, far cheaper than as many points
// on its OpenGL ones. Reorders `pixels`.
void pixel_runs(std::vector<SDL_FPoint>& pixels, std::vector<SDL_FRect>& runs);

} // namespace velumo
