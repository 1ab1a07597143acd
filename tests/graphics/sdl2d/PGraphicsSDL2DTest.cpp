// Frames drawn through `g` on the SDL 2D back end and read back: filled
// interiors, line pixels, point rounding, background clears and an
// offscreen graphics drawn on `g` as a texture.
#include <memory>

#include "SDL2DFixture.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/sdl2d/TextureCacheSDL2D.h"
#include "velumo/graphics/sdl2d/UShapeRendererSDL2D.h"

namespace velumo_test {
namespace {

using velumo::g;

class SDL2DDrawing : public SDL2DFixture {};

TEST_F(SDL2DDrawing, FilledPolygonsCoverTheirInteriorAndNothingElse) {
    g->beginDraw();
    g->background(10.0f, 20.0f, 30.0f);
    g->noStroke();
    g->fill(255.0f, 0.0f, 0.0f);
    g->rect(10, 10, 30, 20);
    g->fill(0.0f, 0.0f, 255.0f);
    g->beginShape();
    g->vertex(60, 10);
    g->vertex(90, 10);
    g->vertex(90, 70);
    g->vertex(75, 40); // concave notch
    g->vertex(60, 70);
    g->endShape(true);
    g->endDraw();

    EXPECT_TRUE(same_rgb(pixel(25, 20), 255, 0, 0));
    EXPECT_TRUE(same_rgb(pixel(11, 11), 255, 0, 0));
    EXPECT_TRUE(same_rgb(pixel(45, 20), 10, 20, 30));
    EXPECT_TRUE(same_rgb(pixel(75, 20), 0, 0, 255));
    EXPECT_TRUE(same_rgb(pixel(75, 60), 10, 20, 30)) << "inside the notch of the concave polygon";
    EXPECT_TRUE(same_rgb(pixel(61, 60), 0, 0, 255));
}

TEST_F(SDL2DDrawing, LinesLightThePixelsAlongThem) {
    g->beginDraw();
    g->background(0.0f);
    g->stroke(0.0f, 255.0f, 0.0f);
    g->line(5.5f, 40.5f, 94.5f, 40.5f);
    g->line(50.5f, 5.5f, 50.5f, 30.5f);
    g->endDraw();

    for (int x : {6, 30, 70, 93}) EXPECT_TRUE(same_rgb(pixel(x, 40), 0, 255, 0)) << "x " << x;
    for (int y : {6, 20, 29}) EXPECT_TRUE(same_rgb(pixel(50, y), 0, 255, 0)) << "y " << y;
    EXPECT_TRUE(same_rgb(pixel(30, 42), 0, 0, 0));
    EXPECT_TRUE(same_rgb(pixel(30, 38), 0, 0, 0));
}

// a projection that maps window units to themselves through the NDC step
velumo::Mat4 window_projection(float w, float h) {
    velumo::Mat4 m{};
    m[0]  = 2.0f / w;
    m[5]  = -2.0f / h;
    m[10] = 1.0f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
    return m;
}

velumo::Vertex vertex_at(float x, float y, float r, float gr, float b) {
    velumo::Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.color[0]    = r;
    v.color[1]    = gr;
    v.color[2]    = b;
    v.color[3]    = 1.0f;
    return v;
}

TEST_F(SDL2DDrawing, PointsLandOnTheNearestPixelCentre) {
    g->background(0.0f);
    auto* shapes = dynamic_cast<velumo::UShapeRendererSDL2D*>(g->shape_renderer);
    ASSERT_NE(shapes, nullptr);
    velumo::UShape points;
    points.kind   = velumo::POINTS;
    points.filled = false;
    points.vertices.push_back(vertex_at(10.4f, 20.5f, 1, 1, 1));
    shapes->submit_shape(&points);
    shapes->flush(velumo::mat4_identity(), window_projection(WIDTH, HEIGHT));

    // the centre (10.5, 20.5), as on the OpenGL canvas, whose centres lie half a pixel in
    EXPECT_TRUE(same_rgb(pixel(10, 20), 255, 255, 255));
    EXPECT_TRUE(same_rgb(pixel(10, 21), 0, 0, 0));
    EXPECT_TRUE(same_rgb(pixel(11, 20), 0, 0, 0));
}

TEST(SDL2DProjection, MapsDeviceCoordinatesToTheWindowAndKeepsRawPositionsWhenWIsZero) {
    const float position[4]{10.4f, 20.5f, 0.0f, 1.0f};
    const SDL_FPoint mapped =
        velumo::UShapeRendererSDL2D::project_to_screen(window_projection(100, 80), position, 100, 80);
    EXPECT_NEAR(mapped.x, 10.4f, 1e-4f);
    EXPECT_NEAR(mapped.y, 20.5f, 1e-4f);

    velumo::Mat4 flat = velumo::mat4_identity();
    flat[15]          = 0.0f;
    const SDL_FPoint raw = velumo::UShapeRendererSDL2D::project_to_screen(flat, position, 100, 80);
    EXPECT_EQ(raw.x, 10.4f);
    EXPECT_EQ(raw.y, 20.5f);
}

// a filter the canvas does not know is refused with a line, the image's filter kept
TEST_F(SDL2DDrawing, AnUnknownTextureFilterIsRefused) {
    velumo::PImage image(2, 2);
    g->texture(&image);
    g->texture_filter(velumo::NEAREST);
    g->texture_filter(300);
    g->texture(nullptr);
    EXPECT_EQ(image.texture_filter_mode, velumo::NEAREST);
    EXPECT_TRUE(log.contains("'texture_filter' :: unknown texture filter type"));
    g->texture_filter(velumo::LINEAR); // no current texture: nothing
    EXPECT_EQ(image.texture_filter_mode, velumo::NEAREST);
    graphics()->release_texture(&image);
}

// a clear is drawn in order: it covers the shapes drawn before it, which wait in the batch when it comes
TEST_F(SDL2DDrawing, BackgroundCoversTheShapesDrawnBeforeIt) {
    g->beginDraw();
    g->background(255.0f);
    g->noStroke();
    g->fill(255.0f, 0.0f, 0.0f);
    g->rect(0, 0, 20, 20);
    g->background(0.0f, 0.0f, 128.0f);
    g->fill(0.0f, 255.0f, 0.0f);
    g->rect(30, 30, 20, 20);
    g->endDraw();
    EXPECT_TRUE(same_rgb(pixel(10, 10), 0, 0, 128));
    EXPECT_TRUE(same_rgb(pixel(40, 40), 0, 255, 0));
    EXPECT_TRUE(same_rgb(pixel(70, 70), 0, 0, 128));
}

TEST_F(SDL2DDrawing, AnOffscreenGraphicsIsDrawnOnGAsATextureWithoutCopies) {
    std::unique_ptr<velumo::PGraphics> offscreen(subsystem->create_graphics(true));
    auto*                              layer = dynamic_cast<velumo::PGraphicsSDL2D*>(offscreen.get());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->name(), "PGraphicsSDL2D (offscreen)");
    EXPECT_EQ(g->name(), "PGraphicsSDL2D");
    static_cast<velumo::PImage*>(layer)->init(nullptr, 20, 10, false);
    ASSERT_NE(layer->render_target, nullptr);

    layer->beginDraw();
    layer->background(0.0f, 255.0f, 0.0f);
    layer->noStroke();
    layer->fill(255.0f, 0.0f, 255.0f);
    layer->rect(0, 0, 10, 10);
    layer->endDraw();

    for (int frame = 0; frame < 2; ++frame) {
        g->beginDraw();
        g->background(0.0f);
        g->image(layer, 40, 30);
        g->endDraw();
    }
    EXPECT_TRUE(same_rgb(pixel(45, 35), 255, 0, 255));
    EXPECT_TRUE(same_rgb(pixel(55, 35), 0, 255, 0));
    EXPECT_TRUE(same_rgb(pixel(65, 35), 0, 0, 0));
    EXPECT_TRUE(same_rgb(pixel(45, 45), 0, 0, 0));

    auto* cache = graphics()->texture_cache;
    EXPECT_EQ(cache->textures.size(), 1u) << "two frames keep one external entry";
    EXPECT_EQ(cache->external_ids.count(layer->texture_id), 1u);
}

// the canvas's target takes the new size and the pixel array stays as it was (as on the OpenGL canvas): the array of
// the old size is refused rather than written across the new target, until loadPixels fits it anew
TEST_F(SDL2DDrawing, AResizedOffscreenCanvasRefusesToWriteItsOldArray) {
    std::unique_ptr<velumo::PGraphics> offscreen(subsystem->create_graphics(true));
    offscreen->init(nullptr, 20, 10, false);
    offscreen->beginDraw();
    offscreen->background(0.0f, 255.0f, 0.0f);
    offscreen->endDraw();
    offscreen->loadPixels();
    ASSERT_NE(offscreen->pixels, nullptr);
    offscreen->resize(10, 5);
    log.clear();
    offscreen->updatePixels();
    ASSERT_EQ(log.errors().size(), 1u);
    EXPECT_NE(log.errors()[0].find("'upload_colorbuffer' :: pixel buffer size (200) does not match framebuffer size (10x5)"), std::string::npos)
        << log.errors()[0];
    offscreen->loadPixels();
    EXPECT_EQ(offscreen->pixel_buffer_count, 50u);
    log.clear();
    offscreen->updatePixels();
    EXPECT_TRUE(log.errors().empty()) << log.errors()[0];
}

TEST_F(SDL2DDrawing, AnImageIsUploadedOnceAndDrawnFromItsPixels) {
    velumo::PImage image(4, 4);
    for (int i = 0; i < 16; ++i) image.pixels[i] = 0xFF00FFFFu; // opaque yellow, 0xAABBGGRR
    g->beginDraw();
    g->background(0.0f);
    g->image(&image, 10, 10, 20, 20);
    g->endDraw();
    EXPECT_TRUE(same_rgb(pixel(20, 20), 255, 255, 0));
    EXPECT_GT(image.texture_id, 0);
    EXPECT_TRUE(graphics()->texture_cache->contains(image.texture_id));

    graphics()->release_texture(&image);
    EXPECT_EQ(image.texture_id, -1);
    EXPECT_TRUE(graphics()->texture_cache->textures.empty());
}

// The batch is drawn at the flush, after the image changed: each shape must still show the picture the image
// had when the shape was drawn.
TEST_F(SDL2DDrawing, AnImageRecolouredBetweenTwoDrawsShowsEachColourWhereItWasDrawn) {
    velumo::PImage image(4, 4);
    const auto recolour = [&image](velumo::PackedColor colour) {
        image.loadPixels();
        for (int i = 0; i < 16; ++i) image.pixels[i] = colour;
        image.updatePixels();
    };
    g->beginDraw();
    g->background(0.0f);
    recolour(0xFF0000FFu); // opaque red, 0xAABBGGRR
    g->image(&image, 10, 10, 20, 20);
    recolour(0xFFFF0000u); // opaque blue
    g->image(&image, 50, 10, 20, 20);
    g->endDraw();
    EXPECT_TRUE(same_rgb(pixel(20, 20), 255, 0, 0));
    EXPECT_TRUE(same_rgb(pixel(60, 20), 0, 0, 255));
    graphics()->release_texture(&image);
}

} // namespace
} // namespace velumo_test

// A stroked triangle list is outlined triangle by triangle, not as one
// polyline through all its vertices, each outline closed.
TEST(SDL2DStrokes, TriangleListsBecomeTheEdgesOfEachTriangle) {
    using namespace velumo;
    UShape shape;
    shape.kind = TRIANGLES;
    shape.vertices.resize(6);
    for (size_t i = 0; i < 6; ++i) shape.vertices[i].position[0] = static_cast<float>(i);
    convert_stroke_for_sdl2d(shape);
    EXPECT_EQ(shape.kind, LINES);
    EXPECT_EQ(shape.vertices.size(), 12u); // three edges per triangle, two ends per edge
    EXPECT_TRUE(shape.closed);             // each triangle's edges one closed outline
    UShape points;
    points.kind = POINTS;
    points.vertices.resize(3);
    convert_stroke_for_sdl2d(points);
    EXPECT_EQ(points.kind, POINTS);
    EXPECT_EQ(points.vertices.size(), 3u);
}
