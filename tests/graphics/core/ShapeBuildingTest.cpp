// Shape building: which records a shape becomes (fill before stroke), what
// their vertices and members carry, when they are transparent, how lit
// records share light states, and the mesh record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShapeRecords.h"
#include "velumo/graphics/GraphicsConstants.h"

#include "velumo/graphics/VertexBuffer.h"

using namespace velumo;
using velumo_test::DrawingSurface;
using velumo_test::summaries;

namespace {

// Checks which records beginShape, vertex, endShape and mesh hand to the renderer, and what those
// records carry. Most tests set public state on a fresh DrawingSurface, draw with three_vertices
// and read the result from p.shapes(), where records stand in submission order, the fill before
// its stroke. The helper draws the same open triangle each time, so cases differ only in kind and
// state. State has to be set before the shape is drawn to show up in its records.
void three_vertices(PGraphics& p, int kind) {
    p.beginShape(kind);
    p.vertex(0, 0, 0);
    p.vertex(10, 0, 0);
    p.vertex(10, 10, 0);
    p.endShape(false);
}

} // namespace

TEST(ShapeBuilding, FillAndStrokeSwitchesAndKindDecideTheRecords) {
    struct Case {
        int                      kind;
        bool                     fill, stroke;
        std::vector<std::string> expected;
    };
    // An expected entry reads as kind number, fill or stroke, open or closed, and vertex count, so
    // "17 fill open 3" is the open TRIANGLES fill with three vertices. An empty list means that
    // nothing is submitted at all.
    const Case cases[] = {
        {TRIANGLES, true, true, {"17 fill open 3", "17 stroke open 3"}},
        {TRIANGLES, true, false, {"17 fill open 3"}},
        {TRIANGLES, false, true, {"17 stroke open 3"}},
        {TRIANGLES, false, false, {}},
        {POLYGON, true, true, {"22 fill open 3", "22 stroke open 3"}},
        // point and line kinds collect no fill
        {POINTS, true, true, {"23 stroke open 3"}},
        {LINES, true, true, {"24 stroke open 3"}},
        {LINE_STRIP, true, true, {"25 stroke open 3"}},
        {LINE_STRIP, true, false, {}},
        {LINE_LOOP, true, true, {"26 fill open 3", "26 stroke open 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " fill " << c.fill << " stroke " << c.stroke);
        DrawingSurface p;
        p.fill_enabled   = c.fill;
        p.stroke_enabled = c.stroke;
        three_vertices(p, c.kind);
        EXPECT_EQ(summaries(p.shapes()), c.expected);
        // The collecting lists and the kind are reset even in the cases that submit nothing;
        // otherwise leftover vertices would leak into the next shape.
        EXPECT_TRUE(p.fill_vertices.empty());
        EXPECT_TRUE(p.stroke_vertices.empty());
        EXPECT_EQ(p.shape_kind, POLYGON);
    }
}

TEST(ShapeBuilding, VerticesCarryPositionNormalColourAndTextureCoordinates) {
    DrawingSurface p;
    // The two colours differ in each of red, green and blue, so a vertex that took the wrong one
    // is noticed.
    p.fill_color = {0.1f, 0.2f, 0.3f, 1.0f};
    p.stroke_color = {0.7f, 0.8f, 0.9f, 1.0f};
    p.beginShape(POLYGON);
    // The current normal is copied into the vertices that follow, so it must be set before the
    // first vertex call.
    p.normal(0, 0, 1);
    p.vertex(1, 2, 3);
    p.vertex(4, 5, 6, 0.25f, 0.75f);
    p.vertex(7, 8, 0.5f, 0.5f); // x, y, u, v
    // only the position-only form moves the last vertex
    EXPECT_EQ(velumo_test::Point({p.last_vertex[0], p.last_vertex[1], p.last_vertex[2]}),
              velumo_test::Point({1, 2, 3}));
    // The members set here are all nonzero, so the checks on the last vertex can tell what is kept
    // from what is replaced. Position x, the normal and the texture coordinate survive; w goes
    // from 7 to 1, transform_id from 3 to 0 and user_data from 4 to 0. Red goes from 0.5 to 0.1 in
    // the fill and to 0.7 in the stroke.
    Vertex given;
    given.position[0] = 9;
    given.position[3] = 7; // w is replaced
    given.normal[1]   = 1;
    given.color[0]    = 0.5f;
    given.tex_coord[2] = 0.125f;
    given.transform_id = 3;
    given.user_data    = 4;
    p.vertex(given);
    p.endShape(true);

    ASSERT_EQ(p.shapes().size(), 2u);
    const UShape& fill   = p.shapes()[0];
    const UShape& stroke = p.shapes()[1];
    // Each of the four vertex calls adds one entry to both lists. Closing the shape does not
    // append a copy of the first vertex, so the count stays 4.
    ASSERT_EQ(fill.vertices.size(), 4u);
    ASSERT_EQ(stroke.vertices.size(), 4u);
    const Vertex& first = fill.vertices[0];
    EXPECT_EQ(first.position[3], 1.0f);
    EXPECT_EQ(first.normal[2], 1.0f);
    EXPECT_EQ(first.color[0], 0.1f);
    EXPECT_EQ(first.color[3], 1.0f);
    EXPECT_EQ(stroke.vertices[0].color[2], 0.9f);
    EXPECT_EQ(fill.vertices[1].tex_coord[0], 0.25f);
    EXPECT_EQ(fill.vertices[1].tex_coord[1], 0.75f);
    // The x, y, u, v form has no z and stores 0.
    EXPECT_EQ(fill.vertices[2].position[2], 0.0f);
    EXPECT_EQ(fill.vertices[2].tex_coord[0], 0.5f);
    const Vertex& whole = fill.vertices[3];
    EXPECT_EQ(whole.position[0], 9.0f);
    EXPECT_EQ(whole.position[3], 1.0f);
    EXPECT_EQ(whole.normal[1], 1.0f);
    EXPECT_EQ(whole.normal[2], 0.0f); // its own normal, not the current one
    EXPECT_EQ(whole.color[0], 0.1f);  // its colour gives way to the fill colour
    EXPECT_EQ(whole.tex_coord[2], 0.125f);
    EXPECT_EQ(whole.transform_id, 0);
    EXPECT_EQ(whole.user_data, 0);
    EXPECT_EQ(stroke.vertices[3].color[0], 0.7f);
}

TEST(ShapeBuilding, RecordsCarryTheGraphicsStateWhenTheShapeIsFinished) {
    DrawingSurface p;
    PImage         texture(2, 2);
    // The id is set by hand because there is no GPU to assign one; the records carry this number,
    // not the image pointer.
    texture.texture_id = 5;
    auto* shader       = reinterpret_cast<PShader*>(&texture); // only compared, never used
    p.custom_shader    = shader;
    p.translate(3, 4);
    // The weight, join, cap, point size and miter limit chosen here all differ from the record
    // defaults. That is what lets the checks below separate the stroke, which copies them, from
    // the fill, which does not.
    p.strokeWeight(6);
    p.strokeJoin(STROKE_JOIN_MITER);
    p.strokeCap(STROKE_CAP_ROUND);
    p.point_size                   = 5;
    p.stroke_join_round_resolution = 0.1f;
    p.stroke_cap_round_resolution  = 0.2f;
    p.stroke_miter_limit_angle     = 90;
    p.texture(&texture);
    p.closed_primitive_3d = true;
    three_vertices(p, POLYGON);

    ASSERT_EQ(p.shapes().size(), 2u);
    const UShape& fill   = p.shapes()[0];
    const UShape& stroke = p.shapes()[1];
    for (const UShape* s : {&fill, &stroke}) {
        // Comparing with the surface's present matrix works because nothing transforms it after
        // the shape is drawn.
        EXPECT_EQ(s->model_matrix, p.model_matrix);
        EXPECT_EQ(s->texture_id, 5);
        EXPECT_EQ(s->shader, shader);
        EXPECT_EQ(s->draw_kind, SHAPE_KIND_NONE);
        EXPECT_EQ(s->instance_kind, INSTANCE_NONE);
    }
    // The flag is set on the surface but reaches the fill record alone.
    EXPECT_TRUE(fill.closed_primitive_3d);
    EXPECT_FALSE(stroke.closed_primitive_3d);
    // the fill keeps the record defaults, the stroke copies the settings
    EXPECT_EQ(fill.stroke_weight, 1.0f);
    EXPECT_EQ(fill.stroke_join, STROKE_JOIN_BEVEL);
    EXPECT_EQ(fill.stroke_cap, STROKE_CAP_BUTT);
    EXPECT_EQ(fill.point_size, 1.0f);
    EXPECT_EQ(fill.stroke_miter_limit_angle, 163.0f);
    EXPECT_EQ(stroke.stroke_weight, 6.0f);
    EXPECT_EQ(stroke.stroke_join, STROKE_JOIN_MITER);
    EXPECT_EQ(stroke.stroke_cap, STROKE_CAP_ROUND);
    EXPECT_EQ(stroke.point_size, 5.0f);
    EXPECT_EQ(stroke.stroke_join_round_resolution, 0.1f);
    EXPECT_EQ(stroke.stroke_cap_round_resolution, 0.2f);
    EXPECT_EQ(stroke.stroke_miter_limit_angle, 90.0f);
}

TEST(ShapeBuilding, TransparencyOfFillAndStrokeRecords) {
    struct Case {
        const char* name;
        float       fill_alpha, stroke_alpha;
        bool        textured, forced;
        int         stroke_mode;
        bool        fill_transparent, stroke_transparent;
    };
    // A translucent colour on either side marks both records, because the shape keeps one shared
    // flag for its vertices. The texture case uses opaque colours, so the mark on its fill comes
    // from having a texture at all. The rows with native strokes keep the stroke mode from marking
    // the stroke by itself, which the last row shows on its own.
    const Case cases[] = {
        {"opaque", 1, 1, false, false, STROKE_RENDER_MODE_NATIVE, false, false},
        {"translucent fill marks both", 0.5f, 1, false, false, STROKE_RENDER_MODE_NATIVE, true, true},
        {"translucent stroke marks both", 1, 0.5f, false, false, STROKE_RENDER_MODE_NATIVE, true, true},
        {"a texture marks the fill only", 1, 1, true, false, STROKE_RENDER_MODE_NATIVE, true, false},
        {"forced", 1, 1, false, true, STROKE_RENDER_MODE_NATIVE, true, true},
        {"triangulated strokes are always transparent", 1, 1, false, false, STROKE_RENDER_MODE_TRIANGULATE_2D,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingSurface p;
        PImage         texture(1, 1);
        p.fill_color = {1, 1, 1, c.fill_alpha};
        p.stroke_color = {0, 0, 0, c.stroke_alpha};
        if (c.textured) p.texture(&texture);
        p.force_transparent  = c.forced;
        // A new PGraphics starts in STROKE_RENDER_MODE_TRIANGULATE_2D, which would make each
        // stroke transparent and hide the effect of the other columns, so the mode is set for each
        // case.
        p.stroke_render_mode = c.stroke_mode;
        three_vertices(p, TRIANGLES);
        ASSERT_EQ(p.shapes().size(), 2u);
        EXPECT_EQ(p.shapes()[0].transparent, c.fill_transparent);
        EXPECT_EQ(p.shapes()[1].transparent, c.stroke_transparent);
    }
}

TEST(ShapeBuilding, LitFillsShareLightStatesWithinAFlush) {
    DrawingSurface p;
    p.lights_enabled = true;
    three_vertices(p, TRIANGLES);
    three_vertices(p, TRIANGLES);
    // Changing one member makes the current state differ from the stored one, so the third fill
    // gets a new entry at index 1 where the second reused index 0.
    p.light_state.material_shininess = 8;
    three_vertices(p, TRIANGLES);
    // The flush empties the list of light states, so numbering starts again at 0. A light_index
    // therefore has meaning only within the flush its record belongs to.
    p.flush();
    three_vertices(p, TRIANGLES);

    const auto& shapes = p.shapes();
    ASSERT_EQ(shapes.size(), 8u);
    const int expected_index[] = {0, 0, 1, 0};
    // Four shapes give eight records in fill and stroke pairs: shape i has its fill at 2 * i and
    // its stroke at 2 * i + 1.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(shapes[2 * i].lights_enabled);
        EXPECT_EQ(shapes[2 * i].light_index, expected_index[i]);
        EXPECT_FALSE(shapes[2 * i + 1].lights_enabled); // strokes are never lit
        EXPECT_EQ(shapes[2 * i + 1].light_index, 0);
    }
    // The one state left was stored by the fourth shape after the flush, with the shininess of 8
    // that was still current.
    ASSERT_EQ(p.light_states.size(), 1u);
    EXPECT_EQ(p.light_states[0].material_shininess, 8.0f);
}

TEST(ShapeBuilding, ImmediateOrderFlushesOnceAfterBothRecords) {
    DrawingSurface p;
    p.shape_render_order = SHAPE_RENDER_ORDER_IMMEDIATE;
    three_vertices(p, TRIANGLES);
    // One flush follows the pair. A flush after each record would read "SFSF".
    EXPECT_EQ(p.renderer.trace(), "SSF");
}

TEST(ShapeBuilding, WithoutARendererTheShapeIsDroppedAndTheListsEmptied) {
    // Passing false leaves the surface without a shape renderer, so endShape has nowhere to submit
    // and must still clean up.
    velumo_test::TestGraphics p(100, 100, false);
    p.beginShape(TRIANGLES);
    p.curveVertex(1, 1);
    p.vertex(0, 0);
    p.vertex(1, 0);
    p.endShape();
    EXPECT_TRUE(p.fill_vertices.empty());
    EXPECT_TRUE(p.stroke_vertices.empty());
    EXPECT_TRUE(p.curve_vertices.empty());
    EXPECT_EQ(p.shape_kind, POLYGON);
    EXPECT_FALSE(p.shape_has_transparent_vertex);
}

TEST(ShapeBuilding, BeginShapeStartsAFreshShape) {
    DrawingSurface p;
    // An alpha of 0.5 raises the transparency flag at the first vertex, so the check below proves
    // that beginShape lowers it again.
    p.fill_color = {1, 1, 1, 0.5f};
    p.beginShape(TRIANGLES);
    p.vertex(5, 6, 7);
    p.curveVertex(1, 2);
    // There is no endShape before this call: the unfinished triangle is discarded, not submitted.
    // Its vertices are dropped and last_vertex goes from 5, 6, 7 back to zero.
    p.beginShape(LINES);
    EXPECT_TRUE(p.fill_vertices.empty());
    EXPECT_TRUE(p.stroke_vertices.empty());
    EXPECT_TRUE(p.curve_vertices.empty());
    EXPECT_FALSE(p.shape_has_transparent_vertex);
    EXPECT_EQ(p.shape_kind, LINES);
    EXPECT_EQ(p.last_vertex[0], 0.0f);
    EXPECT_EQ(p.last_vertex[2], 0.0f);
}

TEST(ShapeBuilding, MeshOfNoBufferIsIgnored) {
    DrawingSurface p;
    p.mesh(nullptr);
    // The whole event list must be empty, so a null buffer may not cause a flush either.
    EXPECT_TRUE(p.renderer.events.empty());
}

TEST(ShapeBuilding, MeshHandsOverTheBufferAsOneVertexlessRecord) {
    DrawingSurface p;
    VertexBuffer   buffer;
    // The surface's own colours are left alone, and the record is expected to take its
    // transparency from the buffer.
    buffer.transparent = true;
    p.lights_enabled   = true;
    p.translate(1, 2);
    p.mesh(&buffer);
    ASSERT_EQ(p.shapes().size(), 1u);
    const UShape& shape = p.shapes()[0];
    EXPECT_EQ(shape.kind, POLYGON);
    EXPECT_TRUE(shape.filled);
    EXPECT_TRUE(shape.vertices.empty());
    // The record refers to the caller's buffer by address and copies no vertices, so the buffer
    // has to outlive the use of the record.
    EXPECT_EQ(shape.vertex_buffer, &buffer);
    EXPECT_TRUE(shape.transparent);
    EXPECT_EQ(shape.model_matrix, p.model_matrix);
    EXPECT_TRUE(shape.lights_enabled);
    // A lit mesh stores the current light state in the same list as lit fills.
    EXPECT_EQ(p.light_states.size(), 1u);
}
