#pragma once
// The sketch's functions for retained shapes: createShape, loadShape and
// shape, which draws a PShape into the current graphics `g`.
//
// Shapes come back as plain pointers that the caller owns (delete them, or
// hand them to a group with addChild). The shape mode of `g` (CENTER,
// CORNERS, CORNER) is applied here, around PShape::draw, never inside it.
#include <string>
#include <vector>

#include "velumo/graphics/Vertex.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

PShape* createShape();                 // an empty GEOMETRY shape
PShape* createShape(int kind);         // an empty shape of that kind (GROUP, PATH, ...)
// a primitive (POINT, LINE, TRIANGLE, QUAD, RECT, ELLIPSE, ARC) baked from its parameters
PShape* createShape(int kind, const std::vector<float>& parameters);

// A shape read from an ".svg" or ".obj" file (the ending compared without
// case); anything else warns and gives null.
PShape* loadShape(const std::string& path);

// The shape loadShape makes of an OBJ file's triangles: a 3-D TRIANGLES
// geometry, or null with a warning when the file gave no triangles.
PShape* shape_from_obj_vertices(const std::string& path, const std::vector<Vertex>& triangles);

// Each draws nothing without `g` or a shape.
void shape(PShape* s);
void shape(PShape* s, float x, float y);
// scaled to w x h unless the shape has no width or height
void shape(PShape* s, float x, float y, float w, float h);

} // namespace velumo
