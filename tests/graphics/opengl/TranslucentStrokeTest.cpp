// Translucent 2-D strokes whose pieces overlap (round joins and caps, square
// caps, the inner side of every turn on the quad paths, closed outlines,
// crossings, segments far shorter than the weight) read back from a
// single-sample canvas: every pixel a stroke covers shows exactly one layer of
// its colour, in every shape order and in the blend modes where drawing twice
// adds up, and it covers the same pixels as the same stroke drawn opaque.
// Separate strokes still lay their layers over each other, however many a
// frame has.
#include <glad/gl.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "GLTestContext.h"
#include "RendererCanvas.h"
#include "RendererCanvasFixture.h"
#include "velumo/graphics/opengl/GLStateCache.h"

namespace velumo_test {
namespace translucent_stroke {

using namespace velumo;
using Polyline = std::vector<std::array<float, 2>>;

constexpr int W = 128;
constexpr int H = 128;

Polyline zigzag() { // 1 px steps up and down
    Polyline p;
    for (int i = 0; i <= 80; ++i) p.push_back({24.0f + static_cast<float>(i), 60.0f + static_cast<float>(i % 2)});
    return p;
}

Polyline hairpins() { // a serpentine whose turns are 2 px apart
    Polyline p;
    for (int row = 0; row < 12; ++row) {
        const float y = 30.0f + 2.0f * static_cast<float>(row);
        if (row % 2 == 0) {
            p.push_back({20.0f, y});
            p.push_back({100.0f, y});
        } else {
            p.push_back({100.0f, y});
            p.push_back({20.0f, y});
        }
    }
    return p;
}

Polyline small_ring() { // closed, radius 3 under weight 10
    Polyline p;
    for (int i = 0; i < 12; ++i) {
        const double a = 6.283185307179586 * i / 12;
        p.push_back({64.0f + 3.0f * static_cast<float>(std::cos(a)), 64.0f + 3.0f * static_cast<float>(std::sin(a))});
    }
    return p;
}

Polyline wavy_curve() { // 250 points, segments about 1 px
    Polyline p;
    for (int i = 0; i < 250; ++i) {
        const double a = 6.283185307179586 * i / 250;
        p.push_back({static_cast<float>(64 + 40 * std::cos(a) + 4 * std::sin(37 * a)),
                     static_cast<float>(64 + 30 * std::sin(a))});
    }
    return p;
}

Polyline joints() { // an ordinary polyline of 4 segments
    return {{14, 104}, {40, 24}, {66, 104}, {92, 24}, {116, 90}};
}

struct TortureCase {
    const char* name;
    Polyline (*points)();
    bool    closed;
    int32_t join;
    int32_t cap;
};

const TortureCase TORTURE[] = {
    {"ZigZagRound", zigzag, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND},
    {"HairpinsRound", hairpins, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND},
    {"HairpinsBevelRoundCap", hairpins, false, STROKE_JOIN_BEVEL, STROKE_CAP_ROUND},
    {"SmallRingRound", small_ring, true, STROKE_JOIN_ROUND, STROKE_CAP_ROUND},
    {"WavyCurveRound", wavy_curve, false, STROKE_JOIN_ROUND, STROKE_CAP_ROUND},
    {"JointsRound", joints, false, STROKE_JOIN_ROUND, STROKE_CAP_BUTT},
    {"JointsMiterSquareCap", joints, false, STROKE_JOIN_MITER, STROKE_CAP_SQUARE},
    {"JointsBevelSquareCap", joints, false, STROKE_JOIN_BEVEL, STROKE_CAP_SQUARE},
    {"ZigZagMiterSquareCap", zigzag, false, STROKE_JOIN_MITER, STROKE_CAP_SQUARE},
    // the quad paths: butt caps, or closed, with bevel, miter or no joins
    {"ZigZagBevelButt", zigzag, false, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
    {"ZigZagMiterButt", zigzag, false, STROKE_JOIN_MITER, STROKE_CAP_BUTT},
    {"ZigZagNoJoinButt", zigzag, false, STROKE_JOIN_NONE, STROKE_CAP_BUTT},
    {"HairpinsBevelButt", hairpins, false, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
    {"HairpinsMiterButt", hairpins, false, STROKE_JOIN_MITER, STROKE_CAP_BUTT},
    {"WavyCurveBevelButt", wavy_curve, false, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
    {"JointsBevelButt", joints, false, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
    {"JointsMiterButt", joints, false, STROKE_JOIN_MITER, STROKE_CAP_BUTT},
    {"JointsClosedBevel", joints, true, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
    {"JointsClosedMiter", joints, true, STROKE_JOIN_MITER, STROKE_CAP_ROUND},
    {"SmallRingBevel", small_ring, true, STROKE_JOIN_BEVEL, STROKE_CAP_BUTT},
    {"SmallRingMiter", small_ring, true, STROKE_JOIN_MITER, STROKE_CAP_BUTT},
};

struct Order {
    const char* name;
    int         order;
    bool        depth_sort;
};

const Order ORDERS[] = {
    {"Sorted", SHAPE_RENDER_ORDER_SORTED, false},
    {"DepthSorted", SHAPE_RENDER_ORDER_SORTED, true},
    {"Submission", SHAPE_RENDER_ORDER_SUBMISSION, false},
    {"Immediate", SHAPE_RENDER_ORDER_IMMEDIATE, false},
};

class TranslucentStrokeTest : public RendererCanvasTest {
protected:
    TranslucentStrokeTest() : RendererCanvasTest(W, H) {}

    void begin(const Order& order, float background) {
        begin_frame(*canvas);
        canvas->shape_render_order = order.order;
        canvas->hint(order.depth_sort ? ENABLE_DEPTH_SORT : DISABLE_DEPTH_SORT);
        canvas->background_f(background, background, background, 1.0f);
        canvas->noFill();
        canvas->strokeJoin(STROKE_JOIN_BEVEL); // the defaults
        canvas->strokeCap(STROKE_CAP_BUTT);
    }
    void draw(const Polyline& points, bool closed) {
        canvas->beginShape();
        for (const auto& p : points) canvas->vertex(p[0], p[1]);
        canvas->endShape(closed);
    }
    // the red channel of every pixel, row 0 at the bottom
    std::vector<int> finish_and_read_red() {
        canvas->endDraw();
        OGL_bind_framebuffer(GL_FRAMEBUFFER, canvas->framebuffer_id);
        const std::vector<uint8_t> rgba = read_pixels(W, H);
        std::vector<int>           red(static_cast<size_t>(W * H));
        for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[4 * i];
        return red;
    }
    // the picture of one stroke in the style, black on white
    std::vector<int> stroke_picture(const TortureCase& c, const Order& order, float alpha) {
        begin(order, 1.0f);
        canvas->stroke(0.0f, alpha);
        canvas->strokeWeight(10.0f);
        canvas->strokeJoin(c.join);
        canvas->strokeCap(c.cap);
        draw(c.points(), c.closed);
        return finish_and_read_red();
    }
};

TEST_F(TranslucentStrokeTest, OverlappingPiecesCoverEachPixelOnce) {
    for (const Order& order : ORDERS) {
        for (const TortureCase& c : TORTURE) {
            SCOPED_TRACE(std::string(c.name) + " " + order.name);
            const std::vector<int> opaque      = stroke_picture(c, order, 255.0f);
            const std::vector<int> translucent = stroke_picture(c, order, 128.0f);
            // one layer of black at alpha 128 over white
            constexpr int one_layer = 127;
            int covered = 0, darker = 0, coverage_differs = 0;
            for (size_t i = 0; i < opaque.size(); ++i) {
                const bool under_opaque = opaque[i] != 255, under_translucent = translucent[i] != 255;
                covered += under_opaque ? 1 : 0;
                darker += translucent[i] < one_layer - 1 ? 1 : 0;
                coverage_differs += under_opaque != under_translucent ? 1 : 0;
                if (under_opaque) {
                    EXPECT_EQ(opaque[i], 0) << "pixel " << i;
                }
            }
            ASSERT_GT(covered, 100);
            EXPECT_EQ(darker, 0) << "of " << covered << " covered pixels";
            EXPECT_EQ(coverage_differs, 0);
        }
    }
}

// Adding twice shows even for an opaque colour: the pieces are not allowed to
// overlap there either.
TEST_F(TranslucentStrokeTest, OpaqueStrokeInAddModeAddsOnce) {
    for (const Order& order : ORDERS) {
        SCOPED_TRACE(order.name);
        begin(order, 0.0f);
        canvas->blendMode(ADD);
        canvas->stroke(100.0f);
        canvas->strokeWeight(10.0f);
        canvas->strokeJoin(STROKE_JOIN_ROUND);
        canvas->strokeCap(STROKE_CAP_ROUND);
        draw(zigzag(), false);
        Polyline ring = small_ring(); // clear of the zig-zag: separate strokes do add up
        for (auto& p : ring) p[1] += 40.0f;
        draw(ring, true);
        canvas->blendMode(BLEND);
        const std::vector<int> red = finish_and_read_red();
        int covered = 0, brighter = 0;
        for (const int value : red) {
            covered += value != 0 ? 1 : 0;
            brighter += value > 101 ? 1 : 0;
        }
        EXPECT_GT(covered, 100);
        EXPECT_EQ(brighter, 0) << "of " << covered << " covered pixels";
    }
}

// Two strokes over one place are two layers, also when hundreds of strokes
// come between them in the frame (more than the stencil has values).
TEST_F(TranslucentStrokeTest, SeparateStrokesStillLayer) {
    for (const Order& order : ORDERS) {
        SCOPED_TRACE(order.name);
        begin(order, 1.0f);
        canvas->stroke(0.0f, 128.0f);
        canvas->strokeWeight(10.0f);
        canvas->strokeJoin(STROKE_JOIN_ROUND);
        canvas->strokeCap(STROKE_CAP_ROUND);
        draw({{20, 20}, {30, 24}, {40, 20}}, false);
        // 254 between them: the second is the 256th stroke, the first past the 255 values of an 8-bit stencil
        for (int i = 0; i < 254; ++i) {
            const float x = 60.0f + static_cast<float>(i % 10) * 6.0f, y = 60.0f + static_cast<float>(i / 10) * 2.0f;
            draw({{x, y}, {x + 1.0f, y + 0.5f}, {x + 2.0f, y}}, false);
        }
        draw({{20, 20}, {30, 24}, {40, 20}}, false);
        const std::vector<int> red = finish_and_read_red();
        // sketch pixel (30, 22), row H - 1 - 22 from the bottom: two layers, 255 x (1 - 128 / 255)^2
        EXPECT_NEAR(red[static_cast<size_t>((H - 1 - 22) * W + 30)], 63, 1);
    }
}

// The primitives in the default join and cap: a circle's ring (an outline
// record in the sorted order, filled or not), a rect's and a triangle's
// corners, and two crossing lines of one LINES shape are one layer each at
// alpha 128, as they are one colour when opaque.
struct Primitive {
    const char* name;
    void (*draw)(RendererCanvas&);
};

const Primitive PRIMITIVES[] = {
    {"Circle", [](RendererCanvas& c) { c.circle(64, 64, 60); }},
    {"FilledCircle",
     [](RendererCanvas& c) {
         c.fill(255.0f);
         c.circle(64, 64, 60);
     }},
    {"SmallCircle", [](RendererCanvas& c) { c.circle(64, 64, 9); }},
    {"Rect", [](RendererCanvas& c) { c.rect(20, 30, 80, 50); }},
    {"FilledRect",
     [](RendererCanvas& c) {
         c.fill(255.0f);
         c.rect(20, 30, 80, 50);
     }},
    {"Triangle", [](RendererCanvas& c) { c.triangle(20, 100, 64, 14, 110, 108); }},
    {"CrossingLines",
     [](RendererCanvas& c) {
         c.beginShape(LINES);
         c.vertex(20, 20);
         c.vertex(108, 108);
         c.vertex(20, 108);
         c.vertex(108, 20);
         c.endShape(false);
     }},
};

TEST_F(TranslucentStrokeTest, PrimitivesInTheDefaultStyleCoverEachPixelOnce) {
    for (const Order& order : ORDERS) {
        for (const Primitive& primitive : PRIMITIVES) {
            SCOPED_TRACE(std::string(primitive.name) + " " + order.name);
            std::vector<int> pictures[2];
            for (const float alpha : {255.0f, 128.0f}) {
                begin(order, 1.0f);
                canvas->stroke(0.0f, alpha);
                canvas->strokeWeight(10.0f);
                primitive.draw(*canvas);
                pictures[alpha < 255.0f ? 1 : 0] = finish_and_read_red();
            }
            int covered = 0, darker = 0, coverage_differs = 0;
            for (size_t i = 0; i < pictures[0].size(); ++i) {
                const bool under_opaque = pictures[0][i] != 255, under_translucent = pictures[1][i] != 255;
                covered += under_opaque ? 1 : 0;
                darker += pictures[1][i] < 126 ? 1 : 0;
                coverage_differs += under_opaque != under_translucent ? 1 : 0;
            }
            ASSERT_GT(covered, 100);
            EXPECT_EQ(darker, 0) << "of " << covered << " covered pixels";
            EXPECT_EQ(coverage_differs, 0);
        }
    }
}

// In the blend modes where drawing twice adds up, an opaque stroke in the
// default join and cap acts once on every pixel it covers: each pixel shows
// either the background or the background with one layer applied.
TEST_F(TranslucentStrokeTest, DefaultStrokesActOnceInAddingBlendModes) {
    struct Mode {
        const char* name;
        int         mode;
        float       background, stroke;
        int         once; // the red channel after one layer
    };
    const Mode modes[] = {
        {"Add", ADD, 40.0f, 100.0f, 140},           {"Subtract", SUBTRACT, 220.0f, 80.0f, 140},
        {"Multiply", MULTIPLY, 200.0f, 128.0f, 100}, {"Screen", SCREEN, 60.0f, 100.0f, 136},
        {"Exclusion", EXCLUSION, 50.0f, 200.0f, 172},
    };
    for (const Order& order : ORDERS) {
        for (const Mode& m : modes) {
            SCOPED_TRACE(std::string(m.name) + " " + order.name);
            begin(order, m.background / 255.0f);
            canvas->blendMode(m.mode);
            canvas->stroke(m.stroke);
            canvas->strokeWeight(10.0f);
            // apart from each other: separate strokes do act on each other
            draw(zigzag(), false);
            canvas->circle(30, 25, 30);
            canvas->rect(70, 12, 40, 28);
            canvas->beginShape(LINES);
            canvas->vertex(20, 82);
            canvas->vertex(100, 120);
            canvas->vertex(20, 120);
            canvas->vertex(100, 82);
            canvas->endShape(false);
            canvas->blendMode(BLEND);
            const std::vector<int> red = finish_and_read_red();
            const int              background = static_cast<int>(std::lround(m.background));
            int                    covered = 0, wrong = 0;
            for (const int value : red) {
                if (std::abs(value - background) <= 1) continue;
                ++covered;
                wrong += std::abs(value - m.once) > 2 ? 1 : 0;
            }
            EXPECT_GT(covered, 1000);
            EXPECT_EQ(wrong, 0) << "of " << covered << " covered pixels";
        }
    }
}

// Strokes drawn once per sample share draw calls in layers of strokes that
// cannot meet: a crowd of overlapping translucent strokes of several colours
// comes out byte for byte as when every stroke is drawn on its own (a flush
// after each), in every order. Each crowd is of one kind (polylines, unfilled
// circles, unfilled rects, crossing lines), so that its strokes run together
// and are layered at all.
TEST_F(TranslucentStrokeTest, GroupedStrokesMatchStrokesDrawnOneByOne) {
    const char* const kinds[] = {"Polylines", "Circles", "Rects", "CrossingLines"};
    auto scene = [this](const Order& order, int kind, bool one_by_one) {
        begin(order, 1.0f);
        canvas->strokeWeight(6.0f);
        for (int i = 0; i < 60; ++i) {
            const float x = static_cast<float>((i * 37) % 110), y = static_cast<float>((i * 53) % 110);
            canvas->stroke(static_cast<float>((i * 70) % 256), static_cast<float>((i * 130) % 256),
                           static_cast<float>((i * 200) % 256), 90.0f + static_cast<float>(i % 5) * 30.0f);
            switch (kind) {
                case 0: draw({{x, y}, {x + 14, y + 4}, {x + 6, y + 12}, {x + 18, y + 16}}, false); break;
                case 1: canvas->circle(x + 8, y + 8, 6.0f + static_cast<float>(i % 7)); break;
                case 2: canvas->rect(x, y, 12, 9); break;
                default:
                    canvas->beginShape(LINES);
                    canvas->vertex(x, y);
                    canvas->vertex(x + 15, y + 15);
                    canvas->vertex(x, y + 15);
                    canvas->vertex(x + 15, y);
                    canvas->endShape(false);
                    break;
            }
            if (one_by_one) canvas->flush();
        }
        canvas->endDraw();
        OGL_bind_framebuffer(GL_FRAMEBUFFER, canvas->framebuffer_id);
        return read_pixels(W, H);
    };
    for (const Order& order : ORDERS) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(std::string(kinds[kind]) + " " + order.name);
            const std::vector<uint8_t> one_by_one = scene(order, kind, true);
            const std::vector<uint8_t> grouped    = scene(order, kind, false);
            int differing = 0;
            for (size_t i = 0; i < grouped.size(); ++i) differing += grouped[i] != one_by_one[i] ? 1 : 0;
            EXPECT_EQ(differing, 0);
        }
    }
}

// Translucent strokes apart from each other cost a draw call a kind, not a
// draw call a stroke: 64 polylines and 64 unfilled circles, one in each 16-px
// cell of the canvas (each stroke a layer of its own: 128 calls).
TEST_F(TranslucentStrokeTest, StrokesApartShareDrawCalls) {
    for (const Order& order : {ORDERS[0], ORDERS[2]}) {
        SCOPED_TRACE(order.name);
        begin(order, 1.0f);
        canvas->stroke(0.0f, 128.0f);
        canvas->strokeWeight(2.0f);
        for (int i = 0; i < 64; ++i) {
            const float x = 16.0f * static_cast<float>(i % 8) + 6.0f, y = 16.0f * static_cast<float>(i / 8) + 6.0f;
            draw({{x, y}, {x + 4, y + 1}, {x + 1, y + 4}}, false);
        }
        for (int i = 0; i < 64; ++i) {
            canvas->circle(16.0f * static_cast<float>(i % 8) + 8.0f, 16.0f * static_cast<float>(i / 8) + 8.0f, 4.0f);
        }
        canvas->endDraw();
        canvas->beginDraw(); // closes the frame's statistics
        EXPECT_LE(canvas->opengl_shape_renderer()->frame_statistics().draw_calls, 3u);
        canvas->endDraw();
    }
}

} // namespace translucent_stroke
} // namespace velumo_test
