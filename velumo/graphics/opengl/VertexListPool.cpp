#include "velumo/graphics/opengl/VertexListPool.h"

#include <algorithm>
#include <utility>

namespace velumo {

namespace {

// the class whose every list has room for `count`: ceil(log2 count)
size_t class_for_count(size_t count) {
    size_t k = 0;
    while (k + 1 < VertexListPool::CLASSES && (size_t{1} << k) < count) ++k;
    return k;
}

// the class a list of this room belongs to: floor(log2 capacity)
size_t class_of_capacity(size_t capacity) {
    size_t k = 0;
    while (k + 1 < VertexListPool::CLASSES && (size_t{2} << k) <= capacity) ++k;
    return k;
}

} // namespace

std::vector<Vertex> VertexListPool::take(size_t count) {
    const size_t k = class_for_count(count);
    taken_[k] += 1;
    std::vector<Vertex> list;
    auto&               spare = spare_[k];
    if (!spare.empty()) {
        list.swap(spare.back());
        spare.pop_back();
    }
    if (list.capacity() < count) list.reserve(std::max(count, size_t{1} << k));
    return list;
}

void VertexListPool::give_back(std::vector<Vertex>& list) {
    if (list.capacity() == 0) return;
    list.clear();
    auto& spare = spare_[class_of_capacity(list.capacity())];
    spare.emplace_back();
    spare.back().swap(list);
}

void VertexListPool::settle() {
    for (size_t k = 0; k < CLASSES; ++k) {
        auto& spare = spare_[k];
        if (spare.size() > taken_[k]) spare.resize(taken_[k]);
        taken_[k] = 0;
    }
}

size_t VertexListPool::spare_lists() const {
    size_t n = 0;
    for (const auto& spare : spare_) n += spare.size();
    return n;
}

size_t VertexListPool::spare_bytes() const {
    size_t bytes = 0;
    for (const auto& spare : spare_) {
        for (const auto& list : spare) bytes += list.capacity() * sizeof(Vertex);
    }
    return bytes;
}

} // namespace velumo
