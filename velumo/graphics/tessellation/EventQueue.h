#pragma once
// Event queue of the sweep: hands out mesh vertices in vertex order (s, then t)
// and accepts the intersection vertices the sweep creates on the way.
//
// The vertices known before the sweep are sorted once into an array (smallest
// last, so extraction just shortens it); only vertices inserted afterwards go
// into a binary heap. Deleting from the sorted part only clears the slot.
// On equal keys the heap's vertex comes out first. Without a realloc_fn the
// queue never grows: an insertion that needs room fails with HANDLE_INVALID.
#include "velumo/graphics/tessellation/TessMesh.h"

#include <cstdint>

namespace velumo {

inline constexpr int32_t HANDLE_INVALID = 0x0FFFFFFF;

struct HeapHandle {
    MeshVertex* key  = nullptr;
    int32_t     node = 0;
};

struct EventHeap {
    int32_t*    nodes       = nullptr;
    HeapHandle* handles     = nullptr;
    int32_t     size        = 0;
    int32_t     max         = 0;
    int32_t     free_list   = 0;
    bool        initialized = false;
};

struct EventQueue {
    EventHeap     heap;
    MeshVertex**  keys        = nullptr;
    MeshVertex*** order       = nullptr;
    int32_t       size        = 0;
    int32_t       max         = 0;
    bool          initialized = false;
};

EventQueue* queue_create(const TessAllocator* allocator, int32_t capacity);
void        queue_destroy(const TessAllocator* allocator, EventQueue* queue);
int32_t     queue_insert(const TessAllocator* allocator, EventQueue* queue, MeshVertex* vertex);
bool        queue_init(const TessAllocator* allocator, EventQueue* queue);
MeshVertex* queue_extract_min(EventQueue* queue);
MeshVertex* queue_minimum(const EventQueue* queue);
void        queue_delete(EventQueue* queue, int32_t handle);
bool        queue_is_empty(const EventQueue* queue);

} // namespace velumo
