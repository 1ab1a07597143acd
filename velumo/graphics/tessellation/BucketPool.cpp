// Block-based element pool; see BucketPool.h.
#include "velumo/graphics/tessellation/BucketPool.h"

#include <cstddef>
#include <new>

namespace velumo {

namespace {

// Items follow the block's link pointer; every record stored here holds
// pointers, so pointer alignment is enough.
constexpr uint32_t block_header_size = sizeof(void*);

// The link overwrites the item's first bytes, so a freed item does not keep its contents.
void push(void*& list, void* item) {
    *static_cast<void**>(item) = list;
    list                       = item;
}

// The list must not be empty, as its head is read without a check.
void* pop(void*& list) {
    void* item = list;
    list       = *static_cast<void**>(item);
    return item;
}

// Whether at least two items are free, counting without walking.
bool has_two_free(const BucketPool* pool) {
    int count = 0;
    if (pool->free_list != nullptr) {
        count += *static_cast<void* const*>(pool->free_list) != nullptr ? 2 : 1;
    }
    if (count < 2 && pool->fresh_next < pool->fresh_end) {
        count += (pool->fresh_end - pool->fresh_next) / static_cast<std::ptrdiff_t>(pool->item_size) >= 2 ? 2 : 1;
    }
    if (count < 2 && pool->older_free != nullptr) {
        count += *static_cast<void* const*>(pool->older_free) != nullptr ? 2 : 1;
    }
    return count >= 2;
}

// Links the new block in front of the others and makes its items the fresh range. When the
// allocation fails, nothing in the pool has changed yet.
bool add_block(BucketPool* pool) {
    const uint32_t bytes = pool->items_per_block * pool->item_size + block_header_size;
    void*          block = pool->allocator->alloc_fn(pool->allocator->user_data, bytes);
    if (block == nullptr) {
        return false;
    }
    *static_cast<void**>(block) = pool->blocks;
    pool->blocks                = block;

    // Whatever was still free (at most one item) now follows the new block's
    // items; keep it in hand-out order behind them.
    void* reversed = nullptr;
    while (pool->free_list != nullptr) push(reversed, pop(pool->free_list));
    while (pool->fresh_next < pool->fresh_end) {
        push(reversed, pool->fresh_next);
        pool->fresh_next += pool->item_size;
    }
    while (pool->older_free != nullptr) push(reversed, pop(pool->older_free));
    while (reversed != nullptr) push(pool->older_free, pop(reversed));

    pool->fresh_next = static_cast<char*>(block) + block_header_size;
    pool->fresh_end  = pool->fresh_next + static_cast<size_t>(pool->items_per_block) * pool->item_size;
    return true;
}

} // namespace

// Allocates the pool record and a first block; if the block fails, the record is released again.
// The allocator is kept as a pointer and has to outlive the pool, which frees through it.
BucketPool* pool_create(const TessAllocator* allocator, const char* name, uint32_t item_size,
                        uint32_t items_per_block) {
    void* memory = allocator->alloc_fn(allocator->user_data, sizeof(BucketPool));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* pool            = new (memory) BucketPool{};
    // A free item holds a link, so it needs room for a pointer: a request for 4 bytes becomes 8 on
    // a 64-bit platform.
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

void* pool_alloc_slow(BucketPool* pool) {
    // With one item left a block is added first, and that item then waits in older_free behind the
    // new ones. If the block cannot be had, the result is null even though one item may still be
    // free.
    if (!has_two_free(pool) && !add_block(pool)) {
        return nullptr;
    }
    if (pool->free_list != nullptr) {
        return pop(pool->free_list);
    }
    if (pool->fresh_next < pool->fresh_end) {
        void* item = pool->fresh_next;
        pool->fresh_next += pool->item_size;
        return item;
    }
    // Only reached with the other two sources empty, so the items counted above are in older_free.
    return pop(pool->older_free);
}

// The item goes to the front and is reused first. It must come from this pool and not be free
// already, or the list could link back to itself.
void pool_free(BucketPool* pool, void* item) { push(pool->free_list, item); }

void pool_destroy(BucketPool* pool) {
    if (pool == nullptr) {
        return;
    }
    const TessAllocator* allocator = pool->allocator;
    void*                block     = pool->blocks;
    while (block != nullptr) {
        // The link to the next block lies inside this one, so it is read before the block is
        // released.
        void* previous = *static_cast<void**>(block);
        allocator->free_fn(allocator->user_data, block);
        block = previous;
    }
    allocator->free_fn(allocator->user_data, pool);
}

void pool_reset(BucketPool* pool) {
    void* newest = pool->blocks;
    if (newest == nullptr) {
        return;
    }
    void* older = *static_cast<void**>(newest);
    while (older != nullptr) {
        void* previous = *static_cast<void**>(older);
        pool->allocator->free_fn(pool->allocator->user_data, older);
        older = previous;
    }
    *static_cast<void**>(newest) = nullptr;
    // Both lists may point into released blocks, so they are cleared and the whole newest block
    // becomes fresh again. Items handed out before the reset must no longer be used.
    pool->free_list              = nullptr;
    pool->older_free             = nullptr;
    pool->fresh_next             = static_cast<char*>(newest) + block_header_size;
    pool->fresh_end = pool->fresh_next + static_cast<size_t>(pool->items_per_block) * pool->item_size;
}

} // namespace velumo
