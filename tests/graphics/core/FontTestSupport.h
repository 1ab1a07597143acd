#pragma once
// Shared by the font and text tests: where JetBrains Mono lies in the build,
// a graphics that records what font text sends through the drawing
// interface (shapes with the model matrix at beginShape, and every text
// line the text box hands on), and an independent FreeType face to compare
// the font's glyphs and advances with.
#include <array>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "RecordingRenderer.h"
#include "support/TestPaths.h"
#include "velumo/graphics/Matrix4.h"

namespace velumo_test {

inline std::string jetbrains_mono_path() {
    return (build_dir() / "data" / "fonts" / "JetBrainsMono-Regular.ttf").string();
}

struct DrawnVertex {
    float x, y, z, u, v;
};

struct DrawnShape {
    int                      kind = 0;
    velumo::Mat4             matrix{};      // the model matrix at beginShape
    velumo::PImage*          texture = nullptr;
    bool                     stroke_enabled    = true;
    bool                     force_transparent = false;
    bool                     closed            = false;
    std::vector<DrawnVertex> vertices;

    // a vertex mapped through the shape's model matrix
    std::array<float, 2> world(const DrawnVertex& v) const {
        float out[4];
        velumo::transform_point_mat4(matrix, v.x, v.y, v.z, 1.0f, out);
        return {out[0], out[1]};
    }
    std::array<float, 2> origin() const { return world({0, 0, 0, 0, 0}); }
};

struct TextCall {
    std::string text;
    float       x, y;
};

class FontGraphics : public TestGraphics {
public:
    std::vector<DrawnShape> shapes;
    std::vector<TextCall>   text_calls;
    int                     begin_count = 0;

    FontGraphics() : TestGraphics(400, 300) { model_matrix = velumo::mat4_identity(); }

    using velumo::PGraphics::text;
    using velumo::PGraphics::vertex;

    void beginShape(int kind) override {
        ++begin_count;
        DrawnShape shape;
        shape.kind              = kind;
        shape.matrix            = model_matrix;
        shape.texture           = current_texture;
        shape.stroke_enabled    = stroke_enabled;
        shape.force_transparent = force_transparent;
        shapes.push_back(shape);
    }
    void vertex(float x, float y, float z, float u, float v) override {
        if (!shapes.empty()) shapes.back().vertices.push_back({x, y, z, u, v});
    }
    void endShape(bool close) override {
        if (!shapes.empty()) shapes.back().closed = close;
    }
    void text(const std::string& str, float x, float y, float z) override {
        text_calls.push_back({str, x, y});
        velumo::PGraphics::text(str, x, y, z);
    }
};

// A FreeType face of its own at a pixel height, for reference values.
class ReferenceFace {
public:
    FT_Library library = nullptr;
    FT_Face    face    = nullptr;

    ReferenceFace(const std::string& path, unsigned pixel_height) {
        FT_Init_FreeType(&library);
        FT_New_Face(library, path.c_str(), 0, &face);
        if (face != nullptr) FT_Set_Pixel_Sizes(face, 0, pixel_height);
    }
    ~ReferenceFace() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    ReferenceFace(const ReferenceFace&)            = delete;
    ReferenceFace& operator=(const ReferenceFace&) = delete;

    // whole-pixel x advances of the text shaped with ligatures and
    // contextual alternates off, one per glyph
    std::vector<int> shaped_advances(const std::string& text) const {
        hb_font_t*   font   = hb_ft_font_create(face, nullptr);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf8(buffer, text.c_str(), -1, 0, -1);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
        hb_buffer_set_language(buffer, hb_language_from_string("en", 2));
        const hb_feature_t off[] = {
            {HB_TAG('l', 'i', 'g', 'a'), 0, 0, HB_FEATURE_GLOBAL_END},
            {HB_TAG('c', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
            {HB_TAG('d', 'l', 'i', 'g'), 0, 0, HB_FEATURE_GLOBAL_END},
            {HB_TAG('c', 'a', 'l', 't'), 0, 0, HB_FEATURE_GLOBAL_END},
        };
        hb_shape(font, buffer, off, 4);
        unsigned int               count     = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        std::vector<int>           advances;
        for (unsigned int i = 0; i < count; ++i) advances.push_back(positions[i].x_advance >> 6);
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
        return advances;
    }
};

} // namespace velumo_test
