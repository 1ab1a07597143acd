// Text in PGraphics: the entry points, the word-wrapped text box, the font
// settings and metrics that forward to the current font, and the built-in
// glyph text used without a font.
//
// The built-in text builds no shapes through the shape builder: it hands
// the shape renderer either one record of textured triangles for the whole
// string or, when the renderer draws instances, one small instance record
// per glyph, and flushes once after them in immediate render order. It
// draws in the current fill colour whether fill is on or not; font text
// needs fill on. The font's size, leading and alignment live in the font.
#include <algorithm>
#include <atomic>
#include <sstream>

#include "velumo/core/Logging.h"
#include "velumo/graphics/BuiltinGlyphs.h"
#include "velumo/graphics/DetailLimits.h"
#include "velumo/graphics/PFont.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

namespace {

constexpr float BUILTIN_ADVANCE     = 8.0f;  // pen step and quad width
constexpr float BUILTIN_LINE_HEIGHT = 12.0f; // line step and quad height
constexpr float BUILTIN_U_EXTENT    = 0.05f;       // 8 / 160
constexpr float BUILTIN_V_EXTENT    = 0.10714286f; // 12 / 112

// one glyph of the built-in text: its quad and atlas rectangle
struct BuiltinGlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

BuiltinGlyphQuad builtin_quad(int code, float pen_x, float pen_y) {
    const int   column = (code - BUILTIN_GLYPH_FIRST) % 16;
    const int   row    = (code - BUILTIN_GLYPH_FIRST) / 16;
    const float px     = static_cast<float>(column * BUILTIN_GLYPH_CELL_WIDTH + 1);
    const float py     = static_cast<float>(row * BUILTIN_GLYPH_CELL_HEIGHT + 1);
    BuiltinGlyphQuad q;
    q.x0 = pen_x;
    q.y0 = pen_y;
    q.x1 = pen_x + BUILTIN_ADVANCE;
    q.y1 = pen_y + BUILTIN_LINE_HEIGHT;
    q.u0 = px / static_cast<float>(BUILTIN_GLYPH_ATLAS_WIDTH);
    q.v0 = py / static_cast<float>(BUILTIN_GLYPH_ATLAS_HEIGHT);
    q.u1 = q.u0 + BUILTIN_U_EXTENT;
    q.v1 = q.v0 + BUILTIN_V_EXTENT;
    return q;
}

std::atomic<bool> builtin_text_cut_warned{false};

// calls emit(quad) for every drawn glyph, at most MAX_BUILTIN_TEXT_GLYPHS of
// them; line breaks only move the pen
template <typename Emit>
void walk_builtin_text(const std::string& text, float x, float y, Emit emit) {
    float  pen_x  = x;
    float  pen_y  = y;
    size_t index  = 0;
    size_t glyphs = 0;
    while (index < text.size()) {
        if (glyphs == MAX_BUILTIN_TEXT_GLYPHS) {
            if (!builtin_text_cut_warned.exchange(true)) {
                warning("text: the built-in glyph text draws at most ", MAX_BUILTIN_TEXT_GLYPHS,
                        " glyphs per call; the rest of a longer text is not drawn");
            }
            return;
        }
        const uint32_t code_point = decode_utf8_lenient(text, index);
        if (code_point == 10) {
            pen_y += BUILTIN_LINE_HEIGHT;
            pen_x = x;
            continue;
        }
        emit(builtin_quad(builtin_glyph_code(code_point), pen_x, pen_y));
        pen_x += BUILTIN_ADVANCE;
        ++glyphs;
    }
}

Vertex builtin_vertex(float x, float y, float u, float v, const ColorRGBA& color) {
    Vertex vertex;
    vertex.position[0]  = x;
    vertex.position[1]  = y;
    vertex.tex_coord[0] = u;
    vertex.tex_coord[1] = v;
    for (int i = 0; i < 4; ++i) vertex.color[i] = color[i];
    return vertex;
}

} // namespace

// ---- entry points -------------------------------------------------------------------

void PGraphics::text(const char* str, float x, float y, float z) {
    if (str != nullptr) text(std::string(str), x, y, z); // a null string draws nothing
}

void PGraphics::text(const std::string& str, float x, float y, float z) {
    if (current_font == nullptr) {
        text_builtin(str, x, y);
    } else if (fill_enabled) {
        current_font->draw(this, str, x, y, z);
    }
}

void PGraphics::text(const char* str, float x, float y, float w, float h, float z) {
    if (str == nullptr) return;
    if (current_font == nullptr) {
        text_builtin(str, x, y);
        return;
    }
    if (!fill_enabled) return;

    const float ascent      = textAscent();
    const float sum         = ascent + textDescent();
    const float line_height = sum == 0.0f ? 28.8f : sum * 1.2f;
    const float bottom      = y + h;
    float       baseline    = y + ascent;

    // whitespace separates words; line breaks in the text do not force new lines
    std::istringstream words(str);
    std::string        word;
    std::string        line;
    while (words >> word) {
        std::string candidate = line.empty() ? word : line + " " + word;
        if (textWidth(candidate) <= w) {
            line = std::move(candidate);
            continue;
        }
        text(line, x, baseline, z);
        baseline += line_height;
        line = word;
        if (baseline > bottom) return; // the rest of the text is dropped
    }
    if (!line.empty() && baseline <= bottom) text(line, x, baseline, z);
}

// ---- built-in glyph text ------------------------------------------------------------

void PGraphics::text_builtin(const std::string& str, float x, float y) {
    if (shape_renderer == nullptr || !builtin_glyph_image) return;
    const int texture = texture_update_and_bind(builtin_glyph_image.get());

    if (shape_renderer->supports_instancing()) {
        walk_builtin_text(str, x, y, [&](const BuiltinGlyphQuad& q) {
            UShape shape;
            shape.instance_kind = INSTANCE_BUILTIN_GLYPH;
            shape.model_matrix  = model_matrix;
            shape.texture_id    = texture;
            Mat4 transform      = model_matrix;
            translate_mat4(transform, q.x0, q.y0, 0.0f);
            scale_mat4(transform, BUILTIN_ADVANCE, BUILTIN_LINE_HEIGHT, 1.0f);
            shape.instance_transform = transform;
            for (int i = 0; i < 4; ++i) shape.instance_color[i] = fill_color[i];
            shape.instance_uv_rect[0] = q.u0;
            shape.instance_uv_rect[1] = q.v0;
            shape.instance_uv_rect[2] = q.u1;
            shape.instance_uv_rect[3] = q.v1;
            shape_renderer->submit_shape(&shape);
        });
    } else {
        UShape shape;
        shape.kind                = TRIANGLES;
        shape.transparent         = true;
        shape.closed              = false;
        shape.closed_primitive_3d = false;
        shape.lights_enabled      = false;
        shape.shader              = nullptr;
        shape.texture_id          = texture;
        shape.model_matrix        = model_matrix;
        shape.vertices.reserve(6 * std::min(str.size(), MAX_BUILTIN_TEXT_GLYPHS)); // a byte is at most a glyph
        walk_builtin_text(str, x, y, [&](const BuiltinGlyphQuad& q) {
            auto& v = shape.vertices;
            v.push_back(builtin_vertex(q.x0, q.y0, q.u0, q.v0, fill_color));
            v.push_back(builtin_vertex(q.x1, q.y0, q.u1, q.v0, fill_color));
            v.push_back(builtin_vertex(q.x1, q.y1, q.u1, q.v1, fill_color));
            v.push_back(builtin_vertex(q.x0, q.y0, q.u0, q.v0, fill_color));
            v.push_back(builtin_vertex(q.x1, q.y1, q.u1, q.v1, fill_color));
            v.push_back(builtin_vertex(q.x0, q.y1, q.u0, q.v1, fill_color));
        });
        shape_renderer->submit_shape(&shape); // also when no glyph was drawn
    }
    if (shape_render_order == SHAPE_RENDER_ORDER_IMMEDIATE) flush();
}

// ---- font settings and metrics: nothing and 0.0 without a font ------------------------

void PGraphics::textFont(PFont* font) { current_font = font; }

void PGraphics::textSize(float size) {
    if (current_font != nullptr) current_font->text_size = size;
}

void PGraphics::textLeading(float leading) {
    if (current_font != nullptr) current_font->text_leading = leading;
}

void PGraphics::textAlign(int align_x, int align_y) {
    if (current_font == nullptr) return;
    current_font->text_align_x = align_x;
    current_font->text_align_y = align_y;
}

float PGraphics::textWidth(const std::string& str) {
    if (current_font == nullptr) return 0.0f;
    return current_font->get_text_width(std::string(str.c_str()), pixelDensity()); // up to the first NUL
}

float PGraphics::textAscent() {
    return current_font == nullptr ? 0.0f : current_font->get_ascent(pixelDensity());
}

float PGraphics::textDescent() {
    return current_font == nullptr ? 0.0f : current_font->get_descent(pixelDensity());
}

float PGraphics::textCapHeight() {
    return current_font == nullptr ? 0.0f : current_font->get_cap_height(pixelDensity());
}

} // namespace velumo
