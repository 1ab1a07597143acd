#pragma once
// The codes of retained shapes: what kind of node a PShape is, and which
// primitive a PRIMITIVE shape was baked from.
//
// Plain ints like the drawing constants in GraphicsConstants.h, and numbered
// above them (240 and up) so that a shape kind is never mistaken for a
// drawing mode: both travel through int fields of the same shape.
namespace velumo {

// shape kinds (PShape::kind)
inline constexpr int GROUP     = 240; // draws only its children
inline constexpr int PRIMITIVE = 241; // vertices baked from a primitive type
inline constexpr int GEOMETRY  = 242; // a vertex list given whole
inline constexpr int PATH      = 243; // a vertex list recorded by vertex calls

// primitive types (PShape::set_primitive, createShape with parameters)
inline constexpr int POINT    = 244;
inline constexpr int LINE     = 245;
inline constexpr int TRIANGLE = 246;
inline constexpr int QUAD     = 247;
inline constexpr int RECT     = 248;
inline constexpr int ELLIPSE  = 249;
inline constexpr int ARC      = 250;

// segments of baked ellipses and arcs; fixed, unlike the graphics' detail
inline constexpr int PRIMITIVE_CURVE_SEGMENTS = 36;

} // namespace velumo
