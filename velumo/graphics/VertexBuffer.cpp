// VertexBuffer: lazy creation, upload with 1 MiB of headroom, and one draw
// call per draw, all through the installed GpuBackend and its binding cache.
//
// Invariant: `created` implies a GPU buffer name (and a vertex array name
// when use_vao); `gpu_capacity` is the vertex count of the GPU storage, so an
// upload of n vertices reuses it while n <= capacity <= n + 16,384.
#include "velumo/graphics/VertexBuffer.h"

#include <cstring>
#include <utility>

#include "velumo/core/Logging.h"
#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/GraphicsConstants.h"

namespace velumo {

namespace {
constexpr int32_t PRIMITIVE_TRIANGLES = 4; // GL_TRIANGLES, the mapping of shape kind TRIANGLES
constexpr int64_t VERTEX_BYTES        = static_cast<int64_t>(sizeof(Vertex));
} // namespace

VertexBuffer::VertexBuffer() : draw_mode(PRIMITIVE_TRIANGLES) {}

VertexBuffer::VertexBuffer(VertexBuffer&& other) noexcept : draw_mode(PRIMITIVE_TRIANGLES) { take_over(other); }

VertexBuffer& VertexBuffer::operator=(VertexBuffer&& other) noexcept {
    if (this == &other) return *this;
    release_gpu_objects();
    vertices.clear();
    vertices.shrink_to_fit();
    take_over(other);
    return *this;
}

VertexBuffer::~VertexBuffer() { release_gpu_objects(); }

void VertexBuffer::take_over(VertexBuffer& other) {
    vertices              = std::move(other.vertices);
    vbo                   = std::exchange(other.vbo, 0u);
    vao                   = std::exchange(other.vao, 0u);
    use_vao               = std::exchange(other.use_vao, false);
    attributes_configured = std::exchange(other.attributes_configured, false);
    created               = std::exchange(other.created, false);
    gpu_capacity          = std::exchange(other.gpu_capacity, 0);
    dirty                 = std::exchange(other.dirty, false);
    transparent           = std::exchange(other.transparent, false);
    draw_mode             = std::exchange(other.draw_mode, PRIMITIVE_TRIANGLES);
    other.vertices.clear();
}

void VertexBuffer::release_gpu_objects() {
    // no back end: no usable context, so the names are only forgotten
    GpuBackend* gpu = gpu_backend();
    if (gpu != nullptr) {
        if (vbo != 0) gpu->delete_buffer(vbo);
        if (use_vao && vao != 0) gpu->delete_vertex_array(vao);
    }
    vbo                   = 0;
    vao                   = 0;
    created               = false;
    attributes_configured = false;
    gpu_capacity          = 0;
}

void VertexBuffer::add_vertices(const std::vector<Vertex>& list) {
    vertices.insert(vertices.end(), list.begin(), list.end());
    dirty = true;
}

void VertexBuffer::add_vertex(const Vertex& vertex) {
    vertices.push_back(vertex);
    dirty = true;
}

void VertexBuffer::clear() {
    vertices.clear();
    dirty = true;
}

void VertexBuffer::set_draw_mode(int mode, bool is_shape_kind) {
    if (!is_shape_kind) {
        draw_mode = mode;
        return;
    }
    GpuBackend* gpu = gpu_backend();
    if (gpu != nullptr) {
        draw_mode = gpu->draw_mode(mode);
        return;
    }
    // without a back end, the same mapping as the OpenGL back end for the kinds it maps
    switch (mode) {
        case TRIANGLES: draw_mode = 4; break;
        case TRIANGLE_STRIP: draw_mode = 5; break;
        case TRIANGLE_FAN: draw_mode = 6; break;
        case POINTS: draw_mode = 0; break;
        case LINES: draw_mode = 1; break;
        case LINE_STRIP: draw_mode = 3; break;
        case LINE_LOOP: draw_mode = 2; break;
        default: draw_mode = mode; break;
    }
}

bool VertexBuffer::needs_reallocation(int32_t count) const {
    return gpu_capacity < count || gpu_capacity > count + HEADROOM_VERTICES;
}

bool VertexBuffer::is_oversized(int32_t count) const { return count + HEADROOM_VERTICES < gpu_capacity; }

void VertexBuffer::check_vao_support() {
    GpuBackend* gpu   = gpu_backend();
    int         major = 0;
    int         minor = 0;
    gpu->context_version(major, minor);
    if (major > 3 || (major == 3 && minor > 2)) {
        use_vao = true;
    } else if (gpu->has_extension("GL_ARB_vertex_array_object")) {
        use_vao = true;
    }
}

bool VertexBuffer::create() {
    if (created) return true;
    GpuBackend* gpu = gpu_backend();
    if (gpu == nullptr) return false;
    check_vao_support();
    vbo = gpu->create_buffer();
    if (vbo == 0) {
        error("Failed to generate VBO");
        return false;
    }
    if (use_vao) {
        vao = gpu->create_vertex_array();
        if (vao == 0) {
            error("Failed to generate VAO");
            gpu->delete_buffer(vbo);
            vbo     = 0;
            use_vao = false;
            return false;
        }
    }
    created = true;
    return true;
}

void VertexBuffer::configure_attributes() {
    if (vbo == 0) {
        error("Attempting to set vertex attributes with invalid VBO");
        return;
    }
    gpu_backend()->enable_vertex_attributes();
}

void VertexBuffer::upload(int32_t count) {
    GpuBackend*  gpu   = gpu_backend();
    const size_t bytes = static_cast<size_t>(count) * sizeof(Vertex);
    if (!needs_reallocation(count)) {
        gpu->write_array_buffer(0, bytes, vertices.data());
        return;
    }
    // the whole storage with headroom and no data, then only the defined bytes
    const int64_t storage = static_cast<int64_t>(bytes) + HEADROOM_BYTES;
    gpu->allocate_array_buffer(static_cast<size_t>(storage));
    if (bytes > 0) gpu->write_array_buffer(0, bytes, vertices.data());
    gpu_capacity = static_cast<int32_t>(storage / VERTEX_BYTES);
}

void VertexBuffer::update() {
    if (gpu_backend() == nullptr) return; // no usable context: wait for one
    if (!created && !create()) return;
    dirty = false;
    if (vertices.empty()) return;
    GpuBackend* gpu = gpu_backend();
    if (use_vao && vao != 0) gpu->bind_vertex_array(vao);
    if (vbo == 0) {
        error("Invalid VBO in update()");
        return;
    }
    gpu->bind_array_buffer(vbo, true);
    const auto count = static_cast<int32_t>(vertices.size());
    upload(count);
    if (!attributes_configured) {
        attributes_configured = true;
        configure_attributes(); // recorded in the vertex array object when there is one
    }
    if (use_vao && vao != 0) gpu->bind_vertex_array(0);
    gpu->bind_array_buffer(0, false);
}

void VertexBuffer::draw() {
    if (gpu_backend() == nullptr) return; // no usable context: wait for one
    if (!created && !create()) return;
    if (vertices.empty()) return;
    if (dirty) update();
    GpuBackend* gpu   = gpu_backend();
    const auto  count = static_cast<int32_t>(vertices.size());
    gpu->note_framebuffer_changed();
    if (use_vao) {
        if (vao == 0) return;
        gpu->bind_vertex_array(vao);
        gpu->draw_arrays(draw_mode, 0, count);
        gpu->bind_vertex_array(0);
        return;
    }
    if (vbo == 0) return;
    gpu->bind_array_buffer(vbo, false);
    gpu->enable_vertex_attributes();
    gpu->draw_arrays(draw_mode, 0, count);
    gpu->disable_vertex_attributes();
    gpu->bind_array_buffer(0, false);
}

} // namespace velumo
