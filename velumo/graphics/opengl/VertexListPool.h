#pragma once
// Vertex lists kept from one frame for the next. The shape renderer takes
// the list of each record it keeps from here and gives the lists back when
// it is done with them, so a sketch that draws the same each frame reuses
// the same storage instead of allocating and freeing a list per shape (glibc
// hands such freed memory back to the kernel, and the next frame faults it
// in again).
//
// Lists are kept by room: a list taken for n vertices has room for n rounded
// up to an eighth of the power of two below n (exactly n up to 16), so a
// frame that asks for what the last one asked for finds every list it needs,
// and a list wastes at most an eighth of its room (a 36-point circle gets
// exactly 36; rounding to powers of two had cost a frame of 100,000 circles
// about 180 MB). What the last frame did not take again is freed at the next
// settle(): the pool holds no more than one frame's worth.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "velumo/graphics/Vertex.h"

namespace velumo {

class VertexListPool {
public:
    // an empty list with room for at least `count` vertices
    std::vector<Vertex> take(size_t count);
    // keeps the storage of `list` for a later take; `list` is left empty, without storage
    void give_back(std::vector<Vertex>& list);
    // frees the kept lists beyond what the frame since the last settle took of each room
    void settle();

    // the room a list taken for `count` vertices gets
    static size_t room_for(size_t count);

private:
    struct Room {
        std::vector<std::vector<Vertex>> spare;
        uint32_t                         taken = 0;
    };
    // by room; a room's entry stays once made, so a steady frame allocates no map nodes
    std::map<size_t, Room> rooms_;
};

} // namespace velumo
