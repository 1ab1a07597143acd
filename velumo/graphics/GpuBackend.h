#pragma once
// The seam between the graphics core's GPU objects (PShader, VertexBuffer)
// and the renderer that owns the GPU context.
//
// The graphics core never includes GL: PShader and VertexBuffer call this
// interface, which the OpenGL back end (graphics/opengl/GpuBackendOpenGL)
// implements and installs once its loader is loaded and its context is
// current, and removes before the context goes away. The installed back end
// is the "context is usable" flag: while none is installed, shaders and
// vertex buffers make no GPU call at all, so an object built before the
// context exists waits, and one destroyed after shutdown releases nothing on
// the GPU and does not crash.
//
// Main thread only. Binds go through the renderer's state cache, so binding
// the name that is already bound issues nothing; deletes keep that cache true.
#include <cstddef>
#include <cstdint>
#include <string>

namespace velumo {

// shader stages, numbered as their GL enums so that messages show the GL numbers
inline constexpr uint32_t SHADER_STAGE_VERTEX   = 35633;
inline constexpr uint32_t SHADER_STAGE_FRAGMENT = 35632;
inline constexpr uint32_t SHADER_STAGE_GEOMETRY = 36313;

class GpuBackend {
public:
    virtual ~GpuBackend() = default;

    // ---- programs --------------------------------------------------------------
    // a new shader object of the stage, 0 when none could be made
    virtual uint32_t create_shader(uint32_t stage) = 0;
    // sets the source and compiles; false with the compiler's log (at most 1023 characters)
    virtual bool     compile_shader(uint32_t shader, const std::string& source, std::string& log) = 0;
    virtual void     delete_shader(uint32_t shader) = 0;
    virtual uint32_t create_program() = 0;
    virtual void     attach_shader(uint32_t program, uint32_t shader) = 0;
    // links; false with the linker's log (at most 1023 characters)
    virtual bool     link_program(uint32_t program, std::string& log) = 0;
    virtual void     delete_program(uint32_t program) = 0;
    // the active uniform's location, -1 when the program has none of that name
    virtual int32_t  uniform_location(uint32_t program, const char* name) = 0;
    // makes the program current (0: none) through the state cache
    virtual void     use_program(uint32_t program) = 0;
    // makes the unit active and binds the 2D texture on it through the cache;
    // units from 16 on are not cached, so their bind is always issued
    virtual void     bind_texture_on_unit(int unit, uint32_t texture) = 0;
    // uniform uploads to the current program; components 1 or 2 for ints, 1 to 4 for floats
    virtual void     uniform_ints(int32_t location, int components, const int32_t* values) = 0;
    virtual void     uniform_floats(int32_t location, int components, const float* values) = 0;
    virtual void     uniform_matrix3(int32_t location, const float* values) = 0; // column-major
    virtual void     uniform_matrix4(int32_t location, const float* values) = 0; // column-major

    // ---- vertex buffers -----------------------------------------------------------
    virtual void     context_version(int& major, int& minor) = 0;
    virtual bool     has_extension(const char* name) = 0;
    // the GL primitive of a shape kind (GL_TRIANGLES for TRIANGLES, ...)
    virtual int32_t  draw_mode(int shape_kind) = 0;
    virtual uint32_t create_buffer() = 0;      // 0 when none could be made
    virtual uint32_t create_vertex_array() = 0; // 0 when none could be made
    virtual void     delete_buffer(uint32_t buffer) = 0;
    virtual void     delete_vertex_array(uint32_t vertex_array) = 0;
    virtual void     bind_vertex_array(uint32_t vertex_array) = 0;
    // force: issue the bind even when the cache says it is bound
    virtual void     bind_array_buffer(uint32_t buffer, bool force) = 0;
    // (re)allocates the bound array buffer with undefined content
    virtual void     allocate_array_buffer(size_t bytes) = 0;
    virtual void     write_array_buffer(size_t offset, size_t bytes, const void* data) = 0;
    // the 64-byte Vertex layout on the bound array buffer, locations 0 to 5
    virtual void     enable_vertex_attributes() = 0;
    virtual void     disable_vertex_attributes() = 0;
    virtual void     draw_arrays(int32_t mode, int32_t first, int32_t count) = 0;
    // the bound framebuffer's content may have changed (advances the renderer's change counter)
    virtual void     note_framebuffer_changed() = 0;

    // ---- limits --------------------------------------------------------------------
    // the largest texture width and height the context accepts; 0 when not known
    virtual int32_t  max_texture_size() { return 0; }
};

// The installed back end, or null when no GPU context is usable.
GpuBackend* gpu_backend();
// Installs (or, with null, removes) the back end; the caller keeps ownership.
void install_gpu_backend(GpuBackend* backend);

} // namespace velumo
