#pragma once
// Vertex lists kept from one frame for the next. The shape renderer takes
// the list of each record it keeps from here and gives the lists back when
// it is done with them, so a sketch that draws the same each frame reuses
// the same storage instead of allocating and freeing a list per shape (glibc
// hands such freed memory back to the kernel, and the next frame faults it
// in again).
//
// Lists are kept by size class: class k holds lists with room for 2^k to
// 2^(k+1) - 1 vertices, and a list taken for n vertices comes from class
// ceil(log2 n), made with exactly 2^k of room when that class is empty, so
// a frame that asks for what the last one asked for finds every list it
// needs. What the last frame did not take again is freed at the next
// settle(): the pool holds no more than one frame's worth.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "velumo/graphics/Vertex.h"

namespace velumo {

class VertexListPool {
public:
    static constexpr size_t CLASSES = 32;

    // an empty list with room for at least `count` vertices
    std::vector<Vertex> take(size_t count);
    // keeps the storage of `list` for a later take; `list` is left empty, without storage
    void give_back(std::vector<Vertex>& list);
    // frees the kept lists beyond what the frame since the last settle took of each class
    void settle();
    // lists kept, over all classes, and the bytes of their room
    size_t spare_lists() const;
    size_t spare_bytes() const;

private:
    std::array<std::vector<std::vector<Vertex>>, CLASSES> spare_{};
    std::array<uint32_t, CLASSES>                         taken_{};
};

} // namespace velumo
