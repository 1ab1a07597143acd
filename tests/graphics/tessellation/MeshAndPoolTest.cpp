// The element pool and the half-edge mesh: block hand-out order, the mesh
// operations' effect on the lists and rings, and the order of the vertex list
// that contour input produces (it decides tie-breaks and output order).
#include "velumo/graphics/tessellation/BucketPool.h"
#include "velumo/graphics/tessellation/TessMesh.h"
#include "velumo/graphics/tessellation/TesselatorState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace velumo;

namespace {

TessAllocator system_allocator() {
    TessAllocator a;
    a.alloc_fn   = [](void*, uint32_t size) { return std::malloc(size); };
    a.realloc_fn = [](void*, void* p, uint32_t size) { return std::realloc(p, size); };
    a.free_fn    = [](void*, void* p) { std::free(p); };
    return a;
}

// The list is circular and v_head is its sentinel, so the walk ends on returning to it and an
// empty mesh counts 0. The face and edge counters work the same way.
int count_vertices(const TessMesh* m) {
    int n = 0;
    for (const MeshVertex* v = m->v_head.next; v != &m->v_head; v = v->next) ++n;
    return n;
}
int count_faces(const TessMesh* m) {
    int n = 0;
    for (const MeshFace* f = m->f_head.next; f != &m->f_head; f = f->next) ++n;
    return n;
}
int count_edges(const TessMesh* m) {
    int n = 0;
    // The sentinel here is a pair of half-edges, linked through its member e. An edge and its sym
    // are counted once.
    for (const MeshHalfEdge* e = m->e_head.e.next; e != &m->e_head.e; e = e->next) ++n;
    return n;
}

struct MeshFixture : ::testing::Test {
    // Must be declared before mesh: members are initialised in order, and mesh_create is given
    // this object's address.
    TessAllocator allocator = system_allocator();
    TessMesh*     mesh      = mesh_create(&allocator);
    ~MeshFixture() override { mesh_destroy(&allocator, mesh); }
};

} // namespace

TEST(BucketPool, SixteenthItemComesFromTheFirstPlaceOfANewBlock) {
    TessAllocator allocator = system_allocator();
    BucketPool*   pool      = pool_create(&allocator, "test", 24, 16);
    ASSERT_NE(pool, nullptr);
    std::vector<char*> items;
    for (int i = 0; i < 15; ++i) items.push_back(static_cast<char*>(pool_alloc(pool)));
    for (int i = 1; i < 15; ++i) EXPECT_EQ(items[i] - items[i - 1], 24) << "items of a block in address order";
    // Saved before the next request, because pool->blocks moves on to the newest block.
    char* first_block = static_cast<char*>(pool->blocks);
    char* sixteenth   = static_cast<char*>(pool_alloc(pool));
    char* new_block   = static_cast<char*>(pool->blocks);
    EXPECT_NE(new_block, first_block);
    // A block starts with one pointer-sized word and its items follow, so the first place lies
    // just past that word.
    EXPECT_EQ(sixteenth, new_block + sizeof(void*));
    // A freed item is the next one handed out.
    pool_free(pool, items[3]);
    // The freed place is in the first block, yet it is reused ahead of the unused places in the
    // newer one.
    EXPECT_EQ(pool_alloc(pool), items[3]);
    pool_destroy(pool);
}

TEST_F(MeshFixture, LoopOfOneVertexGrowsBySplittingAndKeepsTwoFaces) {
    MeshHalfEdge* e = mesh_make_edge(mesh);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(mesh_splice(mesh, e, e)); // splicing with itself changes nothing
    EXPECT_EQ(count_vertices(mesh), 2);
    // Joining the edge's two ends merges its two vertices into one and closes a loop, which
    // separates an inside face from an outside one.
    ASSERT_TRUE(mesh_splice(mesh, e, e->sym));
    EXPECT_EQ(count_vertices(mesh), 1);
    EXPECT_EQ(count_faces(mesh), 2);
    EXPECT_EQ(count_edges(mesh), 1);
    // Each split adds one vertex and one edge but no face: 1 + 4 = 5 of both, still with 2 faces,
    // so V - E + F stays 5 - 5 + 2 = 2.
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(mesh_split_edge(mesh, e), nullptr);
        e = e->lnext;
    }
    EXPECT_EQ(count_vertices(mesh), 5);
    EXPECT_EQ(count_edges(mesh), 5);
    EXPECT_EQ(count_faces(mesh), 2);
    EXPECT_TRUE(mesh_is_valid(mesh));
}

TEST_F(MeshFixture, DeletingAnIsolatedEdgeRemovesItsVerticesAndFace) {
    MeshHalfEdge* keep = mesh_make_edge(mesh);
    MeshHalfEdge* gone = mesh_make_edge(mesh);
    ASSERT_TRUE(keep && gone);
    ASSERT_TRUE(mesh_delete_edge(mesh, gone));
    // Two separate edges start with 4 vertices, 2 faces and 2 edges, so what remains is exactly
    // the share of the kept edge.
    EXPECT_EQ(count_vertices(mesh), 2);
    EXPECT_EQ(count_faces(mesh), 1);
    EXPECT_EQ(count_edges(mesh), 1);
    EXPECT_TRUE(mesh_is_valid(mesh));
}

TEST_F(MeshFixture, ConnectSplitsAFaceAndFlipTurnsTheDiagonal) {
    // A square loop a-b-c-d, split by the diagonal a-c, then flipped to b-d.
    MeshHalfEdge* e = mesh_make_edge(mesh);
    ASSERT_TRUE(mesh_splice(mesh, e, e->sym));
    // The loop starts with one edge, so three splits make the four sides. The walk ends on the
    // fourth side, and one more lnext wraps round to the first.
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(mesh_split_edge(mesh, e), nullptr);
        e = e->lnext;
    }
    e                         = e->lnext; // back to the first edge
    MeshVertex*   a           = e->org;
    MeshVertex*   b           = e->dst();
    MeshVertex*   c           = e->lnext->lnext->org;
    MeshVertex*   d           = e->lnext->lnext->lnext->org;
    // The new edge runs from the end of the first argument to the origin of the second. It cuts
    // one side of the loop in two, taking the faces from 2 to 3.
    MeshHalfEdge* diagonal    = mesh_connect(mesh, e->lnext, e); // from c to a
    ASSERT_NE(diagonal, nullptr);
    EXPECT_EQ(count_faces(mesh), 3);
    EXPECT_TRUE((diagonal->org == c && diagonal->dst() == a) || (diagonal->org == a && diagonal->dst() == c));
    EXPECT_TRUE(mesh_is_valid(mesh));
    // The flip needs a triangle on both sides of the edge, here a-b-c and a-c-d; the outer face
    // keeps its four sides.
    mesh_flip_edge(mesh, diagonal);
    EXPECT_TRUE(mesh_is_valid(mesh));
    EXPECT_TRUE((diagonal->org == b && diagonal->dst() == d) || (diagonal->org == d && diagonal->dst() == b));
    // Three lnext steps leading back to the start show that each side of the flipped edge is still
    // a triangle.
    EXPECT_EQ(diagonal->lnext->lnext->lnext, diagonal);
    EXPECT_EQ(diagonal->sym->lnext->lnext->lnext, diagonal->sym);
}

TEST(TessMeshOrder, ContourInputListsEachContourFromItsSecondVertex) {
    TESStesselator* tess = tessNewTess(nullptr);
    const float     a[]  = {0, 0, 1, 0, 1, 1};
    const float     b[]  = {5, 5, 6, 5, 6, 6, 5, 6};
    tessAddContour(tess, 2, a, 8, 3);
    tessAddContour(tess, 2, b, 8, 4);
    std::vector<int32_t> order;
    // Read before any run, so this is the order made by contour input alone. Indices continue
    // across contours: the triangle has 0 to 2 and the square 3 to 6, and each contour's first
    // vertex, 0 and 3, comes last in its group.
    for (MeshVertex* v = tess->mesh->v_head.next; v != &tess->mesh->v_head; v = v->next) order.push_back(v->idx);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 0, 4, 5, 6, 3}));
    EXPECT_TRUE(mesh_is_valid(tess->mesh));
    tessDeleteTess(tess);
}
