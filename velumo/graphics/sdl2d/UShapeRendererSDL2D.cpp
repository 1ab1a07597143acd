// Drawing a frame's shapes with SDL2's 2D renderer.
//
// Everything is projected on the CPU, so what reaches SDL is already in
// window units. Scratch vectors and both shape lists are reused from frame
// to frame; a list that once grew past 4096 entries gives memory back only
// on a frame that uses less than a quarter of it.
#include "velumo/graphics/sdl2d/UShapeRendererSDL2D.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/graphics/FillConversion.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/graphics/PGraphics.h"
#include "velumo/graphics/ShapeToLines.h"
#include "velumo/graphics/sdl2d/BlendModeSDL2D.h"
#include "velumo/graphics/sdl2d/StrokePixelsSDL2D.h"
#include "velumo/graphics/sdl2d/TextureCacheSDL2D.h"
#include "velumo/graphics/sdl2d/TexturedQuadCopySDL2D.h"

namespace velumo {

namespace {

bool warned_shape_limit    = false;
bool warned_vertex_limit   = false;
bool warned_non_triangle   = false;
bool warned_unsupported    = false;

constexpr size_t SHRINK_THRESHOLD = 4096;
// SDL's software renderer cuts a vertex to the whole pixel below it and covers the pixels from there, where OpenGL
// (and SDL's OpenGL renderer) covers the pixels whose centres a triangle encloses: moved by half a pixel, its
// triangles cover what OpenGL's cover. An edge right on a centre is a tie that the rounding of the projection would
// settle either way, by canvas size; moved a hair less across and a hair more down, it goes as on OpenGL (a left
// edge keeps that column, a top edge leaves that row). Other textured triangles move by exactly half; an upright
// textured rectangle is copied by the same rule (see TexturedQuadCopySDL2D).
constexpr float SOFTWARE_OFFSET = 0.5f;
constexpr float SOFTWARE_TIE    = 1.0f / 128.0f; // beyond the projection's rounding on any canvas size

void move_for_software(SDL_Vertex& vertex, float tie) {
    vertex.position.x += SOFTWARE_OFFSET - tie;
    vertex.position.y += SOFTWARE_OFFSET + tie;
}

// SDL's software renderer cuts a textured triangle's texture coordinates to the whole texel below them, so a corner
// of an atlas rectangle that floating point puts a hair short of its texel starts a texel early: each goes to the
// middle of its nearest texel instead. A corner on the texture's far edge stays on its last texel: a coordinate past
// the texture makes SDL drop the whole triangle (a mirrored or turned image drew nothing)
void on_nearest_texel(SDL_FPoint& coordinate, int texture_width, int texture_height) {
    if (texture_width <= 0 || texture_height <= 0) return;
    const float w = static_cast<float>(texture_width), h = static_cast<float>(texture_height);
    coordinate.x  = std::clamp(std::round(coordinate.x * w) + 0.5f, 0.5f, w - 0.5f) / w;
    coordinate.y  = std::clamp(std::round(coordinate.y * h) + 0.5f, 0.5f, h - 0.5f) / h;
}

uint8_t to_byte(float channel) {
    if (!(channel > 0.0f)) return 0;
    if (channel >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(channel * 255.0f));
}

SDL_Color to_sdl_color(const float color[4]) {
    return SDL_Color{to_byte(color[0]), to_byte(color[1]), to_byte(color[2]), to_byte(color[3])};
}

void set_draw_color(SDL_Renderer* renderer, const float color[4]) {
    const SDL_Color c = to_sdl_color(color);
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
}

template <typename T>
bool worth_shrinking(const std::vector<T>& list, size_t used) {
    return list.capacity() > SHRINK_THRESHOLD && used < list.capacity() / 4;
}

} // namespace

// Strokes are drawn as the pixels of lines: triangle and quad kinds become the
// edges of their primitives, marked closed (each primitive's edges one closed
// outline, as OpenGL strokes it), other kinds one polyline of their vertices;
// a list of lines stays separate segments, whatever endShape was given.
void convert_stroke_for_sdl2d(UShape& shape) {
    if (shape.kind == POINTS) return;
    const bool outlines = shape.kind >= TRIANGLES && shape.kind <= QUAD_STRIP;
    if (shape.kind == LINES) shape.closed = false;
    convert_shape_to_lines(shape);
    if (outlines) shape.closed = true;
}

UShapeRendererSDL2D::UShapeRendererSDL2D(PGraphics* owner, SDL_Renderer* renderer_, TextureCacheSDL2D* cache,
                                         std::function<void()> draw_waiting, std::function<void()> drawn)
    : renderer(renderer_), texture_cache(cache), texture_reads(std::move(draw_waiting)), owner_(owner),
      sampled_copy_(renderer_), drawn_(std::move(drawn)) {
    SDL_RendererInfo info{};
    software_ = renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
                (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    shapes.reserve(RESERVED_SHAPES);
    processed_shapes.reserve(RESERVED_SHAPES);
}

// before the renderer goes, as the canvas's texture cache (see the subsystem's shutdown)
UShapeRendererSDL2D::~UShapeRendererSDL2D() {
    if (white_ != nullptr) SDL_DestroyTexture(white_);
}

void UShapeRendererSDL2D::init(PGraphics* graphics) {
    if (graphics == nullptr) return;
    owner_ = graphics;
    shapes.reserve(RESERVED_SHAPES);
    processed_shapes.reserve(RESERVED_SHAPES);
}

void UShapeRendererSDL2D::set_shader_program(int, PShader*) {}

void UShapeRendererSDL2D::submit_shape(UShape* shape) {
    if (renderer == nullptr || shape == nullptr || shape->vertices.empty()) return;
    if (shape_count >= MAX_SHAPES_PER_FRAME) {
        if (!warned_shape_limit) {
            warned_shape_limit = true;
            warning("'", "submit_shape", "' :: ", "max shapes per frame exceeded (", MAX_SHAPES_PER_FRAME,
                    "), dropping shape");
        }
        return;
    }
    if (shape->vertices.size() > MAX_VERTICES_PER_SHAPE) {
        if (!warned_vertex_limit) {
            warned_vertex_limit = true;
            warning("'", "submit_shape", "' :: ", "shape vertex count (", shape->vertices.size(),
                    ") exceeds limit (", MAX_VERTICES_PER_SHAPE, "), truncating");
        }
        shape->vertices.resize(MAX_VERTICES_PER_SHAPE);
    }
    ++shape_count;
    if (shape->texture_id != 0 && texture_cache != nullptr) {
        auto cached = texture_cache->textures.find(shape->texture_id);
        if (cached != texture_cache->textures.end()) texture_reads.note(cached->second);
    }
    shapes.push_back(std::move(*shape));
    shape->vertices.clear();
    if (drawn_) drawn_();
}

void UShapeRendererSDL2D::flush(const Mat4& view, const Mat4& projection) {
    view_matrix       = view;
    projection_matrix = projection;
    texture_reads.forget();
    if (!shapes.empty() && owner_ != nullptr) process_shapes_submission_order();
    reset_frame_lists();
}

void UShapeRendererSDL2D::process_shapes_submission_order() {
    processed_shapes.clear();
    processed_shapes.reserve(shapes.size());
    for (UShape& shape : shapes) {
        if (shape.filled) {
            convert_fill_shape_to_triangles(owner_, shape);
            if (shape.vertex_buffer == nullptr && shape.kind != TRIANGLES && !warned_non_triangle) {
                warned_non_triangle = true;
                warning("'", "process_shapes_submission_order", "' :: ",
                        "shape mode should be of type TRIANGLES. this should never happen ...");
            }
            if (owner_->emit_fill_callback != nullptr) owner_->emit_shape_fill_triangles(&shape);
        } else {
            convert_stroke_for_sdl2d(shape);
        }
        processed_shapes.push_back(std::move(shape));
    }
    for (const UShape& shape : processed_shapes) render_shape(shape);
}

SDL_FPoint UShapeRendererSDL2D::project_to_screen(const Mat4& m, const float p[4], float width, float height) {
    const float x = p[0], y = p[1], z = p[2];
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (w == 0.0f) return SDL_FPoint{x, y};
    const float inverse_w = 1.0f / w;
    const float nx        = (m[0] * x + m[4] * y + m[8] * z + m[12]) * inverse_w;
    const float ny        = (m[1] * x + m[5] * y + m[9] * z + m[13]) * inverse_w;
    return SDL_FPoint{(nx * 0.5f + 0.5f) * width, (1.0f - (ny * 0.5f + 0.5f)) * height};
}

void UShapeRendererSDL2D::render_shape(const UShape& shape) {
    if (owner_ == nullptr) return;
    Mat4 m;
    multiply_mat4(m, projection_matrix, view_matrix);
    multiply_mat4(m, m, shape.model_matrix);
    const float  width  = owner_->width;
    const float  height = owner_->height;
    const size_t n      = shape.vertices.size();
    const SDL_Rect canvas{0, 0, static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
    // the canvas flushes before its blend mode changes, so the mode now is the one the shape was drawn in
    const int blend_mode = owner_->get_blend_mode();
    SDL2D_apply_blend_mode(renderer, nullptr, blend_mode);

    switch (shape.kind) {
    case TRIANGLES: {
        if (n == 0) return;
        SDL_Texture* texture = nullptr;
        if (shape.texture_id != 0 && texture_cache != nullptr) {
            if (SDL_Texture** cached = texture_cache->find_and_touch(shape.texture_id)) texture = *cached;
        }
        geometry_vertices.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const Vertex& v                = shape.vertices[i];
            geometry_vertices[i].position  = project_to_screen(m, v.position, width, height);
            geometry_vertices[i].color     = to_sdl_color(v.color);
            geometry_vertices[i].tex_coord = SDL_FPoint{v.tex_coord[0], v.tex_coord[1]};
        }
        if (texture != nullptr) SDL2D_apply_blend_mode(renderer, texture, blend_mode);
        if (!software_) {
            // SDL's OpenGL renderers draw into a target upside down, where a triangle's top edge is OpenGL's bottom
            // one: a centre on it would be kept, and one on the bottom edge left. A hair down, each goes as on the
            // OpenGL canvas.
            if (SDL_GetRenderTarget(renderer) != nullptr) {
                for (size_t i = 0; i < n; ++i) geometry_vertices[i].position.y += SOFTWARE_TIE;
            }
            SDL_RenderGeometry(renderer, texture, geometry_vertices.data(), static_cast<int>(n), nullptr, 0);
        } else if (texture != nullptr) {
            render_software_textured(texture, n);
        } else {
            render_software_untextured(n, blend_mode);
        }
        return;
    }
    case LINES: {
        // consecutive segments of one colour are drawn together, each pixel once
        for (size_t i = 0; i + 1 < n;) {
            const float* color = shape.vertices[i].color;
            line_points.clear();
            for (; i + 1 < n && std::equal(color, color + 4, shape.vertices[i].color); i += 2) {
                line_points.push_back(project_to_screen(m, shape.vertices[i].position, width, height));
                line_points.push_back(project_to_screen(m, shape.vertices[i + 1].position, width, height));
            }
            stroke_pixels.clear();
            append_edge_pixels(line_points.data(), line_points.size(), shape.closed, canvas, stroke_pixels,
                               shape.stroke_weight);
            draw_stroke_pixels(color);
        }
        return;
    }
    case LINE_STRIP:
    case LINE_LOOP: {
        if (n == 0) return;
        line_points.resize(n);
        for (size_t i = 0; i < n; ++i) line_points[i] = project_to_screen(m, shape.vertices[i].position, width, height);
        stroke_pixels.clear();
        append_polyline_pixels(line_points.data(), n, shape.closed, canvas, stroke_pixels, shape.stroke_weight);
        draw_stroke_pixels(shape.vertices[0].color);
        return;
    }
    case POINTS: {
        if (n == 0) return;
        stroke_pixels.clear();
        for (size_t i = 0; i < n; ++i) {
            append_point_pixel(project_to_screen(m, shape.vertices[i].position, width, height), shape.stroke_weight,
                               stroke_pixels);
        }
        draw_stroke_pixels(shape.vertices[0].color);
        return;
    }
    default:
        if (!warned_unsupported) {
            warned_unsupported = true;
            warning("'", "render_shape", "' :: ", "unsupported shape mode: ", shape.kind);
        }
        return;
    }
}

void UShapeRendererSDL2D::draw_stroke_pixels(const float color[4]) {
    pixel_runs(stroke_pixels, stroke_runs);
    if (stroke_runs.empty()) return;
    set_draw_color(renderer, color);
    SDL_RenderFillRectsF(renderer, stroke_runs.data(), static_cast<int>(stroke_runs.size()));
}

SDL_Texture* UShapeRendererSDL2D::white_texel() {
    if (white_ != nullptr) return white_;
    white_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    const uint32_t white = 0xffffffffu;
    if (white_ != nullptr && SDL_UpdateTexture(white_, nullptr, &white, 4) != 0) {
        SDL_DestroyTexture(white_);
        white_ = nullptr;
    }
    return white_;
}

// The projected vertices of an untextured triangle list on SDL's software renderer. SDL draws a pair of untextured
// triangles that makes a rectangle as a filled rectangle in BLEND whatever the mode, so each triangle goes alone and
// keeps the mode. SDL blends a translucent untextured triangle short of OpenGL there: a fill of alpha 128 over an
// opaque picture leaves alpha 253 and colours two levels under. The same triangle textured with a white texel and
// coloured by its vertices covers the same pixels and is blended as OpenGL blends, alpha 255 over an opaque picture,
// colours within two levels (SDL truncates where OpenGL rounds).
void UShapeRendererSDL2D::render_software_untextured(size_t n, int blend_mode) {
    for (size_t i = 0; i < n; ++i) move_for_software(geometry_vertices[i], SOFTWARE_TIE);
    bool translucent = false;
    for (size_t i = 0; i < n && !translucent; ++i) translucent = geometry_vertices[i].color.a < 255;
    SDL_Texture* const white = translucent ? white_texel() : nullptr;
    if (white != nullptr) {
        SDL2D_apply_blend_mode(renderer, white, blend_mode);
        for (size_t i = 0; i < n; ++i) geometry_vertices[i].tex_coord = SDL_FPoint{0.5f, 0.5f};
    }
    for (size_t i = 0; i + 3 <= n; i += 3) {
        SDL_RenderGeometry(renderer, white, geometry_vertices.data() + i, 3, nullptr, 0);
    }
}

// The projected vertices of a textured triangle list, in order: each upright rectangle as the copy of texels that
// gives OpenGL's pixels (SDL's software renderer would copy it itself, but cuts its texels and place short by a
// column or row at places), the triangles between them through SDL's geometry, which puts their corners on whole
// pixels, so the edges of a turned glyph may land a pixel off OpenGL's, but no further. A rectangle that is not its
// texels one to a pixel is sampled as OpenGL samples it, nearest or linear as the texture filters
// (SampledCopySDL2D); the triangles between take a texel for each pixel, as SDL's software renderer filters none.
void UShapeRendererSDL2D::render_software_textured(SDL_Texture* texture, size_t n) {
    int texture_width = 0, texture_height = 0;
    SDL_QueryTexture(texture, nullptr, nullptr, &texture_width, &texture_height);
    Uint8 red = 255, green = 255, blue = 255, alpha = 255;
    SDL_GetTextureColorMod(texture, &red, &green, &blue);
    SDL_GetTextureAlphaMod(texture, &alpha);
    SDL_ScaleMode scale_mode = SDL_ScaleModeNearest;
    const bool    linear     = SDL_GetTextureScaleMode(texture, &scale_mode) == 0 && scale_mode != SDL_ScaleModeNearest;
    size_t run    = 0; // the first vertex not yet drawn
    auto   run_to = [&](size_t end) {
        if (end <= run) return;
        for (size_t i = run; i < end; ++i) {
            move_for_software(geometry_vertices[i], 0.0f);
            on_nearest_texel(geometry_vertices[i].tex_coord, texture_width, texture_height);
        }
        SDL_RenderGeometry(renderer, texture, geometry_vertices.data() + run, static_cast<int>(end - run), nullptr, 0);
    };
    TexturedQuadCopySDL2D copy;
    size_t                i = 0;
    while (i + 3 <= n) {
        if (i + 6 > n || !textured_quad_copy(geometry_vertices.data() + i, texture_width, texture_height,
                                             SOFTWARE_TIE, copy)) {
            i += 3;
            continue;
        }
        run_to(i);
        if (copy.destination.w > 0 && (samples_are_the_texels(copy, linear) || !sampled_copy_.draw(texture, copy))) {
            SDL_SetTextureColorMod(texture, copy.color.r, copy.color.g, copy.color.b);
            SDL_SetTextureAlphaMod(texture, copy.color.a);
            SDL_RenderCopy(renderer, texture, &copy.source, &copy.destination);
        }
        i += 6;
        run = i;
    }
    run_to(n);
    SDL_SetTextureColorMod(texture, red, green, blue);
    SDL_SetTextureAlphaMod(texture, alpha);
}

void UShapeRendererSDL2D::reset_frame_lists() {
    sampled_copy_.end_frame();
    const size_t used_shapes = shapes.size();
    shapes.clear();
    if (worth_shrinking(shapes, used_shapes)) {
        std::vector<UShape>().swap(shapes);
        shapes.reserve(std::max<size_t>(64, 2 * used_shapes));
    }
    const size_t used_processed = processed_shapes.size();
    if (worth_shrinking(processed_shapes, used_processed)) processed_shapes.shrink_to_fit();
    processed_shapes.clear();
    const size_t used_geometry = geometry_vertices.size();
    if (worth_shrinking(geometry_vertices, used_geometry)) geometry_vertices.shrink_to_fit();
    geometry_vertices.clear();
    const size_t used_pixels = stroke_pixels.size();
    if (worth_shrinking(stroke_pixels, used_pixels)) stroke_pixels.shrink_to_fit();
    stroke_pixels.clear();
    const size_t used_runs = stroke_runs.size();
    if (worth_shrinking(stroke_runs, used_runs)) stroke_runs.shrink_to_fit();
    stroke_runs.clear();
    const size_t used_points = line_points.size();
    if (worth_shrinking(line_points, used_points)) line_points.shrink_to_fit();
    line_points.clear();
    shape_count = 0;
}

} // namespace velumo
