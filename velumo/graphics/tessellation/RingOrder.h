#pragma once
// Cyclic order of the outline's nodes while holes are bridged to it: every
// node carries a 64-bit label, and walking the ring forward the labels grow,
// modulo 2^64, so that label(x) - label(origin) (unsigned) is x's place in
// a walk starting at origin. Bridging inserts a run of nodes between two
// neighbours, which share the gap between their labels; when a gap is too
// narrow the whole ring is relabelled. Unlinking a node needs nothing.
//
// This lets the triangulator know the order in which a walk over the
// outline would meet a few nodes without walking it.
#include "velumo/graphics/tessellation/NodePool.h"

#include <cstddef>
#include <cstdint>

namespace velumo {

// Labels the ring of `start` evenly over the whole 64-bit range, leaving room
// for about `capacity` nodes.
void label_ring(EarNode* start, size_t capacity);

// Labels the `count` nodes that now follow `a` (up to the node after them,
// which kept its label), relabelling the ring when they do not fit.
void label_inserted_run(EarNode* a, size_t count, size_t capacity);

// x's place in a walk over the ring that starts at origin (origin itself 0).
inline uint64_t walk_position(const EarNode* x, const EarNode* origin) { return x->ring_label - origin->ring_label; }

} // namespace velumo
