#pragma once
// What the OBJ export renderer records between beginDraw and endDraw: plain
// triangles and line segments in world coordinates, each corner with its
// own colour, ready to be written as OBJ text.
//
// Triangles carry per-corner normals (unit length, or zero where the drawing
// gave none); segments carry one colour for both ends, because OBJ line
// elements have no per-end attributes of their own.
#include <array>

namespace velumo {

struct ObjTriangle {
    std::array<std::array<float, 3>, 3> positions{};
    std::array<std::array<float, 3>, 3> normals{};
    std::array<std::array<float, 4>, 3> colors{}; // RGBA, 0..1
};

struct ObjLineSegment {
    std::array<std::array<float, 3>, 2> positions{};
    std::array<float, 4>                color{}; // RGBA, 0..1
};

} // namespace velumo
