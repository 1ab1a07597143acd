/*
 * Checks how shapes form a tree and who owns them. A shape has at most one parent: addChild()
 * hands it to the group, removeChild() hands it back to the caller, and deleting a root frees what
 * is still below it. Refused insertions log a warning and leave both sides as they were. The
 * remaining tests cover the order of a search by name and a chain so deep that a recursive walk
 * would run out of stack.
 */
#include <memory>

#include <gtest/gtest.h>

#include "ShapeTestSupport.h"
#include "graphics/core/ShapeRecords.h"
#include "support/LogCapture.h"
#include "velumo/shapes/PShape.h"

using namespace velumo;

namespace {

// The caller owns the new shape until addChild() takes it over.
PShape* named(const std::string& name) {
    auto* shape = new PShape();
    shape->name = name;
    return shape;
}

} // namespace

TEST(PShapeTree, AddChildAdoptsAndTurnsTheReceiverIntoAGroup) {
    PShape root;
    velumo_test::square(root, 0, 0, 1); // its vertices stay but are no longer drawn
    PShape* a = named("a");
    PShape* b = named("b");
    PShape* c = named("c");
    root.addChild(a);
    root.addChild(b);
    // Inserting at index 1 pushes b from 1 to 2, so the order becomes a, c, b.
    root.addChild(c, 1);
    EXPECT_EQ(root.kind, GROUP);
    EXPECT_EQ(root.vertices.size(), 4u);
    ASSERT_EQ(root.getChildCount(), 3);
    EXPECT_EQ(root.getChild(0), a);
    EXPECT_EQ(root.getChild(1), c);
    EXPECT_EQ(root.getChild(2), b);
    EXPECT_EQ(root.getChild(3), nullptr);
    EXPECT_EQ(root.getChild(-1), nullptr);
    EXPECT_EQ(root.getChildIndex(b), 2);
    EXPECT_EQ(root.getChildIndex(&root), -1);
    EXPECT_EQ(c->getParent(), &root);

    PShape* d = named("d");
    root.addChild(d, 99); // beyond the end: appended
    EXPECT_EQ(root.getChild(3), d);
}

TEST(PShapeTree, RefusedChildrenStayWhereTheyWereWithOneWarningEach) {
    velumo_test::LogCapture log;
    PShape first(GROUP);
    PShape second(GROUP);
    PShape* child = named("child");
    first.addChild(child);

    first.addChild(nullptr);
    second.addChild(child);
    second.addChild(child, 0);
    second.addChild(nullptr, 0);
    // The form with an index uses one message for both reasons of refusal, so the last two entries
    // are equal.
    const std::vector<std::string> expected{
        "PShape::addChild() called with nullptr",
        "PShape::addChild() child already has a parent; ignoring (single-parent invariant)",
        "PShape::addChild(who,index): null or already-parented child",
        "PShape::addChild(who,index): null or already-parented child",
    };
    ASSERT_EQ(log.warnings().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NE(log.warnings()[i].find(expected[i]), std::string::npos) << log.warnings()[i];
    }
    EXPECT_EQ(child->getParent(), &first);
    EXPECT_EQ(second.getChildCount(), 0);

    // removeChild() detaches the child without freeing it, so the pointer stays valid and the
    // second group can now adopt it.
    first.removeChild(0);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(first.getChildCount(), 0);
    second.addChild(child);
    EXPECT_EQ(child->getParent(), &second);
    first.removeChild(5); // out of range: nothing
}

TEST(PShapeTree, NoShapeCanBecomeItsOwnAncestor) {
    velumo_test::LogCapture log;
    auto   root   = std::make_unique<PShape>(GROUP);
    PShape* middle = new PShape(GROUP);
    PShape* leaf   = new PShape();
    root->addChild(middle);
    middle->addChild(leaf);

    root->addChild(root.get());
    // The root is already an ancestor of the leaf, so either form of addChild() would close a loop
    // root, middle, leaf, root.
    leaf->addChild(root.get());
    leaf->addChild(root.get(), 0);
    EXPECT_EQ(log.warnings().size(), 3u);
    EXPECT_TRUE(log.contains("no cycles"));
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(leaf->getChildCount(), 0);
    // A refused child must not turn the receiver into a group, as an accepted one would.
    EXPECT_EQ(leaf->kind, GEOMETRY);
    EXPECT_EQ(root->getChildCount(), 1);
    // bounds and drawing still terminate
    EXPECT_EQ(root->getWidth(), 0.0f);
}

TEST(PShapeTree, NameSearchPrefersTheNameTableThenEarlierSubtrees) {
    PShape  root(GROUP);
    PShape* first  = named("first");
    PShape* second = named("target");
    PShape* deep   = named("target");
    PShape* other  = named("other");
    first->addChild(deep);
    root.addChild(first);
    root.addChild(second);
    root.addChild(other);

    // a grandchild in the first subtree wins over a later child
    EXPECT_EQ(root.getChild("target"), deep);
    EXPECT_EQ(first->getChild("target"), deep);
    EXPECT_EQ(root.getChild("missing"), nullptr);
    root.name = "root";
    EXPECT_EQ(root.getChild("root"), nullptr); // its own name is not compared

    // The name table maps a name to a shape whatever that shape calls itself: this one is named
    // "other", yet it now answers to "target" ahead of both shapes that carry the name.
    root.addName("target", other);
    EXPECT_EQ(root.getChild("target"), other);
}

TEST(PShapeTree, DeletingAChildStillInATreeTakesItOut) {
    PShape  root(GROUP);
    PShape* a = named("a");
    PShape* b = named("b");
    root.addChild(a);
    root.addChild(b);
    // Measuring clears bounds_dirty, so the last assertion shows that the delete set it again.
    root.update_bounds();
    // The destructor unhooks the shape from its parent, which keeps the group from holding a
    // dangling pointer and freeing it a second time.
    delete a;
    ASSERT_EQ(root.getChildCount(), 1);
    EXPECT_EQ(root.getChild(0), b);
    EXPECT_TRUE(root.bounds_dirty);
}

// Under the address sanitizer a node freed twice or never fails this test.
TEST(PShapeTree, ATreeOfTreesIsFreedOnceThroughItsRoot) {
    auto* root = new PShape(GROUP);
    for (int i = 0; i < 4; ++i) {
        auto* branch = new PShape(GROUP);
        for (int j = 0; j < 3; ++j) {
            auto* subtree = new PShape(GROUP);
            auto* leaf    = new PShape();
            velumo_test::square(*leaf, static_cast<float>(i), static_cast<float>(j), 1);
            subtree->addChild(leaf);
            branch->addChild(subtree);
        }
        root->addChild(branch);
    }
    // moving a subtree between branches keeps one owner
    PShape* moved = root->getChild(0)->getChild(0);
    root->getChild(0)->removeChild(0);
    root->getChild(3)->addChild(moved);
    // a shape given back by removeChild belongs to the caller again
    PShape* taken = root->getChild(1)->getChild(2);
    root->getChild(1)->removeChild(2);
    // The squares are 1 wide and start at x = 0 to 3, so the box spans 0..4. Branches 0 and 1 each
    // gave up one subtree but still hold two, so the width is unaffected.
    EXPECT_FLOAT_EQ(root->getWidth(), 4.0f);
    // No longer reachable from the root, this subtree needs its own delete, which also frees the
    // leaf inside it.
    delete taken;
    delete root;
}

// Nesting as deep as a hostile file could make must not exhaust the stack
// in any walk over the tree.
TEST(PShapeTree, AVeryDeepChainIsMeasuredDrawnSearchedAndFreedWithoutRecursion) {
    // built from the bottom up, so that each addChild's ancestor walk is short
    auto* bottom = new PShape();
    velumo_test::square(*bottom, 0, 0, 2);
    bottom->name = "bottom";
    PShape* root = bottom;
    for (int i = 0; i < 200000; ++i) {
        auto* above = new PShape(GROUP);
        above->addChild(root);
        root = above;
    }
    // The square at the bottom is 2 wide, and the groups above add no transform, so the same width
    // must arrive at the top through 200000 levels.
    EXPECT_FLOAT_EQ(root->getWidth(), 2.0f);
    EXPECT_EQ(root->getChild("bottom"), bottom);
    velumo_test::DrawingSurface surface;
    root->draw(&surface);
    // Groups draw nothing of their own, and the bottom square has no outline by default, so its
    // fill is the single record.
    EXPECT_EQ(surface.shapes().size(), 1u);
    delete root;
}
