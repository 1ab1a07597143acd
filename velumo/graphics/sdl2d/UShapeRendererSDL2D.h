#pragma once
// The shape back end of PGraphicsSDL2D: keeps the frame's shapes, and at the
// flush converts each into what SDL's 2D renderer draws (triangle lists, line
// segments, polylines, points), projects the vertices on the CPU and draws in
// submission order in the canvas's blend mode (see BlendModeSDL2D), without
// depth test, stroke weight or shaders.
//
// SDL2's geometry takes 8-bit colours, so vertex colours are rounded to bytes
// here. Per-frame limits (1024 shapes, 4096 vertices a shape) keep one bad
// frame from stalling; each limit warns once per process. Strokes are drawn
// 1 px wide, on the pixels OpenGL's 1-px stroke covers (StrokePixelsSDL2D).
#include <cstdint>
#include <functional>
#include <vector>

#include <SDL2/SDL_rect.h>
#include <SDL2/SDL_render.h>

#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/UShapeRenderer.h"
#include "velumo/graphics/sdl2d/SampledCopySDL2D.h"
#include "velumo/graphics/sdl2d/TextureReadsSDL2D.h"

namespace velumo {

class TextureCacheSDL2D;

class UShapeRendererSDL2D : public UShapeRenderer {
public:
    static constexpr int32_t MAX_SHAPES_PER_FRAME = 1024;
    static constexpr size_t  MAX_VERTICES_PER_SHAPE = 4096;
    static constexpr size_t  RESERVED_SHAPES = 256;

    SDL_Renderer*             renderer      = nullptr; // not owned
    TextureCacheSDL2D*        texture_cache = nullptr; // not owned
    std::vector<UShape>       shapes;
    std::vector<UShape>       processed_shapes;
    int32_t                   shape_count = 0;
    Mat4                      view_matrix       = mat4_identity();
    Mat4                      projection_matrix = mat4_identity();
    std::vector<SDL_Vertex>   geometry_vertices;
    std::vector<SDL_FPoint>   line_points;
    std::vector<SDL_FPoint>   stroke_pixels;
    std::vector<SDL_FRect>    stroke_runs;

    // `draw_waiting` flushes the owner into its own target, for a texture the waiting shapes read that is about
    // to change (see TextureReadsSDL2D); `drawn` hears of each shape kept
    UShapeRendererSDL2D(PGraphics* owner, SDL_Renderer* renderer, TextureCacheSDL2D* texture_cache,
                        std::function<void()> draw_waiting = {}, std::function<void()> drawn = {});
    ~UShapeRendererSDL2D() override;
    UShapeRendererSDL2D(const UShapeRendererSDL2D&)            = delete;
    UShapeRendererSDL2D& operator=(const UShapeRendererSDL2D&) = delete;

    void flush(const Mat4& view, const Mat4& projection) override;
    void init(PGraphics* graphics) override;
    void submit_shape(UShape* shape) override;
    void set_shader_program(int role, PShader* shader) override;
    // the SDL textures the waiting shapes draw with
    TextureReadsSDL2D texture_reads;

    // window position of a vertex under M = projection x view x model, on a
    // surface of width x height
    static SDL_FPoint project_to_screen(const Mat4& m, const float position[4], float width, float height);

private:
    PGraphics*       owner_    = nullptr;
    bool             software_ = false;
    SDL_Texture*     white_    = nullptr; // one opaque white texel (software renderer only), made when first needed
    SampledCopySDL2D sampled_copy_;       // images sampled as OpenGL samples them (software renderer only)
    std::function<void()> drawn_;

    // the white texel, or null when SDL cannot make it
    SDL_Texture* white_texel();
    void         render_software_untextured(size_t n, int blend_mode);
    // draws `stroke_pixels`, each once, in the colour
    void         draw_stroke_pixels(const float color[4]);

    void process_shapes_submission_order();
    void render_shape(const UShape& shape);
    void render_software_textured(SDL_Texture* texture, size_t n);
    void reset_frame_lists();
};

// Turns a stroke shape into the line kinds the SDL renderer draws.
void convert_stroke_for_sdl2d(UShape& shape);

} // namespace velumo
