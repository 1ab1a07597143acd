// Sorted array plus binary heap; see EventQueue.h.
#include "velumo/graphics/tessellation/EventQueue.h"

#include "velumo/graphics/tessellation/TessGeometry.h"

#include <new>
#include <utility>

namespace velumo {

namespace {

// Largest capacity whose arrays still fit a 32-bit request.
constexpr int32_t max_capacity = (0x7FFFFFFF / static_cast<int32_t>(sizeof(HeapHandle))) - 1;

// Serves vertices in increasing order from two sources: an array sorted once by queue_init, and a
// heap for vertices inserted after it. Until then insertions only append to keys; taking, peeking
// at or deleting array entries has to wait for queue_init, because those steps read order. The
// sign of a handle tells the sources apart, negative for an array slot and positive for a heap
// handle. Extraction and minimum compare the array's last slot with the top of the heap.
void* allocate(const TessAllocator* allocator, uint64_t bytes) {
    if (bytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    return allocator->alloc_fn(allocator->user_data, static_cast<uint32_t>(bytes));
}

void* reallocate(const TessAllocator* allocator, void* pointer, uint64_t bytes) {
    if (bytes > 0xFFFFFFFFu) {
        return nullptr;
    }
    return allocator->realloc_fn(allocator->user_data, pointer, static_cast<uint32_t>(bytes));
}

bool key_leq(const MeshVertex* a, const MeshVertex* b) { return vert_leq(a, b); }

// Sinks the handle at curr in a heap counted from 1, where position c has children 2c and 2c + 1.
// Smaller children shift up on the way, each updating its handle's node so that heap_delete can
// still find it; the sinking handle is written once, at its final place.
void heap_float_down(EventHeap* heap, int32_t curr) {
    int32_t*    nodes   = heap->nodes;
    HeapHandle* handles = heap->handles;
    int32_t     h_curr  = nodes[curr];
    for (;;) {
        int32_t child = curr << 1;
        // The right child is read only if it exists: with size 4, position 2 has the single child
        // 4, and position 5 is left alone.
        if (child < heap->size && key_leq(handles[nodes[child + 1]].key, handles[nodes[child]].key)) {
            ++child;
        }
        if (child > heap->size || key_leq(handles[h_curr].key, handles[nodes[child]].key)) {
            nodes[curr]          = h_curr;
            handles[h_curr].node = curr;
            return;
        }
        nodes[curr]                = nodes[child];
        handles[nodes[curr]].node  = curr;
        curr                       = child;
    }
}

void heap_float_up(EventHeap* heap, int32_t curr) {
    int32_t*    nodes   = heap->nodes;
    HeapHandle* handles = heap->handles;
    int32_t     h_curr  = nodes[curr];
    for (;;) {
        const int32_t parent = curr >> 1;
        // Position 1 gives parent 0, which is no heap position, so the root ends the climb.
        if (parent == 0 || key_leq(handles[nodes[parent]].key, handles[h_curr].key)) {
            nodes[curr]          = h_curr;
            handles[h_curr].node = curr;
            return;
        }
        const int32_t h_parent  = nodes[parent];
        nodes[curr]             = h_parent;
        handles[h_parent].node  = curr;
        curr                    = parent;
    }
}

bool heap_grow(const TessAllocator* allocator, EventHeap* heap) {
    // Checked before doubling, so that new_max stays within max_capacity and the int32_t product
    // cannot overflow.
    if (allocator->realloc_fn == nullptr || heap->max > max_capacity / 2) {
        return false;
    }
    const int32_t new_max   = heap->max * 2;
    auto*         new_nodes = static_cast<int32_t*>(
        reallocate(allocator, heap->nodes, (static_cast<uint64_t>(new_max) + 1) * sizeof(int32_t)));
    if (new_nodes == nullptr) {
        return false;
    }
    // Stored before the second request, because the old block may be gone once the first has
    // succeeded. If the handles then fail to grow, max keeps its old value, which both arrays
    // still satisfy.
    heap->nodes       = new_nodes;
    auto* new_handles = static_cast<HeapHandle*>(
        reallocate(allocator, heap->handles, (static_cast<uint64_t>(new_max) + 1) * sizeof(HeapHandle)));
    if (new_handles == nullptr) {
        return false;
    }
    heap->handles = new_handles;
    heap->max     = new_max;
    return true;
}

int32_t heap_insert(const TessAllocator* allocator, EventHeap* heap, MeshVertex* vertex) {
    const int32_t curr = heap->size + 1;
    // Grows once the heap would be more than half full: with max 8, the fifth insertion doubles it
    // to 16. A failure returns before size or the free list changes.
    if (curr * 2 > heap->max && !heap_grow(allocator, heap)) {
        return HANDLE_INVALID;
    }
    heap->size = curr;
    int32_t handle;
    // Freed handles are chained through their node field, and 0 ends the chain. When it is empty,
    // handles 1 to size are all in use, so curr is the next unused one.
    if (heap->free_list == 0) {
        handle = curr;
    } else {
        handle          = heap->free_list;
        heap->free_list = heap->handles[handle].node;
    }
    heap->nodes[curr]           = handle;
    heap->handles[handle].node  = curr;
    heap->handles[handle].key   = vertex;
    if (heap->initialized) {
        heap_float_up(heap, curr);
    }
    return handle;
}

// Also gives null after the last vertex has left: position 1 then still names the freed handle,
// whose key was cleared.
MeshVertex* heap_minimum(const EventHeap* heap) { return heap->handles[heap->nodes[1]].key; }

MeshVertex* heap_extract_min(EventHeap* heap) {
    int32_t*    nodes   = heap->nodes;
    HeapHandle* handles = heap->handles;
    int32_t     h_min   = nodes[1];
    MeshVertex* min     = handles[h_min].key;
    if (heap->size > 0) {
        nodes[1]               = nodes[heap->size];
        handles[nodes[1]].node = 1;
        // The handle is freed after the move above. If it was the only one, nodes[1] still names
        // it and its node was just set to 1, which the free-list link must replace.
        handles[h_min].key     = nullptr;
        handles[h_min].node    = heap->free_list;
        heap->free_list        = h_min;
        if (--heap->size > 0) {
            heap_float_down(heap, 1);
        }
    }
    return min;
}

// The handle must be in use: in a freed one, node is a link of the free list and not a heap
// position.
void heap_delete(EventHeap* heap, int32_t h_curr) {
    int32_t*      nodes   = heap->nodes;
    HeapHandle*   handles = heap->handles;
    const int32_t curr    = handles[h_curr].node;
    nodes[curr]           = nodes[heap->size];
    handles[nodes[curr]].node = curr;
    // If the removed entry was in the last position, nothing moved and the order still holds.
    if (curr <= --heap->size) {
        // The replacement may come from another subtree and be smaller than its new parent. With
        // keys 1, 10, 2, 11, 12, 3 by position, deleting 11 puts 3 below 10, so it has to rise.
        if (curr <= 1 || key_leq(handles[nodes[curr >> 1]].key, handles[nodes[curr]].key)) {
            heap_float_down(heap, curr);
        } else {
            heap_float_up(heap, curr);
        }
    }
    handles[h_curr].key  = nullptr;
    handles[h_curr].node = heap->free_list;
    heap->free_list      = h_curr;
}

struct SortRange {
    int32_t p, r;
};

// Randomized quicksort with a fixed seed (repeatable runs) into decreasing
// order, so that the smallest vertex sits at the end of the array.
void sort_decreasing(MeshVertex*** order, int32_t count) {
    auto greater = [](MeshVertex** a, MeshVertex** b) { return !key_leq(*a, *b); };
    auto less    = [](MeshVertex** a, MeshVertex** b) { return !key_leq(*b, *a); };

    // The larger part is pushed and the smaller one sorted first, so each pending range at least
    // halves what is left. An int32_t count therefore needs about 31 entries at most.
    SortRange stack[64];
    int32_t   top  = 0;
    uint32_t  seed = 2016473283u;
    stack[top++]   = {0, count - 1};
    while (top > 0) {
        const SortRange range = stack[--top];
        int32_t         p     = range.p;
        int32_t         r     = range.r;
        // Ranges of 11 entries or fewer are left to the insertion sort below.
        while (r > p + 10) {
            seed              = seed * 1539415821u + 1u;
            int32_t i         = p + static_cast<int32_t>(seed % static_cast<uint32_t>(r - p + 1));
            MeshVertex** piv  = order[i];
            order[i]          = order[p];
            order[p]          = piv;
            i                 = p - 1;
            int32_t j         = r + 1;
            // The pivot, now at p, stops both first scans, and swapped entries bound the later
            // ones, so neither index leaves the range. Scans also stop at keys equal to the pivot,
            // which keeps the parts balanced when many vertices coincide.
            do {
                do {
                    ++i;
                } while (greater(order[i], piv));
                do {
                    --j;
                } while (less(order[j], piv));
                std::swap(order[i], order[j]);
            } while (i < j);
            // The loop swaps once more after the indices have met or crossed; this takes that swap
            // back.
            std::swap(order[i], order[j]);
            if (i - p < r - j) {
                stack[top++] = {j + 1, r};
                r            = i - 1;
            } else {
                stack[top++] = {p, i - 1};
                p            = j + 1;
            }
        }
        for (int32_t i = p + 1; i <= r; ++i) {
            MeshVertex** piv = order[i];
            int32_t      j   = i;
            for (; j > p && less(order[j - 1], piv); --j) {
                order[j] = order[j - 1];
            }
            order[j] = piv;
        }
    }
}

} // namespace

EventQueue* queue_create(const TessAllocator* allocator, int32_t capacity) {
    if (capacity < 1 || capacity > max_capacity) {
        return nullptr;
    }
    void* memory = allocator->alloc_fn(allocator->user_data, sizeof(EventQueue));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* queue          = new (memory) EventQueue{};
    queue->heap.max      = capacity;
    // One entry more than capacity, because positions and handles count from 1.
    queue->heap.nodes    = static_cast<int32_t*>(allocate(allocator, (static_cast<uint64_t>(capacity) + 1) * sizeof(int32_t)));
    queue->heap.handles  = static_cast<HeapHandle*>(allocate(allocator, (static_cast<uint64_t>(capacity) + 1) * sizeof(HeapHandle)));
    queue->keys          = static_cast<MeshVertex**>(allocate(allocator, static_cast<uint64_t>(capacity) * sizeof(MeshVertex*)));
    // The queue started with null pointers, so queue_destroy can release whichever arrays were
    // obtained.
    if (!queue->heap.nodes || !queue->heap.handles || !queue->keys) {
        queue_destroy(allocator, queue);
        return nullptr;
    }
    // Position 1 names handle 1 with no key, so the minimum of an empty heap is none.
    queue->heap.nodes[1]       = 1;
    queue->heap.handles[1].key = nullptr;
    queue->max                 = capacity;
    return queue;
}

void queue_destroy(const TessAllocator* allocator, EventQueue* queue) {
    if (queue == nullptr) {
        return;
    }
    auto release = [allocator](void* pointer) {
        if (pointer != nullptr) {
            allocator->free_fn(allocator->user_data, pointer);
        }
    };
    release(queue->heap.handles);
    release(queue->heap.nodes);
    release(queue->order);
    release(queue->keys);
    release(queue);
}

int32_t queue_insert(const TessAllocator* allocator, EventQueue* queue, MeshVertex* vertex) {
    if (queue->initialized) {
        return heap_insert(allocator, &queue->heap, vertex);
    }
    const int32_t curr = queue->size;
    // Doubles one insertion early: with max 4, the fourth vertex already grows the array to 8.
    // Moving keys is fine here, since order does not point into it until queue_init.
    if (curr + 1 >= queue->max) {
        if (allocator->realloc_fn == nullptr || queue->max > max_capacity / 2) {
            return HANDLE_INVALID;
        }
        auto* keys = static_cast<MeshVertex**>(
            reallocate(allocator, queue->keys, static_cast<uint64_t>(queue->max) * 2 * sizeof(MeshVertex*)));
        if (keys == nullptr) {
            return HANDLE_INVALID;
        }
        queue->keys = keys;
        queue->max *= 2;
    }
    queue->size        = curr + 1;
    queue->keys[curr]  = vertex;
    // Slot 0 becomes handle -1 and slot 2 handle -3, so no array handle can be mistaken for a heap
    // handle.
    return -(curr + 1);
}

bool queue_init(const TessAllocator* allocator, EventQueue* queue) {
    // The extra entry keeps the request above zero bytes when no vertex was inserted.
    queue->order = static_cast<MeshVertex***>(
        allocate(allocator, (static_cast<uint64_t>(queue->size) + 1) * sizeof(MeshVertex**)));
    if (queue->order == nullptr) {
        return false;
    }
    // Sorting moves pointers to the slots, not the keys, so handles given out earlier still name
    // their slots.
    for (int32_t i = 0; i < queue->size; ++i) {
        queue->order[i] = &queue->keys[i];
    }
    if (queue->size > 0) {
        sort_decreasing(queue->order, queue->size);
    }
    queue->max         = queue->size;
    queue->initialized = true;
    for (int32_t i = queue->heap.size; i >= 1; --i) {
        heap_float_down(&queue->heap, i);
    }
    queue->heap.initialized = true;
    return true;
}

MeshVertex* queue_extract_min(EventQueue* queue) {
    if (queue->size == 0) {
        return heap_extract_min(&queue->heap);
    }
    // The last slot holds a live vertex whenever size is above 0, because extraction and deletion
    // both trim cleared slots from the end.
    MeshVertex* sort_min = *queue->order[queue->size - 1];
    if (queue->heap.size > 0) {
        MeshVertex* heap_min = heap_minimum(&queue->heap);
        if (key_leq(heap_min, sort_min)) {
            return heap_extract_min(&queue->heap);
        }
    }
    // Drops the slot being returned, then any cleared slots before it, so the next call finds a
    // live vertex or an empty array.
    do {
        --queue->size;
    } while (queue->size > 0 && *queue->order[queue->size - 1] == nullptr);
    return sort_min;
}

MeshVertex* queue_minimum(const EventQueue* queue) {
    if (queue->size == 0) {
        return heap_minimum(&queue->heap);
    }
    MeshVertex* sort_min = *queue->order[queue->size - 1];
    if (queue->heap.size > 0) {
        MeshVertex* heap_min = heap_minimum(&queue->heap);
        // Has to break ties as queue_extract_min does, or the vertex seen here would not be the
        // one extracted next.
        if (key_leq(heap_min, sort_min)) {
            return heap_min;
        }
    }
    return sort_min;
}

void queue_delete(EventQueue* queue, int32_t handle) {
    // HANDLE_INVALID is positive and would be taken for a heap handle, so callers must check for a
    // failed insertion before deleting.
    if (handle >= 0) {
        heap_delete(&queue->heap, handle);
        return;
    }
    // Undoes the encoding of queue_insert: handle -3 clears keys[2]. A slot cleared in the middle
    // stays counted in size until it reaches the end.
    queue->keys[-(handle + 1)] = nullptr;
    while (queue->size > 0 && *queue->order[queue->size - 1] == nullptr) {
        --queue->size;
    }
}

// Counting works because cleared slots are trimmed from the end: an array with only cleared slots
// has shrunk to size 0.
bool queue_is_empty(const EventQueue* queue) { return queue->size == 0 && queue->heap.size == 0; }

} // namespace velumo
