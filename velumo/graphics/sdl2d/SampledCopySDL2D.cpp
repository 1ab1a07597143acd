// A textured rectangle sampled as on OpenGL, on SDL's software renderer; see SampledCopySDL2D.h.
#include "velumo/graphics/sdl2d/SampledCopySDL2D.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "velumo/platform/RenderTargetPixels.h"

namespace velumo {

namespace {

// Works out on the CPU the colour of each destination pixel of a textured rectangle, then has SDL
// copy the result. draw clips the rectangle to the output, gets from copy_reach the texels its
// samples need, reads those from a locked streaming texture or a render target, and passes them to
// sample_copy, whose pixels go to the scratch texture. copy_reach and sample_copy both place
// samples with tap_at, so the region read covers what is sampled. The scratch texture grows as
// draws need it, until end_frame releases one that is far too large.
constexpr int64_t KEPT_SCRATCH_AREA = 65536; // pixels of scratch texture kept whatever a flush used

// the texels a sample at `coordinate` (in texels) reads along one axis, clamped to the texture: the nearest alone,
// or the two a linear sample mixes and the weight of the second
struct Tap {
    int   first = 0, second = 0;
    float weight = 0.0f;
};

// Needs a size of at least 1 and a finite coordinate. The clamp comes before the cast to int, so a
// coordinate far outside the texture cannot overflow it.
Tap tap_at(double coordinate, int size, bool linear) {
    const double limit = static_cast<double>(size - 1);
    if (!linear) {
        const int texel = static_cast<int>(std::clamp(std::floor(coordinate), 0.0, limit));
        return Tap{texel, texel, 0.0f};
    }
    // Texel centres lie at halves, so the shift puts them on whole numbers: coordinate 2.75
    // becomes 2.25, giving texels 2 and 3 with weight 0.25. At 0.2 both texels clamp to 0, and the
    // weight no longer matters.
    const double at    = coordinate - 0.5;
    const double below = std::floor(at);
    return Tap{static_cast<int>(std::clamp(below, 0.0, limit)), static_cast<int>(std::clamp(below + 1.0, 0.0, limit)),
               static_cast<float>(at - below)};
}

uint32_t mix(uint32_t top_left, uint32_t top_right, uint32_t bottom_left, uint32_t bottom_right, float across,
             float down) {
    uint32_t mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float a = static_cast<float>((top_left >> shift) & 0xffu);
        const float b = static_cast<float>((top_right >> shift) & 0xffu);
        const float c = static_cast<float>((bottom_left >> shift) & 0xffu);
        const float d = static_cast<float>((bottom_right >> shift) & 0xffu);
        const float top = a + (b - a) * across, bottom = c + (d - c) * across;
        // Adding a half before the cast cuts off the fraction rounds to nearest: 10 and 20 mixed
        // at 0.25 give 12.5, stored as 13.
        mixed |= static_cast<uint32_t>(std::clamp(top + (bottom - top) * down + 0.5f, 0.0f, 255.0f)) << shift;
    }
    return mixed;
}

// the part of `copy` inside `bounds`, its texture coordinates moved with it
TexturedQuadCopySDL2D inside(const TexturedQuadCopySDL2D& copy, const SDL_Rect& bounds) {
    // The source rectangle stays that of the whole copy; sampling reads only the destination, the
    // first coordinates and the steps.
    TexturedQuadCopySDL2D part = copy;
    SDL_Rect              kept{};
    if (SDL_IntersectRect(&copy.destination, &bounds, &kept) == SDL_FALSE) {
        part.destination = SDL_Rect{0, 0, 0, 0};
        return part;
    }
    // Skips the samples of the columns cut off: with the left edge at -3, a step of 0.5 and
    // u_first 0.25, clipping at 0 moves u_first to 1.75.
    part.u_first += (kept.x - copy.destination.x) * copy.u_step;
    part.v_first += (kept.y - copy.destination.y) * copy.v_step;
    part.destination = kept;
    return part;
}

} // namespace

// Coordinates run evenly along each axis, so the first and last samples bound all the others. The
// destination must be at least one pixel each way.
TexelRegion copy_reach(const TexturedQuadCopySDL2D& copy, int texture_width, int texture_height, bool linear) {
    const SDL_Rect& to     = copy.destination;
    const Tap       left   = tap_at(copy.u_first, texture_width, linear);
    const Tap       right  = tap_at(copy.u_first + (to.w - 1) * copy.u_step, texture_width, linear);
    const Tap       top    = tap_at(copy.v_first, texture_height, linear);
    const Tap       bottom = tap_at(copy.v_first + (to.h - 1) * copy.v_step, texture_height, linear);
    TexelRegion     reach;
    // A negative step makes the last sample the lowest, hence the minimum and maximum of both
    // ends.
    reach.x      = std::min(left.first, right.first);
    reach.y      = std::min(top.first, bottom.first);
    reach.width  = std::max(left.second, right.second) - reach.x + 1;
    reach.height = std::max(top.second, bottom.second) - reach.y + 1;
    return reach;
}

bool samples_are_the_texels(const TexturedQuadCopySDL2D& copy, bool linear) {
    const auto whole = [](double value) { return value == std::floor(value); };
    // With steps of exactly 1, checking the first sample settles the rest: 3.5 is on a centre, and
    // so are 4.5 and 5.5.
    return copy.u_step == 1.0 && copy.v_step == 1.0 && copy.source.w == copy.destination.w &&
           copy.source.h == copy.destination.h &&
           (!linear || (whole(copy.u_first - 0.5) && whole(copy.v_first - 0.5)));
}

void sample_copy(const TexturedQuadCopySDL2D& copy, const TexelRegion& region, int texture_width, int texture_height,
                 bool linear, std::vector<uint32_t>& into) {
    const int w = copy.destination.w, h = copy.destination.h;
    into.resize(static_cast<size_t>(w > 0 ? w : 0) * static_cast<size_t>(h > 0 ? h : 0));
    // every row takes the same columns: their taps are found once, as offsets into a row of the region
    static thread_local std::vector<Tap> columns;
    columns.resize(static_cast<size_t>(w > 0 ? w : 0));
    for (int column = 0; column < w; ++column) {
        Tap tap = tap_at(copy.u_first + column * copy.u_step, texture_width, linear);
        // Clamping used the whole texture's size, so only now does the tap become relative to the
        // region.
        tap.first -= region.x;
        tap.second -= region.x;
        columns[static_cast<size_t>(column)] = tap;
    }
    const auto row_of = [&region](int y) {
        return region.texels + static_cast<ptrdiff_t>(y - region.y) * region.stride;
    };
    for (int row = 0; row < h; ++row) {
        const Tap             down  = tap_at(copy.v_first + row * copy.v_step, texture_height, linear);
        const uint32_t* const upper = row_of(down.first);
        const uint32_t* const lower = row_of(down.second);
        uint32_t* const       out   = into.data() + static_cast<size_t>(row) * w;
        if (!linear) {
            for (int column = 0; column < w; ++column) out[column] = upper[columns[static_cast<size_t>(column)].first];
            continue;
        }
        for (int column = 0; column < w; ++column) {
            const Tap& across = columns[static_cast<size_t>(column)];
            out[column] = mix(upper[across.first], upper[across.second], lower[across.first], lower[across.second],
                              across.weight, down.weight);
        }
    }
}

// This object must go before its renderer, since SDL_DestroyRenderer frees the renderer's textures
// too.
SampledCopySDL2D::~SampledCopySDL2D() {
    if (scratch_ != nullptr) SDL_DestroyTexture(scratch_);
}

bool SampledCopySDL2D::draw(SDL_Texture* texture, const TexturedQuadCopySDL2D& whole) {
    Uint32        format = 0;
    int           access = 0, texture_width = 0, texture_height = 0;
    SDL_ScaleMode scale_mode = SDL_ScaleModeNearest;
    if (renderer_ == nullptr || texture == nullptr ||
        SDL_QueryTexture(texture, &format, &access, &texture_width, &texture_height) != 0 ||
        SDL_GetTextureScaleMode(texture, &scale_mode) != 0) {
        return false;
    }
    const bool linear = scale_mode != SDL_ScaleModeNearest;
    // only what lands on the target is sampled
    int   output_width = 0, output_height = 0;
    float scale_x = 1.0f, scale_y = 1.0f;
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
    SDL_RenderGetScale(renderer_, &scale_x, &scale_y);
    // The output size is in pixels but destinations are in scaled units: 101 pixels at scale 2
    // give 51 units, rounded up to keep the half-covered last one.
    const SDL_Rect bounds{0, 0, static_cast<int>(std::ceil(output_width / (scale_x > 0.0f ? scale_x : 1.0f))),
                          static_cast<int>(std::ceil(output_height / (scale_y > 0.0f ? scale_y : 1.0f)))};
    const TexturedQuadCopySDL2D copy = inside(whole, bounds);
    // A copy wholly off the target counts as drawn, not as a failure.
    if (copy.destination.w <= 0 || copy.destination.h <= 0) return true;

    TexelRegion    region = copy_reach(copy, texture_width, texture_height, linear);
    const SDL_Rect reach{region.x, region.y, region.width, region.height};
    if (access == SDL_TEXTUREACCESS_STREAMING && format == SDL_PIXELFORMAT_ABGR8888) {
        void* texels = nullptr;
        int   pitch  = 0;
        // The pointer returned addresses the top left texel of the locked rectangle, matching
        // region.x and region.y.
        if (SDL_LockTexture(texture, &reach, &texels, &pitch) != 0) return false;
        region.texels = static_cast<const uint32_t*>(texels);
        region.stride = pitch / 4;
        // Sampling must finish before the unlock, after which the pointer is no longer valid.
        sample_copy(copy, region, texture_width, texture_height, linear, sampled_);
        SDL_UnlockTexture(texture);
    } else if (access == SDL_TEXTUREACCESS_TARGET) {
        texels_.resize(static_cast<size_t>(region.width) * static_cast<size_t>(region.height));
        if (!platform::read_render_target(renderer_, texture,
                                          platform::PixelRect{region.x, region.y, region.width, region.height},
                                          texels_.data(), region.width)) {
            return false;
        }
        region.texels = texels_.data();
        region.stride = region.width;
        sample_copy(copy, region, texture_width, texture_height, linear, sampled_);
    } else {
        return false;
    }

    const int w = copy.destination.w, h = copy.destination.h;
    if (scratch_ == nullptr || scratch_width_ < w || scratch_height_ < h) {
        // Each side grows separately and never shrinks here: 100 x 20 held and 50 x 40 wanted give
        // 100 x 40.
        const int wide = std::max(w, scratch_width_), high = std::max(h, scratch_height_);
        SDL_Texture* const larger =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, wide, high);
        // The old texture is destroyed only once the new one exists, so a failure leaves the
        // scratch and its recorded size usable.
        if (larger == nullptr) return false;
        if (scratch_ != nullptr) SDL_DestroyTexture(scratch_);
        scratch_        = larger;
        scratch_width_  = wide;
        scratch_height_ = high;
    }
    used_area_ = std::max(used_area_, static_cast<int64_t>(w) * h);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(texture, &mode);
    // The scratch may be larger than this copy and hold older pixels beyond it, so both the upload
    // and the draw are limited to this area.
    const SDL_Rect area{0, 0, w, h};
    // Successive copies share the scratch, so blend mode, colour and alpha are set anew each time,
    // before the draw.
    return SDL_UpdateTexture(scratch_, &area, sampled_.data(), w * 4) == 0 &&
           SDL_SetTextureBlendMode(scratch_, mode) == 0 &&
           SDL_SetTextureColorMod(scratch_, copy.color.r, copy.color.g, copy.color.b) == 0 &&
           SDL_SetTextureAlphaMod(scratch_, copy.color.a) == 0 &&
           SDL_RenderCopy(renderer_, scratch_, &area, &copy.destination) == 0;
}

void SampledCopySDL2D::end_frame() {
    const int64_t area = static_cast<int64_t>(scratch_width_) * scratch_height_;
    // A 1000 x 1000 scratch goes if the largest copy had 90,000 pixels, but stays at 100,000.
    if (scratch_ != nullptr && area > KEPT_SCRATCH_AREA && area > 10 * used_area_) {
        SDL_DestroyTexture(scratch_);
        scratch_        = nullptr;
        // draw takes the maximum with these sizes, so leaving them would make the next scratch
        // just as large.
        scratch_width_  = 0;
        scratch_height_ = 0;
        // Swapping with an empty vector gives the memory back, where clear would keep the
        // capacity.
        std::vector<uint32_t>().swap(texels_);
        std::vector<uint32_t>().swap(sampled_);
    }
    // Reset even when the scratch stays, so that each flush is judged by its own copies.
    used_area_ = 0;
}

} // namespace velumo
