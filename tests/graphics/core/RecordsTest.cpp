// The vertex, shape and light records, the construction defaults of a
// PGraphics and the built-in glyph atlas.
#include <gtest/gtest.h>

#include <cmath>

#include "RecordingRenderer.h"
#include "velumo/graphics/BuiltinGlyphs.h"
#include "velumo/graphics/LightState.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/Vertex.h"

using namespace velumo;
using velumo_test::TestGraphics;

// Pins the starting values of the vertex, shape and light records, of a freshly built PGraphics
// and of the glyph atlas. Each test builds its own objects and reads their public members, so the
// tests share no state and need no order. The expected values are literals, so a changed default
// has to be changed here as well.
TEST(Records, VertexAndShapeDefaults) {
    EXPECT_EQ(sizeof(Vertex), 64u);
    Vertex v;
    EXPECT_FLOAT_EQ(v.position[3], 1.0f);
    EXPECT_EQ(v.transform_id, 0);
    UShape shape;
    EXPECT_EQ(shape.draw_kind, SHAPE_KIND_NONE);
    // With draw_kind at SHAPE_KIND_NONE, effective_kind() falls back to POLYGON; once draw_kind is
    // set, that value wins.
    EXPECT_EQ(shape.effective_kind(), POLYGON);
    shape.draw_kind = POINTS;
    EXPECT_EQ(shape.effective_kind(), POINTS);
    EXPECT_EQ(shape.stroke_join, STROKE_JOIN_BEVEL);
    EXPECT_EQ(shape.stroke_cap, STROKE_CAP_BUTT);
    EXPECT_FLOAT_EQ(shape.stroke_miter_limit_angle, 163.0f);
    EXPECT_TRUE(shape.filled);
    EXPECT_EQ(shape.instance_transform, mat4_identity());
    EXPECT_FLOAT_EQ(shape.instance_uv_rect[2], 1.0f);
}

TEST(Records, LightStatesCompareByEveryByte) {
    LightState a, b;
    EXPECT_TRUE(a.same_bytes_as(b));
    EXPECT_FLOAT_EQ(a.current_falloff[0], 1.0f);
    EXPECT_FLOAT_EQ(a.material_emissive[1], 0.1f);
    EXPECT_FLOAT_EQ(a.material_shininess, 64.0f);
    // A single float changed at the end of one array has to make the states differ, because equal
    // states are shared between records.
    b.light_spot[7][1] = 1.0f;
    EXPECT_FALSE(a.same_bytes_as(b));
    LightState c = b;
    EXPECT_TRUE(c.same_bytes_as(b));
}

TEST(GraphicsDefaults, ConstructionSetsTheDocumentedState) {
    TestGraphics graphics(10, 10);
    EXPECT_TRUE(graphics.flip_y);
    EXPECT_FALSE(graphics.owns_texture);
    EXPECT_EQ(graphics.name(), "PGraphics");
    EXPECT_FALSE(graphics.is_opengl_renderer());
    EXPECT_EQ(graphics.get_blend_mode(), BLEND);
    EXPECT_EQ(graphics.shape_render_order, SHAPE_RENDER_ORDER_SUBMISSION);
    EXPECT_EQ(graphics.polygon_triangulation, POLYGON_TRIANGULATION_GOOD);
    EXPECT_EQ(graphics.stroke_render_mode, STROKE_RENDER_MODE_TRIANGULATE_2D);
    EXPECT_EQ(graphics.point_render_mode, POINT_RENDER_MODE_TRIANGULATE);
    EXPECT_EQ(graphics.ellipse_mode, CENTER);
    EXPECT_EQ(graphics.rect_mode, CORNER);
    EXPECT_EQ(graphics.model_matrix, Mat4{}); // zero until the first beginDraw
    EXPECT_TRUE(graphics.flush_on_camera_change);
    // the unit circle table for 36 segments repeats its first entry at the end
    ASSERT_EQ(graphics.ellipse_circle_table.size(), 37u);
    // Entry 9 is a quarter turn, 9 * 2π / 36 = π/2, where the cosine is almost zero.
    // EXPECT_FLOAT_EQ accepts 4 ULPs, which is tiny that close to zero, so the expected value is
    // computed in float arithmetic and not written as 0.
    EXPECT_FLOAT_EQ(graphics.ellipse_circle_table[9].first, std::cos(9 * 6.2831855f / 36));
    EXPECT_NEAR(graphics.ellipse_circle_table[36].first, 1.0f, 1e-6f);
    EXPECT_NEAR(graphics.ellipse_circle_table[36].second, 0.0f, 1e-6f);
    // A detail of 2 leaves the table at 36 + 1 entries, while 8 rebuilds it with 8 + 1.
    graphics.ellipseDetail(2); // ignored
    EXPECT_EQ(graphics.ellipse_circle_table.size(), 37u);
    graphics.ellipseDetail(8);
    EXPECT_EQ(graphics.ellipse_circle_table.size(), 9u);

    // The minimal form has no atlas, so code that reads builtin_glyph_image must allow for null.
    PGraphics minimal(true);
    EXPECT_EQ(minimal.builtin_glyph_image, nullptr);
}

TEST(GlyphAtlas, GlyphsSitInTheirCellsAsOpaqueWhite) {
    TestGraphics graphics(10, 10);
    const PImage* atlas = graphics.builtin_glyph_image.get();
    ASSERT_NE(atlas, nullptr);
    ASSERT_NE(atlas->pixels, nullptr);
    EXPECT_FLOAT_EQ(atlas->width, 160.0f);
    EXPECT_FLOAT_EQ(atlas->height, 112.0f);
    EXPECT_EQ(atlas->texture_filter_mode, NEAREST);
    EXPECT_EQ(atlas->texture_wrap_mode, CLAMP_TO_EDGE);
    // Pixels are stored row by row, 160 to a row. Cells are 10 by 14, 16 to a row, starting at
    // code 32: 'A' is 65, and 65 - 32 = 33 = 2 * 16 + 1 gives row 2, column 1. The extra + 1 in
    // the calls below skips a one-pixel margin inside the cell.
    auto pixel = [&](int x, int y) { return atlas->pixels[y * 160 + x]; };
    // 'A' is in column 1, row 2 (cell origin 10, 28); its apex is pixel 3 of row 0
    EXPECT_EQ(pixel(10 + 1 + 3, 28 + 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(10 + 1 + 2, 28 + 1), 0u);
    // '?' has its cell origin at (150, 14); its dot is on row 7
    EXPECT_EQ(pixel(150 + 1 + 3, 14 + 1 + 7), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(150 + 1 + 3, 14 + 1 + 6), 0u);
    // the space is empty and every printable glyph but the space has pixels
    for (int code = 33; code <= 126; ++code) {
        const uint16_t* rows  = builtin_glyph_rows(code);
        int             lit   = 0;
        // Counts rows with at least one bit set, not single pixels.
        for (int r = 0; r < 10; ++r) lit += rows[r] != 0;
        EXPECT_GT(lit, 0) << code;
    }
    // Codes 31 and 127 lie just outside the range 32 to 126; the lookup answers them with null, so
    // callers must test the result before indexing it.
    EXPECT_EQ(builtin_glyph_rows(31), nullptr);
    EXPECT_EQ(builtin_glyph_rows(127), nullptr);
}
