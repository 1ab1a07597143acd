// An upright textured rectangle as one copy of texels; see TexturedQuadCopySDL2D.h.
#include "velumo/graphics/sdl2d/TexturedQuadCopySDL2D.h"

#include <algorithm>
#include <cmath>

namespace velumo {

namespace {

// beyond this a place is no pixel of any canvas, and the triangles draw it
constexpr float FARTHEST = 16777216.0f;

bool same_color(const SDL_Color& a, const SDL_Color& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// a texture coordinate that belongs to a column (or row) of the rectangle: the first vertex there sets it, and
// every other vertex there must agree
bool agrees(float& kept, bool& set, float value) {
    if (!set) {
        kept = value;
        set  = true;
        return true;
    }
    return kept == value;
}

// the texel under the centre of `pixel`, as OpenGL interpolates it across the rectangle
int texel_under(double texel_at_edge, double texels_per_pixel, double edge, int pixel) {
    return static_cast<int>(std::floor(texel_at_edge + (pixel + 0.5 - edge) * texels_per_pixel));
}

} // namespace

bool textured_quad_copy(const SDL_Vertex six[6], int texture_width, int texture_height, float tie,
                        TexturedQuadCopySDL2D& copy) {
    if (texture_width <= 0 || texture_height <= 0) return false;
    float left = six[0].position.x, right = left, top = six[0].position.y, bottom = top;
    for (int i = 1; i < 6; ++i) {
        left   = std::fmin(left, six[i].position.x);
        right  = std::fmax(right, six[i].position.x);
        top    = std::fmin(top, six[i].position.y);
        bottom = std::fmax(bottom, six[i].position.y);
    }
    if (!(left < right && top < bottom && left > -FARTHEST && right < FARTHEST && top > -FARTHEST &&
          bottom < FARTHEST)) {
        return false;
    }
    // corners numbered right + 2 * bottom; each triangle takes three, and the two halve the rectangle when the
    // corners they leave out are opposite
    float u[2] = {}, v[2] = {};
    bool  u_set[2] = {}, v_set[2] = {};
    int   left_out[2] = {};
    for (int t = 0; t < 2; ++t) {
        int taken = 0;
        for (int k = 0; k < 3; ++k) {
            const SDL_Vertex& p = six[3 * t + k];
            const bool at_right = p.position.x == right, at_bottom = p.position.y == bottom;
            if ((!at_right && p.position.x != left) || (!at_bottom && p.position.y != top)) return false;
            const int corner = (at_right ? 1 : 0) + (at_bottom ? 2 : 0);
            if ((taken & (1 << corner)) != 0 || !same_color(p.color, six[0].color)) return false;
            taken |= 1 << corner;
            if (!agrees(u[at_right], u_set[at_right], p.tex_coord.x)) return false;
            if (!agrees(v[at_bottom], v_set[at_bottom], p.tex_coord.y)) return false;
        }
        while ((taken & (1 << left_out[t])) != 0) ++left_out[t];
    }
    if ((left_out[0] ^ left_out[1]) != 3 || !(u[0] < u[1]) || !(v[0] < v[1])) return false;

    // the pixels whose centres lie inside: a centre on the left or bottom edge is in, on the top or right one out
    const int column_first = static_cast<int>(std::ceil(left - 0.5f - tie));
    const int column_end   = static_cast<int>(std::ceil(right - 0.5f - tie));
    const int row_first    = static_cast<int>(std::floor(top - 0.5f + tie)) + 1;
    const int row_end      = static_cast<int>(std::floor(bottom - 0.5f + tie)) + 1;
    copy.color             = six[0].color;
    if (column_end <= column_first || row_end <= row_first) {
        copy.source = copy.destination = SDL_Rect{0, 0, 0, 0};
        return true;
    }
    const double u_edge = static_cast<double>(u[0]) * texture_width;
    const double v_edge = static_cast<double>(v[0]) * texture_height;
    const double u_step = (static_cast<double>(u[1]) * texture_width - u_edge) / (static_cast<double>(right) - left);
    const double v_step = (static_cast<double>(v[1]) * texture_height - v_edge) / (static_cast<double>(bottom) - top);
    copy.u_first        = u_edge + (column_first + 0.5 - left) * u_step;
    copy.u_step         = u_step;
    copy.v_first        = v_edge + (row_first + 0.5 - top) * v_step;
    copy.v_step         = v_step;
    int          x0     = texel_under(u_edge, u_step, left, column_first);
    int          x1     = texel_under(u_edge, u_step, left, column_end - 1);
    int          y0     = texel_under(v_edge, v_step, top, row_first);
    int          y1     = texel_under(v_edge, v_step, top, row_end - 1);
    // A pixel centre on an edge samples the texture's very edge, where OpenGL clamps to the last texel (a bottom
    // edge on a centre, or a left one a hair right of it); the source then holds fewer texels than the destination
    // pixels, which only the sampled copy draws. Texels further past the edge wrap or clamp as the texture says,
    // which the triangles draw.
    const auto on_edge = [tie](double coordinate, double step, double size) {
        const double reach = std::fabs(step) * tie + 1e-4; // the tie, and float texture coordinates
        return coordinate >= -reach && coordinate <= size + reach;
    };
    if (!on_edge(copy.u_first, u_step, texture_width) ||
        !on_edge(copy.u_first + (column_end - 1 - column_first) * u_step, u_step, texture_width) ||
        !on_edge(copy.v_first, v_step, texture_height) ||
        !on_edge(copy.v_first + (row_end - 1 - row_first) * v_step, v_step, texture_height)) {
        return false;
    }
    x0 = std::clamp(x0, 0, texture_width - 1);
    x1 = std::clamp(x1, 0, texture_width - 1);
    y0 = std::clamp(y0, 0, texture_height - 1);
    y1 = std::clamp(y1, 0, texture_height - 1);
    copy.source      = SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    copy.destination = SDL_Rect{column_first, row_first, column_end - column_first, row_end - row_first};
    return true;
}

} // namespace velumo
