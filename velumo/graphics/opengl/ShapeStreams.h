#pragma once
// The shape renderer's three stream buffers and the per-flush upload that
// fills them: vertices (with their transform ids patched while
// copying), instance records, and Transforms blocks of model matrices.
//
// One range per stream per flush: upload_flush_data writes every item of the
// flush, the renderer draws, then fence_streams fences the three ranges.
// A batched item's vertices carry transform id t mod 256 + 1 of block t / 256
// for the t-th distinct model matrix (neighbours with byte-equal matrices
// share one slot). Main thread only, with the context current.
#include <cstdint>
#include <vector>

#include "velumo/graphics/Matrix4.h"
#include "velumo/graphics/opengl/StreamBuffer.h"

namespace velumo {

struct UShape;

// What the upload reads and writes of one draw item of a flush.
struct StreamItem {
    int32_t       kind           = 2;       // 0 and 1 instanced, above 1 vertex items
    const UShape* shape          = nullptr; // vertices or instance record, model matrix, custom shader
    uint32_t      first_in_shape = 0;       // first vertex of the shape that the item draws
    uint32_t      vertex_count   = 0;
    uint32_t      first          = 0; // written: first element of the item in its stream
    int32_t       block          = -1; // written: Transforms block of the item, -1 for none
};

struct ShapeStreams {
    // a renderer draws a flush in parts of at most CHUNK_BYTES per array stream; a stream grows to
    // MAX_STREAM_BYTES at most (two parts), and a single larger request gets storage of its own size
    static constexpr uint64_t CHUNK_BYTES      = 33554432; // 32 MiB
    static constexpr uint64_t MAX_STREAM_BYTES = 2 * CHUNK_BYTES;

    StreamBuffer      vertex_stream;
    StreamBuffer      transform_stream;
    StreamBuffer      instance_stream;
    std::vector<Mat4> transforms; // the flush's distinct model matrices
    int32_t           bound_block     = -1;
    uint32_t          block_stride    = 0;
    uint64_t          bytes_uploaded  = 0; // the frame's counter

    ShapeStreams();
    // creates the vertex, transform and instance streams, in that order
    void     create();
    void     destroy();
    void     upload_flush_data(std::vector<StreamItem>& items);
    // writes the Transforms blocks; the first block's element index (0 when there is none)
    uint32_t upload_transforms();
    // binds block `block` of the transform stream to binding point 0 when it changes
    void     bind_block(int32_t block);
    // instance attributes 2 to 7 from element `first` on (a unit mesh's vertex array bound)
    void     bind_instance_attributes(uint32_t first);
    void     fence_streams();
};

} // namespace velumo
