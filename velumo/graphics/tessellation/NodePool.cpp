// Block allocation of ear-clipping nodes; see NodePool.h.
#include "velumo/graphics/tessellation/NodePool.h"

#include <algorithm>

namespace velumo {

NodePool::~NodePool() { reset(block_size_); }

void NodePool::open_block() {
    // Nodes have no constructor: allocate() writes every field of a node it
    // hands out, so a block is left uninitialised.
    current_block_ = new EarNode[block_size_];
    blocks_.push_back(current_block_);
    index_in_block_ = 0;
}

void NodePool::reset(size_t n) {
    for (EarNode* block : blocks_) delete[] block;
    blocks_.clear();
    block_size_     = std::max<size_t>(1, n);
    current_block_  = nullptr;
    index_in_block_ = block_size_;
}

} // namespace velumo
