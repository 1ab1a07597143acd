// Drawing functions on `g`; see GlobalDrawing.h.
#include "velumo/graphics/GlobalDrawing.h"

#include "velumo/graphics/CurrentGraphics.h"
#include "velumo/graphics/PGraphics.h"

namespace velumo {

// Takes the raw pointer out of `g` once and calls through that local, so the pointer tested is the
// pointer used. `graphics->beginShape` is looked up as a member, so it cannot recurse into this
// free function. With `g` null the call is dropped, not queued: a shape begun then is not started
// later, when `g` has a graphics.
void beginShape(int kind) {
    if (PGraphics* graphics = g.get()) graphics->beginShape(kind);
}
// Keeps no record of whether a shape was begun; pairing is left to `g`. If `g` was null at
// beginShape and is set by now, this call reaches it without its begin.
void endShape(bool close) {
    if (PGraphics* graphics = g.get()) graphics->endShape(close);
}
// A call vertex(x, y) arrives here too, with z = 0 filled in by the header, so `g` is given three
// coordinates either way.
void vertex(float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->vertex(x, y, z);
}
void vertex(float x, float y, float z, float u, float v) {
    if (PGraphics* graphics = g.get()) graphics->vertex(x, y, z, u, v);
}
// Four floats are a flat position and texture coordinates, with no z among them: vertex(1, 2, 3,
// 4) has u = 3 and v = 4, while vertex(1, 2, 3) has z = 3.
void vertex(float x, float y, float u, float v) {
    if (PGraphics* graphics = g.get()) graphics->vertex(x, y, u, v);
}
void vertex(const Vertex& v) {
    if (PGraphics* graphics = g.get()) graphics->vertex(v);
}
// Takes three points, numbered from 2, because the curve's first point is not an argument; bezier
// below takes all four.
void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4) {
    if (PGraphics* graphics = g.get()) graphics->bezierVertex(x2, y2, x3, y3, x4, y4);
}
void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4) {
    if (PGraphics* graphics = g.get()) graphics->bezierVertex(x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
// Forwards two coordinates without adding z = 0, so the two-argument operation of PGraphics runs,
// unlike vertex(x, y), which ends in the three-coordinate one.
void curveVertex(float x, float y) {
    if (PGraphics* graphics = g.get()) graphics->curveVertex(x, y);
}
void curveVertex(float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->curveVertex(x, y, z);
}
void normal(float x, float y, float z, float w) {
    if (PGraphics* graphics = g.get()) graphics->normal(x, y, z, w);
}
// The pointer is handed on as it is, null included; nothing here copies or frees the image.
void texture(PImage* image) {
    if (PGraphics* graphics = g.get()) graphics->texture(image);
}
void mesh(VertexBuffer* buffer) {
    if (PGraphics* graphics = g.get()) graphics->mesh(buffer);
}
void flush() {
    if (PGraphics* graphics = g.get()) graphics->flush();
}

// The mode comes first, ahead of the coordinates. All seven arguments are required, so a call that
// forgets the mode fails to compile instead of shifting the values by one.
void arc(int mode, float x, float y, float w, float h, float start, float stop) {
    if (PGraphics* graphics = g.get()) graphics->arc(mode, x, y, w, h, start, stop);
}
// Not rewritten as ellipse(x, y, diameter, diameter), so a renderer that overrides circle alone is
// still reached.
void circle(float x, float y, float diameter) {
    if (PGraphics* graphics = g.get()) graphics->circle(x, y, diameter);
}
void ellipse(float x, float y, float w, float h) {
    if (PGraphics* graphics = g.get()) graphics->ellipse(x, y, w, h);
}
void line(float x1, float y1, float x2, float y2) {
    if (PGraphics* graphics = g.get()) graphics->line(x1, y1, x2, y2);
}
void line(float x1, float y1, float z1, float x2, float y2, float z2) {
    if (PGraphics* graphics = g.get()) graphics->line(x1, y1, z1, x2, y2, z2);
}
void point(float x, float y, float z) {
    if (PGraphics* graphics = g.get()) graphics->point(x, y, z);
}
void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
          float y4, float z4) {
    if (PGraphics* graphics = g.get()) graphics->quad(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
void rect(float x, float y, float w, float h) {
    if (PGraphics* graphics = g.get()) graphics->rect(x, y, w, h);
}
void square(float x, float y, float extent) {
    if (PGraphics* graphics = g.get()) graphics->square(x, y, extent);
}
void triangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    if (PGraphics* graphics = g.get()) graphics->triangle(x1, y1, x2, y2, x3, y3);
}
void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
    if (PGraphics* graphics = g.get()) graphics->triangle(x1, y1, z1, x2, y2, z2, x3, y3, z3);
}
// The parameter hides this function's own name in the body; the call works because
// `graphics->image` is a member lookup.
void image(PImage* image, float x, float y) {
    if (PGraphics* graphics = g.get()) graphics->image(image, x, y);
}
void image(PImage* image, float x, float y, float w, float h) {
    if (PGraphics* graphics = g.get()) graphics->image(image, x, y, w, h);
}

void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    if (PGraphics* graphics = g.get()) graphics->bezier(x1, y1, x2, y2, x3, y3, x4, y4);
}
void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
            float y4, float z4) {
    if (PGraphics* graphics = g.get()) graphics->bezier(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
// The detail is not range-checked here, and a value given while `g` is null is lost, so it must be
// set again once `g` exists. The same goes for the other detail, tightness and mode functions.
void bezierDetail(int detail) {
    if (PGraphics* graphics = g.get()) graphics->bezierDetail(detail);
}
void curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4) {
    if (PGraphics* graphics = g.get()) graphics->curve(x1, y1, x2, y2, x3, y3, x4, y4);
}
void curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
           float y4, float z4) {
    if (PGraphics* graphics = g.get()) graphics->curve(x1, y1, z1, x2, y2, z2, x3, y3, z3, x4, y4, z4);
}
void curveDetail(int detail) {
    if (PGraphics* graphics = g.get()) graphics->curveDetail(detail);
}
void curveTightness(float tightness) {
    if (PGraphics* graphics = g.get()) graphics->curveTightness(tightness);
}
void ellipseDetail(int detail) {
    if (PGraphics* graphics = g.get()) graphics->ellipseDetail(detail);
}

// Goes to the one-argument box of PGraphics instead of calling box(size, size, size), so an
// override of either form sees just its own calls.
void box(float size) {
    if (PGraphics* graphics = g.get()) graphics->box(size);
}
void box(float w, float h, float d) {
    if (PGraphics* graphics = g.get()) graphics->box(w, h, d);
}
void sphere(float radius) {
    if (PGraphics* graphics = g.get()) graphics->sphere(radius);
}
void sphere(float rx, float ry, float rz) {
    if (PGraphics* graphics = g.get()) graphics->sphere(rx, ry, rz);
}
void sphereDetail(int n) {
    if (PGraphics* graphics = g.get()) graphics->sphereDetail(n);
}
void sphereDetail(int u, int v) {
    if (PGraphics* graphics = g.get()) graphics->sphereDetail(u, v);
}

// The mode is a plain int passed on unchecked, so a constant meant for another mode function
// compiles here as well.
void rectMode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->rectMode(mode);
}
void imageMode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->imageMode(mode);
}
void ellipseMode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->ellipseMode(mode);
}
void shapeMode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->shapeMode(mode);
}
void blendMode(int mode) {
    if (PGraphics* graphics = g.get()) graphics->blendMode(mode);
}

} // namespace velumo
