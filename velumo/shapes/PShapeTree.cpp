// The shape tree: adopting, finding and giving back children, and the name
// table (see PShape.h).
//
// The invariant every operation keeps: a shape has at most one parent, and
// following parents from any shape ends at a root. A child that already has
// a parent, or that would become its own ancestor, is refused with a warning
// and stays with whoever owned it.
#include "velumo/core/Logging.h"
#include "velumo/shapes/PShape.h"

namespace velumo {

bool PShape::is_cycle(const PShape* child) const {
    for (const PShape* up = this; up != nullptr; up = up->parent_) {
        if (up == child) return true;
    }
    return false;
}

void PShape::adopt(PShape* child, int index) {
    kind           = GROUP;
    child->parent_ = this;
    std::unique_ptr<PShape> owned(child);
    if (index >= 0 && index < getChildCount()) {
        children_.insert(children_.begin() + index, std::move(owned));
    } else {
        children_.push_back(std::move(owned));
    }
    markChanged();
}

void PShape::addChild(PShape* child) {
    if (child == nullptr) {
        warning("PShape::addChild() called with nullptr");
        return;
    }
    if (child->parent_ != nullptr) {
        warning("PShape::addChild() child already has a parent; ignoring (single-parent invariant)");
        return;
    }
    if (is_cycle(child)) {
        warning("PShape::addChild() child is this shape or one of its ancestors; ignoring (no cycles)");
        return;
    }
    adopt(child, -1);
}

void PShape::addChild(PShape* child, int index) {
    if (child == nullptr || child->parent_ != nullptr) {
        warning("PShape::addChild(who,index): null or already-parented child");
        return;
    }
    if (is_cycle(child)) {
        warning("PShape::addChild(who,index): child is this shape or one of its ancestors; ignoring (no cycles)");
        return;
    }
    adopt(child, index);
}

PShape* PShape::getChild(int index) const {
    if (index < 0 || index >= getChildCount()) return nullptr;
    return children_[static_cast<size_t>(index)].get();
}

int PShape::getChildIndex(const PShape* child) const {
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) return static_cast<int>(i);
    }
    return -1;
}

void PShape::removeChild(int index) {
    if (index < 0 || index >= getChildCount()) return;
    auto    position = children_.begin() + index;
    PShape* child    = position->release();
    children_.erase(position);
    child->parent_ = nullptr;
    markChanged();
}

void PShape::forget_child(PShape* child) {
    const int index = getChildIndex(child);
    if (index < 0) return;
    removeChild(index);
}

PShape* PShape::getChild(const std::string& child_name) const {
    // Pre-order with a stack of its own: at each shape its name table first,
    // then each child's own name before that child's subtree.
    auto from_table = [&](const PShape* shape) -> PShape* {
        if (shape->name_table.empty()) return nullptr;
        const auto found = shape->name_table.find(child_name);
        return found != shape->name_table.end() ? found->second : nullptr;
    };
    if (PShape* listed = from_table(this)) return listed;
    std::vector<PShape*> stack;
    auto push_children = [&](const PShape* shape) {
        for (size_t i = shape->children_.size(); i > 0; --i) {
            if (shape->children_[i - 1] != nullptr) stack.push_back(shape->children_[i - 1].get());
        }
    };
    push_children(this);
    while (!stack.empty()) {
        PShape* shape = stack.back();
        stack.pop_back();
        if (shape->name == child_name) return shape;
        if (PShape* listed = from_table(shape)) return listed;
        push_children(shape);
    }
    return nullptr;
}

void PShape::addName(const std::string& entry_name, PShape* shape) { name_table[entry_name] = shape; }

} // namespace velumo
