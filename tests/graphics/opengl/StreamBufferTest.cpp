// The shape renderer's stream buffers on a real context: many flushes per
// frame wrap the rings and wait on their fences, and every shape still lands
// where its model matrix puts it, mapped or through the staging copy; the
// storage grows by the factor of 8 and Transforms blocks split at 256.
#include <glad/gl.h>

#include <memory>

#include "GLTestContext.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/PShader.h"
#include "velumo/graphics/UShape.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"
#include "velumo/graphics/opengl/ShaderRoles.h"
#include "velumo/graphics/opengl/ShapeStreams.h"

namespace velumo_test {
namespace {

using namespace velumo;

// The picture is 8 x 4 = 32 pixels on a side and holds 64 cells.
constexpr int GRID = 8; // cells per side
constexpr int CELL = 4; // pixels per cell
constexpr int SIZE = GRID * CELL;

// a distinct colour per cell index
std::vector<uint8_t> cell_colour(int cell) {
    // Cell 63 gives 229, 129, 27. From cell 72 on red passes 255 and the cast wraps it modulo 256;
    // since it moves by 3 per cell, two cells fewer than 256 apart still differ in red.
    return {static_cast<uint8_t>(40 + cell * 3), static_cast<uint8_t>(255 - cell * 2),
            static_cast<uint8_t>((cell * 37) % 256), 255};
}

// a shape covering one cell, placed only by its model matrix
UShape cell_shape(int cell, int cell_pixels, int size) {
    // Clip space is 2 wide, so a cell of 4 pixels in a picture of 32 is 2 x 4 / 32 = 0.25 wide.
    const float step = 2.0f * cell_pixels / size;
    const std::vector<uint8_t> c = cell_colour(cell);
    UShape shape;
    // The corners are the same for all cells, from 0 to step, so a shape drawn with another
    // shape's matrix lands on the wrong cell and the pixel check sees it.
    shape.vertices = clip_rect(0, 0, step, step, c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f);
    const int per_row = size / cell_pixels;
    shape.model_matrix = mat4_identity();
    // Elements 12 and 13 hold the x and y translation. With 8 cells per row, cell 9 is column 1,
    // row 1, and starts at -1 + 0.25 = -0.75 both ways.
    shape.model_matrix[12] = -1.0f + step * static_cast<float>(cell % per_row);
    shape.model_matrix[13] = -1.0f + step * static_cast<float>(cell / per_row);
    return shape;
}

// The parameter is the value for allow_mapping: true lets the streams map their buffers, false
// sends the data through the staging copy.
class StreamBufferTest : public GLTest, public ::testing::WithParamInterface<bool> {
protected:
    ShapeStreams             streams;
    std::unique_ptr<PShader> shader;
    uint32_t                 vertex_array = 0;

    // The streams can be created only once GLTest::SetUp() has run, since they need its context.
    void SetUp() override {
        GLTest::SetUp();
        streams.create();
        glGenVertexArrays(1, &vertex_array);
        // The attribute layout is recorded in the bound vertex array together with the buffer
        // bound at that moment, so both binds come first. flush() never sets the layout again and
        // relies on the buffer keeping its name as the storage grows.
        OGL_bind_vertex_array(vertex_array);
        OGL_bind_buffer(GL_ARRAY_BUFFER, streams.vertex_stream.buffer);
        opengl_gpu_backend().enable_vertex_attributes();
        shader = create_builtin_program(SHADER_ROLE_COLOR);
        ASSERT_NE(shader, nullptr);
        const GLuint block = glGetUniformBlockIndex(shader->program(), "Transforms");
        ASSERT_NE(block, GL_INVALID_INDEX);
        // Ties the shader's block to the binding point where bind_block() places the matrices of
        // an item.
        glUniformBlockBinding(shader->program(), block, TRANSFORMS_BINDING_POINT);
        shader->use();
        // With an identity here the model matrix alone decides where a shape lands.
        shader->set_uniform("u_view_projection_matrix", mat4_identity());
    }

    // GL objects are released while the context still exists, so GLTest::TearDown() comes last.
    void TearDown() override {
        shader.reset();
        OGL_bind_vertex_array(0);
        OGL_delete_vertex_array(vertex_array);
        streams.destroy();
        GLTest::TearDown();
    }

    // one flush: upload the shapes, draw each item with its block, fence
    void flush(std::vector<UShape>& shapes) {
        // Only the shape and its vertex count are filled in; upload_flush_data() writes back
        // first, the start in the vertex ring, and block, which the draws below need.
        std::vector<StreamItem> items;
        for (UShape& shape : shapes) {
            StreamItem item;
            item.shape        = &shape;
            item.vertex_count = static_cast<uint32_t>(shape.vertices.size());
            items.push_back(item);
        }
        streams.upload_flush_data(items);
        OGL_bind_vertex_array(vertex_array);
        for (const StreamItem& item : items) {
            streams.bind_block(item.block);
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(item.first), static_cast<GLsizei>(item.vertex_count));
        }
        // The fence must follow the draws that read the data. Placed earlier, it could signal
        // before they finish, and a later flush would overwrite vertices still in use.
        streams.fence_streams();
    }

    // Samples the middle pixel of each cell, away from the edges: for cell 9 at 4 pixels and 8 per
    // row, x = y = 1 x 4 + 2 = 6.
    void expect_cells(int count, int cell_pixels, int size) {
        const std::vector<uint8_t> pixels = read_pixels(size, size);
        const int                  per_row = size / cell_pixels;
        for (int cell = 0; cell < count; ++cell) {
            const int x = (cell % per_row) * cell_pixels + cell_pixels / 2;
            const int y = (cell / per_row) * cell_pixels + cell_pixels / 2;
            ASSERT_EQ(pixel_at(pixels, size, x, y), cell_colour(cell)) << "cell " << cell;
        }
    }
};

TEST_P(StreamBufferTest, ManyFlushesPerFrameKeepEveryShapesData) {
    // Set before the first flush, so that all uploads of the test take the same path.
    streams.vertex_stream.allow_mapping    = GetParam();
    streams.transform_stream.allow_mapping = GetParam();
    make_framebuffer(SIZE, SIZE);
    for (int frame = 0; frame < 3; ++frame) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        // one shape per flush: the rings wrap every 8 flushes and wait on their own fences
        for (int cell = 0; cell < GRID * GRID; ++cell) {
            std::vector<UShape> shapes{cell_shape(cell, CELL, SIZE)};
            flush(shapes);
        }
        // The pixels are read only after all 64 flushes of the frame, so a range overwritten too
        // early would show as a wrong or missing cell.
        expect_cells(GRID * GRID, CELL, SIZE);
    }
    // The capacity is unchanged after 3 x 64 = 192 flushes: the ring was reused, not grown. It
    // holds 8 ranges of 6 vertices, hence at most 8 fences.
    EXPECT_EQ(streams.vertex_stream.capacity, 48u); // 8 x the 6 vertices of one flush
    EXPECT_LE(streams.vertex_stream.pending.size(), 8u);
}

// 300 matrices fill one block of 256 and put 44 in the next.
TEST_P(StreamBufferTest, MoreThan256MatricesSpanTwoBlocks) {
    streams.vertex_stream.allow_mapping    = GetParam();
    streams.transform_stream.allow_mapping = GetParam();
    constexpr int cells = 300;
    constexpr int size  = 40; // 20 x 20 cells of 2 pixels
    make_framebuffer(size, size);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<UShape> shapes;
    for (int cell = 0; cell < cells; ++cell) shapes.push_back(cell_shape(cell, 2, size));
    std::vector<StreamItem> items;
    // The pointers are taken only once shapes is complete, as a push_back could move its elements.
    for (UShape& shape : shapes) items.push_back({2, &shape, 0, static_cast<uint32_t>(shape.vertices.size())});
    streams.upload_flush_data(items);
    EXPECT_EQ(streams.transforms.size(), 300u);
    // Blocks are compared with that of the first item, since the flush may start anywhere in the
    // ring.
    EXPECT_EQ(items[255].block - items[0].block, 0);
    EXPECT_EQ(items[256].block - items[0].block, 1);
    // Drawn here and not through flush(), which keeps its items to itself; the checks above need
    // their block numbers.
    for (const StreamItem& item : items) {
        streams.bind_block(item.block);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(item.first), static_cast<GLsizei>(item.vertex_count));
    }
    streams.fence_streams();
    expect_cells(cells, 2, size);
}

// Runs each TEST_P twice, with names ending in Mapped and Staged.
INSTANTIATE_TEST_SUITE_P(MappedAndStaged, StreamBufferTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Mapped" : "Staged";
                         });

class StreamStorageTest : public GLTest {};

TEST_F(StreamStorageTest, StorageGrowsEightfoldAndWrapsToTheStart) {
    ShapeStreams streams;
    streams.create();
    StreamBuffer& s     = streams.vertex_stream;
    // 99 is none of the expected positions, so a matching result proves that allocate() wrote it.
    uint32_t      first = 99;
    // Follows the order of a real flush, allocate, finish, fence, but writes no data, as only
    // positions and sizes are checked.
    auto one_flush      = [&](uint32_t n) {
        void* out = s.allocate(n, first);
        EXPECT_NE(out, nullptr);
        s.finish();
        s.fence();
        return first;
    };
    EXPECT_EQ(one_flush(100), 0u);
    // 8 x 100 elements; at 64 bytes each that is the 51200 below.
    EXPECT_EQ(s.capacity, 800u);
    EXPECT_EQ(s.size_bytes, 51200u);
    EXPECT_EQ(one_flush(100), 100u);
    EXPECT_EQ(one_flush(900), 0u); // grown: the old fences are gone, it starts at 0
    // 900 does not fit in 800, so the storage becomes 8 x 900.
    EXPECT_EQ(s.capacity, 7200u);
    EXPECT_EQ(s.pending.size(), 1u);

    // a ring that wraps waits only for the fences overlapping the new range
    s.cursor = 7150;
    // 7150 + 100 passes the capacity of 7200, so the range moves to 0..99, which overlaps the
    // pending 0..899.
    EXPECT_EQ(one_flush(100), 0u);
    EXPECT_EQ(s.pending.size(), 1u); // the 900-vertex range was waited for and replaced

    streams.destroy();
}

TEST_F(StreamStorageTest, TransformStreamStartsWithFourBlocks) {
    ShapeStreams streams;
    streams.create();
    StreamBuffer& t = streams.transform_stream;
    GLint alignment = 0;
    glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &alignment);
    // A block is bound by its offset in the buffer, and GL demands that uniform offsets be
    // multiples of this alignment.
    EXPECT_EQ(t.element_size % static_cast<uint32_t>(alignment), 0u);
    // 16384 bytes are 256 matrices of 64. The subtraction is unsigned, so a smaller element would
    // wrap to a huge number and fail as well; the check thus bounds the padding from both sides.
    EXPECT_LT(t.element_size - 16384u, static_cast<uint32_t>(alignment));
    EXPECT_EQ(streams.block_stride, t.element_size);
    EXPECT_EQ(t.capacity, 4u);
    uint32_t first = 0;
    t.allocate(1, first);
    t.finish();
    t.fence();
    // One block would fit in the 4, yet the storage grows: the capacity has to be at least 8 times
    // the request. In the same way 5 blocks lead to 40 below.
    EXPECT_EQ(t.capacity, 8u);
    t.allocate(5, first);
    t.finish();
    t.fence();
    EXPECT_EQ(t.capacity, 40u);
    streams.destroy();
}

TEST_F(StreamStorageTest, InstancedShapesStreamOnlyInstanceRecords) {
    make_framebuffer(SIZE, SIZE);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    ShapeStreams streams;
    streams.create();
    std::unique_ptr<PShader> shader = create_builtin_program(SHADER_ROLE_INSTANCED_COLOR);
    ASSERT_NE(shader, nullptr);
    shader->use();
    shader->set_uniform("u_view_projection_matrix", mat4_identity());

    // the unit quad with its instance attributes
    GLuint mesh_array = 0;
    glGenVertexArrays(1, &mesh_array);
    OGL_bind_vertex_array(mesh_array);
    GLuint mesh = 0;
    glGenBuffers(1, &mesh);
    // In this order a triangle strip covers the quad with two triangles.
    const float corners[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    OGL_bind_buffer(GL_ARRAY_BUFFER, mesh);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    // A divisor of 1 advances these attributes once per instance instead of once per vertex. Where
    // they read from is left to bind_instance_attributes(), as the position in the stream is known
    // only after the upload.
    for (GLuint a = 2; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }

    // Sized in advance, because the items keep pointers to its elements.
    std::vector<UShape> shapes(GRID * GRID);
    std::vector<StreamItem> items;
    const float step = 2.0f / GRID;
    for (int cell = 0; cell < GRID * GRID; ++cell) {
        UShape& s       = shapes[cell];
        s.instance_kind = INSTANCE_UNIT_RECT;
        s.instance_transform     = mat4_identity();
        // Elements 0 and 5 scale the unit quad down to one cell, 0.25 of clip space; 12 and 13
        // then move it into place.
        s.instance_transform[0]  = step;
        s.instance_transform[5]  = step;
        s.instance_transform[12] = -1.0f + step * static_cast<float>(cell % GRID);
        s.instance_transform[13] = -1.0f + step * static_cast<float>(cell / GRID);
        const std::vector<uint8_t> c = cell_colour(cell);
        for (int k = 0; k < 4; ++k) s.instance_color[k] = c[k] / 255.0f;
        items.push_back({0, &s, 0, 4});
    }
    streams.upload_flush_data(items);
    EXPECT_EQ(streams.vertex_stream.capacity, 0u); // nothing reserved for vertices
    EXPECT_TRUE(streams.transforms.empty());
    // The records of one flush lie one after another, so pointing at the first lets a single draw
    // cover all 64. mesh_array must be bound, as it stores these pointers.
    streams.bind_instance_attributes(items[0].first);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(items.size()));
    streams.fence_streams();

    const std::vector<uint8_t> pixels = read_pixels(SIZE, SIZE);
    for (int cell = 0; cell < GRID * GRID; ++cell) {
        const int x = (cell % GRID) * CELL + CELL / 2;
        const int y = (cell / GRID) * CELL + CELL / 2;
        ASSERT_EQ(pixel_at(pixels, SIZE, x, y), cell_colour(cell)) << "cell " << cell;
    }
    shader->unbind();
    OGL_bind_vertex_array(0);
    OGL_delete_vertex_array(mesh_array);
    OGL_delete_buffer(mesh);
    streams.destroy();
}

} // namespace
} // namespace velumo_test
