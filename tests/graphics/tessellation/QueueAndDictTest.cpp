// The sweep's two ordered containers: the event queue (sorted array plus
// heap) and the edge dictionary.
#include "velumo/graphics/tessellation/EdgeDict.h"
#include "velumo/graphics/tessellation/EventQueue.h"
#include "velumo/graphics/tessellation/TessGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <random>
#include <set>
#include <vector>

using namespace velumo;

namespace {

// Drives the sweep's event queue and edge dictionary directly, without running a tessellation. The
// queue tests share one order of calls: create, optional insertions, init, then a mix of
// insertion, deletion and extraction, and finally destroy with the allocator that created the
// queue. Both containers hand back the very pointers they were given, so the tests keep the
// vertices and integers alive in local storage and compare addresses where identity matters. The
// random test compares coordinates instead, because equal keys may come out in either order.
TessAllocator allocator_with_realloc(bool realloc) {
    TessAllocator a;
    a.alloc_fn = [](void*, uint32_t size) { return std::malloc(size); };
    // Left unset on request, so that a test can see what the queue does when its heap is full and
    // cannot grow.
    if (realloc) a.realloc_fn = [](void*, void* p, uint32_t size) { return std::realloc(p, size); };
    a.free_fn = [](void*, void* p) { std::free(p); };
    return a;
}

MeshVertex vertex_at(float s, float t) {
    MeshVertex v;
    v.s = s;
    v.t = t;
    return v;
}

} // namespace

TEST(EventQueue, EqualKeysComeOutTogetherWithTheHeapsFirst) {
    const TessAllocator a     = allocator_with_realloc(false);
    EventQueue*         queue = queue_create(&a, 16);
    MeshVertex          sorted_twin = vertex_at(1, 1), other = vertex_at(2, 0), heap_twin = vertex_at(1, 1);
    queue_insert(&a, queue, &other);
    queue_insert(&a, queue, &sorted_twin);
    ASSERT_TRUE(queue_init(&a, queue));
    // An insertion after init goes to the heap and gets a positive handle.
    EXPECT_GT(queue_insert(&a, queue, &heap_twin), 0);
    EXPECT_EQ(queue_minimum(queue), &heap_twin);
    EXPECT_EQ(queue_extract_min(queue), &heap_twin);
    EXPECT_EQ(queue_extract_min(queue), &sorted_twin);
    EXPECT_EQ(queue_extract_min(queue), &other);
    EXPECT_TRUE(queue_is_empty(queue));
    // An empty queue answers with nullptr; the extraction loop of the random test below ends on
    // this.
    EXPECT_EQ(queue_extract_min(queue), nullptr);
    queue_destroy(&a, queue);
}

TEST(EventQueue, DeletedSortedMinimumIsSkipped) {
    const TessAllocator a     = allocator_with_realloc(false);
    EventQueue*         queue = queue_create(&a, 16);
    MeshVertex          v0 = vertex_at(0, 0), v1 = vertex_at(1, 0), v2 = vertex_at(2, 0);
    queue_insert(&a, queue, &v2);
    // This handle is taken before init sorts the array and used after it, so sorting must not
    // change what it refers to.
    const int32_t h0 = queue_insert(&a, queue, &v0);
    queue_insert(&a, queue, &v1);
    ASSERT_TRUE(queue_init(&a, queue));
    queue_delete(queue, h0);
    EXPECT_EQ(queue_extract_min(queue), &v1);
    EXPECT_EQ(queue_extract_min(queue), &v2);
    queue_destroy(&a, queue);
}

TEST(EventQueue, HeapWithoutReallocRefusesTheFifthInsertionAtCapacityEight) {
    const TessAllocator a     = allocator_with_realloc(false);
    EventQueue*         queue = queue_create(&a, 8);
    // Init runs on an empty queue, so the insertions below all go to the heap and its capacity
    // alone decides the outcome.
    ASSERT_TRUE(queue_init(&a, queue));
    MeshVertex v[5] = {vertex_at(0, 0), vertex_at(1, 0), vertex_at(2, 0), vertex_at(3, 0), vertex_at(4, 0)};
    for (int i = 0; i < 4; ++i) EXPECT_NE(queue_insert(&a, queue, &v[i]), HANDLE_INVALID);
    EXPECT_EQ(queue_insert(&a, queue, &v[4]), HANDLE_INVALID);
    queue_destroy(&a, queue);

    const TessAllocator growing = allocator_with_realloc(true);
    queue                       = queue_create(&growing, 8);
    ASSERT_TRUE(queue_init(&growing, queue));
    for (int i = 0; i < 5; ++i) EXPECT_NE(queue_insert(&growing, queue, &v[i]), HANDLE_INVALID);
    // The five vertices were inserted in increasing s, so the order of v is the order of
    // extraction, and growing the heap must have kept every entry.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(queue_extract_min(queue), &v[i]);
    queue_destroy(&growing, queue);
}

// Random keys with many ties, deletions from both parts and insertions after
// init: extraction must yield exactly the live keys in vertex order.
TEST(EventQueue, RandomOperationsMatchASortedReference) {
    const TessAllocator    a = allocator_with_realloc(true);
    std::mt19937           rng(7);
    // The queue keeps pointers to these vertices. A deque leaves its elements in place on
    // push_back, where a vector would move them and leave the pointers dangling.
    std::deque<MeshVertex> store;
    auto                   make = [&]() -> MeshVertex* {
        // Only 400 different keys exist, while a round can create up to 499 vertices, so ties are
        // common.
        store.push_back(vertex_at(static_cast<float>(rng() % 20), static_cast<float>(rng() % 20)));
        return &store.back();
    };
    for (int round = 0; round < 20; ++round) {
        EventQueue* queue = queue_create(&a, 8);
        std::vector<std::pair<MeshVertex*, int32_t>> live;
        // Ranges from 0 to 199; at 0, init has nothing to sort and the round runs on the heap
        // alone.
        const int initial = static_cast<int>(rng() % 200);
        for (int i = 0; i < initial; ++i) {
            MeshVertex* v = make();
            live.push_back({v, queue_insert(&a, queue, v)});
            ASSERT_NE(live.back().second, HANDLE_INVALID);
        }
        ASSERT_TRUE(queue_init(&a, queue));
        for (int i = 0; i < 300; ++i) {
            if (rng() % 3 == 0 && !live.empty()) {
                const size_t k = rng() % live.size();
                queue_delete(queue, live[k].second);
                // The handle leaves the list together with its vertex, so no handle is deleted
                // twice.
                live.erase(live.begin() + static_cast<long>(k));
            } else {
                MeshVertex* v = make();
                live.push_back({v, queue_insert(&a, queue, v)});
                ASSERT_NE(live.back().second, HANDLE_INVALID);
            }
        }
        // Pairs compare by s first and then by t, which is the vertex order, and a multiset keeps
        // repeated keys.
        std::multiset<std::pair<float, float>> expected;
        for (auto& [v, h] : live) expected.insert({v->s, v->t});
        std::vector<std::pair<float, float>> extracted;
        while (MeshVertex* v = queue_extract_min(queue)) extracted.push_back({v->s, v->t});
        const std::vector<std::pair<float, float>> reference(expected.begin(), expected.end());
        EXPECT_EQ(extracted, reference);
        queue_destroy(&a, queue);
    }
}

namespace {
// Regions are opaque to the dictionary; here they stand for integers.
bool int_leq(TESStesselator*, DictKey a, DictKey b) {
    return *reinterpret_cast<int*>(a) <= *reinterpret_cast<int*>(b);
}
// Takes a reference because the key is the integer's address: the integer has to outlive the
// dictionary's use of it.
DictKey key(int& value) { return reinterpret_cast<DictKey>(&value); }
int     value(DictNode* node) { return *reinterpret_cast<int*>(node->key); }
} // namespace

TEST(EdgeDict, KeepsOrderAndSearchesFromTheBottom) {
    TessAllocator a    = allocator_with_realloc(false);
    EdgeDict*     dict = dict_create(&a, nullptr, int_leq);
    ASSERT_NE(dict, nullptr);
    // The null key is fine here just because an empty dictionary needs no comparison; int_leq
    // would dereference it.
    EXPECT_EQ(dict_search(dict, nullptr), &dict->head); // empty: the head
    int       values[] = {5, 1, 9, 3, 7};
    DictNode* nine     = nullptr;
    // Iterates by reference so that the keys point into the array and not at a loop copy.
    for (int& v : values) {
        DictNode* node = dict_insert(dict, key(v));
        if (v == 9) nine = node;
    }
    int two = 2;
    dict_insert_before(dict, nine, key(two)); // walks down from 9 to its place
    std::vector<int> order;
    // The list is circular through the head, so reaching the head again ends the walk.
    for (DictNode* n = dict_min(dict); n != &dict->head; n = dict_succ(n)) order.push_back(value(n));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 5, 7, 9}));
    int four = 4, ten = 10;
    // A search returns the first node whose key is not less than the one sought: 5 for 4, and the
    // head for 10, since nothing reaches it.
    EXPECT_EQ(value(dict_search(dict, key(four))), 5);
    EXPECT_EQ(dict_search(dict, key(ten)), &dict->head);
    dict_delete(dict, dict_search(dict, key(four)));
    EXPECT_EQ(value(dict_search(dict, key(four))), 7);
    // The node before the head holds the largest key, which is the 9 at values[2].
    EXPECT_EQ(dict->head.prev->key, key(values[2]));
    dict_destroy(&a, dict);
}
