#pragma once
// StreamBuffer: a GPU buffer used as a ring of per-flush ranges.
//
// Each flush reserves one range (allocate), writes it once through a mapped
// pointer or a staging copy (finish), draws from it and puts a fence behind
// it (fence). Invariants: every range the GPU may still read has a fence in
// `pending`, oldest first; allocate waits only for the fences of ranges that
// overlap the one it hands out, so mapping without synchronisation is safe;
// growth and oversize requests orphan the storage instead of waiting.
// Main thread only, with the context current.
#include <cstdint>
#include <deque>
#include <vector>

namespace velumo {

struct StreamFence {
    void*    fence = nullptr; // GLsync
    uint32_t first = 0;
    uint32_t end   = 0; // one past the last element
};

struct StreamBuffer {
    uint32_t                target       = 0; // GL_ARRAY_BUFFER or GL_UNIFORM_BUFFER
    uint32_t                element_size = 0;
    uint32_t                growth       = 8;
    uint32_t                buffer       = 0;
    uint32_t                capacity     = 0; // elements
    uint32_t                cursor       = 0; // first free element for the next range
    uint64_t                max_bytes    = 0; // 0: no limit
    uint64_t                size_bytes   = 0;
    std::deque<StreamFence> pending;
    std::vector<uint8_t>    staging;
    bool                    mapped      = false;
    uint32_t                range_first = 0;
    uint32_t                range_count = 0; // 0: no current range
    bool                    allow_mapping = true; // false sends every range through staging

    // (re)creates the GL buffer: empty storage for array buffers, 4 blocks for the uniform buffer
    void  create(uint64_t max_stream_bytes);
    // reserves n >= 1 elements; a writable pointer to n x element_size bytes, first = its first element
    void* allocate(uint32_t n, uint32_t& first);
    void  finish();
    void  fence();
    // deletes the fences, the staging copy and the buffer
    void  destroy();

private:
    void drop_fences();
    void bind() const;
};

// 96 bytes: the instance record of an instanced shape (transform columns, colour, texture rectangle)
struct InstanceRecord {
    float transform[16];
    float color[4];
    float uv_rect[4];
};
static_assert(sizeof(InstanceRecord) == 96);

} // namespace velumo
