// Box and sphere: the records they hand over, the unit meshes' vertex
// counts, normals, winding and texture coordinates, and sphereDetail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShapeRecords.h"
#include "velumo/graphics/GraphicsConstants.h"

using namespace velumo;
using velumo_test::DrawingSurface;
using velumo_test::Point;
using velumo_test::summaries;

namespace {

// Only x, y and z are subtracted: positions carry a fourth component of 1, which has no place in a
// direction.
Point sub(const float* a, const float* b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point cross(const Point& a, const Point& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
float dot(const Point& a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float length(const Point& a) { return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]); }

// the triangle's area vector, whose direction follows its corner order
Point area_vector(const Vertex& a, const Vertex& b, const Vertex& c) {
    // Both edges start at a, so swapping b and c negates the result. Its length is twice the area:
    // (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
    return cross(sub(b.position, a.position), sub(c.position, a.position));
}

} // namespace

TEST(Box, FillTrianglesAndQuadEdgesInTheirColours) {
    DrawingSurface p;
    p.fill_color = {0.2f, 0.3f, 0.4f, 1.0f};
    p.stroke_color = {0.6f, 0.7f, 0.8f, 1.0f};
    p.box(10);
    // Six faces of two triangles give 36 fill vertices, and six faces of four corners give 24 for
    // the edges. The assertion is fatal because both records are indexed below.
    ASSERT_EQ(summaries(p.shapes()), (std::vector<std::string>{"17 fill closed 36", "20 stroke closed 24"}));
    const UShape& fill  = p.shapes()[0];
    const UShape& edges = p.shapes()[1];
    EXPECT_TRUE(fill.closed_primitive_3d);
    EXPECT_FALSE(edges.closed_primitive_3d);
    for (const Vertex& v : fill.vertices) EXPECT_EQ(v.color[1], 0.3f);
    for (const Vertex& v : edges.vertices) EXPECT_EQ(v.color[1], 0.7f);
    // The closed flag belongs to the fill record alone: the surface's own flag must be down again,
    // or it would mark later shapes too.
    EXPECT_FALSE(p.closed_primitive_3d);
    EXPECT_EQ(p.shape_kind, POLYGON);

    p.shapes().clear();
    p.noStroke();
    p.box(10);
    EXPECT_EQ(summaries(p.shapes()), (std::vector<std::string>{"17 fill closed 36"}));
}

TEST(Box, SizeComesFromTheModelMatrixWhichIsRestored) {
    DrawingSurface p;
    p.translate(100, 0);
    // Taken after the translation, so a box that reset the matrix to identity instead of restoring
    // it would fail.
    const Mat4 before = p.model_matrix;
    p.box(2, 4, 6);
    EXPECT_EQ(p.model_matrix, before);
    EXPECT_TRUE(p.matrix_stack.empty());
    ASSERT_EQ(p.shapes().size(), 2u);
    float corner[4];
    // The mesh corner at 0.5 is scaled first, then moved: 100 + 0.5 * 2 = 101, 0.5 * 4 = 2, 0.5 *
    // 6 = 3. The other order would put x at 201.
    transform_point_mat4(p.shapes()[0].model_matrix, 0.5f, 0.5f, 0.5f, 1, corner);
    EXPECT_FLOAT_EQ(corner[0], 101);
    EXPECT_FLOAT_EQ(corner[1], 2);
    EXPECT_FLOAT_EQ(corner[2], 3);
    // the unit mesh itself is not scaled
    for (const Vertex& v : p.shapes()[0].vertices) EXPECT_EQ(std::fabs(v.position[0]), 0.5f);
}

TEST(Box, FacesPointOutwardsAndTurnCounterClockwiseAroundTheirNormals) {
    DrawingSurface p;
    ASSERT_EQ(p.box_fill_vertices.size(), 36u);
    ASSERT_EQ(p.box_stroke_vertices.size(), 24u);
    for (size_t t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        const Vertex* tri = &p.box_fill_vertices[3 * t];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(length({tri[k].normal[0], tri[k].normal[1], tri[k].normal[2]}), 1.0f);
            EXPECT_EQ(tri[k].normal[3], 0.0f);
            EXPECT_EQ(tri[k].position[3], 1.0f);
            // on the face the normal points out of: the corner's offset along it is half the side
            EXPECT_EQ(dot({tri[k].normal[0], tri[k].normal[1], tri[k].normal[2]}, tri[k].position), 0.5f);
        }
        // Strictly positive, so a triangle without area fails as well as one wound the wrong way.
        EXPECT_GT(dot(area_vector(tri[0], tri[1], tri[2]), tri[0].normal), 0.0f);
    }
    // each face's texture runs over the whole image, corner by corner
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Four consecutive vertices make one face, so i % 4 is the corner within it: vertex 5 is the
    // second corner of the second face and expects (1, 0).
    for (size_t i = 0; i < 24; ++i) {
        EXPECT_EQ(p.box_stroke_vertices[i].tex_coord[0], uv[i % 4][0]) << i;
        EXPECT_EQ(p.box_stroke_vertices[i].tex_coord[1], uv[i % 4][1]) << i;
    }
}

TEST(Sphere, DetailSetsTheBandsAndSlicesOfTheMesh) {
    struct Case {
        int    u, v;
        int    stored_u, stored_v;
        size_t vertices;
    };
    // Each of the u * v quads takes two triangles, six vertices: 20 x 10 gives 1200. Details of 1
    // x 1 are raised to 3 x 2, hence 36.
    const Case cases[] = {
        {1, 1, 3, 2, 36}, {8, 8, 8, 8, 384}, {20, 10, 20, 10, 1200}, {15, 15, 15, 15, 1350},
    };
    DrawingSurface p;
    EXPECT_EQ(p.sphere_vertices.size(), 1350u); // built with the surface
    // The cases share one surface, so a mesh that was appended to instead of rebuilt would show in
    // the next count.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << " x " << c.v);
        if (c.u == c.v) {
            p.sphereDetail(c.u);
        } else {
            p.sphereDetail(c.u, c.v);
        }
        EXPECT_EQ(p.sphere_detail_u, c.stored_u);
        EXPECT_EQ(p.sphere_detail_v, c.stored_v);
        EXPECT_EQ(p.sphere_vertices.size(), c.vertices);
    }
}

TEST(Sphere, MeshLiesOnTheUnitSphereWithOutwardNormalsAndWinding) {
    DrawingSurface p;
    // Unequal details, so that swapping bands and slices would change the counts checked below.
    p.sphereDetail(20, 10);
    const auto& mesh = p.sphere_vertices;
    const Vertex& first = mesh[0];
    EXPECT_EQ(first.position[0], 0.0f);
    EXPECT_EQ(first.position[1], 1.0f);
    EXPECT_EQ(first.position[2], 0.0f);
    EXPECT_EQ(first.tex_coord[0], 0.0f);
    EXPECT_EQ(first.tex_coord[1], 0.0f);
    // Each minimum starts at the top of the range and each maximum at the bottom, so the mesh
    // itself has to reach both ends.
    float min_v = 1, max_v = 0, min_u = 1, max_u = 0;
    size_t degenerate = 0;
    for (size_t i = 0; i < mesh.size(); ++i) {
        const Vertex& v = mesh[i];
        const Point   position{v.position[0], v.position[1], v.position[2]};
        ASSERT_NEAR(length(position), 1.0f, 1e-6f) << i;
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(v.normal[k], v.position[k], 1e-6f) << i;
        EXPECT_EQ(v.normal[3], 0.0f);
        // v runs from 0 at +y to 1 at -y
        EXPECT_NEAR(v.tex_coord[1], std::acos(std::clamp(v.position[1], -1.0f, 1.0f)) / M_PI, 1e-5) << i;
        min_v = std::min(min_v, v.tex_coord[1]);
        max_v = std::max(max_v, v.tex_coord[1]);
        min_u = std::min(min_u, v.tex_coord[0]);
        max_u = std::max(max_u, v.tex_coord[0]);
        if (i % 3 == 0) {
            const Point area = area_vector(mesh[i], mesh[i + 1], mesh[i + 2]);
            // Two corners on the same pole leave an area vector of about zero, with no direction
            // to test. Only the winding check is skipped; the vertex checks above have already
            // run.
            if (length(area) < 1e-6f) {
                ++degenerate; // the pole triangles collapse and stay in the mesh
                continue;
            }
            // On a sphere around the origin a corner's position is also its outward direction.
            EXPECT_GT(dot(area, mesh[i].position), 0.0f) << "triangle " << i / 3;
        }
    }
    EXPECT_EQ(min_v, 0.0f);
    EXPECT_EQ(max_v, 1.0f);
    EXPECT_EQ(min_u, 0.0f);
    EXPECT_EQ(max_u, 1.0f);
    EXPECT_EQ(degenerate, 2u * 20); // one per quad of the two polar bands
    // in the first band the second triangle of each quad has both pole corners
    for (size_t quad = 0; quad < 20; ++quad) {
        // A quad is six vertices and its second triangle starts at the fourth, so quad 1 is read
        // from vertex 9.
        const Vertex* second = &mesh[6 * quad + 3];
        EXPECT_EQ(second[0].position[1], 1.0f);
        EXPECT_EQ(second[1].position[1], 1.0f);
    }
}

TEST(Sphere, IsOneTriangleRecordScaledByTheModelMatrix) {
    DrawingSurface p;
    p.sphereDetail(6, 4);
    p.fill_color = {0.5f, 0.5f, 0.5f, 1.0f};
    p.noStroke();
    const Mat4 before = p.model_matrix;
    p.sphere(5);
    // 6 x 4 quads of six vertices make 144.
    ASSERT_EQ(summaries(p.shapes()), (std::vector<std::string>{"17 fill open 144"}));
    const UShape& shape = p.shapes()[0];
    EXPECT_TRUE(shape.closed_primitive_3d);
    EXPECT_EQ(shape.vertices[0].color[0], 0.5f);
    EXPECT_EQ(shape.vertices[5].normal[0], p.sphere_vertices[5].normal[0]);
    EXPECT_EQ(shape.model_matrix[0], 5.0f);
    EXPECT_EQ(shape.model_matrix[5], 5.0f);
    EXPECT_EQ(shape.model_matrix[10], 5.0f);
    EXPECT_EQ(p.model_matrix, before);
    EXPECT_FALSE(p.closed_primitive_3d);

    p.shapes().clear();
    p.stroke_color   = {0, 0, 0, 0.5f};
    // The stroke was turned off above, and setting its colour field does not turn it on again.
    p.stroke_enabled = true;
    p.sphere(1, 2, 3);
    ASSERT_EQ(summaries(p.shapes()), (std::vector<std::string>{"17 fill open 144", "17 stroke open 144"}));
    // The fill's own alpha is 1, so the flag on its record can only come from the stroke's 0.5.
    EXPECT_TRUE(p.shapes()[0].transparent); // the stroke's alpha marks the whole shape
    EXPECT_EQ(p.shapes()[0].model_matrix[5], 2.0f);
}

TEST(Sphere, MinimalSurfaceBuildsNoMeshes) {
    velumo::PGraphics minimal(true);
    EXPECT_TRUE(minimal.box_fill_vertices.empty());
    EXPECT_TRUE(minimal.sphere_vertices.empty());
}

TEST(Box, FinishesItsOwnRecordsSoTheImmediateOrderDoesNotFlushAfterIt) {
    DrawingSurface p;
    p.shape_render_order = SHAPE_RENDER_ORDER_IMMEDIATE;
    p.box(1);
    EXPECT_EQ(p.renderer.trace(), "SS");
    p.sphere(1);
    // The trace runs on from the box: its SS comes first, then the sphere adds SSF, ending in the
    // flush that the box does without.
    EXPECT_EQ(p.renderer.trace(), "SSSSF");
}
