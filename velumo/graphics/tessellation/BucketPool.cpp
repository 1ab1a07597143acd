// Block-based element pool; see BucketPool.h.
#include "velumo/graphics/tessellation/BucketPool.h"

#include <cstddef>
#include <new>

namespace velumo {

namespace {

// Items follow the block's link pointer; every record stored here holds
// pointers, so pointer alignment is enough.
constexpr uint32_t block_header_size = sizeof(void*);

bool add_block(BucketPool* pool) {
    const uint32_t bytes = pool->items_per_block * pool->item_size + block_header_size;
    void*          block = pool->allocator->alloc_fn(pool->allocator->user_data, bytes);
    if (block == nullptr) {
        return false;
    }
    *static_cast<void**>(block) = pool->blocks;
    pool->blocks                = block;

    char* first = static_cast<char*>(block) + block_header_size;
    void* next  = pool->free_list;
    for (uint32_t i = pool->items_per_block; i-- > 0;) {
        char* item                 = first + static_cast<size_t>(i) * pool->item_size;
        *reinterpret_cast<void**>(item) = next;
        next                       = item;
    }
    pool->free_list = next;
    return true;
}

} // namespace

BucketPool* pool_create(const TessAllocator* allocator, const char* name, uint32_t item_size,
                        uint32_t items_per_block) {
    void* memory = allocator->alloc_fn(allocator->user_data, sizeof(BucketPool));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* pool            = new (memory) BucketPool{};
    pool->item_size       = item_size < sizeof(void*) ? static_cast<uint32_t>(sizeof(void*)) : item_size;
    pool->items_per_block = items_per_block;
    pool->name            = name;
    pool->allocator       = allocator;
    if (!add_block(pool)) {
        allocator->free_fn(allocator->user_data, pool);
        return nullptr;
    }
    return pool;
}

void* pool_alloc(BucketPool* pool) {
    if (pool->free_list == nullptr || *static_cast<void**>(pool->free_list) == nullptr) {
        if (!add_block(pool)) {
            return nullptr;
        }
    }
    void* item      = pool->free_list;
    pool->free_list = *static_cast<void**>(item);
    return item;
}

void pool_free(BucketPool* pool, void* item) {
    *static_cast<void**>(item) = pool->free_list;
    pool->free_list            = item;
}

void pool_destroy(BucketPool* pool) {
    if (pool == nullptr) {
        return;
    }
    const TessAllocator* allocator = pool->allocator;
    void*                block     = pool->blocks;
    while (block != nullptr) {
        void* previous = *static_cast<void**>(block);
        allocator->free_fn(allocator->user_data, block);
        block = previous;
    }
    allocator->free_fn(allocator->user_data, pool);
}

} // namespace velumo
