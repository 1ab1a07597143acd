#include "velumo/graphics/opengl/VertexListPool.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace velumo {

namespace {

// the steps of rooms between n's power of two and the next: an eighth of it, at least 1
size_t step_at(size_t n) { return std::max<size_t>(1, std::bit_floor(n) / 8); }

// the largest room not above `capacity`: where a list of that capacity is kept
size_t room_within(size_t capacity) {
    if (capacity <= 16) return capacity;
    const size_t step = step_at(capacity);
    return capacity / step * step;
}

} // namespace

size_t VertexListPool::room_for(size_t count) {
    if (count <= 16) return count;
    const size_t step = step_at(count);
    return (count + step - 1) / step * step;
}

std::vector<Vertex> VertexListPool::take(size_t count) {
    const size_t room = room_for(count);
    Room&        kept = rooms_[room];
    kept.taken += 1;
    std::vector<Vertex> list;
    if (!kept.spare.empty()) {
        list.swap(kept.spare.back());
        kept.spare.pop_back();
    }
    if (list.capacity() < count) list.reserve(room);
    return list;
}

void VertexListPool::give_back(std::vector<Vertex>& list) {
    if (list.capacity() == 0) return;
    list.clear();
    auto& spare = rooms_[room_within(list.capacity())].spare;
    spare.emplace_back();
    spare.back().swap(list);
}

void VertexListPool::settle() {
    for (auto& [room, kept] : rooms_) {
        if (kept.spare.size() > kept.taken) kept.spare.resize(kept.taken);
        kept.taken = 0;
    }
}

} // namespace velumo
