#pragma once
// Fixed-size element pool for the tessellator's small records (half-edge pairs,
// vertices, faces, active regions, dictionary nodes, edge-stack entries).
//
// Items are never given back to the allocator one by one: freed items go to the
// front of a free list and whole blocks are released only when the pool is
// destroyed. That is what lets an abandoned tessellation release everything by
// destroying its pools, without walking a half-changed mesh.
// `pool_alloc` keeps the last free item in reserve and adds a block first when
// only one is left; the tessellator's block counts rely on that behaviour.
// A new block is not threaded item by item: its untouched remainder is handed
// out by address (fresh_next..fresh_end), which hands out items in the same
// order as a threaded list but keeps a small tessellation from touching every
// byte of its (large) first blocks.
#include "velumo/graphics/tessellation/Tessellator.h"

#include <cstddef>
#include <cstdint>

namespace velumo {

struct BucketPool {
    // The free items in hand-out order are: free_list (items freed since the
    // last block was added, last freed first), then the fresh items of the
    // newest block, then older_free (what was free when that block came).
    void*                free_list      = nullptr;
    char*                fresh_next     = nullptr;
    char*                fresh_end      = nullptr;
    void*                older_free     = nullptr;
    void*                blocks         = nullptr;
    uint32_t             item_size      = 0;
    uint32_t             items_per_block = 0;
    const char*          name           = "";
    const TessAllocator* allocator      = nullptr;
};

BucketPool* pool_create(const TessAllocator* allocator, const char* name, uint32_t item_size,
                        uint32_t items_per_block);
// The general case of pool_alloc: adds a block when fewer than two items are free.
void*       pool_alloc_slow(BucketPool* pool);

// Inline fast path: the tessellator takes an item for almost every step.
inline void* pool_alloc(BucketPool* pool) {
    void* item = pool->free_list;
    if (item != nullptr && *static_cast<void**>(item) != nullptr) {
        pool->free_list = *static_cast<void**>(item);
        return item;
    }
    if (item == nullptr && pool->fresh_end - pool->fresh_next >= 2 * static_cast<std::ptrdiff_t>(pool->item_size)) {
        item = pool->fresh_next;
        pool->fresh_next += pool->item_size;
        return item;
    }
    return pool_alloc_slow(pool);
}
void        pool_free(BucketPool* pool, void* item);
void        pool_destroy(BucketPool* pool);
// Makes every item free again, keeping only the newest block.
void        pool_reset(BucketPool* pool);

} // namespace velumo
