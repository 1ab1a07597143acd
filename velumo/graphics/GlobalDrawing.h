/*
 * Lets drawing code issue calls without naming a graphics object. The caller's argument count
 * picks the overload and the defaults below complete the list, so the wrappers pass every argument
 * on explicitly and default arguments on the PGraphics side play no part. The functions hold no
 * state of their own: an open shape, a detail or a mode lives in `g`. Calls that belong together,
 * such as beginShape, its vertices and endShape, must therefore meet the same `g`, and settings
 * must come before the drawing they are to affect.
 */
#pragma once
// Shape building, primitives, curves, solids, images and drawing modes as
// free functions on the current graphics `g`. Each calls the same-named
// operation of `g` through its virtual interface, so a renderer's override
// applies; while `g` is null they do nothing.
#include "velumo/graphics/GraphicsConstants.h"

namespace velumo {

// Forward declarations are enough because these types appear below just as pointers and
// references; a caller that looks inside one needs its own include.
class PImage;
class VertexBuffer;
struct Vertex;

// POLYGON is why GraphicsConstants.h is included: a default argument must be known wherever the
// function is called.
void beginShape(int kind = POLYGON);
void endShape(bool close = false);
void vertex(float x, float y, float z = 0.0f);
// Giving v a default here would make a four-float call ambiguous with the overload below.
void vertex(float x, float y, float z, float u, float v);
void vertex(float x, float y, float u, float v);
void vertex(const Vertex& v);
void bezierVertex(float x2, float y2, float x3, float y3, float x4, float y4);
void bezierVertex(float x2, float y2, float z2, float x3, float y3, float z3, float x4, float y4, float z4);
void curveVertex(float x, float y);
void curveVertex(float x, float y, float z);
void normal(float x, float y, float z, float w = 0.0f);
void texture(PImage* image);
void mesh(VertexBuffer* buffer);
void flush();

void arc(int mode, float x, float y, float w, float h, float start, float stop);
void circle(float x, float y, float diameter);
void ellipse(float x, float y, float w, float h);
void line(float x1, float y1, float x2, float y2);
void line(float x1, float y1, float z1, float x2, float y2, float z2);
void point(float x, float y, float z = 0.0f);
// There is no flat form, so a quad in the plane still needs a z for each corner.
void quad(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
          float y4, float z4);
void rect(float x, float y, float w, float h);
void square(float x, float y, float extent);
void triangle(float x1, float y1, float x2, float y2, float x3, float y3);
void triangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3);
void image(PImage* image, float x, float y);
void image(PImage* image, float x, float y, float w, float h);

void bezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
void bezier(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
            float y4, float z4);
void bezierDetail(int detail);
void curve(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
void curve(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3, float x4,
           float y4, float z4);
void curveDetail(int detail);
void curveTightness(float tightness);
void ellipseDetail(int detail);

void box(float size);
void box(float w, float h, float d);
void sphere(float radius);
void sphere(float rx, float ry, float rz);
void sphereDetail(int n);
void sphereDetail(int u, int v);

void rectMode(int mode);
void imageMode(int mode);
void ellipseMode(int mode);
void shapeMode(int mode);
void blendMode(int mode);

} // namespace velumo
