// What the batching shape renderer draws, read back from a small canvas and
// compared with the same geometry rasterised on the CPU (tolerant at edges):
// fills, strokes in the 2-D and line-shader modes with every join and cap,
// points in every point mode, a textured quad, transparency order, a custom
// shader, and the draw calls a frame of many shapes costs.
#include <glad/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "PositionOnlyVertexShader.h"
#include "RendererCanvas.h"
#include "RendererCanvasFixture.h"
#include "support/AllocationCounter.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/StrokeConversion.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/ShaderRoles.h"

namespace velumo_test {
namespace {

using namespace velumo;
using Points = std::vector<std::array<float, 2>>;

// The canvas is W by H pixels, and masks and read-backs are sized from these two. The fixed
// coordinates in the tests are written for 64 by 64: an ellipse centred at x 44 and 28 wide
// reaches x 58 and would be clipped on a much smaller canvas.
constexpr int W = 64;
constexpr int H = 64;

// Takes two opposite corners, not a width and height, so rect(6, 8, 24, 18) is passed here as 6,
// 8, 30, 26. The six points are two triangles sharing the diagonal from (x0, y0) to (x1, y1),
// three points to a triangle as rasterise expects them.
Points rect_triangles(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y0}};
}

class ShapeRendererDrawingTest : public RendererCanvasTest {
protected:
    ShapeRendererDrawingTest() : RendererCanvasTest(W, H) {}

    // The base set-up has to run first because begin_frame needs the canvas. Each test body
    // therefore starts inside an open frame, which it closes with finish_and_read or endDraw.
    void SetUp() override {
        RendererCanvasTest::SetUp();
        begin_frame(*canvas);
    }

    // Closes the open frame before reading, since shapes may still be waiting in the renderer
    // until endDraw. read_pixels is given a size but no target, so the canvas's framebuffer is
    // bound just before it.
    std::vector<uint8_t> finish_and_read() {
        canvas->endDraw();
        OGL_bind_framebuffer(GL_FRAMEBUFFER, canvas->framebuffer_id);
        return read_pixels(W, H);
    }
    // RGBA at sketch pixel (x, y), y down
    std::array<int, 4> rgba(const std::vector<uint8_t>& pixels, int x, int y) {
        // GL reads rows from the bottom up while sketch y runs down, so the row is mirrored:
        // sketch y 0 is row 63 and y 63 is row 0.
        const auto p = pixel_at(pixels, W, x, H - 1 - y);
        return {p[0], p[1], p[2], p[3]};
    }
    // Compares which pixels are covered, not their colours, and leaves pixels at edges out of the
    // count because the GPU and the CPU may decide those differently. Colour needs a separate
    // check with rgba.
    void expect_coverage(const std::vector<uint8_t>& pixels, const Points& expected_triangles) {
        const auto actual   = coverage_of(pixels, W, H);
        const auto expected = rasterise(expected_triangles, W, H);
        // An empty expected mask would match an empty picture, so a mistake in the expected
        // geometry could pass unnoticed. A failure here leaves this helper but not the calling
        // test, which runs on.
        ASSERT_GT(count_set(expected), 0);
        EXPECT_EQ(mismatches_off_edges(actual, expected, W, H), 0)
            << "covered " << count_set(actual) << ", expected " << count_set(expected);
    }
    // the 2-D stroker's triangles of a polyline in sketch pixels
    Points stroker_triangles(const std::vector<std::array<float, 2>>& polyline, const UShape& style,
                             bool closed = false) {
        std::vector<Vertex> vertices;
        for (const auto& p : polyline) {
            Vertex v;
            v.position[0] = p[0];
            v.position[1] = p[1];
            vertices.push_back(v);
        }
        std::vector<Vertex> out;
        // With the identity matrix the stroker's output depends on the canvas, the points and the
        // style alone. The positions come back in clip coordinates from -1 to 1, not in pixels.
        convert_stroke_shape_to_triangles_2d(*canvas, mat4_identity(), vertices, stroke_settings_of(style), closed,
                                             out);
        Points points;
        for (const Vertex& v : out) {
            // Maps clip coordinates back to sketch pixels and turns y over: (-1, 1) becomes the
            // top left corner (0, 0), and (0, 0.5) becomes (32, 16).
            points.push_back({(v.position[0] + 1.0f) * 0.5f * W, (1.0f - v.position[1]) * 0.5f * H});
        }
        return points;
    }
};

class FilledShapes : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<int> {};

TEST_P(FilledShapes, RectAndEllipseCoverTheirCpuGeometry) {
    // The parameter is the render order; the expected picture is the same for both, as the two
    // shapes do not overlap.
    canvas->shape_render_order = GetParam();
    canvas->noStroke();
    canvas->fill(255.0f, 0.0f, 0.0f);
    canvas->rect(6, 8, 24, 18);
    canvas->ellipse(44, 42, 28, 20);
    const auto pixels = finish_and_read();

    Points      expected = rect_triangles(6, 8, 30, 26);
    // The fan uses the canvas's own circle table, so its rim has the same segments as the drawn
    // ellipse; a finer or coarser circle would differ near the rim. The table holds points of the
    // unit circle, scaled here by the radii 14 and 10, half of the 28 and 20 passed to ellipse.
    const auto& table    = canvas->ellipse_circle_table;
    // Each step makes one wedge from the centre and two neighbouring entries. No wedge joins the
    // last entry to the first, so the table has to end where it starts. Writing i + 1 < size()
    // also keeps an empty table from wrapping below zero.
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        expected.push_back({44, 42});
        expected.push_back({44 + 14 * table[i].first, 42 + 10 * table[i].second});
        expected.push_back({44 + 14 * table[i + 1].first, 42 + 10 * table[i + 1].second});
    }
    expect_coverage(pixels, expected);
    EXPECT_EQ(rgba(pixels, 15, 15), (std::array<int, 4>{255, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Orders, FilledShapes,
                         ::testing::Values(SHAPE_RENDER_ORDER_SORTED, SHAPE_RENDER_ORDER_SUBMISSION));

// One combination of stroke settings. The name becomes the test's suffix, so it must be unique
// within the suite and made of letters, digits or underscores.
struct StrokeCase {
    const char* name;
    int         render_mode;
    int         join;
    int         cap;
};

class StrokedPolyline : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokedPolyline, CoversTheStrokerGeometry) {
    const StrokeCase& c = GetParam();
    // The mode changes how the stroke reaches the GPU, not what is expected: the shader modes are
    // held to the same triangles as the 2-D stroker.
    canvas->stroke_render_mode = c.render_mode;
    canvas->noFill();
    canvas->stroke(255.0f);
    canvas->strokeWeight(8.0f);
    canvas->strokeJoin(c.join);
    canvas->strokeCap(c.cap);
    // An open line with one corner at (30, 14), so a single picture shows one join and two caps.
    const std::vector<std::array<float, 2>> polyline = {{12, 50}, {30, 14}, {52, 48}};
    canvas->beginShape();
    for (const auto& p : polyline) canvas->vertex(p[0], p[1]);
    canvas->endShape(false);

    // This shape is never drawn; it just carries the style to the stroker. Its weight, join and
    // cap must repeat the canvas calls above, or the two outlines would differ for no fault of the
    // renderer.
    UShape style;
    style.stroke_weight = 8.0f;
    style.stroke_join   = c.join;
    style.stroke_cap    = c.cap;
    const Points expected = stroker_triangles(polyline, style);
    expect_coverage(finish_and_read(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    JoinsAndCaps, StrokedPolyline,
    ::testing::Values(StrokeCase{"Bevel2D", STROKE_RENDER_MODE_TRIANGULATE_2D, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
                      StrokeCase{"Miter2D", STROKE_RENDER_MODE_TRIANGULATE_2D, STROKE_JOIN_MITER, STROKE_CAP_BUTT},
                      StrokeCase{"Round2D", STROKE_RENDER_MODE_TRIANGULATE_2D, STROKE_JOIN_ROUND, STROKE_CAP_BUTT},
                      StrokeCase{"SquareCap2D", STROKE_RENDER_MODE_TRIANGULATE_2D, STROKE_JOIN_BEVEL,
                                 STROKE_CAP_SQUARE},
                      StrokeCase{"RoundCap2D", STROKE_RENDER_MODE_TRIANGULATE_2D, STROKE_JOIN_ROUND,
                                 STROKE_CAP_ROUND},
                      StrokeCase{"BevelLineShader", STROKE_RENDER_MODE_LINE_SHADER, STROKE_JOIN_BEVEL,
                                 STROKE_CAP_BUTT},
                      StrokeCase{"MiterLineShader", STROKE_RENDER_MODE_LINE_SHADER, STROKE_JOIN_MITER,
                                 STROKE_CAP_BUTT},
                      StrokeCase{"RoundLineShader", STROKE_RENDER_MODE_LINE_SHADER, STROKE_JOIN_ROUND,
                                 STROKE_CAP_BUTT},
                      StrokeCase{"BevelBarycentric", STROKE_RENDER_MODE_BARYCENTRIC_SHADER, STROKE_JOIN_BEVEL,
                                 STROKE_CAP_BUTT}),
    [](const ::testing::TestParamInfo<StrokeCase>& info) { return std::string(info.param.name); });

struct OutlineCase {
    const char* name;
    float       weight;
    int         join;
};

class StrokedInstancedShapes : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<OutlineCase> {};

// Filled rects and ellipses with a stroke, in the sorted order: the fills are
// instanced and their outlines are drawn by the instanced outline program.
// The stroke colour must cover the stroker's closed outlines and the fill
// colour the fills outside them.
TEST_P(StrokedInstancedShapes, OutlinesCoverTheStrokerGeometry) {
    const OutlineCase& c       = GetParam();
    canvas->shape_render_order = SHAPE_RENDER_ORDER_SORTED;
    canvas->fill(255.0f, 0.0f, 0.0f);
    canvas->stroke(255.0f);
    canvas->strokeWeight(c.weight);
    canvas->strokeJoin(c.join);
    canvas->rect(8, 7, 22, 17);
    canvas->ellipse(44, 42, 30, 22);
    const auto pixels = finish_and_read();

    int outlines = 0;
    // The picture alone cannot tell which route drew the outlines, so the renderer's list is
    // searched for records that have an instance kind but no fill. It is read after endDraw and
    // before another frame begins, while the records of this frame are still in it.
    for (const UShape& shape : canvas->opengl_shape_renderer()->other_list) {
        if (shape.instance_kind != INSTANCE_NONE && !shape.filled) ++outlines;
    }
    EXPECT_EQ(outlines, 2) << "both outlines take the instanced path";

    UShape style;
    style.stroke_weight = c.weight;
    style.stroke_join   = c.join;
    // The corners of rect(8, 7, 22, 17): 8 + 22 = 30 and 7 + 17 = 24. Passing true closes the
    // line, so the first corner gets a join like the other three and there are no caps.
    Points       stroke = stroker_triangles({{8, 7}, {30, 7}, {30, 24}, {8, 24}}, style, true);
    Points       fill   = rect_triangles(8, 7, 30, 24);
    const auto&  table  = canvas->ellipse_circle_table;
    // The rim leaves out the table's last entry, because the closed stroke returns to the first
    // point by itself and a repeated point would add a segment of no length.
    std::vector<std::array<float, 2>> rim;
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        rim.push_back({44 + 15 * table[i].first, 42 + 11 * table[i].second});
        fill.push_back({44, 42});
        fill.push_back({44 + 15 * table[i].first, 42 + 11 * table[i].second});
        fill.push_back({44 + 15 * table[i + 1].first, 42 + 11 * table[i + 1].second});
    }
    const Points ellipse_stroke = stroker_triangles(rim, style, true);
    stroke.insert(stroke.end(), ellipse_stroke.begin(), ellipse_stroke.end());

    const auto stroke_mask = rasterise(stroke, W, H);
    auto       fill_mask   = rasterise(fill, W, H);
    // The stroke lies over the fill, so pixels under it are taken out of the fill mask. The two
    // masks then share no pixel, and each can be compared with one colour.
    for (size_t i = 0; i < fill_mask.size(); ++i) {
        if (stroke_mask[i] != 0) fill_mask[i] = 0;
    }
    std::vector<uint8_t> white(static_cast<size_t>(W * H)), red(static_cast<size_t>(W * H));
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const auto p                              = rgba(pixels, x, y);
            // White needs all three channels above 200, while red needs green and blue below 50. A
            // mixed pixel such as (255, 120, 120) counts as neither, which is allowed at an edge
            // but shows as a mismatch elsewhere.
            white[static_cast<size_t>(y * W + x)] = p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            red[static_cast<size_t>(y * W + x)]   = p[0] > 200 && p[1] < 50 && p[2] < 50 ? 1 : 0;
        }
    }
    ASSERT_GT(count_set(stroke_mask), 0);
    EXPECT_EQ(mismatches_off_edges(white, stroke_mask, W, H), 0)
        << "stroke covered " << count_set(white) << ", expected " << count_set(stroke_mask);
    EXPECT_EQ(mismatches_off_edges(red, fill_mask, W, H), 0)
        << "fill covered " << count_set(red) << ", expected " << count_set(fill_mask);
    // The pixel is at the middle of the rect. Even at weight 10, with 5 pixels of stroke inside
    // each edge, plain fill remains from x 13 to 25 and from y 12 to 19.
    EXPECT_EQ(rgba(pixels, 19, 15), (std::array<int, 4>{255, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(
    Weights, StrokedInstancedShapes,
    ::testing::Values(OutlineCase{"Bevel1", 1.0f, STROKE_JOIN_BEVEL}, OutlineCase{"Bevel3", 3.0f, STROKE_JOIN_BEVEL},
                      OutlineCase{"Bevel10", 10.0f, STROKE_JOIN_BEVEL}, OutlineCase{"None3", 3.0f, STROKE_JOIN_NONE},
                      OutlineCase{"None10", 10.0f, STROKE_JOIN_NONE}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

struct PartsCase {
    const char* name;
    int         order;
    int         stroke_mode;
};

class DrawnInParts : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<PartsCase> {
protected:
    // opaque and half-transparent strokes that overlap, among instanced fills and their outlines
    void draw_scene() {
        // Both pictures of a test start from the same opaque black, so nothing of the first frame
        // can show through in the second.
        canvas->background_f(0.0f, 0.0f, 0.0f, 1.0f);
        canvas->shape_render_order = GetParam().order;
        canvas->stroke_render_mode = GetParam().stroke_mode;
        canvas->strokeWeight(3.0f);
        for (int i = 0; i < 12; ++i) {
            const float t = static_cast<float>(i);
            canvas->fill(40.0f + 15.0f * t, 200.0f, 90.0f);
            // Rounds 0, 3, 6 and 9 use alpha 120 and the others are opaque, so transparent and
            // opaque strokes alternate within one flush and a change of order would alter the
            // blended colours.
            canvas->stroke(255.0f, 20.0f * t, 0.0f, i % 3 == 0 ? 120.0f : 255.0f);
            canvas->rect(2.0f + 4.0f * t, 3.0f + 3.0f * t, 14.0f, 9.0f);
            // Leaves the polyline and the line with a stroke alone; the next round's fill call
            // switches filling on again for its rect.
            canvas->noFill();
            canvas->beginShape();
            canvas->vertex(1.0f + 5.0f * t, 60.0f - 4.0f * t);
            canvas->vertex(30.0f, 2.0f + 5.0f * t);
            canvas->vertex(62.0f - 3.0f * t, 40.0f);
            // Even rounds close the triangle and odd ones leave it open, so both joins at the seam
            // and free ends get split into parts.
            canvas->endShape(i % 2 == 0);
            canvas->line(0.0f, 4.0f * t, 63.0f, 63.0f - 4.0f * t);
        }
    }
};

// A flush drawn in parts of a few vertices each (its strokes converted part
// by part) gives the same picture as one drawn whole: the parts keep the
// order, the transparent strokes' depth order included.
TEST_P(DrawnInParts, SamePictureAsWhole) {
    draw_scene();
    const auto whole = finish_and_read();
    begin_frame(*canvas);
    // Forty vertices hold 13 whole triangles, so the scene has to be cut many times, also in the
    // middle of a shape's stroke. The limit is set after the first picture has been read, which
    // leaves that one drawn with the default size.
    canvas->opengl_shape_renderer()->chunk_bytes = 40 * sizeof(Vertex);
    draw_scene();
    const auto parts = finish_and_read();
    EXPECT_GT(canvas->opengl_shape_renderer()->frame_statistics().draw_calls, 0u);
    int differing = 0;
    // Compares byte by byte without tolerance: both pictures come from the same geometry and
    // settings, so cutting the flush into parts must not move a single value.
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != parts[i] ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DrawnInParts,
    ::testing::Values(PartsCase{"Sorted2D", SHAPE_RENDER_ORDER_SORTED, STROKE_RENDER_MODE_TRIANGULATE_2D},
                      PartsCase{"SortedLineShader", SHAPE_RENDER_ORDER_SORTED, STROKE_RENDER_MODE_LINE_SHADER},
                      PartsCase{"SortedBarycentric", SHAPE_RENDER_ORDER_SORTED, STROKE_RENDER_MODE_BARYCENTRIC_SHADER},
                      PartsCase{"SortedGeometryShader", SHAPE_RENDER_ORDER_SORTED, STROKE_RENDER_MODE_GEOMETRY_SHADER},
                      PartsCase{"Submission2D", SHAPE_RENDER_ORDER_SUBMISSION, STROKE_RENDER_MODE_TRIANGULATE_2D},
                      PartsCase{"SubmissionLineShader", SHAPE_RENDER_ORDER_SUBMISSION,
                                STROKE_RENDER_MODE_LINE_SHADER}),
    [](const ::testing::TestParamInfo<PartsCase>& info) { return std::string(info.param.name); });

// 3,000 stroked circles in the line-shader mode expand to about 80 MiB of
// vertices; the streams that carry them stay within two parts each.
TEST_F(ShapeRendererDrawingTest, ManyStrokesKeepTheStreamsBounded) {
    canvas->stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    canvas->noFill();
    canvas->stroke(255.0f);
    // The integer division comes before the cast, so 64 circles share a row: i = 2999 is centred
    // at (55, 46). Where they land does not matter, as the pixels are not read.
    for (int i = 0; i < 3000; ++i) canvas->circle(static_cast<float>(i % 64), static_cast<float>(i / 64), 6.0f);
    canvas->endDraw();
    canvas->beginDraw(); // closes the frame's statistics
    const OpenGLFrameStats stats = canvas->opengl_shape_renderer()->frame_statistics();
    // The upper limit is two parts of 64 MiB, 134,217,728 bytes. The next check shows that more
    // than one part's worth was uploaded; without it the limit could hold simply because the frame
    // was small.
    EXPECT_LE(stats.stream_bytes, 2u * 64u * 1024u * 1024u);
    EXPECT_GT(stats.bytes_uploaded, 64u * 1024u * 1024u);
    canvas->endDraw();
}

// The converted vertices of those strokes (about 80 MiB) are released part by
// part; what the frame keeps for the next (the records' own lists and the
// frame's bookkeeping) stays within 16 MiB.
TEST_F(ShapeRendererDrawingTest, ConvertedStrokesAreNotKeptForTheNextFrame) {
    canvas->stroke_render_mode = STROKE_RENDER_MODE_LINE_SHADER;
    canvas->noFill();
    canvas->stroke(255.0f);
    // Measured with the frame already open and the style set, so the difference covers what the
    // circles and endDraw leave behind and not the canvas itself.
    const int64_t held = held_allocation_bytes();
    for (int i = 0; i < 3000; ++i) canvas->circle(static_cast<float>(i % 64), static_cast<float>(i / 64), 6.0f);
    canvas->endDraw();
    // Checked before the next beginDraw, so memory that is released only when a new frame starts
    // still counts as held.
    EXPECT_LE(held_allocation_bytes() - held, 16 * 1024 * 1024);
    canvas->beginDraw();
    canvas->endDraw();
}

class PointModes : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<int> {};

TEST_P(PointModes, PointOfSizeTenCoversItsSquare) {
    canvas->point_render_mode = GetParam();
    canvas->stroke(255.0f);
    canvas->pointSize(10.0f);
    canvas->point(32, 32);
    // A point is centred on its position: size 10 at 32 spans 27 to 37 both ways. Modes that draw
    // it as a native point, as triangles or through a shader must all fill that square.
    expect_coverage(finish_and_read(), rect_triangles(27, 27, 37, 37));
}

INSTANTIATE_TEST_SUITE_P(Modes, PointModes,
                         ::testing::Values(POINT_RENDER_MODE_NATIVE, POINT_RENDER_MODE_TRIANGULATE,
                                           POINT_RENDER_MODE_POINT_SHADER, POINT_RENDER_MODE_GEOMETRY_SHADER));

TEST_F(ShapeRendererDrawingTest, PointsOutsideTheKnownModesAreNotDrawn) {
    canvas->point_render_mode = 100;
    canvas->stroke(255.0f);
    canvas->pointSize(10.0f);
    canvas->point(32, 32);
    // Counts the covered pixels directly because expect_coverage rejects an empty expected mask.
    EXPECT_EQ(count_set(coverage_of(finish_and_read(), W, H)), 0);
}

TEST_F(ShapeRendererDrawingTest, TexturedQuadShowsItsTexels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    textures_.push_back(texture);
    // Binding goes through the OGL_ call rather than glBindTexture so that the state cache agrees
    // with GL; it is unbound the same way once the texture is filled.
    OGL_bind_texture(texture, false);
    // Two rows of two RGBA texels: red and green, then blue and white. The first row is the one at
    // v = 0.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // The default minifying filter needs mipmaps, and with level 0 alone the texture would be
    // incomplete. Nearest filtering also keeps the four colours pure, so they can be compared
    // exactly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    OGL_bind_texture(0, false);

    UShape quad;
    quad.kind        = TRIANGLES;
    quad.texture_id  = static_cast<int32_t>(texture);
    quad.transparent = true;
    auto corner      = [](float x, float y, float u, float v) {
        Vertex c;
        c.position[0] = x;
        c.position[1] = y;
        // White, opaque vertex colours let the texels through unchanged where the shader
        // multiplies the two.
        for (float& k : c.color) k = 1.0f;
        c.tex_coord[0] = u;
        c.tex_coord[1] = v;
        return c;
    };
    const Vertex a = corner(16, 16, 0, 0), b = corner(48, 16, 1, 0), c = corner(48, 48, 1, 1),
                 d = corner(16, 48, 0, 1);
    // Cut along the same diagonal as rect_triangles, with a and c shared by both triangles.
    quad.vertices  = {a, b, c, c, d, a};
    canvas->submit_shape(&quad);
    const auto pixels = finish_and_read();
    expect_coverage(pixels, rect_triangles(16, 16, 48, 48));
    // Each texel covers 16 of the quad's 32 pixels. Pixel 20 has its centre at (20.5 - 16) / 32 =
    // 0.14, in the first texel, and pixel 44 at 0.89, in the second. As v = 0 is the top edge, the
    // first row of texels shows at the top.
    EXPECT_EQ(rgba(pixels, 20, 20), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(rgba(pixels, 44, 20), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(rgba(pixels, 20, 44), (std::array<int, 4>{0, 0, 255, 255}));
    EXPECT_EQ(rgba(pixels, 44, 44), (std::array<int, 4>{255, 255, 255, 255}));
}

struct BlendCase {
    int                order;
    std::array<int, 4> overlap;
};

class TransparencyOrder : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<BlendCase> {};

// A half-transparent blue rect submitted before an opaque red one that
// overlaps it: both orders draw the red over it, as the two drawn one by one
// would be.
TEST_P(TransparencyOrder, TransparentShapeOverOpaqueOne) {
    canvas->shape_render_order = GetParam().order;
    canvas->noStroke();
    canvas->fill(0.0f, 0.0f, 255.0f, 128.0f);
    canvas->rect(10, 10, 30, 30);
    canvas->fill(255.0f, 0.0f, 0.0f);
    canvas->rect(24, 24, 30, 30);
    const auto pixels  = finish_and_read();
    const auto overlap = rgba(pixels, 32, 32);
    // The overlap runs from 24 to 40, so (32, 32) is in its middle. Were the blue blended over the
    // red instead, it would read about (127, 0, 128), far outside the tolerance of 2. Alpha is not
    // compared.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(overlap[k], GetParam().overlap[k], 2) << "channel " << k;
    EXPECT_EQ(rgba(pixels, 50, 50), (std::array<int, 4>{255, 0, 0, 255}));
}

INSTANTIATE_TEST_SUITE_P(Orders, TransparencyOrder,
                         ::testing::Values(BlendCase{SHAPE_RENDER_ORDER_SORTED, {255, 0, 0, 255}},
                                           BlendCase{SHAPE_RENDER_ORDER_SUBMISSION, {255, 0, 0, 255}}));

// In alpha blending opaque shapes are drawn without blending (translucent
// ones blend), the first ones of a flush too, whatever blending other drawing
// or the last flush left switched on: a flush between two shapes changes no
// pixel. (In the modes where an opaque colour combines with what is under it,
// OpaqueShapesInBlendModesTest.)
TEST_F(ShapeRendererDrawingTest, OpaqueShapesAreNotBlendedInAnyPlaceOfAFlush) {
    struct Case {
        const char* name;
        bool        stroke_before, flush_between;
    };
    for (const int order : {SHAPE_RENDER_ORDER_SORTED, SHAPE_RENDER_ORDER_SUBMISSION}) {
        for (const Case& c : {Case{"Alone", false, false}, Case{"AfterAStroke", true, false},
                              Case{"AfterAStrokeAndAFlush", true, true}}) {
            SCOPED_TRACE(std::string(c.name) + (order == SHAPE_RENDER_ORDER_SORTED ? " sorted" : " submission"));
            begin_frame(*canvas);
            canvas->shape_render_order = order;
            canvas->background_f(0.2f, 0.2f, 0.2f, 1.0f);
            canvas->blendMode(BLEND);
            // If this adding stayed in force, the rect would be summed with the grey of 0.2, which
            // is 51 per channel, and read about (51, 51, 251) instead of (0, 0, 200).
            OGL_apply_blend_mode(ADD); // adding left switched on behind the canvas, whose mode stays BLEND
            if (c.stroke_before) {
                canvas->noFill();
                canvas->stroke(255.0f, 0.0f, 0.0f, 128.0f);
                // The circle stays well away from the pixel read at (40, 40), so it can affect the
                // result only through the state it leaves.
                canvas->circle(12, 12, 10);
            }
            if (c.flush_between) {
                canvas->flush();
                // Applied again so that the second flush also starts from foreign blending,
                // whatever the first one set.
                OGL_apply_blend_mode(ADD);
            }
            canvas->noStroke();
            canvas->fill(0.0f, 0.0f, 200.0f);
            canvas->rect(30, 30, 20, 20);
            EXPECT_EQ(rgba(finish_and_read(), 40, 40), (std::array<int, 4>{0, 0, 200, 255}));
        }
    }
}

TEST_F(ShapeRendererDrawingTest, CustomShaderDrawsTheShape) {
    PShader shader("flat green");
    ASSERT_TRUE(shader.load(with_glsl_header(POSITION_ONLY_VERTEX_SHADER),
                            with_glsl_header(R"(
out vec4 frag_color;
void main() { frag_color = vec4(0.0, 1.0, 0.0, 1.0); }
)")));
    canvas->noStroke();
    canvas->fill(255.0f, 0.0f, 0.0f);
    canvas->custom_shader = &shader;
    // The custom program must still receive the model matrix: x 4 to 24 moves by 8 to 12 to 32,
    // while y stays 12 to 42.
    canvas->translate(8, 0);
    canvas->rect(4, 12, 20, 30);
    // Cleared before endDraw, so the rect has to remember the shader it was drawn with. The canvas
    // outlives this local object and must not keep its address; the object itself has to live
    // until the frame is finished.
    canvas->custom_shader = nullptr;
    const auto pixels = finish_and_read();
    expect_coverage(pixels, rect_triangles(12, 12, 32, 42));
    EXPECT_EQ(rgba(pixels, 20, 20), (std::array<int, 4>{0, 255, 0, 255}));
}

// Returns a new program that the caller owns, or null if it does not load. The text is pasted into
// a vec4, so it must be four comma-separated GLSL floats.
PShader* flat_program(const char* rgba) {
    auto* shader = new PShader("replacement");
    const std::string fragment = std::string("out vec4 frag_color;\nvoid main() { frag_color = vec4(") + rgba + "); }\n";
    // Uses the vertex shader of the built-in colour role, so the replacement takes the same inputs
    // as the program it stands in for. The copy into a string provides the terminated text that
    // c_str needs.
    const std::string vertex   = std::string(builtin_shader_sources(SHADER_ROLE_COLOR).vertex);
    if (!shader->load(with_glsl_header(vertex.c_str()), with_glsl_header(fragment.c_str()))) {
        delete shader;
        return nullptr;
    }
    return shader;
}

// The renderer owns what it is given: a replaced program is deleted once
// (the sanitizer catches a second delete when the renderer goes), and a
// refused role leaves every program as it was.
TEST_F(ShapeRendererDrawingTest, ReplacedRoleProgramDrawsAndInvalidRoleChangesNothing) {
    PShader* green = flat_program("0.0, 1.0, 0.0, 1.0");
    ASSERT_NE(green, nullptr);
    canvas->opengl_shape_renderer()->set_shader_program(SHADER_ROLE_COLOR, green);
    // The renderer deletes the green program here, so the pointer in green must not be used from
    // this point on.
    canvas->opengl_shape_renderer()->set_shader_program(SHADER_ROLE_COLOR, flat_program("0.0, 0.0, 1.0, 1.0"));
    // SHADER_ROLE_COUNT is not a role, so this red program must be refused, and the null that
    // follows must not displace the blue one. Blue in the final picture shows that both calls
    // changed nothing.
    canvas->opengl_shape_renderer()->set_shader_program(SHADER_ROLE_COUNT, flat_program("1.0, 0.0, 0.0, 1.0"));
    canvas->opengl_shape_renderer()->set_shader_program(SHADER_ROLE_COLOR, static_cast<PShader*>(nullptr));
    EXPECT_TRUE(log.contains("invalid shader role"));
    canvas->noStroke();
    canvas->fill(255.0f);
    canvas->rect(10, 10, 20, 20);
    const auto pixels = finish_and_read();
    EXPECT_EQ(rgba(pixels, 20, 20), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(ShapeRendererDrawingTest, StatisticsAreZeroBeforeTheFirstFrameCloses) {
    // A renderer of its own, because the one in the canvas already has a frame open.
    UShapeRendererOpenGL_3 fresh;
    const OpenGLFrameStats stats = fresh.frame_statistics();
    EXPECT_EQ(stats.total_shapes, 0u);
    EXPECT_EQ(stats.draw_calls, 0u);
    EXPECT_EQ(stats.frames_per_second, 0.0f);
}

// Shapes drawn between frames (in an input callback) wait for the next
// frame, which draws them: they count in its statistics, once.
TEST_F(ShapeRendererDrawingTest, ShapesDrawnBetweenFramesCountInTheFrameThatDrawsThem) {
    canvas->noStroke();
    canvas->fill(255.0f);
    canvas->rect(1, 1, 2, 2);
    canvas->endDraw();
    // The frame is closed here, so these three have to wait. The style set before endDraw still
    // applies to them.
    for (int i = 0; i < 3; ++i) canvas->rect(10, 10, 4, 4);
    canvas->beginDraw();
    // beginDraw closes the statistics of the frame before it, which held one rect; the three
    // waiting ones must not be counted yet. If they were counted both on arrival and when drawn,
    // the check after the next beginDraw would find more than 3.
    EXPECT_EQ(canvas->opengl_shape_renderer()->frame_statistics().total_shapes, 1u);
    const auto pixels = finish_and_read();
    EXPECT_EQ(rgba(pixels, 12, 12), (std::array<int, 4>{255, 255, 255, 255}));
    canvas->beginDraw();
    EXPECT_EQ(canvas->opengl_shape_renderer()->frame_statistics().total_shapes, 3u);
    canvas->endDraw();
}

TEST_F(ShapeRendererDrawingTest, TransparentClosedSolidIsDrawnInTwoPasses) {
    UShape box;
    box.kind                = TRIANGLES;
    box.transparent         = true;
    // The geometry is a flat rect; it is this flag together with transparent that asks for two
    // passes, so no real solid is needed. One batch drawn twice gives the 2 draw calls expected
    // below.
    box.closed_primitive_3d = true;
    for (const auto& p : rect_triangles(8, 8, 24, 24)) {
        Vertex v;
        v.position[0] = p[0];
        v.position[1] = p[1];
        v.color[2] = v.color[3] = 1.0f;
        box.vertices.push_back(v);
    }
    canvas->submit_shape(&box);
    canvas->endDraw();
    canvas->beginDraw();
    EXPECT_EQ(canvas->opengl_shape_renderer()->frame_statistics().draw_calls, 2u);
    canvas->endDraw();
}

// 256 model matrices fill one Transforms block; the 257th opens the next,
// and no batch spans two blocks.
TEST_F(ShapeRendererDrawingTest, DistinctModelMatricesBatchPerTransformsBlock) {
    canvas->noStroke();
    canvas->fill(255.0f);
    for (int i = 0; i < 257; ++i) {
        // The translations add up, so all 257 rects have different matrices, the last moved by
        // about 2.57 pixels. With one shared matrix a single block would do and the limit would
        // not be reached.
        canvas->translate(0.01f, 0.0f);
        canvas->rect(1, 1, 2, 2);
    }
    canvas->endDraw();
    canvas->beginDraw();
    EXPECT_EQ(canvas->opengl_shape_renderer()->frame_statistics().draw_calls, 2u);
    canvas->endDraw();
}

// One style of rect and the most draw calls that 10,000 of them may cost. The limit applies to the
// whole frame, not to each flush or block.
struct BatchCase {
    const char* name;
    int         order;
    bool        stroked;
    int         stroke_mode;
    uint32_t    most_draw_calls;
};

class Batching : public ShapeRendererDrawingTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(Batching, TenThousandRectsOfOneStyleTakeFewDrawCalls) {
    const BatchCase& c          = GetParam();
    canvas->shape_render_order = c.order;
    canvas->stroke_render_mode = c.stroke_mode;
    canvas->fill(200.0f, 100.0f, 50.0f);
    if (c.stroked) {
        canvas->stroke(255.0f);
        canvas->strokeWeight(1.0f);
    } else {
        canvas->noStroke();
    }
    // The integer division puts 200 rects in a row, giving y 0 to 49. Many coincide, such as i = 0
    // and i = 60 at (0, 0), which is harmless because the test looks at counts and not at pixels.
    for (int i = 0; i < 10000; ++i) canvas->rect(static_cast<float>(i % 60), static_cast<float>(i / 200), 3, 3);
    canvas->endDraw();
    canvas->beginDraw(); // closes the frame's statistics
    const OpenGLFrameStats stats = canvas->opengl_shape_renderer()->frame_statistics();
    EXPECT_EQ(stats.total_shapes, c.stroked ? 20000u : 10000u);
    // The lower bound keeps the upper one meaningful: a frame that drew nothing would also stay
    // under the limit.
    EXPECT_GE(stats.draw_calls, 1u);
    EXPECT_LE(stats.draw_calls, c.most_draw_calls);
    canvas->endDraw();
}

INSTANTIATE_TEST_SUITE_P(
    Styles, Batching,
    ::testing::Values(BatchCase{"SortedFill", SHAPE_RENDER_ORDER_SORTED, false, STROKE_RENDER_MODE_TRIANGULATE_2D, 1},
                      BatchCase{"SubmissionFill", SHAPE_RENDER_ORDER_SUBMISSION, false,
                                STROKE_RENDER_MODE_TRIANGULATE_2D, 1}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace velumo_test
