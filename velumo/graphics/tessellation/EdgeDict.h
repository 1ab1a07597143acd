#pragma once
// Edge dictionary of the sweep: the active regions crossing the sweep line,
// kept in order from bottom to top in a circular doubly linked list.
//
// A list rather than a balanced tree: the sweep almost always knows a
// neighbouring node, and insertion walks down from it (dict_insert_before), so
// the typical cost is a step or two. Only a vertex with no processed edges
// searches from the bottom.
#include "velumo/graphics/tessellation/BucketPool.h"

namespace velumo {

struct ActiveRegion;
struct TESStesselator;

using DictKey = ActiveRegion*;
using DictLeq = bool (*)(TESStesselator* frame, DictKey a, DictKey b);

struct DictNode {
    DictKey   key  = nullptr;
    DictNode* next = nullptr; // towards the top
    DictNode* prev = nullptr; // towards the bottom
};

struct EdgeDict {
    DictNode        head;
    TESStesselator* frame     = nullptr;
    BucketPool*     node_pool = nullptr;
    DictLeq         leq       = nullptr;
};

EdgeDict* dict_create(TessAllocator* allocator, TESStesselator* frame, DictLeq leq);
void      dict_destroy(const TessAllocator* allocator, EdgeDict* dict);
// Empties the dictionary for reuse, keeping one block of its node pool.
void      dict_reset(EdgeDict* dict);
DictNode* dict_insert_before(EdgeDict* dict, DictNode* node, DictKey key);
DictNode* dict_insert(EdgeDict* dict, DictKey key);
void      dict_delete(EdgeDict* dict, DictNode* node);
DictNode* dict_search(EdgeDict* dict, DictKey key);

inline DictNode* dict_min(EdgeDict* dict) { return dict->head.next; }
inline DictNode* dict_succ(DictNode* node) { return node->next; }
inline DictNode* dict_pred(DictNode* node) { return node->prev; }
inline DictKey   dict_key(DictNode* node) { return node->key; }

} // namespace velumo
