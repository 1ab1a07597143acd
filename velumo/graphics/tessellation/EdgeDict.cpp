// Ordered list of active regions; see EdgeDict.h.
#include "velumo/graphics/tessellation/EdgeDict.h"

#include <algorithm>
#include <new>

namespace velumo {

// Keeps keys in a sorted ring closed by a sentinel: head is linked in like any node, and its null
// key ends both walks, so stored keys must be non-null. The order comes from leq, called with
// frame, and is consulted when inserting and searching, so keys already linked must keep their
// relative order. Nodes come from node_pool and go back to it on deletion or reset.
EdgeDict* dict_create(TessAllocator* allocator, TESStesselator* frame, DictLeq leq) {
    void* memory = allocator->alloc_fn(allocator->user_data, sizeof(EdgeDict));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* dict      = new (memory) EdgeDict{};
    dict->head.key  = nullptr;
    dict->head.next = &dict->head;
    dict->head.prev = &dict->head;
    dict->frame     = frame;
    dict->leq       = leq;
    // The clamped size is written back to the caller's allocator: 0 becomes 16, 10000 becomes
    // 4096.
    allocator->dict_bucket_size = std::clamp(allocator->dict_bucket_size, 16, 4096);
    dict->node_pool = pool_create(allocator, "Dict", sizeof(DictNode), allocator->dict_bucket_size);
    if (dict->node_pool == nullptr) {
        allocator->free_fn(allocator->user_data, dict);
        return nullptr;
    }
    return dict;
}

void dict_destroy(const TessAllocator* allocator, EdgeDict* dict) {
    if (dict == nullptr) {
        return;
    }
    pool_destroy(dict->node_pool);
    allocator->free_fn(allocator->user_data, dict);
}

void dict_reset(EdgeDict* dict) {
    dict->head.next = &dict->head;
    dict->head.prev = &dict->head;
    pool_reset(dict->node_pool);
}

DictNode* dict_insert_before(EdgeDict* dict, DictNode* node, DictKey key) {
    // Walks down to the first key not above the new one, so the new node lands above an equal key.
    // With keys 10, 20, 40, inserting 30 from head stops at 20.
    do {
        node = node->prev;
    } while (node->key != nullptr && !dict->leq(dict->frame, node->key, key));

    void* memory = pool_alloc(dict->node_pool);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* new_node       = new (memory) DictNode{};
    new_node->key        = key;
    new_node->next       = node->next;
    node->next->prev     = new_node;
    new_node->prev       = node;
    node->next           = new_node;
    return new_node;
}

DictNode* dict_insert(EdgeDict* dict, DictKey key) { return dict_insert_before(dict, &dict->head, key); }

void dict_delete(EdgeDict* dict, DictNode* node) {
    node->next->prev = node->prev;
    node->prev->next = node->next;
    pool_free(dict->node_pool, node);
}

DictNode* dict_search(EdgeDict* dict, DictKey key) {
    DictNode* node = &dict->head;
    // Stops at the lowest key not below the given one; past the top that is head, with its null
    // key.
    do {
        node = node->next;
    } while (node->key != nullptr && !dict->leq(dict->frame, key, node->key));
    return node;
}

} // namespace velumo
