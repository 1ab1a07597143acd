// Frames, submission order, flushes, hints, the texture-deletion queue and
// the surface's pixel buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "RecordingRenderer.h"
#include "support/LogCapture.h"
#include "velumo/graphics/GraphicsConstants.h"
#include "velumo/runtime/SketchGlobals.h"

using namespace velumo;
using velumo_test::RendererEvent;
using velumo_test::TestGraphics;

namespace {

// the part of the trace after beginDraw's own flushes (stats, then matrix resets)
std::string trace_after_begin(const TestGraphics& graphics, size_t begin_length) {
    // The trace has one letter per event and only grows, so the length taken right after beginDraw
    // is a valid place to cut. A longer begin_length would make substr throw.
    return graphics.renderer.trace().substr(begin_length);
}

// sets g for the lifetime of the object
struct CurrentGraphics {
    explicit CurrentGraphics(PGraphics* graphics) { g = graphics; }
    // g is set to null and not to its former value, so these objects must not be nested.
    ~CurrentGraphics() { g = nullptr; }
};

} // namespace

TEST(FrameCycle, RenderOrderDecidesWhenRecordsReachTheRenderer) {
    struct Case {
        int         order;
        std::string expected; // after beginDraw: three records, then endDraw
    };
    // S is a record handed over and F a flush. The first two orders flush once, in endDraw; the
    // immediate order flushes after each record and endDraw adds its own, hence the two F at the
    // end.
    const Case cases[] = {
        {SHAPE_RENDER_ORDER_SUBMISSION, "SSSF"},
        {SHAPE_RENDER_ORDER_SORTED, "SSSF"},
        {SHAPE_RENDER_ORDER_IMMEDIATE, "SFSFSFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        TestGraphics graphics(200, 100);
        graphics.shape_render_order = c.order;
        graphics.beginDraw();
        const size_t begin_length = graphics.renderer.trace().size();
        EXPECT_EQ(graphics.renderer.trace().front(), 'C'); // statistics first, then the matrix resets
        graphics.submit(TRIANGLES);
        graphics.submit(LINES);
        graphics.submit(POINTS);
        graphics.endDraw();
        EXPECT_EQ(trace_after_begin(graphics, begin_length), c.expected);
        ASSERT_EQ(graphics.renderer.shapes.size(), 3u);
        // The records arrive in the order of submission under all three orders, the sorted one
        // included: nothing is rearranged on the way to the renderer.
        EXPECT_EQ(graphics.renderer.shapes[0].kind, TRIANGLES);
        EXPECT_EQ(graphics.renderer.shapes[2].kind, POINTS);
    }
}

TEST(FrameCycle, FlushHandsOverTheCurrentViewAndProjection) {
    TestGraphics graphics(200, 100);
    graphics.beginDraw();
    graphics.submit(TRIANGLES);
    graphics.endDraw();
    const RendererEvent& last = graphics.renderer.events.back();
    ASSERT_EQ(last.kind, RendererEvent::Flush);
    // The matrices are read after endDraw, so this holds only if endDraw leaves them as they were
    // when it flushed.
    EXPECT_EQ(last.view, graphics.view_matrix);
    EXPECT_EQ(last.projection, graphics.projection_matrix);
}

TEST(FrameCycle, EndDrawResetsThePerFrameState) {
    TestGraphics graphics(64, 64);
    PImage       texture(2, 2);
    // The fields are set after beginDraw, so what is cleared below was cleared by endDraw and not
    // by the start of the frame.
    graphics.beginDraw();
    graphics.lights_enabled = true;
    graphics.shape_kind     = TRIANGLES;
    graphics.pushed_texture = &texture;
    graphics.texture_pushed = true;
    // Any address that is not null will do, as the pointer is only compared.
    graphics.custom_shader  = reinterpret_cast<PShader*>(&texture); // never dereferenced
    graphics.fill(10);
    graphics.endDraw();
    EXPECT_FALSE(graphics.lights_enabled);
    EXPECT_EQ(graphics.shape_kind, POLYGON);
    EXPECT_EQ(graphics.pushed_texture, nullptr);
    EXPECT_FALSE(graphics.texture_pushed);
    EXPECT_EQ(graphics.custom_shader, nullptr);
    EXPECT_FLOAT_EQ(graphics.fill_color[0], 10.0f / 255.0f); // style carries over
}

// The false leaves the graphics without a renderer. Light states and queued textures must still be
// emptied by the flush, or they would pile up from frame to frame.
TEST(FrameCycle, WithoutRendererFramesRunAndFlushStillEmptiesLightStates) {
    TestGraphics graphics(64, 64, false);
    graphics.light_states.resize(3);
    graphics.queue_texture_for_deletion(5);
    graphics.beginDraw();
    graphics.submit(TRIANGLES);
    graphics.endDraw();
    EXPECT_TRUE(graphics.light_states.empty());
    EXPECT_EQ(graphics.deleted_textures, std::vector<int>{5});
    EXPECT_TRUE(graphics.get_frame_stats().all_zero());
}

TEST(FrameCycle, FrameStatsComeFromTheRenderer) {
    TestGraphics graphics(64, 64);
    graphics.renderer.stats.draw_calls = 7;
    EXPECT_EQ(graphics.get_frame_stats().draw_calls, 7u);
}

TEST(TextureDeletion, QueuedIdsAreDeletedInOrderAtTheNextFlush) {
    TestGraphics graphics(64, 64);
    // Ids of zero and below are refused when they are queued. A repeated id is kept, so 4 is
    // deleted twice and the order stays 4, 9, 4.
    for (int id : {4, 0, -3, 9, 4}) graphics.queue_texture_for_deletion(id);
    EXPECT_EQ(graphics.texture_deletion_queue, (std::vector<int32_t>{4, 9, 4}));
    // Queueing alone deletes nothing; the work waits for the flush.
    EXPECT_TRUE(graphics.deleted_textures.empty());
    graphics.flush();
    EXPECT_EQ(graphics.deleted_textures, (std::vector<int>{4, 9, 4}));
    EXPECT_TRUE(graphics.texture_deletion_queue.empty());
    // A second flush finds the queue empty and must not repeat the three deletions.
    graphics.flush();
    EXPECT_EQ(graphics.deleted_textures.size(), 3u);
}

TEST(TextureDeletion, ImagesDestroyedOnOtherThreadsQueueOnTheCurrentGraphics) {
    TestGraphics    graphics(64, 64);
    // Declared after graphics and therefore destroyed before it, so g never points to a graphics
    // that is already gone.
    CurrentGraphics current(&graphics);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value, because the loop changes it while the threads are running.
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                PImage image(1, 1);
                // Every image gets an id of its own: thread 0 has 1 to 50 and thread 3 has 151 to
                // 200. The image dies at the end of each pass, which queues the id on g.
                image.texture_id = 1 + t * 50 + i;
            }
        });
    }
    // the drawing thread keeps flushing while the ids arrive: none is lost or doubled
    for (int i = 0; i < 100; ++i) graphics.flush();
    for (auto& thread : threads) thread.join();
    // Ids may arrive after the last flush of the loop, so one more is needed once all threads have
    // ended.
    graphics.flush();
    ASSERT_EQ(graphics.deleted_textures.size(), 200u);
    // The threads interleave differently on each run. Sorted, the ids must be exactly 1 to 200,
    // which shows a lost one as well as a doubled one.
    std::sort(graphics.deleted_textures.begin(), graphics.deleted_textures.end());
    for (int i = 0; i < 200; ++i) EXPECT_EQ(graphics.deleted_textures[i], i + 1);
}

TEST(TextureDeletion, DestroyingTheCurrentGraphicsClearsGAndLaterImagesDropTheirIds) {
    auto graphics = std::make_unique<TestGraphics>(64, 64);
    g             = graphics.get();
    // Destroying the graphics that g points to must clear g, or the image below would queue its id
    // on freed memory.
    graphics.reset();
    EXPECT_FALSE(g);
    PImage orphan(1, 1);
    orphan.texture_id = 12; // destroyed without a graphics: the id is dropped
}

TEST(TextureDeletion, ImagesAndGraphicsDyingConcurrentlyDoNotRace) {
    // a graphics is destroyed while other threads destroy textured images
    for (int round = 0; round < 20; ++round) {
        auto graphics = std::make_unique<TestGraphics>(8, 8);
        g             = graphics.get();
        std::vector<std::thread> threads;
        for (int t = 0; t < 3; ++t) {
            threads.emplace_back([] {
                for (int i = 0; i < 20; ++i) {
                    PImage image(1, 1);
                    image.texture_id = 3;
                }
            });
        }
        // An id may be queued before this or dropped after it, and both are right, so the test
        // counts no deletions and checks only g.
        graphics.reset();
        for (auto& thread : threads) thread.join();
        EXPECT_FALSE(g);
    }
}

TEST(Hints, EachCodeSwitchesItsFlagAndUnknownCodesChangeNothing) {
    struct Case {
        uint16_t code;
        bool     depth_test, framebuffer_copy, depth_sort, smooth_lines;
    };
    // defaults: depth test off, framebuffer copy on, depth sort off, line smoothing off
    const Case cases[] = {
        {ENABLE_DEPTH_TEST, true, true, false, false},        {DISABLE_DEPTH_TEST, false, true, false, false},
        {ENABLE_FRAMEBUFFER_COPY, false, true, false, false}, {DISABLE_FRAMEBUFFER_COPY, false, false, false, false},
        {ENABLE_DEPTH_SORT, false, true, true, false},        {DISABLE_DEPTH_SORT, false, true, false, false},
        {164, false, true, false, false},                     {ENABLE_SMOOTH_LINES, false, true, false, true},
        {DISABLE_SMOOTH_LINES, false, true, false, false},
        {static_cast<uint16_t>(0xFFFF), false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Hints last, so each code gets a new graphics with the default flags.
        TestGraphics graphics(64, 64);
        graphics.hint(c.code);
        EXPECT_EQ(graphics.depth_test_enabled, c.depth_test);
        EXPECT_EQ(graphics.framebuffer_copy_enabled, c.framebuffer_copy);
        EXPECT_EQ(graphics.depth_sort_enabled, c.depth_sort);
        EXPECT_EQ(graphics.line_smoothing_enabled, c.smooth_lines);
    }
}

// The depth hints only set their flags: a batching renderer keeps the render state of the shapes that wait and
// draws them when a shape comes under another, which is the one way a change reaches them.
TEST(Hints, DepthHintsLeaveTheWaitingShapesToTheRenderer) {
    for (uint16_t code : {ENABLE_DEPTH_SORT, DISABLE_DEPTH_SORT, ENABLE_DEPTH_TEST, DISABLE_DEPTH_TEST}) {
        SCOPED_TRACE(code);
        TestGraphics graphics(64, 64);
        // There is no beginDraw here, so the trace starts empty and holds just this one record.
        graphics.submit(TRIANGLES);
        graphics.hint(code);
        EXPECT_EQ(graphics.renderer.trace(), "S");
    }
}

TEST(EmitHooks, StrokePointsWarnOnlyOnceAndCallbacksReceiveShapeAndGraphics) {
    velumo_test::LogCapture log;
    TestGraphics            graphics(8, 8);
    UShape                  shape;
    graphics.emit_shape_stroke_points(&shape);
    graphics.emit_shape_stroke_points(&shape);
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_TRUE(log.contains("'emit_shape_stroke_points' :: emit_shape_stroke_points() is not implemented yet!"));

    // Static, so that the lambda can reach them without a capture, as a plain function pointer
    // requires.
    static UShape*    seen_shape    = nullptr;
    static PGraphics* seen_graphics = nullptr;
    graphics.emit_shape_fill_triangles(&shape); // no callback: nothing happens
    graphics.emit_fill_callback = [](UShape* s, PGraphics* p) {
        seen_shape    = s;
        seen_graphics = p;
    };
    graphics.emit_shape_fill_triangles(&shape);
    EXPECT_EQ(seen_shape, &shape);
    EXPECT_EQ(seen_graphics, &graphics);
}

TEST(PixelBuffer, AllocatesAtDensityKeepsLogicalSizeAndReusesTheBuffer) {
    TestGraphics graphics(20, 10);
    // Width and height stay logical while the buffer counts device pixels: 20 x 2 times 10 x 2 is
    // 800.
    graphics.pixel_density    = 2;
    graphics.colorbuffer_fill = 0xFF00FF00u;
    graphics.submit(TRIANGLES);
    ASSERT_TRUE(graphics.ensure_pixel_buffer());
    EXPECT_EQ(graphics.pixel_buffer_count, 800u);
    EXPECT_FLOAT_EQ(graphics.width, 20.0f);
    EXPECT_FLOAT_EQ(graphics.height, 10.0f);
    // The last pixel has the fill colour, so the read-back covered the buffer to its end.
    EXPECT_EQ(graphics.pixels[799], 0xFF00FF00u);
    EXPECT_EQ(graphics.renderer.trace(), "SF"); // pending shapes are drawn before the read-back
    PackedColor* first = graphics.pixels;
    ASSERT_TRUE(graphics.ensure_pixel_buffer());
    EXPECT_EQ(graphics.pixels, first);
    // The second call keeps the buffer but reads the colours again, so pixels does not go stale
    // when more has been drawn.
    EXPECT_EQ(graphics.colorbuffer_downloads, 2);
    EXPECT_EQ(graphics.get_density(), 2);
    EXPECT_TRUE(graphics.prepare_pixels());
}

TEST(PixelBuffer, SizeMismatchWithTheFramebufferIsRefused) {
    velumo_test::LogCapture log;
    TestGraphics            graphics(20, 10);
    // The expected size is the logical size times the density: 20x10 at density 1 does not fit
    // this framebuffer, but 40x20 at density 2 does.
    graphics.framebuffer_width  = 40;
    graphics.framebuffer_height = 20;
    EXPECT_FALSE(graphics.ensure_pixel_buffer());
    // A refusal leaves pixels null, so a caller has to check the result before reading.
    EXPECT_EQ(graphics.pixels, nullptr);
    EXPECT_TRUE(log.contains(
        "'ensure_pixel_buffer' :: pixel buffer size (20x10) does not match framebuffer size (40x20)"));
    graphics.pixel_density = 2;
    EXPECT_TRUE(graphics.ensure_pixel_buffer());
}

TEST(PixelBuffer, EmptySurfaceGivesFalseSilently) {
    velumo_test::LogCapture log;
    // A width of 0 leaves no pixels to hold. That counts as an ordinary state and not a mistake,
    // so false comes back with nothing logged.
    TestGraphics            graphics(0, 10);
    EXPECT_FALSE(graphics.ensure_pixel_buffer());
    EXPECT_FALSE(graphics.prepare_pixels());
    EXPECT_TRUE(log.problems().empty());
}

TEST(PixelBuffer, PixelDensityIsStoredAndReported) {
    TestGraphics graphics(20, 10);
    EXPECT_EQ(graphics.pixelDensity(), 1);
    graphics.pixelDensity(3);
    // The three getters must give the same value after the setter, as they report one density
    // under different names.
    EXPECT_EQ(graphics.pixelDensity(), 3);
    EXPECT_EQ(graphics.get_pixel_density(), 3);
    EXPECT_EQ(graphics.get_density(), 3);
}

TEST(Shaders, PushAndPopRestoreTheCustomShaderAndNullResets) {
    TestGraphics graphics(8, 8);
    // Two made-up addresses that differ from each other and from null are enough, since only the
    // pointers are compared.
    auto*        first  = reinterpret_cast<PShader*>(0x10); // never dereferenced
    auto*        second = reinterpret_cast<PShader*>(0x20);
    graphics.popShader(); // empty stack: nothing
    EXPECT_EQ(graphics.custom_shader, nullptr);
    graphics.shader(first);
    graphics.pushShader();
    // The push saved first, so replacing the current shader here does not lose it and the pop can
    // bring it back.
    graphics.shader(second);
    EXPECT_EQ(graphics.custom_shader, second);
    graphics.popShader();
    EXPECT_EQ(graphics.custom_shader, first);
    graphics.shader(nullptr);
    EXPECT_EQ(graphics.custom_shader, nullptr);
    graphics.set_shader_program(2, first);
    // P comes from set_shader_program alone: setting, pushing and popping the custom shader change
    // only the graphics' own state and send the renderer nothing.
    EXPECT_EQ(graphics.renderer.trace(), "P");
}
