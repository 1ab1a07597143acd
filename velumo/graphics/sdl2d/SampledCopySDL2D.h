#pragma once
// An upright textured rectangle (see TexturedQuadCopySDL2D) sampled at each
// destination pixel's centre as the OpenGL canvas samples it, for SDL's
// software renderer: the nearest texel, or the four texels around the
// texture coordinate mixed by their distance (linear), clamped at the
// texture's edge. SDL's own stretch of a copy picks its texels over the cut
// source rectangle, a texel off OpenGL's when it shrinks, and its linear
// stretch weighs them in coarse steps, up to five levels off.
//
// The texels are read where the software renderer keeps them: a streaming
// texture's own memory (which SDL hands out when the texture is locked; on
// SDL's other renderers a lock gives only a buffer to write), a render
// target's picture through the platform. The sampled pixels go through a
// scratch texture of this object's, copied without scaling, so SDL's blend
// mode and colour modulation act on them as on any copy.
#include <cstdint>
#include <vector>

#include "velumo/graphics/sdl2d/TexturedQuadCopySDL2D.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace velumo {

// Texels of a texture from column x and row y on, packed RGBA, `stride` texels a row.
struct TexelRegion {
    const uint32_t* texels = nullptr;
    int             x = 0, y = 0, width = 0, height = 0, stride = 0;
};

// The columns and rows of a texture of the given size that the samples of `copy` read (no texels).
TexelRegion copy_reach(const TexturedQuadCopySDL2D& copy, int texture_width, int texture_height, bool linear);

// Whether the samples of `copy` are the texels of its source rectangle themselves, one texel a pixel (for the linear
// filter, each sample on a texel's centre): SDL's plain copy then gives them.
bool samples_are_the_texels(const TexturedQuadCopySDL2D& copy, bool linear);

// The copy's destination (w x h, rows top first) sampled from `region`, which holds the reach.
void sample_copy(const TexturedQuadCopySDL2D& copy, const TexelRegion& region, int texture_width, int texture_height,
                 bool linear, std::vector<uint32_t>& into);

class SampledCopySDL2D {
public:
    explicit SampledCopySDL2D(SDL_Renderer* renderer) : renderer_(renderer) {}
    ~SampledCopySDL2D();
    SampledCopySDL2D(const SampledCopySDL2D&)            = delete;
    SampledCopySDL2D& operator=(const SampledCopySDL2D&) = delete;

    // Draws `copy` of `texture`, sampled as its scale mode says, into the current target (only the part that lands
    // on it is sampled); false (nothing drawn) when its texels cannot be read.
    bool draw(SDL_Texture* texture, const TexturedQuadCopySDL2D& copy);
    // after a flush: a scratch texture of more than 65,536 pixels, ten times what the flush used, goes
    void end_frame();
    // the pixels of scratch texture held
    int64_t scratch_area() const { return static_cast<int64_t>(scratch_width_) * scratch_height_; }

private:
    SDL_Renderer*         renderer_ = nullptr; // not owned
    SDL_Texture*          scratch_  = nullptr;
    int                   scratch_width_ = 0, scratch_height_ = 0;
    int64_t               used_area_     = 0; // the largest copy since end_frame
    std::vector<uint32_t> texels_, sampled_;
};

} // namespace velumo
