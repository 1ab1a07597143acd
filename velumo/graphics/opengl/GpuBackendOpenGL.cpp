/*
 * Carries out the graphics core's GPU calls with OpenGL through one shared back end object. Binds,
 * program switches and the deletion of programs, buffers and vertex arrays pass through the state
 * cache, while shader compiling, uniforms, buffer contents and draws call GL directly. Uniform,
 * buffer and attribute calls name no program or buffer, so they act on whatever was bound last and
 * the caller has to bind first. Installing hands the object's address to the core, and removing
 * takes it back only if it is still the one installed.
 */
#include "velumo/graphics/opengl/GpuBackendOpenGL.h"

#include <glad/gl.h>

#include <cstdint>

#include "velumo/graphics/GpuBackend.h"
#include "velumo/graphics/Vertex.h"
#include "velumo/graphics/opengl/GLStateCache.h"
#include "velumo/graphics/opengl/GLUtilities.h"

namespace velumo {

namespace {

// Includes the terminating zero, so a longer driver log is cut after 1023 characters.
constexpr GLsizei INFO_LOG_SIZE = 1024;

class OpenGLBackend final : public GpuBackend {
public:
    uint32_t create_shader(uint32_t stage) override { return glCreateShader(stage); }

    // The null length array makes GL read the source up to its first zero byte. `log` is written
    // only on failure; after success it still holds what the caller had in it.
    bool compile_shader(uint32_t shader, const std::string& source, std::string& log) override {
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        // Starts as failure, so a status query that writes nothing is not mistaken for a compiled
        // shader.
        GLint status = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
        if (status != 0) return true;
        // Zero-filled so that `log` becomes an empty string if the driver writes no text.
        char buffer[INFO_LOG_SIZE] = {};
        glGetShaderInfoLog(shader, INFO_LOG_SIZE, nullptr, buffer);
        log = buffer;
        return false;
    }

    void     delete_shader(uint32_t shader) override { glDeleteShader(shader); }
    uint32_t create_program() override { return glCreateProgram(); }
    void     attach_shader(uint32_t program, uint32_t shader) override { glAttachShader(program, shader); }

    // Shaders must be attached before this call. As in compile_shader, `log` changes only when the
    // result is false.
    bool link_program(uint32_t program, std::string& log) override {
        glLinkProgram(program);
        GLint status = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (status != 0) return true;
        char buffer[INFO_LOG_SIZE] = {};
        glGetProgramInfoLog(program, INFO_LOG_SIZE, nullptr, buffer);
        log = buffer;
        return false;
    }

    // Goes through the cache because GL may hand out a deleted name again, and a stale cache entry
    // could then make a needed bind look redundant.
    void    delete_program(uint32_t program) override { OGL_delete_program(program); }
    int32_t uniform_location(uint32_t program, const char* name) override {
        return glGetUniformLocation(program, name);
    }
    void use_program(uint32_t program) override { OGL_use_program(program); }
    void bind_texture_on_unit(int unit, uint32_t texture) override {
        OGL_bind_texture_on_unit(static_cast<uint32_t>(unit), texture);
    }

    // Only 1 and 2 components are told apart: any count other than 2 sets a single int from
    // values[0].
    void uniform_ints(int32_t location, int components, const int32_t* values) override {
        if (components == 2) {
            glUniform2i(location, values[0], values[1]);
        } else {
            glUniform1i(location, values[0]);
        }
    }

    void uniform_floats(int32_t location, int components, const float* values) override {
        // The 1 in the vector calls is the number of vectors, not of components. Counts other than
        // 2, 3 and 4 fall to the single float, so `values` must hold at least one.
        switch (components) {
            case 2: glUniform2fv(location, 1, values); break;
            case 3: glUniform3fv(location, 1, values); break;
            case 4: glUniform4fv(location, 1, values); break;
            default: glUniform1f(location, values[0]); break;
        }
    }

    void uniform_matrix3(int32_t location, const float* values) override {
        // GL_FALSE means no transposing, so the nine floats must already be in column-major order,
        // as must the sixteen of uniform_matrix4.
        glUniformMatrix3fv(location, 1, GL_FALSE, values);
    }
    void uniform_matrix4(int32_t location, const float* values) override {
        glUniformMatrix4fv(location, 1, GL_FALSE, values);
    }

    void context_version(int& major, int& minor) override { OGL_get_version(&major, &minor); }
    bool has_extension(const char* name) override { return OGL_has_extension(name); }
    int32_t draw_mode(int shape_kind) override { return static_cast<int32_t>(OGL_get_draw_mode(shape_kind)); }

    uint32_t create_buffer() override {
        GLuint id = 0;
        glGenBuffers(1, &id);
        return id;
    }

    uint32_t create_vertex_array() override {
        GLuint id = 0;
        glGenVertexArrays(1, &id);
        return id;
    }

    void delete_buffer(uint32_t buffer) override { OGL_delete_buffer(buffer); }
    void delete_vertex_array(uint32_t vertex_array) override { OGL_delete_vertex_array(vertex_array); }
    void bind_vertex_array(uint32_t vertex_array) override { OGL_bind_vertex_array(vertex_array); }
    void bind_array_buffer(uint32_t buffer, bool force) override { OGL_bind_buffer(GL_ARRAY_BUFFER, buffer, force); }

    void allocate_array_buffer(size_t bytes) override {
        // The null pointer reserves storage without filling it and drops the old contents.
        // write_array_buffer then has to stay inside this size, or GL rejects the write.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_DYNAMIC_DRAW);
    }
    void write_array_buffer(size_t offset, size_t bytes, const void* data) override {
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
    }

    void enable_vertex_attributes() override {
        // The offsets repeat the layout of Vertex by hand: three groups of four floats at 0, 16
        // and 32, three floats at 48, then two 16-bit integers at 60 and 62. A change to Vertex
        // must be made here too. The vertex array and the array buffer must both be bound before,
        // since GL records the buffer with each pointer.
        constexpr GLsizei stride = sizeof(Vertex);
        for (GLuint location = 0; location < 6; ++location) glEnableVertexAttribArray(location);
        glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(16));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(32));
        glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(48));
        glVertexAttribIPointer(4, 1, GL_UNSIGNED_SHORT, stride, reinterpret_cast<const void*>(60));
        glVertexAttribIPointer(5, 1, GL_UNSIGNED_SHORT, stride, reinterpret_cast<const void*>(62));
    }

    void disable_vertex_attributes() override {
        for (GLuint location = 0; location < 6; ++location) glDisableVertexAttribArray(location);
    }

    void draw_arrays(int32_t mode, int32_t first, int32_t count) override {
        glDrawArrays(static_cast<GLenum>(mode), first, count);
    }

    // Makes no GL call; it only moves the shared change counter on.
    void note_framebuffer_changed() override { ++OGL_change_counter; }

    int32_t max_texture_size() override {
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        return size;
    }
};

OpenGLBackend& backend_object() {
    // Built on first use and the same object from then on, which is what lets
    // remove_opengl_gpu_backend compare addresses.
    static OpenGLBackend backend;
    return backend;
}

} // namespace

void install_opengl_gpu_backend() { install_gpu_backend(&backend_object()); }

void remove_opengl_gpu_backend() {
    // The check leaves another back end in place if one has been installed since.
    if (gpu_backend() == &backend_object()) install_gpu_backend(nullptr);
}

GpuBackend& opengl_gpu_backend() { return backend_object(); }

} // namespace velumo
