#pragma once
// An upright textured rectangle (two triangles of a textured shape, as the
// built-in text and image() make them) as the one copy of texels that gives
// the OpenGL canvas's pixels on SDL's software renderer.
//
// That renderer draws such a pair as a copy too, but cuts the atlas
// rectangle and the place to whole numbers by truncation, so a glyph whose
// texture coordinates land a hair below a texel edge loses a column or a row.
// Here both come from OpenGL's rule instead: the pixels whose centres the
// rectangle encloses, each showing the texel under its centre.
#include <SDL2/SDL_render.h>

namespace velumo {

struct TexturedQuadCopySDL2D {
    SDL_Rect  source{};      // texels; empty when the rectangle covers no pixel centre
    SDL_Rect  destination{}; // whole canvas units
    SDL_Color color{};       // the modulation, as the vertices carry it
    // the texture coordinate, in texels, at the centre of the destination's first column and row, and its step from
    // one pixel to the next, as OpenGL interpolates it across the rectangle (what a linear filter samples)
    double u_first = 0.0, u_step = 0.0, v_first = 0.0, v_step = 0.0;
};

// Whether the six vertices (window positions, not yet moved for the
// software renderer) make an upright rectangle drawn unmirrored from texels
// inside a texture of the given size, in one colour; if so fills `copy`.
// A pixel centre within `tie` of an edge goes as on OpenGL: a left edge
// keeps that column, a top edge leaves that row; a centre on the texture's
// edge takes its last texel, and `source` then holds fewer texels than
// `destination` pixels (only a sampled copy draws that).
bool textured_quad_copy(const SDL_Vertex six[6], int texture_width, int texture_height, float tie,
                        TexturedQuadCopySDL2D& copy);

} // namespace velumo
