// Drawing operations of PGraphics whose geometry belongs to the shape
// builder, the primitives, curves, solids, images and mesh drawing (text is
// in PGraphicsText.cpp).
//
// Until those are built, the operations here keep the state the interface
// promises (details, modes, textures, normals) and otherwise draw
// nothing: a sketch calling them runs and shows no shape.
#include "velumo/graphics/PGraphics.h"

namespace velumo {

// ---- primitives --------------------------------------------------------------

void PGraphics::arc(int, float, float, float, float, float, float) {}
void PGraphics::circle(float, float, float) {}
void PGraphics::ellipse(float, float, float, float) {}
void PGraphics::line(float, float, float, float, float, float) {}
void PGraphics::line(float, float, float, float) {}
void PGraphics::point(float, float, float) {}
void PGraphics::quad(float, float, float, float, float, float, float, float, float, float, float, float) {}
void PGraphics::rect(float, float, float, float) {}
void PGraphics::rect_core(bool, float, float, float, float) {}
void PGraphics::square(float, float, float) {}
void PGraphics::triangle(float, float, float, float, float, float, float, float, float) {}
void PGraphics::triangle(float, float, float, float, float, float) {}
void PGraphics::image(PImage*, float, float, float, float) {}
void PGraphics::image(PImage*, float, float) {}

void PGraphics::arcDetail(int detail) { arc_detail = detail; }
void PGraphics::ellipseMode(int mode) { ellipse_mode = mode; }
void PGraphics::rectMode(int mode) { rect_mode = mode; }
void PGraphics::imageMode(int mode) { image_mode = mode; }
void PGraphics::shapeMode(int mode) { shape_mode = mode; }

void PGraphics::ellipseDetail(int detail) {
    if (detail == ellipse_detail || detail <= 2) return;
    ellipse_detail = detail;
    build_ellipse_circle_table();
}

// ---- shape building --------------------------------------------------------------

void PGraphics::beginShape(int) {}
void PGraphics::endShape(bool) {}
void PGraphics::vertex(float, float, float) {}
void PGraphics::vertex(float, float, float, float, float) {}
void PGraphics::vertex(float x, float y, float u, float v) { vertex(x, y, 0.0f, u, v); }
void PGraphics::vertex(const Vertex&) {}
void PGraphics::texture(PImage* image) { current_texture = image; }
void PGraphics::mesh(VertexBuffer*) {}

void PGraphics::normal(float x, float y, float z, float w) {
    current_normal[0] = x;
    current_normal[1] = y;
    current_normal[2] = z;
    current_normal[3] = w;
}

// ---- curves ------------------------------------------------------------------------

void PGraphics::bezierVertex(float, float, float, float, float, float, float, float, float) {}
void PGraphics::bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    bezierVertex(x2, y2, 0.0f, x3, y3, 0.0f, x4, y4, 0.0f);
}
void PGraphics::curveVertex(float, float, float) {}
void PGraphics::curveVertex(float x, float y) { curveVertex(x, y, 0.0f); }
void PGraphics::bezier(float, float, float, float, float, float, float, float) {}
void PGraphics::bezier(float, float, float, float, float, float, float, float, float, float, float, float) {}
void PGraphics::curve(float, float, float, float, float, float, float, float) {}
void PGraphics::curve(float, float, float, float, float, float, float, float, float, float, float, float) {}
void PGraphics::bezierDetail(int detail) { bezier_detail = detail; }
void PGraphics::curveDetail(int detail) { curve_detail = detail; }
void PGraphics::curveTightness(float tightness) { curve_tightness = tightness; }

// ---- solids -------------------------------------------------------------------------

void PGraphics::box(float, float, float) {}
void PGraphics::box(float size) { box(size, size, size); }
void PGraphics::sphere(float, float, float) {}
void PGraphics::sphere(float radius) { sphere(radius, radius, radius); }
void PGraphics::sphereDetail(int, int) {}
void PGraphics::sphereDetail(int n) { sphereDetail(n, n); }

// ---- lights: the base keeps none; the OpenGL renderer fills light_state -------------

void PGraphics::lights() {}
void PGraphics::noLights() {}
void PGraphics::ambientLight(float, float, float, float, float, float) {}
void PGraphics::directionalLight(float, float, float, float, float, float) {}
void PGraphics::pointLight(float, float, float, float, float, float) {}
void PGraphics::spotLight(float, float, float, float, float, float, float, float, float, float, float) {}
void PGraphics::lightFalloff(float, float, float) {}
void PGraphics::lightSpecular(float, float, float) {}
void PGraphics::ambient(float, float, float) {}
void PGraphics::specular(float, float, float) {}
void PGraphics::emissive(float, float, float) {}
void PGraphics::shininess(float) {}

} // namespace velumo
