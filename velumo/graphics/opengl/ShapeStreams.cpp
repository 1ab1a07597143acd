/*
 * Packs the vertices, matrices and instance records of one flush into three GL buffers and records
 * in each StreamItem where its data landed. Call create first, then upload_flush_data, which ends
 * by uploading the matrices it collected. Drawing then uses bind_block and
 * bind_instance_attributes with the first and block values left in the items, and fence_streams
 * marks all three streams. bound_block remembers the attached range so that repeated binds are
 * skipped.
 */
#include "velumo/graphics/opengl/ShapeStreams.h"

#include <glad/gl.h>

#include <cstring>

#include "velumo/graphics/UShape.h"
#include "velumo/graphics/Vertex.h"
#include "velumo/graphics/opengl/GLStateCache.h"

namespace velumo {

namespace {

// 256 matrices of 64 bytes fill exactly the 16384 bytes of BLOCK_BYTES, so the two constants have
// to change together.
constexpr uint32_t MATRICES_PER_BLOCK = 256;
constexpr uint32_t BLOCK_BYTES        = 16384;

bool is_instanced(const StreamItem& item) { return item.kind == 0 || item.kind == 1; }

void copy_instance_record(const UShape& shape, InstanceRecord& record) {
    std::memcpy(record.transform, shape.instance_transform.data(), sizeof(record.transform));
    std::memcpy(record.color, shape.instance_color, sizeof(record.color));
    std::memcpy(record.uv_rect, shape.instance_uv_rect, sizeof(record.uv_rect));
}

} // namespace

ShapeStreams::ShapeStreams() {
    vertex_stream.target       = GL_ARRAY_BUFFER;
    vertex_stream.element_size = sizeof(Vertex);
    vertex_stream.max_bytes    = MAX_STREAM_BYTES;
    transform_stream.target    = GL_UNIFORM_BUFFER;
    instance_stream.target       = GL_ARRAY_BUFFER;
    instance_stream.element_size = sizeof(InstanceRecord);
    instance_stream.max_bytes    = MAX_STREAM_BYTES;
}

void ShapeStreams::create() {
    vertex_stream.create(MAX_STREAM_BYTES);
    transform_stream.create(0);
    // The constructor gives the transform stream no element size, so the stride is read only after
    // its create. It is the distance between block starts and may differ from BLOCK_BYTES.
    block_stride = transform_stream.element_size;
    instance_stream.create(MAX_STREAM_BYTES);
    bound_block = 0; // create binds block 0 of the new transform buffer
}

void ShapeStreams::destroy() {
    instance_stream.destroy();
    transform_stream.destroy();
    vertex_stream.destroy();
    bound_block = -1;
}

// Counts first so that each stream is allocated once, then fills it in item order. Item blocks
// count from 0 within this flush until the last loop shifts them.
void ShapeStreams::upload_flush_data(std::vector<StreamItem>& items) {
    transforms.clear();
    uint64_t vertex_total   = 0;
    uint64_t instance_total = 0;
    for (const StreamItem& item : items) {
        if (is_instanced(item)) {
            instance_total += 1;
        } else {
            vertex_total += item.vertex_count;
        }
    }
    Vertex*  out  = nullptr;
    uint32_t base = 0;
    if (vertex_total > 0) {
        out = static_cast<Vertex*>(vertex_stream.allocate(static_cast<uint32_t>(vertex_total), base));
    }
    uint32_t v = base;
    uint32_t i = 0;
    for (StreamItem& item : items) {
        item.block = -1;
        if (is_instanced(item)) {
            item.first = i++;
            continue;
        }
        item.first = v;
        // Such an item writes nothing and does not advance v, so the next item gets the same
        // first.
        if (item.vertex_count == 0 || item.shape == nullptr) continue;
        const Vertex* source = item.shape->vertices.data() + item.first_in_shape;
        Vertex*       target = out + (v - base);
        // Shapes with their own shader are copied unchanged, keep their transform_id and stay at
        // block -1.
        if (item.shape->shader != nullptr) {
            std::memcpy(static_cast<void*>(target), source, sizeof(Vertex) * item.vertex_count);
        } else {
            const Mat4& model = item.shape->model_matrix;
            // Only the previous matrix is compared, so a run of shapes sharing one matrix stores
            // it once, while A, B, A stores three.
            if (transforms.empty() || std::memcmp(transforms.back().data(), model.data(), sizeof(Mat4)) != 0) {
                transforms.push_back(model);
            }
            const auto t  = static_cast<uint32_t>(transforms.size() - 1);
            item.block    = static_cast<int32_t>(t / MATRICES_PER_BLOCK);
            // Ids run from 1 to 256 within a block. The 300th matrix has t = 299, which gives
            // block 1 and id 44.
            const auto id = static_cast<uint16_t>(t % MATRICES_PER_BLOCK + 1);
            for (uint32_t k = 0; k < item.vertex_count; ++k) {
                target[k]              = source[k];
                target[k].transform_id = id;
            }
        }
        v += item.vertex_count;
    }
    if (vertex_total > 0) {
        vertex_stream.finish();
        bytes_uploaded += vertex_total * sizeof(Vertex);
    }
    if (instance_total > 0) {
        uint32_t ibase   = 0;
        auto*    records = static_cast<InstanceRecord*>(
            instance_stream.allocate(static_cast<uint32_t>(instance_total), ibase));
        for (StreamItem& item : items) {
            if (!is_instanced(item)) continue;
            if (item.shape != nullptr) copy_instance_record(*item.shape, records[item.first]);
            // Until here first was an index into this flush's records. Adding ibase makes it an
            // index into the whole buffer.
            item.first += ibase;
        }
        instance_stream.finish();
        bytes_uploaded += instance_total * sizeof(InstanceRecord);
    }
    const uint32_t b0 = upload_transforms();
    for (StreamItem& item : items) {
        // If the upload began at block 4, an item in block 1 of this flush ends up with block 5.
        if (item.block != -1) item.block += static_cast<int32_t>(b0);
    }
}

uint32_t ShapeStreams::upload_transforms() {
    // Forgetting the bound block forces the next bind_block to bind again, even for an equal
    // number.
    bound_block      = -1;
    const auto count = static_cast<uint32_t>(transforms.size());
    // Rounds up, so 257 matrices take 2 blocks and none take 0.
    const uint32_t blocks = (count + MATRICES_PER_BLOCK - 1) / MATRICES_PER_BLOCK;
    if (blocks == 0) return 0;
    uint32_t first = 0;
    auto*    out   = static_cast<uint8_t*>(transform_stream.allocate(blocks, first));
    for (uint32_t k = 0; k < blocks; ++k) {
        const uint32_t start = k * MATRICES_PER_BLOCK;
        // The last block may be partly filled: 300 matrices copy 256, then 44.
        const uint32_t n     = std::min(MATRICES_PER_BLOCK, count - start);
        std::memcpy(out + static_cast<size_t>(k) * block_stride, transforms[start].data(), n * sizeof(Mat4));
    }
    transform_stream.finish();
    return first;
}

void ShapeStreams::bind_block(int32_t block) {
    if (block == bound_block) return;
    OGL_bind_uniform_buffer_range(0, transform_stream.buffer, static_cast<intptr_t>(block) * block_stride,
                                  BLOCK_BYTES);
    bound_block = block;
}

// Instanced draws count from instance 0, so the starting record is put into the attribute offsets.
// The buffer is bound first because glVertexAttribPointer captures the current array buffer. A
// mat4 attribute takes four slots, here 2 to 5 at bytes 0, 16, 32 and 48, followed by colour at 64
// and the uv rectangle at 80.
void ShapeStreams::bind_instance_attributes(uint32_t first) {
    OGL_bind_buffer(GL_ARRAY_BUFFER, instance_stream.buffer);
    const size_t  base   = static_cast<size_t>(first) * sizeof(InstanceRecord);
    constexpr int stride = sizeof(InstanceRecord);
    for (GLuint column = 0; column < 4; ++column) {
        glVertexAttribPointer(2 + column, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + column * 16));
    }
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 64));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base + 80));
}

void ShapeStreams::fence_streams() {
    vertex_stream.fence();
    transform_stream.fence();
    instance_stream.fence();
}

} // namespace velumo
