#pragma once
// VertexBuffer: a list of Vertex records in CPU memory mirrored in one GPU
// array buffer (with a vertex array object where the context has them), so
// that retained geometry is uploaded once and drawn many times.
//
// GPU objects are created lazily by the first draw, through the installed
// GpuBackend (GpuBackend.h): a buffer may be filled before any context
// exists, and one destroyed while no back end is installed releases nothing.
// The buffer touches no program or uniform: its drawer binds those. Uploads
// allocate the buffer's whole size with no data and copy only the vertices
// that exist, so nothing is read past the vertex list. Main thread only.
#include <cstdint>
#include <vector>

#include "velumo/graphics/Vertex.h"

namespace velumo {

class VertexBuffer {
public:
    static constexpr int32_t HEADROOM_BYTES    = 0x100000; // 1 MiB: 16,384 spare vertices
    static constexpr int32_t HEADROOM_VERTICES = HEADROOM_BYTES / static_cast<int32_t>(sizeof(Vertex));

    std::vector<Vertex> vertices;
    uint32_t            vbo                   = 0;
    uint32_t            vao                   = 0;
    bool                use_vao               = false;
    bool                attributes_configured = false;
    bool                created               = false;
    int32_t             gpu_capacity          = 0; // vertices the GPU buffer holds
    bool                dirty                 = false;
    bool                transparent           = false; // set by the owner when a vertex is translucent
    int32_t             draw_mode;                     // a GL primitive; GL_TRIANGLES at construction

    VertexBuffer();
    VertexBuffer(VertexBuffer&& other) noexcept;
    VertexBuffer& operator=(VertexBuffer&& other) noexcept;
    VertexBuffer(const VertexBuffer&)            = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    ~VertexBuffer();

    void add_vertices(const std::vector<Vertex>& list);
    void add_vertex(const Vertex& vertex);
    void clear(); // keeps the storage and the GPU buffer
    // mode is a shape kind (mapped to its GL primitive) or, with is_shape_kind false, a GL primitive
    void set_draw_mode(int mode, bool is_shape_kind = true);

    // creates the GPU objects once; false while they cannot exist
    bool create();
    // uploads the vertices (run by draw when dirty)
    void update();
    // draws every vertex with the caller's program; creates and uploads first when needed
    void draw();

    bool needs_reallocation(int32_t count) const; // capacity below count or more than the headroom above it
    bool is_oversized(int32_t count) const;       // capacity more than the headroom above count

private:
    void check_vao_support();
    void configure_attributes();
    void upload(int32_t count);
    void release_gpu_objects();
    void take_over(VertexBuffer& other);
};

} // namespace velumo
